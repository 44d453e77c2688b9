/*
 * Measures and reworks integer paths, from signed area to unions run through the Clipper engine.
 * Orientation rests on Area, and MinkowskiSum uses Orientation to turn its quads one way before
 * one union merges them. Nothing is kept between calls: each union builds its own Clipper, adds
 * its paths and then executes once.
 */
#include "geometry/ClipperUtils.h"

#include "geometry/Clipper.h"

#include <algorithm>
#include <vector>

namespace ClipperLib {
inline namespace qm {

// Coordinates become doubles before they are added, so large 64-bit values cannot overflow. The
// unit square (0,0), (1,0), (1,1), (0,1) sums to a = -2, which the closing negation turns into
// area 1.
double Area(const Path& path)
{
    const std::size_t n = path.size();
    if (n < 3) return 0;
    double a = 0;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++)
        a += (static_cast<double>(path[j].X) + static_cast<double>(path[i].X))
            * (static_cast<double>(path[j].Y) - static_cast<double>(path[i].Y));
    return -a * 0.5;
}

// A path without area, or with fewer than three points, counts as positive.
bool Orientation(const Path& path)
{
    return Area(path) >= 0;
}

void ReversePath(Path& path)
{
    std::reverse(path.begin(), path.end());
}

namespace {

// Squared distance of p from the segment a-b.
double SegmentDistanceSq(const IntPoint& p, const IntPoint& a, const IntPoint& b)
{
    const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
    const double px = static_cast<double>(p.X - a.X), py = static_cast<double>(p.Y - a.Y);
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - t * dx, ey = py - t * dy;
    return ex * ex + ey * ey;
}

} // namespace

void DropNearCollinear(Path& path, double tolerance)
{
    const std::size_t n = path.size();
    if (n <= 3 || tolerance <= 0) return;
    const double tol2 = tolerance * tolerance;
    std::vector<char> drop(n, 0);
    std::size_t kept = n;
    for (std::size_t i = 0; i < n && kept > 3; ++i) {
        const std::size_t prev = i == 0 ? n - 1 : i - 1;
        const std::size_t next = i + 1 == n ? 0 : i + 1;
        // a dropped neighbour would leave this vertex's own deviation unchecked
        if (drop[prev] || drop[next]) continue;
        // Distances are taken on the unchanged input, and both neighbours of a dropped vertex
        // stay, because the path is compacted only after the loop.
        if (SegmentDistanceSq(path[i], path[prev], path[next]) <= tol2) {
            drop[i] = 1;
            --kept;
        }
    }
    if (kept == n) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!drop[i]) path[out++] = path[i];
    path.resize(out);
}

void SimplifyPolygons(const Paths& in, Paths& out, PolyFillType fillType)
{
    Clipper c;
    c.StrictlySimple(true);
    c.AddPaths(in, Subject, true);
    c.Execute(Union, out, fillType, fillType);
}

void MinkowskiSum(const Path& pattern, const Paths& paths, Paths& solution, bool pathIsClosed)
{
    Clipper c;
    Path quad(4);
    std::vector<Path> copies;
    for (const Path& path : paths) {
        // an empty path or pattern sweeps nothing
        if (path.empty() || pattern.empty()) continue;
        const std::size_t m = path.size();
        const std::size_t k = pattern.size();
        copies.assign(m, Path());
        for (std::size_t i = 0; i < m; ++i) {
            copies[i].reserve(k);
            for (const IntPoint& q : pattern)
                copies[i].emplace_back(path[i].X + q.X, path[i].Y + q.Y);
        }
        // An open path has no closing step, so a single open point adds no quads. m is at least 1
        // here, so m - 1 cannot wrap.
        const std::size_t last = pathIsClosed ? m : m - 1;
        for (std::size_t i = 0; i < last; ++i) {
            for (std::size_t j = 0; j < k; ++j) {
                quad[0] = copies[i % m][j % k];
                quad[1] = copies[(i + 1) % m][j % k];
                quad[2] = copies[(i + 1) % m][(j + 1) % k];
                quad[3] = copies[i % m][(j + 1) % k];
                // Overlapping quads of opposite winding could cancel to zero under NonZero, so all
                // are turned positive.
                if (!Orientation(quad)) std::reverse(quad.begin(), quad.end());
                c.AddPath(quad, Subject, true);
            }
        }
        // The quads cover only the band along the outline; the path itself, moved by the first
        // pattern point, fills the interior.
        if (pathIsClosed) {
            Path shifted;
            shifted.reserve(m);
            for (const IntPoint& p : path)
                shifted.emplace_back(p.X + pattern[0].X, p.Y + pattern[0].Y);
            c.AddPath(shifted, Clip, true);
        }
    }
    c.Execute(Union, solution, NonZero, NonZero);
}

} // namespace qm
} // namespace ClipperLib
