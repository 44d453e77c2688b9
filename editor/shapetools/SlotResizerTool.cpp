/*
 * Draws a preview over the selected shapes and changes none of them. Paint stores the
 * scene-to-widget transform, draws the structure of the selected paths, then goes through the
 * model's slot ends and draws their outlines on top. The sign and length of the thickness change
 * are worked out once and shared by all ends; each end's winding then settles which way its arrows
 * point. The arrow and slot-end helpers read the stored transform, so they need Paint to have set
 * it first.
 */
#include "editor/shapetools/SlotResizerTool.h"

#include "core/CurveFlattening.h"
#include "core/ShapeSelection.h"
#include "editor/ToolMainWindow.h"
#include "shapes/PathShape.h"

#include <QPainter>

#include <cmath>

// Points are mapped to widget coordinates before drawing, so the view's zoom does not change the
// pen width of 2.
SlotResizerTool::SlotResizerTool(ToolView* view)
    : UITool(view)
    , fixedPen(QColor(Qt::red), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin)
    , movingPen(QColor(Qt::blue), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin)
{
}

const char* SlotResizerTool::ToolName() const
{
    return "SlotResizer";
}

// Expects u as a unit vector and s in scene units. The two head strokes run back from the tip at
// 45 degrees: for u = (1, 0) they end at t - (0.25, -0.25) and t - (0.25, 0.25). Their size
// depends on u and not on length, so a short arrow keeps a full-sized head.
void SlotResizerTool::PaintArrow(QPainter* painter, const Point2& s, const Point2& u, float length) const
{
    const Point2 t = s + u * length;
    const Point2 h1 = t - Point2((u.x + u.y) / 4, (u.y - u.x) / 4);
    const Point2 h2 = t - Point2((u.x - u.y) / 4, (u.x + u.y) / 4);
    const auto at = [&](const Point2& p) { return transform.map(QPointF(p.x, p.y)); };
    painter->drawLine(at(s), at(t));
    painter->drawLine(at(t), at(h1));
    painter->drawLine(at(t), at(h2));
}

// p0-p1 and p2-p3 are the sides that move, p1-p2 stays, and p3-p0 is drawn only for a closed
// outline. The sides run in opposite directions, so their normals oppose each other: with p0
// (0,0), p1 (10,0), p2 (10,3), p3 (0,3) and sign 1 they are (0,-1) and (0,1), which widens the
// slot. The reverse corner order would narrow it. A zero sign leaves just the lines.
void SlotResizerTool::PaintRoundEnd(QPainter* painter, float sign, float length, const Point2& p0,
    const Point2& p1, const Point2& p2, const Point2& p3, bool closed) const
{
    const auto at = [&](const Point2& p) { return transform.map(QPointF(p.x, p.y)); };
    painter->setPen(fixedPen);
    painter->drawLine(at(p1), at(p2));
    if (closed) painter->drawLine(at(p3), at(p0));
    painter->setPen(movingPen);
    painter->drawLine(at(p0), at(p1));
    painter->drawLine(at(p2), at(p3));
    if (sign == 0) return;
    // Each side moves by half the change.
    const Point2 n1 = Point2(p1.y - p0.y, -(p1.x - p0.x)).Normalized() * sign;
    const Point2 n2 = Point2(p3.y - p2.y, -(p3.x - p2.x)).Normalized() * sign;
    PaintArrow(painter, Point2::Lerp(p0, p1, 0.5f), n1, length / 2);
    PaintArrow(painter, Point2::Lerp(p2, p3, 0.5f), n2, length / 2);
}

