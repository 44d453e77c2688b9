#pragma once

#include "core/Matrix2.h"
#include "undo/UndoNode.h"

class Shape;
class TextShape;

// A text set along the outline of another shape. The text keeps only its
// translation while it follows the path; undo gives it its transform back.
class UndoApplyPathToText : public UndoNode
{
public:
    UndoApplyPathToText(TextShape* text, Shape* path);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    TextShape* text = nullptr;
    Matrix2 transform;
    Shape* path = nullptr;

private:
    void Notify();
};
