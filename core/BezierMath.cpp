/*
 * Evaluates, splits, intersects and fits cubic Bezier curves given by four control points, and
 * solves cubic equations for roots in the unit range. Intersection is recursive: pairs whose boxes
 * overlap are halved until both pieces test flat, then their chords are crossed and a hit is
 * appended to the caller's lists with its parameter on the first curve. Self-intersection runs the
 * same recursion on the two halves of one curve. No state is kept between calls.
 */
#include "core/BezierMath.h"

#include "core/CurveFlattening.h"
#include "core/Rect2.h"

#include <algorithm>
#include <cmath>

namespace {

// Pairs nested deeper than this are dropped, which bounds the recursion when pieces keep
// overlapping without testing flat.
constexpr int MaxIntersectDepth = 24;

BezierCurve Reversed(const BezierCurve& c)
{
    return { c[3], c[2], c[1], c[0] };
}

// A split holds seven points; s[3] is the split point, shared as the end of the left part and the
// start of the right.
BezierCurve LeftOf(const SplitBezier& s)
{
    return { s[0], s[1], s[2], s[3] };
}

BezierCurve RightOf(const SplitBezier& s)
{
    return { s[3], s[4], s[5], s[6] };
}

// A curve lies inside the hull of its control points, and those of the halves hug it more closely
// than the original four, so this box is tighter yet still encloses it. r[0] is left out because
// it equals l[3].
Rect2 HalvesBounds(const BezierCurve& c)
{
    BezierCurve l, r;
    HalveBezier(c, l, r);
    Rect2 box = Rect2::FromPoints(l[0], l[1]);
    box.AddPoint(l[2]);
    box.AddPoint(l[3]);
    box.AddPoint(r[1]);
    box.AddPoint(r[2]);
    box.AddPoint(r[3]);
    return box;
}

bool Coincide(const BezierCurve& a, const BezierCurve& b)
{
    for (int i = 0; i < 4; ++i) {
        // The limit is squared: each pair of control points must be less than 0.001 apart. Points
        // are compared in order, so a reversed copy does not match.
        if ((a[i] - b[i]).LengthSquared() >= 1e-6f) return false;
    }
    return true;
}

bool ChordCrossing(const BezierCurve& a, const BezierCurve& b, QList<Point2>& points, QList<float>& params,
    float tA, float tB)
{
    // Pieces that start together are neighbours in a path, not a crossing.
    if (a[0] == b[0] || a[0] == b[1] || a[1] == b[0] || a[1] == b[1]) return false;
    const Point2 dA = a[3] - a[0];
    const Point2 dB = b[3] - b[0];
    const float den = dB.y * dA.x - dB.x * dA.y;
    // Zero means parallel chords or a chord of no length, so the division by dA.Dot(dA) below is
    // also covered.
    if (den == 0.0f) return false;
    const Point2 off = b[0] - a[0];
    // Solves a[0] + dA * s = b[0] + dB * u. For a from (0,0) to (4,0) and b from (2,-1) to (2,3),
    // den is 16, s is 0.5 and u is 0.25, which gives the point (2,0).
    const float s = (off.x * dB.y - off.y * dB.x) / den;
    const float u = (off.x * dA.y - off.y * dA.x) / den;
    if (s < 0.0f || s > 1.0f || u < 0.0f || u > 1.0f) return false;
    const Point2 x = a[0] + dA * s;
    const float along = (x - a[0]).Dot(dA) / dA.Dot(dA);
    // The position along the chord stands in for the curve parameter, an estimate that relies on
    // the piece being flat. Halfway along a piece covering 0.5 to 1 gives 0.75.
    const float t = tA + along * (tB - tA);
    if (t < -1e-5f || t > 1.00001f) return false;
    points.append(x);
    params.append(t);
    return true;
}

// tA and tB are the parameter range that a covers on the original curve; b's range is not tracked.
// The result tells whether this call or those below it added a point.
bool IntersectStep(const BezierCurve& a, const BezierCurve& b, float tolSq, QList<Point2>& points,
    QList<float>& params, float tA, float tB, int depth)
{
    if (depth > MaxIntersectDepth) return false;
    // Identical curves would meet everywhere, so they are given up early instead of producing a
    // hit for each pair of pieces.
    if (depth < 2 && Coincide(a, b)) return false;
    if (BezierIsFlat(a[0], a[1], a[2], a[3], tolSq) && BezierIsFlat(b[0], b[1], b[2], b[3], tolSq))
        return ChordCrossing(a, b, points, params, tA, tB);

    const qsizetype before = points.size();
    const float tM = tA + (tB - tA) / 2;
    BezierCurve a1, a2, b1, b2;
    auto step = [&](const BezierCurve& x, const BezierCurve& y, float lo, float hi) {
        if (BezierBoundsOverlap(x, y)) IntersectStep(x, y, tolSq, points, params, lo, hi, depth + 1);
    };
    // The first two levels halve both curves and test four pairs. After that only the curve with
    // the longer chord is halved, which keeps the pieces similar in size at two pairs a level.
    if (depth < 2) {
        HalveBezier(a, a1, a2);
        HalveBezier(b, b1, b2);
        step(a1, b1, tA, tM);
        step(a1, b2, tA, tM);
        step(a2, b1, tM, tB);
        step(a2, b2, tM, tB);
    } else if ((a[3] - a[0]).LengthSquared() >= (b[3] - b[0]).LengthSquared()) {
        HalveBezier(a, a1, a2);
        step(a1, b, tA, tM);
        step(a2, b, tM, tB);
    } else {
        // Halving b leaves the range of a as it is.
        HalveBezier(b, b1, b2);
        step(a, b1, tA, tB);
        step(a, b2, tA, tB);
    }
    return points.size() > before;
}

double Cubic(double a, double b, double c, double d, double t)
{
    return ((a * t + b) * t + c) * t + d;
}

double SignedCubeRoot(double x)
{
    // pow gives NaN for a negative base with a fractional exponent, so the root is taken of the
    // magnitude and the sign is put back.
    const double r = std::pow(std::fabs(x), 1.0 / 3.0);
    return float(x) < 0.0f ? -r : r;
}

void Polish(double a, double b, double c, double d, double& t)
{
    // Newton steps are for roots in or just beside the unit range. The -1 marker for a missing
    // root stays untouched, and the negated test also turns NaN away.
    if (!(t >= -0.001 && t <= 1.001)) return;
    for (int i = 0; i < 6; ++i) {
        const double slope = (3 * a * t + 2 * b) * t + c;
        // Near a double root the slope vanishes and the step would blow up.
        if (std::fabs(slope) < 1e-12) return;
        const double delta = Cubic(a, b, c, d, t) / slope;
        t -= delta;
        if (std::fabs(delta) < 1e-9) return;
    }
}

template<typename P, typename T>
bool ArcFit(const P& p0, const P& p1, const P& p2, const P& p3, P& centre, T& radius)
{
    // The centre lies on the normals of both end tangents.
    const P d0 = p1 - p0;
    const P d3 = p3 - p2;
    const T det = d0.x * d3.y - d0.y * d3.x;
    // Parallel end tangents, as on a straight line or a half circle, and handles of zero length
    // have no single centre.
    if (det == 0) return false;
    const T c0 = d0.Dot(p0);
    const T c3 = d3.Dot(p3);
    // Cramer's rule for c.d0 = p0.d0 and c.d3 = p3.d3. The quarter circle (1,0), (1,0.5523),
    // (0.5523,1), (0,1) makes both right-hand sides 0, so the centre is (0,0) and both radii are
    // 1.
    const P c((c0 * d3.y - c3 * d0.y) / det, (d0.x * c3 - d3.x * c0) / det);
    const T r0 = (p0 - c).Length();
    const T r3 = (p3 - c).Length();
    if (std::fabs(r0 - r3) > T(0.025)) return false;
    // The tolerance is 0.025 up to a radius of 250 and grows beyond it, to 0.1 at 1000.
    const T tol = std::max(T(0.025), (r0 + r3) / 2 * T(1e-4));
    auto deviation = [&](T w0, T w1, T w2, T w3) {
        const P q = p0 * w0 + p1 * w1 + p2 * w2 + p3 * w3;
        return std::fabs((q - c).Length() - r0);
    };
    // The weights are those of the curve at t = 1/4, then 1/2 and 3/4. The quarter points may
    // deviate five times as far as the middle.
    if (deviation(T(27) / 64, T(27) / 64, T(9) / 64, T(1) / 64) > 5 * tol) return false;
    if (deviation(T(1) / 8, T(3) / 8, T(3) / 8, T(1) / 8) > tol) return false;
    if (deviation(T(1) / 64, T(9) / 64, T(27) / 64, T(27) / 64) > 5 * tol) return false;
    centre = c;
    radius = r0;
    return true;
}

} // namespace

