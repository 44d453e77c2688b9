#pragma once

// Small rings shared by the nesting tests, and seeded random ones.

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
    return {{l, t}, {r, t}, {r, b}, {l, b}};
}

inline Path64 Reversed(Path64 p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

// (0,0) (20,0) (20,10) (10,10) (10,20) (0,20), counter-clockwise.
inline Path64 LHexagon() { return {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}; }

// A simple, star-shaped, counter-clockwise ring round the origin: n distinct angles
// in order, radii between rMin and rMax. Concave almost always.
inline Path64 RandomStar(std::mt19937& rng, int n, double rMin, double rMax)
{
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
    std::uniform_real_distribution<double> radius(rMin, rMax);
    std::vector<double> angles(static_cast<std::size_t>(n));
    for (double& a : angles) a = angle(rng);
    std::sort(angles.begin(), angles.end());
    Path64 ring;
    for (const double a : angles) {
        const double r = radius(rng);
        const Point64 p(std::llround(r * std::cos(a)), std::llround(r * std::sin(a)));
        if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
    }
    return ring;
}

inline Path64 Moved(Path64 ring, std::int64_t dx, std::int64_t dy)
{
    for (Point64& p : ring) p = Point64(p.x + dx, p.y + dy);
    return ring;
}

} // namespace testrings
