/*
 * Supplies the curve arithmetic for cutting segments against each other. Splitting is the base
 * operation: sub-curves, the covering test and the recursive intersection are built on it. The
 * closest-point search serves the covering test and callers looking for touching ends. Tolerances
 * are compared as squares, which avoids square roots.
 */
#include "geometry/arrangement/ArrangementBezier.h"

#include <algorithm>
#include <cmath>

DBezier LineBezier(const DPoint2& a, const DPoint2& b)
{
    const DPoint2 d = b - a;
    return DBezier { a, a + d / 3.0, a + d * (2.0 / 3.0), b };
}

DPoint2 BezierPointAt(const DBezier& c, double t)
{
    const double u = 1.0 - t;
    return c.p0 * (u * u * u) + c.c1 * (3.0 * u * u * t) + c.c2 * (3.0 * u * t * t) + c.p3 * (t * t * t);
}

void BezierControlBounds(const DBezier& c, DPoint2& lo, DPoint2& hi)
{
    lo = DPoint2(std::min({ c.p0.x, c.c1.x, c.c2.x, c.p3.x }), std::min({ c.p0.y, c.c1.y, c.c2.y, c.p3.y }));
    hi = DPoint2(std::max({ c.p0.x, c.c1.x, c.c2.x, c.p3.x }), std::max({ c.p0.y, c.c1.y, c.c2.y, c.p3.y }));
}

double BezierControlSize(const DBezier& c)
{
    DPoint2 lo, hi;
    BezierControlBounds(c, lo, hi);
    return (hi.x - lo.x) + (hi.y - lo.y);
}

// De Casteljau's construction: repeated interpolation yields the controls of both halves, which
// share the point mid exactly, so no gap opens between them.
void SplitBezierAt(const DBezier& c, double t, DBezier& left, DBezier& right)
{
    const DPoint2 m01 = DPoint2::Lerp(c.p0, c.c1, t);
    const DPoint2 m12 = DPoint2::Lerp(c.c1, c.c2, t);
    const DPoint2 m23 = DPoint2::Lerp(c.c2, c.p3, t);
    const DPoint2 m012 = DPoint2::Lerp(m01, m12, t);
    const DPoint2 m123 = DPoint2::Lerp(m12, m23, t);
    const DPoint2 mid = DPoint2::Lerp(m012, m123, t);
    left = DBezier { c.p0, m01, m012, mid };
    right = DBezier { mid, m123, m23, c.p3 };
}

DBezier BezierSubCurve(const DBezier& c, double a, double b)
{
    DBezier head, tail;
    SplitBezierAt(c, b, head, tail);
    // The head already starts at 0, so no second cut is needed; this also keeps b = 0 out of the
    // division below.
    if (a <= 0.0 || b <= 0.0) return head;
    DBezier skip, piece;
    // The head has its own 0 to 1 range, so a must be rescaled: for the piece from 0.25 to 0.75
    // the second cut is at 1/3.
    SplitBezierAt(head, a / b, skip, piece);
    return piece;
}

DPoint2 BezierEndTangent(const DBezier& c, int side)
{
    const DPoint2& base = side == 0 ? c.p0 : c.p3;
    // Differences are taken from the chosen end towards the rest of the curve, so at side 1 the
    // result points backwards along it.
    const DPoint2 tries[3] = { (side == 0 ? c.c1 : c.c2) - base, (side == 0 ? c.c2 : c.c1) - base,
        (side == 0 ? c.p3 : c.p0) - base };
    for (const DPoint2& d : tries)
        if (d.LengthSquared() > 1e-24) return d;
    return DPoint2(1.0, 0.0);
}

bool BezierIsFlat(const DBezier& c)
{
    const DPoint2 d = c.p3 - c.p0;
    const double dd = d.Dot(d);
    // So short a chord gives no direction to measure from. The curve is then flat only if its
    // controls also sit at the start, which keeps closed loops from passing as flat.
    if (dd < 1e-10) return (c.c1 - c.p0).LengthSquared() <= 1e-10 && (c.c2 - c.p0).LengthSquared() <= 1e-10;
    // The cross product is the control's distance from the chord times the chord length, so
    // comparing squares tests a distance of 1e-5 without dividing.
    const double x1 = (c.c1 - c.p0).Cross(d);
    const double x2 = (c.c2 - c.p0).Cross(d);
    return x1 * x1 <= 1e-10 * dd && x2 * x2 <= 1e-10 * dd;
}

