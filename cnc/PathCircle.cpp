/*
 * Decides whether an outline is a circle by measuring world-space points against the centre of the
 * shape's bounds. The first start point gives the radius, and the corners or curve samples after
 * it must match that radius within a tolerance.
 */
#include "cnc/PathCircle.h"

#include "core/BezierMath.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float CentreTolerance = 0.01f;
constexpr double MaxSideAngle = 0.41887903; // 24 degrees

float Distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

bool IsCircleOutline(Shape& shape)
{
    PathShape* path = shape.GetPath();
    if (!path || path->prims().isEmpty()) return false;
    const QList<Prim>& prims = path->prims();
    const QList<Vert>& verts = path->verts();
    const Matrix2 m = shape.GetWorldTransform();
    const Rect2 bounds = shape.GetBounds();
    const Point2 c { bounds.x + bounds.width / 2, bounds.y + bounds.height / 2 };

    bool lines = false, beziers = false;
    for (const Prim& p : prims) {
        // With the indexes checked here, the loops below can look vertices up directly.
        if (p.p0 < 0 || p.p1 < 0 || p.p0 >= verts.size() || p.p1 >= verts.size()) return false;
        if (p.type == Prim::Line) lines = true;
        else if (p.type == Prim::Bezier) beziers = true;
        else return false;
    }
    // There is at least one primitive, so the flags are equal when lines and curves are mixed.
    if (lines == beziers) return false;

    const float radius = Distance(m.Map(verts[prims.first().p0].pos), c);
    // Cubic arcs deviate from the true circle by up to about 0.03 % of the
    // radius between their ends, so curves get a tolerance that scales.
    const float tolerance = beziers ? std::max(CentreTolerance, radius * 0.001f) : CentreTolerance;
    const auto onCircle = [&](const Point2& p) { return std::fabs(Distance(p, c) - radius) <= tolerance; };
    for (const Prim& p : prims) {
        const Point2 a = m.Map(verts[p.p0].pos);
        const Point2 d = m.Map(verts[p.p1].pos);
        if (beziers) {
            // A curve takes the leaving control point of its start vertex and the arriving one of
            // its end vertex. The quarter points catch a curve that bulges or sags between ends
            // lying on the circle.
            const Point2 b = m.Map(verts[p.p0].c0);
            const Point2 e = m.Map(verts[p.p1].c1);
            for (float t : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
                if (!onCircle(BezierPoint(a, b, e, d, t))) return false;
            continue;
        }
        if (!onCircle(a)) return false;
        const double a0 = std::atan2(double(a.y - c.y), double(a.x - c.x));
        const double a1 = std::atan2(double(d.y - c.y), double(d.x - c.x));
        double span = std::fabs(a1 - a0);
        // The angles jump at 180 degrees: a side from 170 to -170 gives 340, which folds back to
        // the 20 it really spans.
        if (span > M_PI) span = 2 * M_PI - span;
        // Corners on the circle are not enough, since a square has them too; its sides span 90
        // degrees and fail here.
        if (span > MaxSideAngle) return false;
    }
    return true;
}
