#pragma once

#include "core/Point2.h"
#include "undo/UndoClock.h"
#include "undo/UndoNode.h"

#include <QList>

class Shape;

// A move by one offset. The many moves of a drag merge into one step while
// they follow each other within the merge window and move the same shapes.
class UndoMoveShapes : public UndoNode
{
public:
    UndoMoveShapes(const QList<Shape*>& shapes, const Point2& offset);
    UndoMoveShapes(Shape* shape, const Point2& offset);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;
    bool AbsorbPrevious(UndoNode* previous) override;

    // Milliseconds since the start of the local day.
    static qint32 CurrentStamp();
    static constexpr qint32 MergeWindowMs = UndoClock::MergeWindowMs;
    static constexpr qint32 DayMs = UndoClock::DayMs;

    QList<Shape*> shapes;
    Point2 offset;
    qint32 stamp = 0;

private:
    void Apply(const Point2& by);
};