void SlotResizerTool::PaintStructure(QPainter* painter, Shape* shape) const
{
    PathShape* path = shape->GetPath();
    if (!path) return;
    // Shape and view transforms are combined here, so marks sized after mapping keep their widget
    // size at any zoom.
    const QTransform t = shape->GetWorldTransform().ToQTransform(transform);
    const QList<Vert>& V = path->verts();
    const QList<Prim>& P = path->prims();
    const auto at = [&](const Point2& p) { return t.map(QPointF(p.x, p.y)); };
    painter->setPen(Qt::NoPen);
    for (const Vert& v : V) {
        const QPointF c = at(v.pos);
        const QRectF mark(c.x() - 2, c.y() - 2, 4, 4);
        if (v.flags) {
            painter->setBrush(QColor(0, 64, 64, 128));
            painter->drawEllipse(mark);
        } else {
            painter->setBrush(QColor(128, 0, 0, 128));
            painter->drawRect(mark);
        }
    }
    const int n = int(P.size());
    for (int i = 0; i < n; ++i) {
        const Prim& pr = P[i];
        const Prim& before = P[(i - 1 + n) % n];
        // The first primitive is compared with the last, so a closed outline gets no ring, while
        // an open one gets it at its start, as does each later primitive that does not continue
        // from its predecessor.
        if (before.p1 != pr.p0) {
            painter->setPen(QPen(QColor(0, 0, 0, 64)));
            painter->setBrush(QColor(255, 0, 0, 128));
            const QPointF c = at(V[pr.p0].pos);
            painter->drawEllipse(QRectF(c.x() - 4, c.y() - 4, 8, 8));
        }
        if (pr.type == Prim::Bezier) {
            const Vert& a = V[pr.p0];
            const Vert& b = V[pr.p1];
            const QPointF q0 = at(a.pos), q1 = at(a.c0), q2 = at(b.c1), q3 = at(b.pos);
            QList<Point2> flat;
            // The control points are already in widget coordinates, so the tolerance of 0.5
            // applies on screen and the curve stays smooth when zoomed in.
            FlattenBezier(Point2(float(q0.x()), float(q0.y())), Point2(float(q1.x()), float(q1.y())),
                Point2(float(q2.x()), float(q2.y())), Point2(float(q3.x()), float(q3.y())), 0.5f, flat);
            QPolygonF line;
            line << q0;
            for (const Point2& f : flat)
                line << QPointF(f.x, f.y);
            line << q3;
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(QColor(255, 0, 255, 160)));
            painter->drawPolyline(line);
            painter->setPen(QPen(QColor(64, 64, 255, 64)));
            painter->drawLine(q0, q1);
            painter->drawLine(q3, q2);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0, 0, 0, 64));
            painter->drawRect(QRectF(q1.x() - 1, q1.y() - 1, 2, 2));
            painter->drawRect(QRectF(q2.x() - 1, q2.y() - 1, 2, 2));
        } else {
            painter->setPen(QPen(QColor(0, 255, 0, 160)));
            painter->drawLine(at(V[pr.p0].pos), at(V[pr.p1].pos));
        }
    }
}

void SlotResizerTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    ToolMainWindow* window = MainWindow();
    if (!painter || !model || !window) return;
    transform = sceneToWidget;
    painter->save();
    for (Shape* s : window->Selection().shapes) {
        if (s && s->GetPath() && s->GetBounds().Intersects(visibleSceneRect)) PaintStructure(painter, s);
    }
    // The length carries no direction; the sign does. Going from 3.0 to 3.4 gives length 0.4 and
    // sign -1, which mode 2 turns into 1. Equal values give 0, and negating that still compares
    // equal to 0, so no arrows appear.
    const float length = std::fabs(model->oldThickness - model->newThickness);
    float sign = model->oldThickness > model->newThickness ? 1.0f
        : model->oldThickness < model->newThickness        ? -1.0f
                                                           : 0.0f;
    if (model->mode == 2) sign = -sign;
    painter->setBrush(Qt::NoBrush);
    for (const SlotPreviewEnd& end : model->ends) {
        Shape* shape = end.shape;
        PathShape* path = shape ? shape->GetPath() : nullptr;
        if (!path || !shape->GetBounds().Intersects(visibleSceneRect)) continue;
        const Matrix2 world = shape->GetWorldTransform();
        const QList<Vert>& V = path->verts();
        const QList<Prim>& P = path->prims();
        const float arrowSign = end.winding ? -sign : sign;
        // The corners come straight from the first four vertices. Index 1 moves sides 0-1 and 2-3;
        // any other index shifts the order by one, so sides 1-2 and 3-0 move instead.
        if (end.wholeShape) {
            if (V.size() < 4) continue;
            Point2 c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = world.Map(V[k].pos);
            if (end.index == 1) {
                PaintRoundEnd(painter, arrowSign, length, c[0], c[1], c[2], c[3], true);
            } else {
                PaintRoundEnd(painter, arrowSign, length, c[1], c[2], c[3], c[0], true);
            }
            continue;
        }
        if (shape->GetType() != ShapeType::Path) continue;
        // The index may be out of date or the path empty, so it is checked before use. Neighbours
        // wrap around: with four primitives and e = 0, A comes from primitive 3 and D from
        // primitive 1. Just end points are used, so a curved neighbour shows as its chord.
        const int n = int(P.size());
        if (n == 0 || end.index < 0 || end.index >= n) continue;
        const int e = end.index;
        const Point2 A = world.Map(V[P[(e - 1 + n) % n].p0].pos);
        const Point2 B = world.Map(V[P[e].p0].pos);
        const Point2 C = world.Map(V[P[e].p1].pos);
        const Point2 D = world.Map(V[P[(e + 1) % n].p1].pos);
        if (end.straightEnd) {
            const auto at = [&](const Point2& p) { return transform.map(QPointF(p.x, p.y)); };
            painter->setPen(fixedPen);
            painter->drawLine(at(A), at(B));
            painter->drawLine(at(C), at(D));
            painter->setPen(movingPen);
            painter->drawLine(at(B), at(C));
            // One line takes the whole change here, so a difference of 0.4 gives an arrow of 0.4,
            // not two of 0.2.
            if (arrowSign != 0) {
                const Point2 normal = Point2(C.y - B.y, -(C.x - B.x)).Normalized() * arrowSign;
                PaintArrow(painter, Point2::Lerp(B, C, 0.5f), normal, length);
            }
        } else {
            PaintRoundEnd(painter, arrowSign, length, A, B, C, D, false);
        }
    }
    painter->restore();
}
