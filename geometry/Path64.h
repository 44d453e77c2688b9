#pragma once

// Plain integer geometry in the form the nesting engine works in: a point is two
// signed 64-bit coordinates (16 bytes, nothing else), a path a vector of points,
// closed implicitly. The clipper works on its own tagged points (IntPoint, which
// carries a Z); Clipper64 and ClipperOffset convert at their edges, once per call.

#include "geometry/ClipperTypes.h"

#include <cstdint>
#include <vector>

namespace ClipperLib {
inline namespace qm {

struct Point64
{
    std::int64_t x = 0;
    std::int64_t y = 0;

    constexpr Point64() = default;
    constexpr Point64(std::int64_t px, std::int64_t py)
        : x(px)
        , y(py)
    {
    }

    friend constexpr bool operator==(const Point64&, const Point64&) = default;
    friend constexpr Point64 operator+(const Point64& a, const Point64& b)
    {
        return { a.x + b.x, a.y + b.y };
    }
    friend constexpr Point64 operator-(const Point64& a, const Point64& b)
    {
        return { a.x - b.x, a.y - b.y };
    }
    friend constexpr Point64 operator-(const Point64& a) { return { -a.x, -a.y }; }
};

using Path64 = std::vector<Point64>;
using Paths64 = std::vector<Path64>;

// Which regions a set of rings covers. The numbers are those of PolyFillType.
enum class FillRule
{
    EvenOdd = 0,
    NonZero = 1,
    Positive = 2,
    Negative = 3
};

enum class PointInPolygonResult
{
    IsOn,
    IsInside,
    IsOutside
};

// Shoelace area: positive for a counter-clockwise ring in a y-up frame (the
// orientation of the clipper's outer rings), 0 for fewer than three points. The sum
// is taken exactly in 128-bit integers and rounded once, so that equal areas compare
// equal however the rings start.
double Area(const Path64& path);
// The sum of the rings' signed areas.
double Area(const Paths64& paths);

// Exact: a point on an edge or a vertex is IsOn; otherwise inside by even-odd
// crossing (for a simple ring that is the same as non-zero).
PointInPolygonResult PointInPolygon(const Point64& pt, const Path64& polygon);

// Conversions between the two point types; the clipper's points get Z = -1.
void ToPath(const Path64& in, Path& out);
Path64 ToPath64(const Path& in);
Paths64 ToPaths64(const Paths& in);

} // namespace qm
} // namespace ClipperLib
