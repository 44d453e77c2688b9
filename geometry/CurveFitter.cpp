/*
 * Replaces a polyline with lines, arcs and cubics that stay within a tolerance of its points.
 * FitCurves cuts the range at sharp corners and fills each span from left to right, asking
 * FitPiece for the next piece and continuing at that piece's end index. The end direction of a
 * piece becomes the start tangent of the next, which keeps joins smooth inside a span, while a
 * corner lets the direction start afresh. CurveFitter holds what the trial fits share: cumulative
 * lengths, fixed for the whole fit, and cubic parameters, rewritten by each cubic trial.
 */
#include "geometry/CurveFitter.h"

#include "core/GeometryMeasures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr float Tiny = 1e-7f;
// About 0.00032, the distance below which two points are too close to give a reliable direction.
const float TinyLength = std::sqrt(Tiny);
const float TwoDegreesCos = std::cos(2.0f * std::numbers::pi_v<float> / 180.0f);

// A vector that is too short, or not a number, gives the zero vector. Its dot product with a
// tangent is 0, so the two-degree tests reject it.
Point2 Unit(const Point2& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(len >= Tiny)) return Point2();
    return Point2(v.x / len, v.y / len);
}

float Distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

Point2 BezierAt(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3, double u)
{
    const double v = 1.0 - u;
    const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
    return Point2(float(b0 * p0.x + b1 * c1.x + b2 * c2.x + b3 * p3.x),
        float(b0 * p0.y + b1 * c1.y + b2 * c2.y + b3 * p3.y));
}

// The turn of an arc's radius vector r into the direction of travel.
Point2 ArcTangent(const Point2& r, float sweep)
{
    // A quarter turn, counter-clockwise for a sweep of zero or more: r = (1,0) with a positive
    // sweep gives (0,1).
    return sweep >= 0 ? Point2(-r.y, r.x) : Point2(r.y, -r.x);
}

// The working state of one fit: the input, the stretch it covers and the
// cumulative arc lengths from the context start, so that every trial fit
// reads lengths instead of summing them again.
class CurveFitter
{
public:
    // Needs end >= contextStart, both valid indices. The points and the end tangent are held by
    // reference and pointer, so they must outlive the fitter.
    CurveFitter(const QList<Point2>& points, int contextStart, int end, float tolerance, float neighbourhood,
        float bulge, const Point2* endTangent)
        : pts(points)
        , contextStart(contextStart)
        , end(end)
        , tolerance(tolerance)
        , neighbourhood(neighbourhood)
        , bulge(bulge)
        , endTangent(endTangent)
    {
        arc.resize(size_t(end - contextStart + 1));
        arc[0] = 0;
        for (int k = contextStart + 1; k <= end; ++k)
            arc[size_t(k - contextStart)] = arc[size_t(k - 1 - contextStart)] + Distance(pts[k - 1], pts[k]);
    }

    // Radians, or -1 when the polyline is too short on either side of k.
    float TurnAngle(int k) const;
    FittedPiece FitPiece(int from, int to, int kinds, const Point2* tangent);

private:
    // Takes an index into pts, not into arc, and k must lie in contextStart..end.
    double ArcAt(int k) const { return arc[size_t(k - contextStart)]; }
    bool TryPiece(int kind, int i, int j, const Point2* tangent, FittedPiece& piece);
    bool FitArc(int i, int j, const Point2* tangent, FittedPiece& piece) const;
    bool FitCubic(int i, int j, const Point2* startTangent, const Point2* endTangentHere, FittedPiece& piece);
    void SolveControlDistances(
        int i, int j, const Point2& t1, const Point2& t2, Point2& c1, Point2& c2) const;
    bool AcceptCubic(int i, int j, const Point2& c1, const Point2& c2) const;
    void Reparameterize(int i, int j, const Point2& c1, const Point2& c2);
    Point2 EstimateTangent(int k, int step, int lo, int hi) const;

