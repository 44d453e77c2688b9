/*
 * Solves small plane-geometry problems on lines, segments, circles and rectangles, using nothing
 * but the arguments. Lines and segments are intersected through cross products over a common
 * denominator, which is compared with exact zero, so nearly parallel input still yields a point,
 * possibly a very distant one. The two gap functions share one routine and differ only in the Axes
 * value that says which coordinate is measured.
 */
#include "core/LineIntersections.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

template<typename P, typename T> bool Lines(const P& p1, const P& p2, const P& p3, const P& p4, P& out)
{
    // Cramer's rule on the two line equations. For (0,0)-(2,2) and (0,2)-(2,0), den is -8, c12 is
    // 0 and c34 is -4, which gives the point (1,1).
    const P e = p3 - p4;
    const P f = p1 - p2;
    const T den = e.y * f.x - e.x * f.y;
    if (den == 0) return false;
    const T c12 = p1.x * p2.y - p1.y * p2.x;
    const T c34 = p3.x * p4.y - p4.x * p3.y;
    out = P((e.x * c12 - f.x * c34) / den, (e.y * c12 - f.y * c34) / den);
    return true;
}

// Working on the axes exchanged lets one routine serve both gap directions.
struct Axes
{
    bool swapped;
    float Along(const Point2& p) const { return swapped ? p.y : p.x; } // the measured axis
    float Across(const Point2& p) const { return swapped ? p.x : p.y; } // the shared range
};

bool SegmentGap(Point2 a, Point2 b, Point2 c, Point2 d, float& gap, Axes ax)
{
    // Each segment is put in ascending order across, because the range test in within expects its
    // first end to be the lower one.
    if (ax.Across(a) > ax.Across(b)) std::swap(a, b);
    if (ax.Across(c) > ax.Across(d)) std::swap(c, d);

    constexpr float Largest = std::numeric_limits<float>::max();
    float best = Largest;
    // lo starts above hi, so the final check can tell that no height was sampled.
    float lo = Largest;
    float hi = -Largest;
    auto along = [&ax](const Point2& s0, const Point2& s1, float h) {
        return ax.Along(s0)
            + (h - ax.Across(s0)) / (ax.Across(s1) - ax.Across(s0)) * (ax.Along(s1) - ax.Along(s0));
    };
    auto consider = [&](float h, float g) {
        lo = std::min(lo, h);
        hi = std::max(hi, h);
        if (std::fabs(best) > std::fabs(g)) best = g;
    };
    auto within = [&ax](const Point2& s0, const Point2& s1, float h) {
        // A segment that is flat across is refused here, which keeps along from dividing by zero;
        // the && in this test must come before any call to along for the same segment.
        return ax.Across(s0) != ax.Across(s1) && ax.Across(s0) <= h && h <= ax.Across(s1);
    };
    if (within(a, b, ax.Across(c))) consider(ax.Across(c), along(a, b, ax.Across(c)) - ax.Along(c));
    if (within(a, b, ax.Across(d))) consider(ax.Across(d), along(a, b, ax.Across(d)) - ax.Along(d));
    // The operands change sides so that each sample stays a-b minus c-d. With a-b from (0,0) to
    // (0,10) and c-d from (3,4) to (3,20), measured along x, heights 4 and 10 are sampled and both
    // give -3.
    if (within(c, d, ax.Across(a))) consider(ax.Across(a), ax.Along(a) - along(c, d, ax.Across(a)));
    if (within(c, d, ax.Across(b))) consider(ax.Across(b), ax.Along(b) - along(c, d, ax.Across(b)));

    if (std::fabs(best) < 1e-5f) best = 0.0f;
    // One shared height is enough, since hi - lo is then 0; without any sample the difference is
    // negative and gap keeps its old value.
    if (!(hi - lo >= 0.0f && best < Largest)) return false;
    gap = best;
    return true;
}

} // namespace

bool LineIntersection(const Point2& p1, const Point2& p2, const Point2& p3, const Point2& p4, Point2& out)
{
    return Lines<Point2, float>(p1, p2, p3, p4, out);
}

bool LineIntersection(
    const DPoint2& p1, const DPoint2& p2, const DPoint2& p3, const DPoint2& p4, DPoint2& out)
{
    return Lines<DPoint2, double>(p1, p2, p3, p4, out);
}

bool SegmentIntersection(const Point2& p1, const Point2& p2, const Point2& p3, const Point2& p4, Point2& out)
{
    float t = 0.0f, u = 0.0f;
    return SegmentIntersection(p1, p2, p3, p4, out, t, u);
}

