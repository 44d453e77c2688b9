/*
 * Geometry and ordering routines behind the editing tools. The public curve functions copy their
 * points into double arrays and hand them to a recursive worker, Flatten or Sample, which halves
 * the curve and appends points in order from p0 towards p3. The workers only append, so points
 * already in the list stay. Their flatness tests compare squared lengths: a tolerance of 0.01
 * allows a deviation of 0.1.
 */
#include "editor/ToolHelpers.h"

#include "core/GeometryMeasures.h"
#include "shapes/Shape.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Ends the recursion on a curve that keeps testing as bent; a caller that starts at a higher depth
// gets fewer levels.
constexpr int MaxDepth = 10;

struct DPt
{
    double x, y;
};

DPt Mid(DPt a, DPt b)
{
    return { (a.x + b.x) * 0.5, (a.y + b.y) * 0.5 };
}

double DistSq(DPt a, DPt b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// de Casteljau halves: left (p0, a, b, m), right (m, c, d, p3).
void Halve(const DPt p[4], DPt left[4], DPt right[4])
{
    const DPt p01 = Mid(p[0], p[1]), p12 = Mid(p[1], p[2]), p23 = Mid(p[2], p[3]);
    const DPt a = Mid(p01, p12), d = Mid(p12, p23);
    const DPt m = Mid(a, d);
    const DPt l[4] = { p[0], p01, a, m }, r[4] = { m, d, p23, p[3] };
    std::copy(l, l + 4, left);
    std::copy(r, r + 4, right);
}

// A flat piece adds its own midpoint; a split one adds its left half, its midpoint, then its right
// half, which keeps the points in curve order.
template<typename Points> void Flatten(const DPt p[4], double eps, Points& out, int depth)
{
    DPt left[4], right[4];
    Halve(p, left, right);
    const DPt m = left[3];
    const bool bulges = DistSq(m, Mid(p[0], p[3])) > eps;
    // An S-curve such as (0,0), (1,1), (2,-1), (3,0) has its midpoint (1.5,0) exactly on the
    // chord's midpoint and would pass as flat. At depth 0 a long chord is therefore split anyway.
    if (!bulges && (depth > 0 || DistSq(p[3], p[0]) <= 2 * eps)) {
        out.push_back(QPointF(m.x, m.y));
        return;
    }
    if (bulges && depth > MaxDepth - 1) return;
    Flatten(left, eps, out, depth + 1);
    out.push_back(QPointF(m.x, m.y));
    Flatten(right, eps, out, depth + 1);
}

void Sample(const DPt p[4], double eps, bool first, float t0, float t1, QList<CurveSample>& out, int depth)
{
    if (depth >= MaxDepth) {
        qDebug("subDiv depth >= 10 - this is probably bad");
        return;
    }
    DPt left[4], right[4];
    Halve(p, left, right);
    const DPt m = left[3];
    // Halve cuts at the middle of the piece's parameter range, so tc belongs to m: 0 to 1 gives
    // 0.5, and the left half then gives 0.25.
    const float tc = (t0 + t1) / 2;
    bool split = DistSq(m, Mid(p[0], p[3])) > eps;
    // The same S-curve case, caught here by testing the control points; the halves pass false and
    // rely on the midpoint test alone.
    if (!split && first && DistSq(p[3], p[0]) > eps) {
        const Point2 a(float(p[0].x), float(p[0].y)), b(float(p[3].x), float(p[3].y));
        const float limit = float(std::sqrt(eps));
        split = PointLineDistance(Point2(float(p[1].x), float(p[1].y)), a, b) > limit
            || PointLineDistance(Point2(float(p[2].x), float(p[2].y)), a, b) > limit;
    }
    if (split) Sample(left, eps, false, t0, tc, out, depth + 1);
    out.append({ float(m.x), float(m.y), tc });
    if (split) Sample(right, eps, false, tc, t1, out, depth + 1);
}

} // namespace

void FlattenCubic(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, float tolerance,
    QList<QPointF>& out, int depth)
{
    const DPt p[4] = { { p0.x(), p0.y() }, { p1.x(), p1.y() }, { p2.x(), p2.y() }, { p3.x(), p3.y() } };
    Flatten(p, tolerance, out, depth);
}

void FlattenCubic(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, float tolerance,
    std::vector<QPointF>& out, int depth)
{
    const DPt p[4] = { { p0.x(), p0.y() }, { p1.x(), p1.y() }, { p2.x(), p2.y() }, { p3.x(), p3.y() } };
    Flatten(p, tolerance, out, depth);
}

void SampleCubicWithParameter(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3,
    float tolerance, bool firstCall, float t0, float t1, QList<CurveSample>& out, int depth)
{
    const DPt p[4] = { { p0.x, p0.y }, { p1.x, p1.y }, { p2.x, p2.y }, { p3.x, p3.y } };
    Sample(p, tolerance, firstCall, t0, t1, out, depth);
}

// Only ends are measured, so two segments crossing at their middles, each 10 long, give 5 rather
// than 0 when perpendicular.
float SegmentGap(const Point2& a0, const Point2& a1, const Point2& b0, const Point2& b1)
{
    return std::min({ PointSegmentDistance(a0, b0, b1), PointSegmentDistance(a1, b0, b1),
        PointSegmentDistance(b0, a0, a1), PointSegmentDistance(b1, a0, a1) });
}

bool NodeDeletionOrder(const NodeRecord& a, const NodeRecord& b)
{
    // std::less gives a consistent order even for pointers to unrelated objects, which the
    // built-in comparison does not promise.
    if (a.shape != b.shape) return std::less<const Shape*>()(a.shape, b.shape);
    return a.node > b.node;
}

bool IsPlainVectorShape(const Shape* shape)
{
    if (!shape) return false;
    switch (shape->GetType()) {
    case ShapeType::Bitmap:
    case ShapeType::Model:
    case ShapeType::Group:
    case ShapeType::VirtualArray:
        return false;
    // A shape type not listed above counts as plain, so a new container or picture type needs its
    // own case.
    default:
        return true;
    }
}

// (10, 3) becomes (10, 0) since 3 is below 4.14; (10, 6) has length 11.66 and becomes about (8.25,
// 8.25). A zero vector takes the first branch and stays zero.
Point2 ConstrainToAxes(const Point2& v)
{
    const float ax = std::fabs(v.x), ay = std::fabs(v.y);
    // tan(22.5 degrees): nearer the axis than the diagonal.
    constexpr float Tan22 = 0.41421356f;
    if (ay <= ax * Tan22) return Point2(v.x, 0.0f);
    if (ax <= ay * Tan22) return Point2(0.0f, v.y);
    const float d = v.Length() * 0.707107f;
    return Point2(std::copysign(d, v.x), std::copysign(d, v.y));
}
