#pragma once

#include "core/Point2.h"
#include "undo/UndoNode.h"

class TextShape;

// A text bent onto an arc by its bend handle, or straightened; the steps of
// one drag merge. The bend point is the arc's half chord and height.
class UndoChangeTextBend : public UndoNode
{
public:
    UndoChangeTextBend(TextShape* text, bool bend, const Point2& point);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;
    bool AbsorbPrevious(UndoNode* previous) override;

    TextShape* text = nullptr;
    bool oldBend = false;
    bool newBend = false;
    Point2 oldPoint;
    Point2 newPoint;

private:
    void Apply(bool bend, const Point2& point);
};
