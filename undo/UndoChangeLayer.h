#pragma once

#include "undo/UndoNode.h"

class Layer;

// A layer's Show (hide flag, kind 0) or Fade (kind 1) switch.
class UndoChangeLayer : public UndoNode
{
public:
    enum Kind : qint32
    {
        Hide = 0,
        Fade = 1,
    };

    UndoChangeLayer(Layer* layer, int kind, bool value);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    Layer* layer = nullptr;
    qint32 flagKind = 0;
    bool oldValue = false;
    bool newValue = false;

private:
    void Set(bool value);
};