    const QList<Point2>& pts;
    const int contextStart;
    const int end;
    const float tolerance;
    const float neighbourhood;
    const float bulge;
    const Point2* endTangent;
    std::vector<double> arc;
    // One parameter per point of the cubic being fitted, from its start.
    std::vector<double> params;
};

// Compares the chords reaching back and ahead to the nearest vertices at least one neighbourhood
// away, so jitter between close points does not look like a corner. The -1 result lies below any
// corner limit of zero or more, so it never marks a corner.
float CurveFitter::TurnAngle(int k) const
{
    int back = k;
    while (back > contextStart && ArcAt(k) - ArcAt(back) < neighbourhood)
        --back;
    if (ArcAt(k) - ArcAt(back) < neighbourhood) return -1;
    int front = k;
    while (front < end && ArcAt(front) - ArcAt(k) < neighbourhood)
        ++front;
    if (ArcAt(front) - ArcAt(k) < neighbourhood) return -1;
    const Point2 a = Unit(pts[k] - pts[back]);
    const Point2 b = Unit(pts[front] - pts[k]);
    // Rounding can push the dot product just past 1, where acos would return NaN.
    return std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f));
}

// Sums the unit directions from k to up to four points on the side given by step, so distant
// points weigh no more than near ones. With step -1 the result points backwards along the
// polyline. The range lo..hi keeps points outside the piece from bending its tangent.
Point2 CurveFitter::EstimateTangent(int k, int step, int lo, int hi) const
{
    Point2 sum;
    for (int n = 1; n <= 4; ++n) {
        const int q = k + n * step;
        if (q < lo || q > hi) break;
        sum += Unit(pts[q] - pts[k]);
    }
    return Unit(sum);
}

// Tries one kind over exactly i..j and sets the indices on success. A failed try may already have
// overwritten piece, which is why FitPiece keeps its last good result in a separate variable.
bool CurveFitter::TryPiece(int kind, int i, int j, const Point2* tangent, FittedPiece& piece)
{
    bool ok = false;
    if (kind == CurveFitParams::Lines) {
        const Point2& a = pts[i];
        const Point2& b = pts[j];
        if (Distance(a, b) < TinyLength) return false;
        // A line cannot bend to follow a given tangent, so it must already lie within two degrees
        // of it.
        if (tangent && Unit(b - a).Dot(*tangent) < TwoDegreesCos) return false;
        for (int k = i + 1; k < j; ++k) {
            if (PointSegmentDistance(pts[k], a, b) > tolerance) return false;
        }
        piece = FittedPiece();
        piece.kind = FittedPiece::Line;
        piece.start = piece.control1 = a;
        piece.end = piece.control2 = b;
        ok = true;
    } else if (kind == CurveFitParams::Arcs) {
        ok = FitArc(i, j, tangent, piece);
    } else {
        // The required end direction applies only when the cubic reaches the end of the whole
        // range; elsewhere the end is free.
        ok = FitCubic(i, j, tangent, j == end ? endTangent : nullptr, piece);
    }
    if (!ok) return false;
    piece.startIndex = i;
    piece.endIndex = j;
    // Lines and arcs take no end tangent as input, so the finished piece is checked against it
    // here.
    if (j == end && endTangent && SegmentDirection(piece).Dot(*endTangent) < TwoDegreesCos) return false;
    return true;
}

