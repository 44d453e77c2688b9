/*
 * Bends shapes through a grid of control points. MapShape turns the current points into a
 * DeformMap over Bounds() and runs one shape through it, PushPointStep records a change of points
 * as an undo step, and PaintFrame draws the grid as curves.
 */
#include "editor/shapetools/DeformTool.h"

#include "editor/shapetools/EraseOperation.h"
#include "geometry/raster/DeformMap.h"
#include "shapes/PathShape.h"
#include "undo/UndoChangeDeformPoints.h"
#include "undo/UndoManager.h"

#include <QCoreApplication>
#include <QPainter>

#include <memory>

DeformTool::DeformTool(ToolView* view)
    : ControlPointTool(view, 4, UndoTypeId::ChangeDeformPoints)
{
}

const char* DeformTool::ToolName() const
{
    return "Deform";
}

// The map is built afresh on each call, so no state carries over between shapes. At preview
// quality a bitmap without an outline gives null.
Shape* DeformTool::MapShape(Shape* shape, const QList<Point2>& points, bool fullQuality)
{
    DeformMap map(Bounds());
    std::array<Point2, DeformMap::ControlPointCount> grid {};
    for (int i = 0; i < DeformMap::ControlPointCount && i < points.size(); ++i)
        grid[size_t(i)] = points[i];
    map.SetControlPoints(grid);
    map.deformBitmaps = fullQuality;
    if (!fullQuality && shape->GetType() == ShapeType::Bitmap) {
        // At preview quality a bitmap bends as its outline.
        std::unique_ptr<PathShape> outline(WorldOutlineCopy(shape));
        return outline ? map.DeformShape(outline.get()) : nullptr;
    }
    return map.DeformShape(shape);
}

void DeformTool::PushPointStep(const QList<Point2>& oldPoints, const QList<Point2>& newPoints)
{
    UndoManager::Instance().Push(new UndoChangeDeformPoints(*this, oldPoints, newPoints));
}

QString DeformTool::GroupName() const
{
    return QCoreApplication::translate("DeformTool", "Deform shapes");
}

QString DeformTool::Hint() const
{
    return QCoreApplication::translate(
        "DeformTool", "Drag points to deform.  Hold {shift} or {ctrl} for symmetry");
}

// Points are stored column by column, p[4 * c + r], so a row takes every fourth point and a column
// takes four neighbours. p must hold all 16.
void DeformTool::PaintFrame(QPainter* painter, const QList<QPointF>& p) const
{
    // Every grid row and column as the cubic its four points define.
    auto curve = [&](const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d) {
        QPolygonF line;
        for (int i = 0; i <= 16; ++i) {
            const qreal t = i / 16.0;
            const qreal s = 1.0 - t;
            // The Bernstein weights sum to 1. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, so the
            // curve meets its end points but is only pulled towards the inner two.
            line << a * (s * s * s) + b * (3 * s * s * t) + c * (3 * s * t * t) + d * (t * t * t);
        }
        painter->drawPolyline(line);
    };
    for (int r = 0; r < 4; ++r)
        curve(p[r], p[4 + r], p[8 + r], p[12 + r]);
    for (int c = 0; c < 4; ++c)
        curve(p[4 * c], p[4 * c + 1], p[4 * c + 2], p[4 * c + 3]);
}