bool SegmentIntersection(
    const Point2& p1, const Point2& p2, const Point2& p3, const Point2& p4, Point2& out, float& t, float& u)
{
    const Point2 d = p2 - p1;
    const float den = (p4.y - p3.y) * d.x - (p4.x - p3.x) * d.y;
    if (den == 0.0f) return false;
    // Both parameters are cross products over den. For (0,0)-(4,0) against (1,-1)-(1,3), den is 16
    // and t and u are both 4/16 = 0.25, so the point is (1,0). Collinear segments have den 0 and
    // were refused above, even when they overlap.
    const float tt = ((p3.x - p1.x) * (p4.y - p3.y) - (p3.y - p1.y) * (p4.x - p3.x)) / den;
    t = tt;
    if (tt < 0.0f || tt > 1.0f) return false;
    const float uu = ((p3.x - p1.x) * d.y - (p3.y - p1.y) * d.x) / den;
    u = uu;
    if (uu < 0.0f || uu > 1.0f) return false;
    out = p1 + d * tt;
    return true;
}

bool LineCircleIntersection(
    const DPoint2& p1, const DPoint2& p2, const DPoint2& centre, double radius, QList<DPoint2>& points)
{
    const DPoint2 d = p2 - p1;
    const DPoint2 f = p1 - centre;
    const double a = d.Dot(d);
    // Two equal points give no line.
    if (a == 0) return false;
    // Putting p1 + d*s into the circle equation gives a*s*s + b*s + c = 0. For p1 (0,0), p2 (1,0),
    // centre (5,0) and radius 2, b is -10, c is 21 and disc is 16, so s is 7, then 3.
    const double b = 2 * d.Dot(f);
    const double c = f.Dot(f) - radius * radius;
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return false;
    if (disc == 0) {
        points.append(p1 + d * (-b / (2 * a)));
        return true;
    }
    const double root = std::sqrt(disc);
    points.append(p1 + d * ((-b + root) / (2 * a)));
    points.append(p1 + d * ((-b - root) / (2 * a)));
    return true;
}

bool SegmentIntersectsRect(const Point2& p, const Point2& q, const Rect2& rect)
{
    const float x0 = rect.x, x1 = rect.x + rect.width;
    const float y0 = rect.y, y1 = rect.y + rect.height;
    // Wholly beyond one side.
    if (y0 > p.y && y0 > q.y && y1 > p.y && y1 > q.y) return false;
    // The comparisons are strict, so a segment that runs along a border or just touches it goes on
    // to the crossing tests.
    if (p.y > y0 && q.y > y0 && p.y > y1 && q.y > y1) return false;
    if (x0 > p.x && x0 > q.x && x1 > p.x && x1 > q.x) return false;
    if (p.x > x0 && q.x > x0 && p.x > x1 && q.x > x1) return false;

    // Where the line through p and q crosses the border lines.
    const float dy = q.y - p.y;
    const float dx = q.x - p.x;
    // Testing the endless line is enough at this point: a segment that stops short of the
    // rectangle lies wholly beyond one side and has already been turned away. The threshold avoids
    // dividing by a tiny difference.
    if (std::fabs(dy) > 1e-5f) {
        for (float y : { y0, y1 }) {
            const float x = p.x + (y - p.y) / dy * dx;
            if (x0 <= x && x <= x1) return true;
        }
    }
    if (std::fabs(dx) > 1e-5f) {
        for (float x : { x0, x1 }) {
            const float y = p.y + (x - p.x) / dx * dy;
            if (y0 <= y && y <= y1) return true;
        }
    }
    return false;
}

bool SegmentGapAlongX(Point2 a, Point2 b, Point2 c, Point2 d, float& gap)
{
    return SegmentGap(a, b, c, d, gap, Axes { false });
}

bool SegmentGapAlongY(Point2 a, Point2 b, Point2 c, Point2 d, float& gap)
{
    return SegmentGap(a, b, c, d, gap, Axes { true });
}

double ProjectPointParam(const DPoint2& p, const DPoint2& a, const DPoint2& b)
{
    const DPoint2 d = b - a;
    const double len = d.Dot(d);
    // The result is not clamped: p (15,3) on the line (0,0)-(10,0) gives 1.5.
    return len == 0 ? 0.0 : (p - a).Dot(d) / len;
}

float MaxChordDeviation(std::span<const Point2> points)
{
    const size_t n = points.size();
    if (n <= 2) return 0.0f;
    const Point2& first = points[0];
    const Point2& last = points[n - 1];
    const Point2 d = last - first;
    // This is the squared length. If the first and last point coincide it is 0, s and dist become
    // NaN, every comparison with them fails, and the result stays 0.
    const float len = d.LengthSquared();
    float worst = 0.0f;
    for (size_t i = 1; i + 1 < n; ++i) {
        const Point2& p = points[i];
        const float s = (p - first).Dot(d) / len;
        float dist;
        if (s < 0.0f)
            dist = (p - first).Length();
        else if (s > 1.0f)
            dist = (p - last).Length();
        else
            dist = std::fabs((first.y - p.y) * d.x - (first.x - p.x) * d.y) / len * std::sqrt(len);
        // A run without a chord has no defined distance; such points are passed over.
        if (dist > worst) worst = dist;
    }
    return worst;
}
