#pragma once

#include <QList>

class Shape;
class ShapeCommandUndo;

// "Close Shapes": joins the loose ends of nearly closed paths on baked
// copies and exchanges the changed ones for their sources in one step.
class ShapeCloser
{
public:
    // mode is handed to the gap closing (non-zero merges ends at their
    // midpoint). True when some shape was closed and the step was recorded.
    bool Apply(float tolerance, int mode, ShapeCommandUndo& undo);

    QList<Shape*> sources; // not owned
    QList<Shape*> results; // one per source, null where nothing changed
    int processed = 0;
    int closedCount = 0;
};