bool CurveFitter::FitArc(int i, int j, const Point2* tangent, FittedPiece& piece) const
{
    // Two points alone do not fix a circle, so at least one interior point is required.
    if (j - i < 2) return false;
    const Point2 chord = pts[j] - pts[i];
    const double chordLength = std::hypot(double(chord.x), double(chord.y));
    if (chordLength < Tiny) return false;

    double cx = 0, cy = 0, radius = 0;
    if (tangent) {
        const Point2& t = *tangent;
        // The circle passes through both end points and touches the tangent at the start. The
        // signed rho puts the centre left of the tangent when positive and right when negative.
        // From (0,0) with tangent (1,0) to (1,1), s = 2 and rho = 2 / 2 = 1, so the centre is
        // (0,1).
        const double s = 2.0 * (double(t.x) * chord.y - double(t.y) * chord.x);
        // The chord runs along the tangent, so the curve is straight and no finite circle fits.
        if (std::fabs(s) < Tiny) return false;
        const double rho = chordLength * chordLength / s;
        cx = pts[i].x - rho * t.y;
        cy = pts[i].y + rho * t.x;
        radius = std::fabs(rho);
    } else {
        // Without a tangent the centre slides along the chord's perpendicular bisector, so both
        // end points stay exactly on the circle. Only the offset u is free, and the interior
        // points settle it by least squares.
        const double mx = (double(pts[i].x) + pts[j].x) * 0.5, my = (double(pts[i].y) + pts[j].y) * 0.5;
        const double nx = -chord.y / chordLength, ny = chord.x / chordLength;
        const double h = chordLength * 0.5;
        double top = 0, dd = 0;
        for (int k = i + 1; k < j; ++k) {
            const double px = pts[k].x - mx, py = pts[k].y - my;
            const double d = nx * px + ny * py;
            top += (px * px + py * py - h * h) * d;
            dd += d * d;
        }
        // The interior points lie practically on the chord and say nothing about the curvature.
        if (dd < Tiny) return false;
        const double u = top / (2.0 * dd);
        cx = mx + u * nx;
        cy = my + u * ny;
        radius = std::sqrt(u * u + h * h);
    }

    double sweep = 0;
    double px = pts[i].x - cx, py = pts[i].y - cy;
    for (int k = i + 1; k <= j; ++k) {
        const double qx = pts[k].x - cx, qy = pts[k].y - cy;
        if (std::fabs(std::hypot(qx, qy) - radius) > tolerance) return false;
        // The signed angle from the previous radius vector to this one; adding up steps gives the
        // sweep with its direction.
        const double step = std::atan2(px * qy - py * qx, px * qx + py * qy);
        // A step against the direction so far is accepted only while its length along the arc is
        // within tolerance, so noise passes but a real reversal does not.
        if (sweep != 0 && (step > 0) != (sweep > 0) && std::fabs(step) * radius > tolerance) return false;
        sweep += step;
        px = qx;
        py = qy;
    }
    // Rounding must not turn a sampled half circle into more than one.
    if (std::fabs(sweep) < 0.001 || std::fabs(sweep) > std::numbers::pi + 1e-5) return false;

    piece = FittedPiece();
    piece.kind = FittedPiece::Arc;
    piece.start = piece.control1 = pts[i];
    piece.end = piece.control2 = pts[j];
    piece.centre = Point2(float(cx), float(cy));
    piece.radius = float(radius);
    piece.startAngle = float(std::atan2(pts[i].y - cy, pts[i].x - cx));
    piece.sweep = float(sweep);
    // The tangent fixes the circle but not the way round it, so an arc whose points run against
    // the tangent is refused.
    if (tangent && SegmentStartDirection(piece).Dot(*tangent) < 0) return false;
    return true;
}

// Alternates between solving for the control points and moving the parameters, for up to four
// rounds, and takes the first cubic that AcceptCubic passes. The parameters start in proportion to
// the length along the polyline, from 0 at i to 1 at j.
bool CurveFitter::FitCubic(
    int i, int j, const Point2* startTangent, const Point2* endTangentHere, FittedPiece& piece)
{
    const double length = ArcAt(j) - ArcAt(i);
    if (length < Tiny) return false;
    const Point2 t1 = startTangent ? *startTangent : EstimateTangent(i, 1, i, j);
    // t2 points from the end back into the curve, so a given travel direction is negated, while
    // EstimateTangent with step -1 already points that way.
    const Point2 t2 = endTangentHere ? -*endTangentHere : EstimateTangent(j, -1, i, j);
    params.resize(size_t(j - i + 1));
    for (int k = i; k <= j; ++k)
        params[size_t(k - i)] = (ArcAt(k) - ArcAt(i)) / length;

    for (int attempt = 0; attempt < 4; ++attempt) {
        Point2 c1, c2;
        SolveControlDistances(i, j, t1, t2, c1, c2);
        if (AcceptCubic(i, j, c1, c2)) {
            piece = FittedPiece();
            piece.kind = FittedPiece::Cubic;
            piece.start = pts[i];
            piece.control1 = c1;
            piece.control2 = c2;
            piece.end = pts[j];
            return true;
        }
        // Without interior points there is no parameter to move, and another round would give the
        // same cubic.
        if (j - i < 2) return false;
        Reparameterize(i, j, c1, c2);
    }
    return false;
}

