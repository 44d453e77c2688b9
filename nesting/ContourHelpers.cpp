/*
 * Builds changed copies of contour lists, point by point, in 64-bit integer coordinates. Contours,
 * holes and points keep their order, except that a mirrored ring comes back reversed.
 * RotateContours sends each ring through TransformPath, while translation and negation share one
 * template that takes the change as a function. Turning rounds every point, so errors add up over
 * repeated turns; moving and negating are plain integer arithmetic.
 */
#include "nesting/ContourHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace FullNest {

Point64 ScalePoint(double x, double y, double scale)
{
    return { std::llround(x * scale), std::llround(y * scale) };
}

Paths64 ContoursToPaths(const Contours& contours)
{
    Paths64 out;
    std::size_t n = 0;
    for (const Contour& c : contours)
        n += 1 + c.holes.size();
    out.reserve(n);
    for (const Contour& c : contours) {
        out.push_back(c.outer);
        out.insert(out.end(), c.holes.begin(), c.holes.end());
    }
    return out;
}

Path64 TransformPath(const Path64& ring, double cosA, double sinA, int m)
{
    Path64 out;
    out.reserve(ring.size());
    // The mirror sign goes on the x terms only, which folds mirror and turn into one step with one
    // rounding. With 90 degrees and m = -1, (10, 0) gives x = 0 and y = 10 * -1 = -10, the same as
    // mirroring to (-10, 0) and then turning.
    const double mc = m * cosA, ms = m * sinA;
    for (const Point64& p : ring) {
        const double x = static_cast<double>(p.x), y = static_cast<double>(p.y);
        out.emplace_back(std::llround(x * mc - y * sinA), std::llround(y * cosA + x * ms));
    }
    if (m < 0) std::reverse(out.begin(), out.end());
    return out;
}

Contours RotateContours(const Contours& contours, double angleDegrees, bool mirrored)
{
    const double a = angleDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const int m = mirrored ? -1 : 1;
    Contours out;
    out.reserve(contours.size());
    for (const Contour& k : contours) {
        Contour t;
        t.outer = TransformPath(k.outer, c, s, m);
        t.holes.reserve(k.holes.size());
        for (const Path64& h : k.holes)
            t.holes.push_back(TransformPath(h, c, s, m));
        out.push_back(std::move(t));
    }
    return out;
}

namespace {

template<typename Map> Contours MapPoints(const Contours& contours, Map map)
{
    // The copy already has the right rings and sizes, so only coordinates are overwritten below.
    Contours out = contours;
    for (Contour& c : out) {
        for (Point64& p : c.outer)
            p = map(p);
        for (Path64& h : c.holes)
            for (Point64& p : h)
                p = map(p);
    }
    return out;
}

} // namespace

Contours TranslateContours(const Contours& contours, std::int64_t dx, std::int64_t dy)
{
    return MapPoints(contours, [dx, dy](const Point64& p) { return Point64(p.x + dx, p.y + dy); });
}

Contours NegateContours(const Contours& contours)
{
    return MapPoints(contours, [](const Point64& p) { return -p; });
}

int CountVertices(const Contours& contours)
{
    std::size_t n = 0;
    for (const Contour& c : contours) {
        n += c.outer.size();
        for (const Path64& h : c.holes)
            n += h.size();
    }
    return static_cast<int>(n);
}

} // namespace FullNest