Point2 BezierPoint(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, float t)
{
    const float mt = 1.0f - t;
    return p0 * (mt * mt * mt) + p1 * (3 * mt * mt * t) + p2 * (3 * mt * t * t) + p3 * (t * t * t);
}

// The derivative, not normalised. At t = 0 it is 3 * (p1 - p0), so it is zero there when the first
// handle sits on the end point.
Point2 BezierTangent(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, float t)
{
    return (p1 - p0) * 3.0f + (p0 - p1 * 2.0f + p2) * (6.0f * t)
        + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * (3.0f * t * t);
}

// With t0 greater than t1 the piece runs backwards. out is written last on each path, so it may be
// the same object as curve.
void BezierSubCurve(const BezierCurve& curve, float t0, float t1, BezierCurve& out)
{
    SplitBezier s;
    // Limits at exactly 0 or 1 are handled apart: one split is enough, and the division by 1 - lo
    // further down cannot meet lo = 1.
    if (t0 == 0.0f) {
        if (t1 == 1.0f) {
            out = curve;
            return;
        }
        SplitCubicBezier(curve, t1, s);
        out = LeftOf(s);
        return;
    }
    if (t0 == 1.0f) {
        if (t1 == 0.0f) {
            out = Reversed(curve);
            return;
        }
        SplitCubicBezier(curve, t1, s);
        out = Reversed(RightOf(s));
        return;
    }
    if (t1 == 1.0f) {
        SplitCubicBezier(curve, t0, s);
        out = RightOf(s);
        return;
    }
    if (t1 == 0.0f) {
        SplitCubicBezier(curve, t0, s);
        out = Reversed(LeftOf(s));
        return;
    }
    const float lo = std::min(t0, t1);
    const float hi = std::max(t0, t1);
    SplitCubicBezier(curve, lo, s);
    const BezierCurve right = RightOf(s);
    // The second limit has to be rescaled to the remaining part: for 0.2 to 0.6 it is 0.4 / 0.8 =
    // 0.5.
    SplitCubicBezier(right, (hi - lo) / (1.0f - lo), s);
    out = t0 > t1 ? Reversed(LeftOf(s)) : LeftOf(s);
}