// The least-squares distances of the two controls along their tangents, over
// the interior points at their current parameters.
void CurveFitter::SolveControlDistances(
    int i, int j, const Point2& t1, const Point2& t2, Point2& c1, Point2& c2) const
{
    const Point2& p0 = pts[i];
    const Point2& p3 = pts[j];
    // These are the sums of a two-by-two system of normal equations whose unknowns are the two
    // control distances a1 and a2.
    double m00 = 0, m01 = 0, m11 = 0, x0 = 0, x1 = 0;
    for (int k = i + 1; k < j; ++k) {
        const double u = params[size_t(k - i)], v = 1.0 - u;
        const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
        const double a1x = t1.x * b1, a1y = t1.y * b1, a2x = t2.x * b2, a2y = t2.y * b2;
        m00 += a1x * a1x + a1y * a1y;
        m01 += a1x * a2x + a1y * a2y;
        m11 += a2x * a2x + a2y * a2y;
        // The residual is what remains of the point when both controls sit on their end points;
        // the tangent terms have to supply the rest.
        const double rx = pts[k].x - (p0.x * (b0 + b1) + p3.x * (b2 + b3));
        const double ry = pts[k].y - (p0.y * (b0 + b1) + p3.y * (b2 + b3));
        x0 += a1x * rx + a1y * ry;
        x1 += a2x * rx + a2y * ry;
    }
    const double chord = Distance(p0, p3);
    const double det = m00 * m11 - m01 * m01;
    double a1 = 0, a2 = 0;
    if (std::fabs(det) > Tiny) {
        a1 = (x0 * m11 - x1 * m01) / det;
        a2 = (m00 * x1 - m01 * x0) / det;
    }
    // A singular system, or a distance near zero or negative that would put a control behind its
    // end point, falls back to a third of the chord for both. This is also the path of a piece
    // without interior points: a chord of 3 gives distances of 1.
    if (std::fabs(det) <= Tiny || a1 < chord * Tiny || a2 < chord * Tiny) a1 = a2 = chord / 3.0;
    c1 = Point2(float(p0.x + a1 * t1.x), float(p0.y + a1 * t1.y));
    c2 = Point2(float(p3.x + a2 * t2.x), float(p3.y + a2 * t2.y));
}

// Both checks use the current parameters, so the controls must come from a solve with those same
// values.
bool CurveFitter::AcceptCubic(int i, int j, const Point2& c1, const Point2& c2) const
{
    const Point2& p0 = pts[i];
    const Point2& p3 = pts[j];
    for (int k = i + 1; k < j; ++k) {
        if (Distance(BezierAt(p0, c1, c2, p3, params[size_t(k - i)]), pts[k]) > tolerance) return false;
    }
    // Between two neighbouring points the curve must not bulge away.
    for (int k = i; k < j; ++k) {
        const double mid = 0.5 * (params[size_t(k - i)] + params[size_t(k + 1 - i)]);
        const Point2 q = BezierAt(p0, c1, c2, p3, mid);
        // The allowance grows with the gap between the points: a bulge of 0.5, points 2 apart and
        // a tolerance of 0.1 allow 1.1. Without interior points this is the only check on the
        // curve's shape.
        const float allowed = bulge * Distance(pts[k], pts[k + 1]) + tolerance;
        if (PointSegmentDistance(q, pts[k], pts[k + 1]) > allowed) return false;
    }
    return true;
}

