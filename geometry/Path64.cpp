/*
 * Measures and tests integer polygons with 128-bit products and converts them to and from the
 * clipper's point type. The functions keep no state, and rings are closed by pairing the last
 * point with the first.
 */
#include "geometry/Path64.h"

#include <algorithm>

namespace ClipperLib {
inline namespace qm {

namespace {

using Wide = __int128;

} // namespace

// j trails i and starts at the last point, which brings in the closing edge. The square (0,0),
// (2,0), (2,2), (0,2) sums to 8 and gives 4; reversed it gives -4.
double Area(const Path64& path)
{
    const std::size_t n = path.size();
    if (n < 3) return 0;
    Wide twice = 0;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++)
        twice += static_cast<Wide>(path[j].x) * path[i].y - static_cast<Wide>(path[i].x) * path[j].y;
    return static_cast<double>(twice) * 0.5;
}

double Area(const Paths64& paths)
{
    double a = 0;
    for (const Path64& p : paths)
        a += Area(p);
    return a;
}

PointInPolygonResult PointInPolygon(const Point64& pt, const Path64& polygon)
{
    const std::size_t n = polygon.size();
    // One or two points enclose nothing, but a point lying on them still counts as IsOn.
    if (n < 3) {
        for (std::size_t i = 0; i < n; ++i) {
            const Point64& a = polygon[i];
            const Point64& b = polygon[(i + 1) % n];
            // The differences are taken in 64 bits before widening, so they must fit there; only
            // the products get the extra room.
            const Wide cross
                = static_cast<Wide>(b.x - a.x) * (pt.y - a.y) - static_cast<Wide>(pt.x - a.x) * (b.y - a.y);
            if (cross == 0 && pt.x >= std::min(a.x, b.x) && pt.x <= std::max(a.x, b.x)
                && pt.y >= std::min(a.y, b.y) && pt.y <= std::max(a.y, b.y))
                return PointInPolygonResult::IsOn;
        }
        return PointInPolygonResult::IsOutside;
    }
    bool inside = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point64& a = polygon[j];
        const Point64& b = polygon[i];
        if (a == pt) return PointInPolygonResult::IsOn;
        // Counting an end as above only when strictly greater makes a vertex shared by two edges
        // flip the state correctly, and leaves out horizontal edges, which the branch below
        // handles.
        if ((a.y > pt.y) != (b.y > pt.y)) {
            const Wide cross
                = static_cast<Wide>(b.x - a.x) * (pt.y - a.y) - static_cast<Wide>(pt.x - a.x) * (b.y - a.y);
            if (cross == 0) return PointInPolygonResult::IsOn;
            // the edge meets the rightward ray from pt
            if ((cross > 0) == (b.y > a.y)) inside = !inside;
        } else if (a.y == pt.y && b.y == pt.y && (pt.x > a.x) != (pt.x > b.x)) {
            return PointInPolygonResult::IsOn;
        }
    }
    return inside ? PointInPolygonResult::IsInside : PointInPolygonResult::IsOutside;
}

void ToPath(const Path64& in, Path& out)
{
    // Resizing replaces whatever out held before.
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = IntPoint(in[i].x, in[i].y);
}

Path64 ToPath64(const Path& in)
{
    Path64 out;
    out.reserve(in.size());
    for (const IntPoint& p : in)
        out.emplace_back(p.X, p.Y);
    return out;
}

Paths64 ToPaths64(const Paths& in)
{
    Paths64 out;
    out.reserve(in.size());
    for (const Path& p : in)
        out.push_back(ToPath64(p));
    return out;
}

} // namespace qm
} // namespace ClipperLib