float BezierNearestParam(const Point2& p, const Point2& p0, const Point2& p1, const Point2& p2,
    const Point2& p3, int passes, float tLo, float tHi, int samples)
{
    // Each pass samples the range evenly and keeps one step on either side of the best sample.
    // With 8 samples, 0 to 1 and a best t of 0.5 leave 0.375 to 0.625, so the width falls at least
    // to a quarter. samples must be positive.
    while (passes >= 1 && !(std::fabs(tHi - tLo) < 2.5e-7f)) {
        const float step = (tHi - tLo) / float(samples);
        float best = 1e26f;
        float tBest = 0.0f;
        for (int i = 0; i <= samples; ++i) {
            const float t = tLo + float(i) * step;
            const float d = (BezierPoint(p0, p1, p2, p3, t) - p).LengthSquared();
            // On equal distances the lower t wins.
            if (d < best) {
                best = d;
                tBest = t;
            }
        }
        tLo = std::max(0.0f, tBest - step);
        tHi = std::min(1.0f, tBest + step);
        --passes;
    }
    return (tLo + tHi) / 2;
}

float BezierPointDistance(
    const Point2& p, const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, float& t)
{
    // The range falls below the stop width after about eleven passes, so 20 is only an upper
    // bound. The result is the middle of the last range, so a nearest point at the start gives a
    // tiny t rather than exactly 0.
    t = BezierNearestParam(p, p0, p1, p2, p3, 20, 0.0f, 1.0f, 8);
    return (BezierPoint(p0, p1, p2, p3, t) - p).Length();
}

bool BezierIsFlat(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, float toleranceSq)
{
    BezierCurve l, r;
    HalveBezier({ p0, p1, p2, p3 }, l, r);
    // Compares the curve's point at t = 0.5 with the middle of the chord. For (0,0), (0,4), (4,4),
    // (4,0) these are (2,3) and (2,0), so the squared distance is 9.
    return (l[3] - (p0 + p3) * 0.5f).LengthSquared() <= toleranceSq;
}

bool BezierBoundsOverlap(const BezierCurve& a, const BezierCurve& b)
{
    return HalvesBounds(a).Intersects(HalvesBounds(b));
}

bool IntersectBeziers(const BezierCurve& a, const BezierCurve& b, float tolerance, QList<Point2>& points,
    QList<float>& params, float tA, float tB)
{
    if (!BezierBoundsOverlap(a, b)) return false;
    return IntersectStep(a, b, tolerance * tolerance, points, params, tA, tB, 0);
}

