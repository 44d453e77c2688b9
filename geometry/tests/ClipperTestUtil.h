#pragma once

// Shared helpers of the clipper tests: winding numbers at sample points and ring
// summaries.

#include "geometry/ClipperTypes.h"

#include <cmath>
#include <cstdlib>

namespace cliptest {

using namespace ClipperLib;

// Winding number of the point (x, y) against one closed path; the point must not lie
// on the path (tests sample at half-integer positions of integer geometry).
inline int Winding(const Path& p, double x, double y)
{
    int w = 0;
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i) {
        const IntPoint& a = p[i];
        const IntPoint& b = p[(i + 1) % n];
        const double ay = static_cast<double>(a.Y), by = static_cast<double>(b.Y);
        if ((ay <= y) != (by <= y)) {
            const double t = (y - ay) / (by - ay);
            const double xc = static_cast<double>(a.X) + t * static_cast<double>(b.X - a.X);
            if (xc > x) w += by > ay ? 1 : -1;
        }
    }
    return w;
}

inline int Winding(const Paths& ps, double x, double y)
{
    int w = 0;
    for (const Path& p : ps)
        w += Winding(p, x, y);
    return w;
}

inline bool Filled(int w, PolyFillType f)
{
    switch (f) {
    case EvenOdd:
        return (w & 1) != 0;
    case NonZero:
        return w != 0;
    case Positive:
        return w > 0;
    default:
        return w < 0;
    }
}

inline bool Combine(ClipType op, bool s, bool c)
{
    switch (op) {
    case Intersection:
        return s && c;
    case Union:
        return s || c;
    case Difference:
        return s && !c;
    default:
        return s != c;
    }
}

} // namespace cliptest
