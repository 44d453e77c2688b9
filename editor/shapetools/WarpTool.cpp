/*
 * Warps the selected shapes onto the quadrilateral formed by four draggable corner points. The
 * overrides give the control point base what is particular to warping: MapShape turns the points
 * into a WarpJob, PushPointStep records a point change for undo, and PaintFrame outlines the
 * quadrilateral. MapShape and PaintFrame depend on the same point order.
 */
#include "editor/shapetools/WarpTool.h"

#include "geometry/WarpJob.h"
#include "undo/UndoChangeWarpPoints.h"
#include "undo/UndoManager.h"

#include <QCoreApplication>
#include <QPainter>

WarpTool::WarpTool(ToolView* view)
    : ControlPointTool(view, 2, UndoTypeId::ChangeWarpPoints)
{
}

const char* WarpTool::ToolName() const
{
    return "Warp";
}

Shape* WarpTool::MapShape(Shape* shape, const QList<Point2>& points, bool fullQuality)
{
    WarpJob job;
    job.source = Bounds();
    // The index is 2 * column + row, so points[1] is corner (0, 1) and points[2] is (1, 0). The
    // list must hold four points.
    job.corner0 = points[0];
    job.corner1 = points[1];
    job.corner2 = points[2];
    job.corner3 = points[3];
    // At preview quality a bitmap is warped as its outline.
    job.warpBitmaps = fullQuality;
    return job.WarpShape(shape);
}

void WarpTool::PushPointStep(const QList<Point2>& oldPoints, const QList<Point2>& newPoints)
{
    UndoManager::Instance().Push(new UndoChangeWarpPoints(*this, oldPoints, newPoints));
}

QString WarpTool::GroupName() const
{
    return QCoreApplication::translate("WarpTool", "Warp shapes");
}

QString WarpTool::Hint() const
{
    return QCoreApplication::translate(
        "WarpTool", "Drag corners to warp.  Hold {shift} or {ctrl} for symmetry");
}

void WarpTool::PaintFrame(QPainter* painter, const QList<QPointF>& p) const
{
    // (column, row): (0, 0), (1, 0), (1, 1), (0, 1).
    const QPolygonF frame { p[0], p[2], p[3], p[1], p[0] };
    painter->drawPolyline(frame);
}