bool SelfIntersectBezier(
    const BezierCurve& curve, float tolerance, QList<Point2>& points, QList<float>& params)
{
    const float tolSq = tolerance * tolerance;
    BezierCurve l, r;
    HalveBezier(curve, l, r);
    const qsizetype before = points.size();
    // Run both ways because only the first curve's parameter is recorded: one crossing can then be
    // reported with its parameter on the left half and again with that on the right.
    if (BezierBoundsOverlap(l, r)) IntersectStep(l, r, tolSq, points, params, 0.0f, 0.5f, 0);
    if (BezierBoundsOverlap(r, l)) IntersectStep(r, l, tolSq, points, params, 0.5f, 1.0f, 0);
    // The halves always meet at the split point; that is no crossing. Drop it in place
    // so the caller's earlier entries keep their order and no scratch list is needed.
    qsizetype kept = before;
    // points and params are matched by index, so both lists must have the same length on entry and
    // are compacted together.
    for (qsizetype i = before; i < points.size(); ++i) {
        if (params[i] == 0.5f) continue;
        points[kept] = points[i];
        params[kept] = params[i];
        ++kept;
    }
    points.resize(kept);
    params.resize(kept);
    return points.size() > before;
}

void SolveCubicUnit(double a, double b, double c, double d, double& r0, double& r1, double& r2)
{
    r0 = r1 = r2 = -1.0;
    // A small leading coefficient is dropped here, as dividing by it would magnify rounding
    // errors; Polish later works with the full cubic again.
    if (std::fabs(a) < 0.0464) {
        if (std::fabs(b) < double(1e-4f)) {
            r0 = -d / c;
            return;
        }
        // For a = 0, b = 1, c = -0.75, d = 0.125, p is -0.75 and disc 0.0625, which gives 0.5 and
        // 0.25; sorting returns 0.25, 0.5, -1.
        const double p = c / b;
        const double disc = p * p - 4 * d / b;
        if (disc < 0) return;
        r0 = (std::sqrt(disc) - p) / 2;
        r1 = (-p - std::sqrt(disc)) / 2;
    } else {
        const double g = b / a;
        const double q = (3 * c / a - g * g) / 9;
        const double r = (9 * g * c / a - 27 * d / a - 2 * g * g * g) / 54;
        const double disc = q * q * q + r * r;
        if (disc >= 0) {
            const double s = SignedCubeRoot(r + std::sqrt(disc));
            const double t = SignedCubeRoot(r - std::sqrt(disc));
            r0 = s + t - g / 3;
            // The other two roots are complex unless s equals t; then they are real and coincide.
            if (std::fabs(std::sqrt(3.0) * (s - t) / 2) == 0.0) r1 = r2 = -g / 3 - (s + t) / 2;
        } else {
            // A negative disc requires q < 0, so both square roots are real; the three angles give
            // three real roots.
            const double theta = std::acos(r / std::sqrt(-q * q * q));
            const double k = 2 * std::sqrt(-q);
            r0 = k * std::cos(theta / 3) - g / 3;
            r1 = k * std::cos((theta + 6.2831854820251465) / 3) - g / 3;
            r2 = k * std::cos((theta + 12.566370964050293) / 3) - g / 3;
        }
        for (double* root : { &r0, &r1, &r2 }) {
            // Written as a negation so that NaN is marked missing too.
            if (!(*root >= 0 && *root <= 1)) *root = -1.0;
        }
    }
    Polish(a, b, c, d, r0);
    Polish(a, b, c, d, r1);
    Polish(a, b, c, d, r2);
    // Found roots first in ascending order, the missing (negative) ones last.
    double roots[3] = { r0, r1, r2 };
    std::stable_sort(roots, roots + 3, [](double x, double y) {
        const bool xMissing = x < 0, yMissing = y < 0;
        if (xMissing != yMissing) return !xMissing;
        return !xMissing && x < y;
    });
    r0 = roots[0];
    r1 = roots[1];
    r2 = roots[2];
}

// centre and radius are written only when the fit succeeds; on false they keep what the caller had
// in them.
bool BezierArcFit(const DPoint2& p0, const DPoint2& p1, const DPoint2& p2, const DPoint2& p3, DPoint2& centre,
    double& radius)
{
    return ArcFit<DPoint2, double>(p0, p1, p2, p3, centre, radius);
}

bool BezierArcFit(
    const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, Point2& centre, float& radius)
{
    return ArcFit<Point2, float>(p0, p1, p2, p3, centre, radius);
}
