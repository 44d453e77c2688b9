/*
 * Draws the nodes and Bezier arms of the selection as a passive display. Paint does the work: for
 * each path it builds one transform from local coordinates to widget pixels, draws the nodes and
 * then the arms and control points over them. The mouse and modifier handlers are empty and
 * KeyPress claims each key, so input changes nothing here. The painter's state is saved and
 * restored around the drawing.
 */
#include "editor/shapetools/NodeHighlightTool.h"

#include "core/ShapeSelection.h"
#include "editor/ToolMainWindow.h"
#include "shapes/PathShape.h"

#include <QPainter>

NodeHighlightTool::NodeHighlightTool(ToolView* view)
    : UITool(view)
{
}

void NodeHighlightTool::MousePress(const Point2&) { }

void NodeHighlightTool::ModifiersChanged() { }

void NodeHighlightTool::MouseMove(const Point2&) { }

void NodeHighlightTool::MouseRelease(const Point2&) { }

// The event is not looked at; returning true marks it as handled.
bool NodeHighlightTool::KeyPress(QKeyEvent*)
{
    return true;
}

const char* NodeHighlightTool::ToolName() const
{
    return "NodeHighlight";
}

void NodeHighlightTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    ToolMainWindow* window = MainWindow();
    if (!painter || !window) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QBrush smooth(QColor(0, 64, 64, 128));
    const QBrush corner(QColor(128, 0, 0, 128));
    const QPen arm(QColor(64, 64, 255, 64), 0);
    const QBrush control(QColor(0, 0, 0, 64));
    for (Shape* shape : window->Selection().shapes) {
        // Hidden and locked shapes are not filtered here, unlike in NodeEditTool::Paint.
        if (!shape || !shape->GetBounds().Intersects(visibleSceneRect)) continue;
        PathShape* path = shape->GetPath();
        if (!path) continue;
        const QTransform t = shape->GetWorldTransform().ToQTransform(sceneToWidget);
        const QList<Vert>& V = path->verts();
        painter->setPen(Qt::NoPen);
        for (const Vert& v : V) {
            const QPointF p = t.map(QPointF(v.pos.x, v.pos.y));
            // Offsets are applied after mapping, so the mark is 4 pixels wide at any zoom.
            const QRectF mark(p.x() - 2, p.y() - 2, 4, 4);
            if (v.flags) {
                painter->setBrush(smooth);
                painter->drawEllipse(mark);
            } else {
                painter->setBrush(corner);
                painter->drawRect(mark);
            }
        }
        for (const Prim& pr : path->prims()) {
            if (pr.type != Prim::Bezier || pr.p0 >= V.size() || pr.p1 >= V.size()) continue;
            const QPointF a = t.map(QPointF(V[pr.p0].pos.x, V[pr.p0].pos.y));
            const QPointF b = t.map(QPointF(V[pr.p1].pos.x, V[pr.p1].pos.y));
            const QPointF c0 = t.map(QPointF(V[pr.p0].c0.x, V[pr.p0].c0.y));
            const QPointF c1 = t.map(QPointF(V[pr.p1].c1.x, V[pr.p1].c1.y));
            painter->setPen(arm);
            painter->setBrush(Qt::NoBrush);
            // Drawn even when the control point lies on its node; the line then has no length.
            painter->drawLine(a, c0);
            painter->drawLine(b, c1);
            painter->setPen(Qt::NoPen);
            painter->setBrush(control);
            painter->drawRect(QRectF(c0.x() - 1, c0.y() - 1, 2, 2));
            painter->drawRect(QRectF(c1.x() - 1, c1.y() - 1, 2, 2));
        }
    }
    painter->restore();
}