// Takes one Newton step per interior point towards the parameter where the curve comes closest to
// it. The end parameters are left alone, so the curve keeps its ends at 0 and 1.
void CurveFitter::Reparameterize(int i, int j, const Point2& c1, const Point2& c2)
{
    const Point2& p0 = pts[i];
    const Point2& p3 = pts[j];
    for (int k = i + 1; k < j; ++k) {
        const double u = params[size_t(k - i)], v = 1.0 - u;
        const Point2 b = BezierAt(p0, c1, c2, p3, u);
        // First and second derivatives of the cubic at u.
        const double d1x = 3 * (v * v * (c1.x - p0.x) + 2 * u * v * (c2.x - c1.x) + u * u * (p3.x - c2.x));
        const double d1y = 3 * (v * v * (c1.y - p0.y) + 2 * u * v * (c2.y - c1.y) + u * u * (p3.y - c2.y));
        const double d2x = 6 * (v * (c2.x - 2.0 * c1.x + p0.x) + u * (p3.x - 2.0 * c2.x + c1.x));
        const double d2y = 6 * (v * (c2.y - 2.0 * c1.y + p0.y) + u * (p3.y - 2.0 * c2.y + c1.y));
        const double ex = double(b.x) - pts[k].x, ey = double(b.y) - pts[k].y;
        const double den = d1x * d1x + d1y * d1y + ex * d2x + ey * d2y;
        // The Newton step would divide by almost nothing, so the old parameter stays.
        if (std::fabs(den) < Tiny) continue;
        const double next = u - (ex * d1x + ey * d1y) / den;
        // A step that leaves the curve's range is dropped rather than clamped, which would pile
        // points up at an end.
        if (next >= 0 && next <= 1) params[size_t(k - i)] = next;
    }
}

// Returns the piece that reaches furthest from the start index. Each enabled kind first doubles
// its reach until a try fails, then halves the gap between the last success and that failure. The
// result always ends past from, which lets the loop in FitCurves finish.
FittedPiece CurveFitter::FitPiece(int from, int to, int kinds, const Point2* tangent)
{
    FittedPiece best;
    int bestReach = from;
    for (const int kind :
        { int(CurveFitParams::Lines), int(CurveFitParams::Arcs), int(CurveFitParams::Cubics) }) {
        if (!(kinds & kind)) continue;
        FittedPiece piece, found;
        int good = -1;
        int bad = -1;
        // From 10 towards 30 the tries end at 11, 12, 14, 18, 26 and 30. An arc over a single step
        // always fails, so that failure does not end the search.
        for (int step = 1;; step *= 2) {
            const int j = std::min(from + step, to);
            if (TryPiece(kind, from, j, tangent, piece)) {
                good = j;
                found = piece;
            } else if (!(kind == CurveFitParams::Arcs && j - from < 2)) {
                bad = j;
                break;
            }
            if (j == to) break;
        }
        if (good >= 0 && bad >= 0) {
            int lo = good, hi = bad;
            // lo has fitted and hi has failed throughout, so the loop stops at a piece that fails
            // when extended by one point.
            while (hi - lo >= 2) {
                const int mid = lo + (hi - lo) / 2;
                if (TryPiece(kind, from, mid, tangent, piece)) {
                    lo = mid;
                    found = piece;
                } else {
                    hi = mid;
                }
            }
            good = lo;
        }
        // Only a strictly longer reach replaces the earlier kind, so on a tie a line beats an arc
        // and an arc beats a cubic.
        if (good > bestReach) {
            bestReach = good;
            best = found;
        }
        if (bestReach == to) break;
    }
    if (bestReach > from) return best;

    // Nothing fitted a single step: a line to the next point keeps the fit
    // moving, a cubic when it has a tangent to follow.
    FittedPiece fallback;
    fallback.startIndex = from;
    fallback.endIndex = from + 1;
    fallback.start = fallback.control1 = pts[from];
    fallback.end = fallback.control2 = pts[from + 1];
    if ((kinds & CurveFitParams::Cubics) && tangent) {
        const float third = Distance(pts[from], pts[from + 1]) / 3.0f;
        fallback.kind = FittedPiece::Cubic;
        // Controls a third of the way along give an even cubic. The end tangent points forwards
        // and is subtracted, while the estimated one points backwards and is added.
        fallback.control1 = pts[from] + *tangent * third;
        if (from + 1 == end && endTangent)
            fallback.control2 = pts[from + 1] - *endTangent * third;
        else
            fallback.control2 = pts[from + 1] + EstimateTangent(from + 1, -1, from, from + 1) * third;
    }
    return fallback;
}

