#pragma once

// The reference polygon clipper as an independent judge of the kernels' results:
// areas of boolean combinations of contour lists.

#include "geometry/tests/ClipperOracle.h"
#include "nesting/ContourHelpers.h"

namespace testoracle {

inline oracle::Rings ToRings(const FullNest::Paths64& paths)
{
    oracle::Rings out;
    out.reserve(paths.size());
    for (const FullNest::Path64& p : paths) {
        oracle::Ring r;
        r.reserve(p.size());
        for (const FullNest::Point64& q : p)
            r.push_back({ q.x, q.y });
        out.push_back(std::move(r));
    }
    return out;
}

inline oracle::Rings ToRings(const FullNest::Contours& contours)
{
    return ToRings(FullNest::ContoursToPaths(contours));
}

// Area of subject op clip, both under the non-zero rule; op as the clipper's
// ClipType (0 intersection, 1 union, 2 difference, 3 xor).
inline double ClipArea(int op, const oracle::Rings& subject, const oracle::Rings& clip)
{
    oracle::Rings out;
    oracle::Clip(op, subject, clip, 1, 1, out);
    double a = 0;
    for (const oracle::Ring& r : out)
        a += oracle::Area(r);
    return a;
}

inline double XorArea(const FullNest::Contours& a, const FullNest::Contours& b)
{
    return ClipArea(3, ToRings(a), ToRings(b));
}

} // namespace testoracle
