/*
 * Builds small integer rings and answers point questions about contour lists. The builders give
 * plain vertex lists without a repeated closing point, and Moved and Reversed work on a copy, so
 * calls can be nested. Locate and DistanceToBoundary are used together: the distance drops points
 * too near an edge before Locate decides the side.
 */
#pragma once

// Small rings shared by the nesting tests, and seeded random ones.

#include "nesting/ContourHelpers.h"
#include "nesting/FullNest.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace testrings {

using FullNest::Contour;
using FullNest::Contours;
using FullNest::Path64;
using FullNest::Point64;

inline Path64 Rect(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b)
{
    return { { l, t }, { r, t }, { r, b }, { l, b } };
}

// A hole needs the opposite sense to its outer ring: under the non-zero rule the windings +1 and
// -1 then sum to 0 inside it.
inline Path64 Reversed(Path64 p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

// (0,0) (20,0) (20,10) (10,10) (10,20) (0,20), counter-clockwise.
inline Path64 LHexagon()
{
    return { { 0, 0 }, { 20, 0 }, { 20, 10 }, { 10, 10 }, { 10, 20 }, { 0, 20 } };
}

// A simple, star-shaped, counter-clockwise ring round the origin: n distinct angles
// in order, radii between rMin and rMax. Concave almost always.
inline Path64 RandomStar(std::mt19937& rng, int n, double rMin, double rMax)
{
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
    std::uniform_real_distribution<double> radius(rMin, rMax);
    std::vector<double> angles(static_cast<std::size_t>(n));
    for (double& a : angles)
        a = angle(rng);
    std::sort(angles.begin(), angles.end());
    Path64 ring;
    for (const double a : angles) {
        const double r = radius(rng);
        const Point64 p(std::llround(r * std::cos(a)), std::llround(r * std::sin(a)));
        // Close angles can round to one point. The repeat is dropped to avoid a zero-length edge,
        // so the ring may have fewer than n points.
        if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
    }
    return ring;
}

inline Path64 Moved(Path64 ring, std::int64_t dx, std::int64_t dy)
{
    for (Point64& p : ring)
        p = Point64(p.x + dx, p.y + dy);
    return ring;
}

// 1 strictly inside, 0 strictly outside, -1 on the boundary (even-odd over rings).
inline int Locate(const Contours& contours, const Point64& p)
{
    bool inside = false;
    for (const Path64& ring : FullNest::ContoursToPaths(contours)) {
        const auto r = ClipperLib::PointInPolygon(p, ring);
        if (r == ClipperLib::PointInPolygonResult::IsOn) return -1;
        // A point in a hole is inside both the outer ring and the hole's ring, so this flips twice
        // and ends false.
        if (r == ClipperLib::PointInPolygonResult::IsInside) inside = !inside;
    }
    return inside ? 1 : 0;
}

inline double DistanceToBoundary(const Contours& contours, const Point64& p)
{
    double best = 1e300;
    for (const Path64& ring : FullNest::ContoursToPaths(contours)) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Point64& a = ring[i];
            const Point64& b = ring[(i + 1) % ring.size()];
            const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
            const double px = static_cast<double>(p.x - a.x), py = static_cast<double>(p.y - a.y);
            const double len2 = dx * dx + dy * dy;
            // Clamping keeps the nearest point on the edge: from (0,0) to (10,0), the point (13,4)
            // gives 1.3, cut to 1, and a distance of 5. A zero-length edge counts as its first
            // point.
            const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(px - t * dx, py - t * dy));
        }
    }
    return best;
}

} // namespace testrings