// Walks whole points without interpolating: it returns the first one at or past the distance, or
// the outermost point when the list runs out. step must be 1 or -1.
Point2 PointAtArcDistance(const QList<Point2>& pts, int index, int step, float distance)
{
    int k = index;
    float walked = 0;
    while (walked < distance) {
        const int next = k + step;
        if (next < 0 || next >= int(pts.size())) break;
        walked += Distance(pts[k], pts[next]);
        k = next;
    }
    return pts[k];
}

} // namespace

// The direction of travel at the end of the piece. A cubic whose control lies on its end point has
// no direction there, so the other control and then the start take over.
Point2 SegmentDirection(const FittedPiece& piece)
{
    switch (piece.kind) {
    case FittedPiece::Arc:
        return ArcTangent(Unit(piece.end - piece.centre), piece.sweep);
    case FittedPiece::Cubic:
        if (Distance(piece.control2, piece.end) >= TinyLength) return Unit(piece.end - piece.control2);
        if (Distance(piece.control1, piece.end) >= TinyLength) return Unit(piece.end - piece.control1);
        return Unit(piece.end - piece.start);
    default:
        return Unit(piece.end - piece.start);
    }
}

Point2 SegmentStartDirection(const FittedPiece& piece)
{
    switch (piece.kind) {
    case FittedPiece::Arc:
        return ArcTangent(Unit(piece.start - piece.centre), piece.sweep);
    case FittedPiece::Cubic:
        if (Distance(piece.control1, piece.start) >= TinyLength) return Unit(piece.control1 - piece.start);
        if (Distance(piece.control2, piece.start) >= TinyLength) return Unit(piece.control2 - piece.start);
        return Unit(piece.end - piece.start);
    default:
        return Unit(piece.end - piece.start);
    }
}

