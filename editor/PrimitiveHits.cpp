/*
 * Finds the line or curve of a path nearest to a point in world coordinates, and paints chains of
 * Bezier segments. Both searches measure each candidate with PrimitiveDistance and shrink the
 * tolerance to the best distance so far, so later primitives must come closer to win.
 */
#include "editor/PrimitiveHits.h"

#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "shapes/PathShape.h"

#include <QPainter>
#include <QPolygonF>

namespace {

// Distance of the point from primitive i of the path, world transform m;
// false when the primitive is out of reach (foot off a line, control box of
// a curve too far).
bool PrimitiveDistance(const PathShape& path, const Matrix2& m, int i, const Point2& p, float tolerance,
    float& distance, float& t)
{
    const Prim& pr = path.prims()[i];
    const QList<Vert>& v = path.verts();
    const Point2 a = m.Map(v[pr.p0].pos);
    const Point2 b = m.Map(v[pr.p1].pos);
    if (pr.type == Prim::Line) {
        distance = PointLineDistanceParam(p, a, b, t);
        // Beyond either end there is no hit, however near the point is: on a line from x = 0 to
        // 10, a point at x = 12 gives t = 1.2 and is refused.
        return t >= 0.0f && t <= 1.0f;
    }
    if (pr.type != Prim::Bezier) return false;
    const Point2 c0 = m.Map(v[pr.p0].c0);
    const Point2 c1 = m.Map(v[pr.p1].c1);
    Rect2 box = Rect2::FromPoints(a, b);
    box.AddPoint(c0);
    box.AddPoint(c1);
    // A Bezier curve stays within the hull of its four control points, so this cheap test spares
    // the costly distance search without losing a hit within the tolerance.
    if (!box.ContainsNear(p, tolerance)) return false;
    distance = BezierPointDistance(p, a, c0, c1, b, t);
    return true;
}

} // namespace

bool FindNearestPrimitive(const Point2& point, Shape* shape, PrimitiveHit& hit, float& tolerance)
{
    if (!shape || !shape->GetBounds().ContainsNear(point, 1.25f * tolerance)) return false;
    PathShape* path = shape->GetPath();
    if (!path) return false;
    const Matrix2 m = shape->GetWorldTransform();
    bool found = false;
    for (int i = 0; i < path->prims().size(); ++i) {
        float d = 0.0f, t = 0.0f;
        if (!PrimitiveDistance(*path, m, i, point, tolerance, d, t) || !(d < tolerance)) continue;
        hit = { i, t, shape };
        // The caller gets the reduced tolerance back, so passing it on from shape to shape leaves
        // the nearest hit of all in hit. Starting at 5, distances 3 and then 4 keep the first; a
        // tie also keeps the earlier one.
        tolerance = d;
        found = true;
    }
    return found;
}

// Here the tolerance is a copy, so the caller's value stays as it was, and primitive is written
// only when something is found.
bool FindNearestPrimitiveAtVertex(
    Shape* shape, int vertex, const Point2& point, float tolerance, int& primitive)
{
    PathShape* path = shape ? shape->GetPath() : nullptr;
    if (!path) return false;
    const Matrix2 m = shape->GetWorldTransform();
    bool found = false;
    for (int i = 0; i < path->prims().size(); ++i) {
        const Prim& pr = path->prims()[i];
        if (pr.p0 != vertex && pr.p1 != vertex) continue;
        float d = 0.0f, t = 0.0f;
        if (!PrimitiveDistance(*path, m, i, point, tolerance, d, t) || !(d < tolerance)) continue;
        primitive = i;
        tolerance = d;
        found = true;
    }
    return found;
}

void PaintBezierPolyline(QPainter* painter, const QList<Point2>& controlPoints, int segmentCount)
{
    if (!painter || segmentCount <= 0) return;
    QList<Point2> flat;
    // Each segment takes four points of its own, and an incomplete last one is left out: 10 points
    // with a segmentCount of 3 draw two segments.
    for (int s = 0; s < segmentCount && 4 * s + 3 < controlPoints.size(); ++s) {
        const Point2* c = controlPoints.constData() + 4 * s;
        FlattenBezier(c[0], c[1], c[2], c[3], 1.5f, flat);
    }
    QPolygonF line;
    line.reserve(flat.size());
    for (const Point2& p : std::as_const(flat)) {
        const QPointF q(p.x, p.y);
        // Drops repeated neighbours, such as the joint where one segment ends and the next begins.
        if (line.isEmpty() || line.last() != q) line.append(q);
    }
    painter->drawPolyline(line);
}
