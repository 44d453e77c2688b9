#pragma once

#include "undo/UndoNode.h"

class RectShape;

// A rectangle's corner radius set by its handle (0 clears it); the steps of
// one drag merge.
class UndoChangeRectCornerRadius : public UndoNode
{
public:
    UndoChangeRectCornerRadius(RectShape* rect, float radius);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;
    bool AbsorbPrevious(UndoNode* previous) override;

    RectShape* rect = nullptr;
    float oldRadius = 0.0f;
    float newRadius = 0.0f;

private:
    void Apply(float radius);
};