// Samples 33 points to choose a start, then refines it with up to eight Newton steps on the
// derivative of the squared distance.
double BezierClosestParam(const DBezier& c, const DPoint2& p)
{
    double t = 0.0;
    double best = -1.0;
    for (int k = 0; k <= 32; ++k) {
        const double s = k / 32.0;
        const double d = (BezierPointAt(c, s) - p).LengthSquared();
        if (best < 0.0 || d < best) {
            best = d;
            t = s;
        }
    }
    for (int i = 0; i < 8; ++i) {
        const double u = 1.0 - t;
        const DPoint2 d1
            = (c.c1 - c.p0) * (3.0 * u * u) + (c.c2 - c.c1) * (6.0 * u * t) + (c.p3 - c.c2) * (3.0 * t * t);
        const DPoint2 d2 = (c.c2 - c.c1 * 2.0 + c.p0) * (6.0 * u) + (c.p3 - c.c2 * 2.0 + c.c1) * (6.0 * t);
        const DPoint2 r = BezierPointAt(c, t) - p;
        const double f = d1.Dot(r);
        const double fp = d1.Dot(d1) + d2.Dot(r);
        // Here a step could lead away from a minimum, so the value reached so far is kept.
        if (fp <= 0.0) break;
        t = std::clamp(t - f / fp, 0.0, 1.0);
    }
    return t;
}

// Finds where d's ends fall on c, cuts that stretch out of c and compares control points.
bool BezierCovers(const DBezier& c, const DBezier& d)
{
    const double a = BezierClosestParam(c, d.p0);
    const double b = BezierClosestParam(c, d.p3);
    // Both ends on one parameter leave no stretch to compare.
    if (!NearSnap(BezierPointAt(c, a), d.p0) || !NearSnap(BezierPointAt(c, b), d.p3)
        || std::fabs(b - a) < 1e-9)
        return false;
    const DBezier s = BezierSubCurve(c, std::min(a, b), std::max(a, b));
    if (a <= b)
        return NearSnap(s.p0, d.p0) && NearSnap(s.c1, d.c1) && NearSnap(s.c2, d.c2) && NearSnap(s.p3, d.p3);
    // d runs against c, so the stretch is compared back to front.
    return NearSnap(s.p3, d.p0) && NearSnap(s.c2, d.c1) && NearSnap(s.c1, d.c2) && NearSnap(s.p0, d.p3);
}

// Halves the curves until both are flat, dropping pairs whose control boxes are apart, then
// intersects the chords. The ranges passed down always say which part of the original curve a
// piece is.
void IntersectBeziers(const DBezier& a, double a0, double a1, const DBezier& b, double b0, double b1,
    int depth, QList<std::pair<double, double>>& out)
{
    DPoint2 aLo, aHi, bLo, bHi;
    BezierControlBounds(a, aLo, aHi);
    BezierControlBounds(b, bLo, bHi);
    constexpr double gap = 1e-5;
    if (aLo.x > bHi.x + gap || bLo.x > aHi.x + gap || aLo.y > bHi.y + gap || bLo.y > aHi.y + gap) return;

    const bool flatA = BezierIsFlat(a);
    const bool flatB = BezierIsFlat(b);
    if ((flatA && flatB) || depth > 60) {
        const DPoint2 dA = a.p3 - a.p0;
        const DPoint2 dB = b.p3 - b.p0;
        const DPoint2 w = b.p0 - a.p0;
        const double den = dA.Cross(dB);
        // Rejects chords within about 1e-4 radians of parallel, and those of zero length, so den
        // is not zero below.
        if (dA.Dot(dA) * dB.Dot(dB) * 1e-8 >= den * den) return;
        // For a from (0,0) to (2,0) and b from (1,-1) to (1,1), den is 4 and both fractions come
        // out as 0.5.
        double sA = w.Cross(dB) / den;
        double sB = w.Cross(dA) / den;
        // The small slack keeps rounding from losing a crossing that falls on the border between
        // two halves.
        constexpr double lo = -1e-9;
        constexpr double hi = 1.000000001;
        if (sA < lo || sA > hi || sB < lo || sB > hi) return;
        sA = std::clamp(sA, 0.0, 1.0);
        sB = std::clamp(sB, 0.0, 1.0);
        out.append({ a0 + sA * (a1 - a0), b0 + sB * (b1 - b0) });
        return;
    }

    const double sizeA = (aHi.x - aLo.x) + (aHi.y - aLo.y);
    const double sizeB = (bHi.x - bLo.x) + (bHi.y - bLo.y);
    DBezier l, r;
    // Splits the larger curve, but never a flat one, as that would gain nothing.
    if (!flatA && (flatB || sizeA >= sizeB)) {
        SplitBezierAt(a, 0.5, l, r);
        const double mid = (a0 + a1) * 0.5;
        IntersectBeziers(l, a0, mid, b, b0, b1, depth + 1, out);
        IntersectBeziers(r, mid, a1, b, b0, b1, depth + 1, out);
    } else {
        SplitBezierAt(b, 0.5, l, r);
        const double mid = (b0 + b1) * 0.5;
        IntersectBeziers(a, a0, a1, l, b0, mid, depth + 1, out);
        IntersectBeziers(a, a0, a1, r, mid, b1, depth + 1, out);
    }
}
