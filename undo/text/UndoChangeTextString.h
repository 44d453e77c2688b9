#pragma once

#include "undo/UndoNode.h"

#include <QString>

class TextShape;

// A text's string changed.
class UndoChangeTextString : public UndoNode
{
public:
    UndoChangeTextString(TextShape* text, const QString& newText);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;

    TextShape* text = nullptr;
    QString oldText;
    QString newText;

private:
    void Apply(const QString& value);
};
