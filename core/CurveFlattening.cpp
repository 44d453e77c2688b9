#include "core/CurveFlattening.h"

#include "core/GeometryMeasures.h"
#include "core/Rect2.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

constexpr int MaxFlattenDepth = 10;
constexpr int MaxHitTestDepth = 10;

template<typename P, typename T>
void Subdivide(
    const P& q0, const P& q1, const P& q2, const P& q3, T tolSq, bool first, int depth, QList<P>& points)
{
    if (depth >= MaxFlattenDepth) {
        qDebug("subDiv depth >= 10 - this is probably bad");
        return;
    }
    const T half = T(0.5);
    const P m01 = (q0 + q1) * half;
    const P m12 = (q1 + q2) * half;
    const P m23 = (q2 + q3) * half;
    const P m012 = (m01 + m12) * half;
    const P m123 = (m12 + m23) * half;
    const P mid = (m012 + m123) * half;

    bool split = (mid - (q0 + q3) * half).LengthSquared() > tolSq;
    // A curve can pass through its chord midpoint while its controls stand far off
    // (S-shapes, symmetric bulges): at the top level look at the controls too.
    if (!split && first && (q0 - q3).LengthSquared() > tolSq) {
        const T d1 = PointLineDistance(q1, q0, q3);
        const T d2 = PointLineDistance(q2, q0, q3);
        split = d1 * d1 > tolSq || d2 * d2 > tolSq;
    }
    if (split) {
        Subdivide(q0, m01, m012, mid, tolSq, false, depth + 1, points);
        points.append(mid);
        Subdivide(mid, m123, m23, q3, tolSq, false, depth + 1, points);
    } else {
        points.append(mid);
    }
}

} // namespace

void SplitCubicBezier(const BezierCurve& curve, float t, SplitBezier& out)
{
    const Point2& p0 = curve[0];
    const Point2& p1 = curve[1];
    const Point2& p2 = curve[2];
    const Point2& p3 = curve[3];
    const Point2 s1 = p0 + (p1 - p0) * t;
    const Point2 s5 = p2 + (p3 - p2) * t;
    const Point2 h = p1 + (p2 - p1) * t;
    const Point2 s2 = s1 + (h - s1) * t;
    const Point2 s4 = h + (s5 - h) * t;
    const Point2 s3 = s2 + (s4 - s2) * t;
    out = { p0, s1, s2, s3, s4, s5, p3 };
}

void FlattenBezier(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, float tolerance,
    QList<Point2>& points)
{
    points.append(p0);
    Subdivide<Point2, float>(p0, p1, p2, p3, tolerance * tolerance, true, 0, points);
    points.append(p3);
}

void FlattenBezier(const DPoint2& p0, const DPoint2& p1, const DPoint2& p2, const DPoint2& p3,
    double tolerance, QList<DPoint2>& points)
{
    points.append(p0);
    Subdivide<DPoint2, double>(p0, p1, p2, p3, tolerance * tolerance, true, 0, points);
    points.append(p3);
}

int AppendArcBeziers(
    const Point2& centre, float radius, float startAngle, float endAngle, QList<Point2>& points)
{
    const float dir = startAngle < endAngle ? 1.0f : -1.0f;
    const float sweep = std::min(6.2831855f, std::fabs(endAngle - startAngle));

    // Pieces of at most a quarter turn each.
    int count = 0;
    float a = startAngle;
    for (float e = sweep; e > 1e-5f;) {
        const float want = std::min(e, 1.5707964f);
        const float b = a + dir * want;
        ++count;
        // At angles so large that a quarter turn is below their float resolution the
        // angle does not move; count by the sweep then, or this would never end.
        const float moved = std::fabs(b - a);
        e -= moved > 0.0f ? moved : want;
        a = b;
    }
    if (count == 0) return int(points.size() / 4);

    const float step = sweep / float(count) + 1e-10f;
    a = startAngle;
    for (float d = sweep; d > 1e-5f; d -= step) {
        const float b = a + dir * std::min(d, step);
        const float phi = (b - a) * 0.5f;
        const float cosPhi = std::cos(phi);
        const float sinPhi = std::sin(phi);
        const float kappa = (1.0f - cosPhi) * 1.3333334f / sinPhi;
        const Point2 k1(radius * cosPhi + kappa * radius * sinPhi, kappa * radius * cosPhi - radius * sinPhi);
        const float mid = a + phi;
        const float cm = std::cos(mid);
        const float sm = std::sin(mid);
        auto place = [&](float x, float y) { return centre + Point2(x * cm - y * sm, x * sm + y * cm); };
        points.append(centre + Point2(std::cos(a), std::sin(a)) * radius);
        points.append(place(k1.x, k1.y));
        points.append(place(k1.x, -k1.y));
        points.append(centre + Point2(std::cos(b), std::sin(b)) * radius);
        a = b;
    }
    return int(points.size() / 4);
}

