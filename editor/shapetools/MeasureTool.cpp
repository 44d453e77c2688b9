/*
 * Measures in two ways that share the snap result and the dialog: a drag keeps start from the
 * press and moves end, while movement with the button up looks for the nearest outline segment and
 * remembers it as hovered. The window does the reporting, so MouseMove does nothing until
 * SetDialog has supplied one. Paint draws from the same state, the measured line while pressed is
 * set and the hovered outline otherwise. The hovered segment stays in place when the pointer
 * leaves it, until another one comes within reach.
 */
#include "editor/shapetools/MeasureTool.h"

#include "app/Preferences.h"
#include "core/CurveFlattening.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "editor/shapetools/PagePrimitiveSearch.h"
#include "shapes/PathShape.h"

#include <QPainter>
#include <QPainterPath>

MeasureTool::MeasureTool(ToolView* view)
    : UITool(view)
{
}

const char* MeasureTool::ToolName() const
{
    return "Measure";
}

Point2 MeasureTool::Picked(const Point2& point)
{
    Point2 p = point;
    // Ctrl places the point where the pointer is, without snapping.
    if (!(Modifiers() & Qt::ControlModifier)) SnapPoint(p, nullptr, -1, -1, &snap, SnapFlagNoControls, false);
    return p;
}

void MeasureTool::MousePress(const Point2& point)
{
    snap.Reset();
    start = end = Picked(point);
    pressed = true;
}

void MeasureTool::MouseMove(const Point2& point)
{
    if (!dialog) return;
    snap.Reset();
    Point2 p = Picked(point);
    if (Modifiers() & Qt::ShiftModifier) p = ConstrainAxisOrDiagonal(p, start);
    SetSnapCursor(snap.kind);
    if (pressed) {
        end = p;
        dialog->ShowLine(start, end);
        sendLaserEvent(LE_REDRAW);
        return;
    }
    // The search takes the raw pointer position, since a snapped point could lie on a different
    // segment than the one under the pointer.
    PrimitiveHit hit;
    const float distance = FindNearestPrimitiveOnPage(point, hit, 0.0f, PixelSize(), false);
    // The distance is in scene units and the tolerance in pixels: 0.6 units at a pixel size of 0.1
    // count as 6 pixels.
    if (distance >= NoPrimitiveHit || distance / PixelSize() > ToolPrefs().GetClickSelTolerance()) return;
    if (hit.shape == hovered && hit.primitive == hoveredPrimitive) return;
    hovered = hit.shape;
    hoveredPrimitive = hit.primitive;
    dialog->ShowSegment(hovered, hoveredPrimitive);
    sendLaserEvent(LE_REDRAW);
}

void MeasureTool::MouseRelease(const Point2& point)
{
    pressed = false;
    snap.Reset();
    Point2 p = Picked(point);
    if (Modifiers() & Qt::ShiftModifier) p = ConstrainAxisOrDiagonal(p, start);
    end = p;
    // Movement during the drag returns before the hover search, so this is the shape that was
    // found before the press.
    if (dialog) dialog->ShowShape(hovered);
}

bool MeasureTool::Cancel()
{
    if (!dialog) return false;
    MeasureDisplay* closing = dialog;
    // Cleared before the call, so the tool no longer holds the dialog while the window closes.
    dialog = nullptr;
    closing->CloseDisplay();
    return true;
}

void MeasureTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    if (pressed) {
        painter->setPen(QPen(QColor(255, 0, 255, 192), 2));
        painter->drawLine(
            sceneToWidget.map(QPointF(start.x, start.y)), sceneToWidget.map(QPointF(end.x, end.y)));
    } else if (hovered && !hovered->IsHidden()) {
        PathShape* path = hovered->GetPath();
        if (path) {
            const QTransform world = hovered->GetWorldTransform().ToQTransform(sceneToWidget);
            painter->setPen(QPen(QColor(0, 255, 0, 96), 3));
            painter->drawPath(world.map(path->ToPainterPath()));
            // The index was stored at hover time, and the path may have fewer primitives by the
            // time it is painted.
            if (hoveredPrimitive >= 0 && hoveredPrimitive < path->prims().size()) {
                const Prim& pr = path->prims()[hoveredPrimitive];
                const QList<Vert>& V = path->verts();
                QList<Point2> points;
                if (pr.type == Prim::Bezier) {
                    FlattenBezier(V[pr.p0].pos, V[pr.p0].c0, V[pr.p1].c1, V[pr.p1].pos, 1.0f, points);
                } else {
                    points = { V[pr.p0].pos, V[pr.p1].pos };
                }
                QPolygonF line;
                for (const Point2& q : points)
                    line << world.map(QPointF(q.x, q.y));
                painter->setPen(QPen(QColor(255, 0, 255, 192), 3));
                painter->drawPolyline(line);
            }
        }
    }
    painter->restore();
}
