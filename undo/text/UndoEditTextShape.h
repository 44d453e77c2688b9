#pragma once

#include "undo/UndoNode.h"

#include <memory>

class TextShape;

// A text edited as a whole in the text dialog: every text setting and the
// base shape state from before and after.
class UndoEditTextShape : public UndoNode
{
public:
    // Takes the edited copy.
    UndoEditTextShape(TextShape* target, TextShape* after);
    ~UndoEditTextShape() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    TextShape* target = nullptr;
    std::unique_ptr<TextShape> before;
    std::unique_ptr<TextShape> after;
    std::unique_ptr<TextShape> afterCopy;

private:
    void Apply(const TextShape& state);
};