bool BezierHitTest(const Point2& p, const BezierCurve& curve, float tolerance, int depth)
{
    Rect2 box = Rect2::FromPoints(curve[0], curve[1]);
    box.AddPoint(curve[2]);
    box.AddPoint(curve[3]);
    if (depth >= MaxHitTestDepth) return tolerance >= PointSegmentDistance(p, curve[0], curve[3]);
    if (p.x < box.x - tolerance || p.y < box.y - tolerance || p.x > box.x + box.width + tolerance
        || p.y > box.y + box.height + tolerance)
        return false;
    const float tolSq = tolerance * tolerance;
    if (tolSq >= (p - curve[0]).LengthSquared() || tolSq >= (p - curve[3]).LengthSquared()) return true;
    BezierCurve left, right;
    HalveBezier(curve, left, right);
    return BezierHitTest(p, left, tolerance, depth + 1) || BezierHitTest(p, right, tolerance, depth + 1);
}

bool IntersectBezierLine(
    const Point2& a, const Point2& b, const BezierCurve& curve, QList<Point2>& points, QList<float>& params)
{
    const Point2& p0 = curve[0];
    const Point2& p1 = curve[1];
    const Point2& p2 = curve[2];
    const Point2& p3 = curve[3];

    for (const Point2& end : { a, b }) {
        float t = 0.0f;
        const float d = BezierPointDistance(end, p0, p1, p2, p3, t);
        if (d < 1e-4f && t >= 0.0f && t <= 1.0f) {
            points.append(end);
            params.append(t);
        }
    }
    const Point2 ab = b - a;
    const float abLenSq = ab.LengthSquared();
    auto curveEndOnSegment = [&](const Point2& e) {
        const float s = (e - a).Dot(ab) / abLenSq;
        return PointLineDistance(e, a, b) < 1e-4f && s >= 0.0f && s <= 1.0f;
    };
    if (curveEndOnSegment(p0)) {
        points.append(p0);
        params.append(0.0f);
    }
    if (curveEndOnSegment(p3)) {
        points.append(p3);
        params.append(1.0f);
    }

    // Power basis of the curve, each coordinate formed in double and kept as float.
    auto combine = [](double w0, const Point2& q0, double w1, const Point2& q1, double w2, const Point2& q2,
                       double w3, const Point2& q3) {
        return Point2(float(w0 * q0.x + w1 * q1.x + w2 * q2.x + w3 * q3.x),
            float(w0 * q0.y + w1 * q1.y + w2 * q2.y + w3 * q3.y));
    };
    const Point2 ca = combine(-1, p0, 3, p1, -3, p2, 1, p3);
    const Point2 cb = combine(3, p0, -6, p1, 3, p2, 0, p3);
    const Point2 cc = combine(-3, p0, 3, p1, 0, p2, 0, p3);
    const Point2 n(b.y - a.y, a.x - b.x);
    const float nA = n.Dot(a);
    auto dotD = [&n](const Point2& v) { return double(n.x) * v.x + double(n.y) * v.y; };
    double roots[3];
    SolveCubicUnit(dotD(ca), dotD(cb), dotD(cc), dotD(p0) - double(nA), roots[0], roots[1], roots[2]);

    const float loX = std::min(a.x, b.x) - 4e-4f, hiX = std::max(a.x, b.x) + 4e-4f;
    const float loY = std::min(a.y, b.y) - 4e-4f, hiY = std::max(a.y, b.y) + 4e-4f;
    const bool steep = std::fabs(a.x - b.x) <= 1e-4f;
    const bool level = std::fabs(a.y - b.y) <= 1e-4f;
    for (double tau : roots) {
        if (!(tau >= 0.0 && tau <= 1.0)) continue;
        const double t2 = tau * tau, t3 = t2 * tau;
        const Point2 q(float(ca.x * t3 + cb.x * t2 + cc.x * tau + p0.x),
            float(ca.y * t3 + cb.y * t2 + cc.y * tau + p0.y));
        if (!steep && (q.x < loX || q.x > hiX)) continue;
        if (!level && (q.y < loY || q.y > hiY)) continue;
        if (!(PointSegmentDistance(q, a, b) < 8e-4f)) continue;
        points.append(q);
        params.append(float(tau));
    }
    return !points.isEmpty();
}

bool SegmentCrossesBezier(
    const Point2& a, const Point2& b, const BezierCurve& curve, QList<Point2>& points, QList<float>& params)
{
    if (!IntersectBezierLine(a, b, curve, points, params)) return false;
    return std::any_of(points.cbegin(), points.cend(),
        [&](const Point2& p) { return PointSegmentDistance(p, a, b) <= 1e-5f; });
}
