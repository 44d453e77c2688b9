#pragma once

// Free-function arithmetic on DPoint2 for the medial engine's hot loops.

#include "core/DPoint2.h"

#include <cmath>

namespace medialmath {

inline DPoint2 pt(double x, double y)
{
    return DPoint2(x, y);
}
inline DPoint2 sub(const DPoint2& a, const DPoint2& b)
{
    return pt(a.x - b.x, a.y - b.y);
}
inline DPoint2 add(const DPoint2& a, const DPoint2& b)
{
    return pt(a.x + b.x, a.y + b.y);
}
inline DPoint2 mul(const DPoint2& a, double s)
{
    return pt(a.x * s, a.y * s);
}
inline double dot(const DPoint2& a, const DPoint2& b)
{
    return a.x * b.x + a.y * b.y;
}
inline double cross(const DPoint2& a, const DPoint2& b)
{
    return a.x * b.y - a.y * b.x;
}
inline double len2(const DPoint2& a)
{
    return a.x * a.x + a.y * a.y;
}
// Squared lengths below 1e-21 count as zero everywhere in the engine.
inline double length(const DPoint2& a)
{
    const double l2 = len2(a);
    return l2 < 1e-21 ? 0.0 : std::sqrt(l2);
}
inline DPoint2 mid(const DPoint2& a, const DPoint2& b)
{
    return pt((a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
}

} // namespace medialmath
