#pragma once

#include "core/Point2.h"

#include <QList>

// A design-view tool whose own state some steps restore: the control points
// of the deform and warp tools, the states of the shape maker. A tool
// registers itself for its lifetime under an id of its own; steps keep the id,
// never the tool, so a step that outlives its tool finds nothing and leaves
// the tool's part alone.
class UndoToolState
{
public:
    virtual ~UndoToolState();
    UndoToolState(const UndoToolState&) = delete;
    UndoToolState& operator=(const UndoToolState&) = delete;

    int ToolId() const { return toolId; }

    // Writes the control points (16 of a deform grid, row by row, or the 4
    // warp corners) and rebuilds the tool's result from them.
    virtual void ApplyPoints(const QList<Point2>& points) { (void)points; }
    // Goes back to one of the tool's recorded states; an index outside its
    // list changes nothing.
    virtual void RestoreState(int stateIndex) { (void)stateIndex; }

    // The live tool of that id, or null once it is gone.
    static UndoToolState* Find(int id);
    // ApplyPoints and RestoreState on the tool of that id, when it lives.
    static void ApplyPointsOf(int id, const QList<Point2>& points);
    static void RestoreStateOf(int id, int stateIndex);

protected:
    UndoToolState();

private:
    int toolId = 0;
};
