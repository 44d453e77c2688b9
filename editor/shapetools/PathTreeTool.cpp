/*
 * A tool whose handlers are all empty overrides: it keeps no state of its own and contributes
 * little more than a name.
 */
#include "editor/shapetools/PathTreeTool.h"

PathTreeTool::PathTreeTool(ToolView* view)
    : UITool(view)
{
}

void PathTreeTool::MousePress(const Point2&) { }

void PathTreeTool::ModifiersChanged() { }

void PathTreeTool::MouseMove(const Point2&) { }

void PathTreeTool::MouseRelease(const Point2&) { }

void PathTreeTool::Paint(QPainter*, const QTransform&) { }

const char* PathTreeTool::ToolName() const
{
    return "PathTree";
}