void FitCurves(const QList<Point2>& points, int first, int last, const CurveFitParams& params,
    QList<FittedPiece>& out, const Point2* startTangent, const Point2* endTangent)
{
    // An invalid range, or a tolerance that is zero, negative or NaN, leaves out untouched.
    if (first < 0 || first >= last || last >= int(points.size()) || !(params.tolerance > 0)) return;
    // Unknown bits are masked off, and if no known kind remains the fit uses lines.
    const int kinds = (params.kinds & CurveFitParams::AllKinds) ? (params.kinds & CurveFitParams::AllKinds)
                                                                : int(CurveFitParams::Lines);
    const float neighbourhood = params.tolerance * params.spanFactor;

    // Points before first only serve the corner test and the tangents.
    int contextStart = first;
    float walked = 0;
    while (contextStart > 0 && walked < neighbourhood) {
        walked += Distance(points[contextStart - 1], points[contextStart]);
        --contextStart;
    }
    CurveFitter fitter(
        points, contextStart, last, params.tolerance, neighbourhood, params.bulgeFactor, endTangent);

    const float corner = params.cornerAngle * std::numbers::pi_v<float> / 180.0f;
    QList<int> breaks { first };
    for (int j = first + 1; j < last; ++j) {
        if (!(fitter.TurnAngle(j) > corner)) continue;
        // One bend can put several neighbouring points over the limit, because each looks a
        // neighbourhood away. Such a run counts as one corner, placed at its sharpest point.
        int sharpest = j;
        float largest = fitter.TurnAngle(j);
        int k = j + 1;
        for (; k < last; ++k) {
            const float a = fitter.TurnAngle(k);
            if (!(a > corner)) break;
            if (a > largest) {
                largest = a;
                sharpest = k;
            }
        }
        breaks.append(sharpest);
        // Point k has just been tested or is last, so the loop's own increment may pass over it.
        j = k;
    }
    breaks.append(last);

    // A corner at first overrides the caller's start tangent. Without enough length before it
    // TurnAngle gives -1, and the tangent is used.
    const bool useStart = startTangent && !(fitter.TurnAngle(first) > corner);
    // Each span starts without a tangent, except the first when the caller's applies, so nothing
    // forces smoothness across a corner.
    for (qsizetype span = 0; span + 1 < breaks.size(); ++span) {
        const int to = breaks[span + 1];
        Point2 tangent;
        bool haveTangent = span == 0 && useStart;
        if (haveTangent) tangent = *startTangent;
        bool atCorner = !haveTangent;
        for (int from = breaks[span]; from < to;) {
            FittedPiece piece = fitter.FitPiece(from, to, kinds, haveTangent ? &tangent : nullptr);
            piece.corner = atCorner ? 1 : 0;
            // A line that follows a cubic straightens the cubic's end, so the
            // join has no kink.
            if (piece.kind == FittedPiece::Line && haveTangent && !out.isEmpty()
                && out.last().kind == FittedPiece::Cubic && out.last().endIndex == piece.startIndex) {
                // Moves the cubic's last control onto the line's backward extension at its old
                // distance from the join. Since out is only appended to, that cubic may come from
                // an earlier call, hence the index match in the condition.
                FittedPiece& before = out.last();
                const float reach = Distance(before.end, before.control2);
                before.control2 = before.end - SegmentStartDirection(piece) * reach;
            }
            out.append(piece);
            tangent = SegmentDirection(piece);
            haveTangent = true;
            atCorner = false;
            from = piece.endIndex;
        }
    }
}

// Fixes the two shape factors: a tolerance of 0.1 gives a corner neighbourhood of 0.3, and the
// bulge allowance is half the gap between points plus the tolerance.
void FitCurvesWith(const QList<Point2>& points, int first, int last, float tolerance, int kinds,
    float cornerAngle, QList<FittedPiece>& out, const Point2* startTangent, const Point2* endTangent)
{
    CurveFitParams params;
    params.tolerance = tolerance;
    params.kinds = kinds;
    params.cornerAngle = cornerAngle;
    params.spanFactor = 3.0f;
    params.bulgeFactor = 0.5f;
    FitCurves(points, first, last, params, out, startTangent, endTangent);
}

// Fits all the points and, when the directions at the two ends differ by no more than the corner
// angle, gives both ends their averaged direction so that a closed path joins smoothly. Returns
// whether that shared direction was used.
bool PathEndDirections(const QList<Point2>& points, const CurveFitParams& params, QList<FittedPiece>& out)
{
    // An empty list gives -1, which FitCurves turns away at its range check.
    const int last = int(points.size()) - 1;
    Point2 shared;
    bool haveShared = false;
    if (points.size() >= 4) {
        const float reach = 4.0f * params.tolerance;
        // Both directions follow the order of travel, so they can be compared and added without a
        // sign change.
        const Point2 endDir = Unit(points[last] - PointAtArcDistance(points, last, -1, reach));
        const Point2 startDir = Unit(PointAtArcDistance(points, 0, 1, reach) - points[0]);
        const Point2 sum = startDir + endDir;
        if (std::cos(params.cornerAngle * std::numbers::pi_v<float> / 180.0f) <= startDir.Dot(endDir)
            && Distance(sum, Point2()) > TinyLength) {
            shared = Unit(sum);
            haveShared = true;
        }
    }
    FitCurves(points, 0, last, params, out, haveShared ? &shared : nullptr, haveShared ? &shared : nullptr);
    return haveShared;
}
