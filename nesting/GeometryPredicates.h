#pragma once

// Exact predicates on integer points. Coordinates are differenced in 64 bits and
// multiplied in 128, so every sign below is exact for any engine geometry.

#include "nesting/FullNest.h"

#include <algorithm>

namespace FullNest {

using Wide = __int128;

// (a - o) x (b - o): positive for a left turn o -> a -> b.
inline Wide Cross(const Point64& o, const Point64& a, const Point64& b)
{
    return static_cast<Wide>(a.x - o.x) * (b.y - o.y) - static_cast<Wide>(a.y - o.y) * (b.x - o.x);
}

// p inside the box spanned by a and b, bounds included.
inline bool PointInBox(const Point64& a, const Point64& b, const Point64& p)
{
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y)
        && p.y <= std::max(a.y, b.y);
}

// p inside the triangle a, b, c of either orientation; a point on an edge is inside.
inline bool PointInTriangle(const Point64& p, const Point64& a, const Point64& b, const Point64& c)
{
    const Wide d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// Whether segments p1-p2 and q1-q2 meet: a proper crossing, or an end point lying
// on the other segment. Segments that only touch count, so a ring checked with it
// never even touches another.
inline bool SegmentsIntersect(const Point64& p1, const Point64& p2, const Point64& q1, const Point64& q2)
{
    const Wide d1 = Cross(q1, q2, p1), d2 = Cross(q1, q2, p2);
    const Wide d3 = Cross(p1, p2, q1), d4 = Cross(p1, p2, q2);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    return (d1 == 0 && PointInBox(q1, q2, p1)) || (d2 == 0 && PointInBox(q1, q2, p2))
        || (d3 == 0 && PointInBox(p1, p2, q1)) || (d4 == 0 && PointInBox(p1, p2, q2));
}

} // namespace FullNest
