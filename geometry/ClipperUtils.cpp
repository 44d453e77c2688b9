#include "geometry/ClipperUtils.h"

#include "geometry/Clipper.h"

#include <algorithm>

namespace ClipperLib {
inline namespace qm {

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

bool Orientation(const Path& path) { return Area(path) >= 0; }

void ReversePath(Path& path) { std::reverse(path.begin(), path.end()); }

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
            for (const IntPoint& q : pattern) copies[i].emplace_back(path[i].X + q.X, path[i].Y + q.Y);
        }
        const std::size_t last = pathIsClosed ? m : m - 1;
        for (std::size_t i = 0; i < last; ++i) {
            for (std::size_t j = 0; j < k; ++j) {
                quad[0] = copies[i % m][j % k];
                quad[1] = copies[(i + 1) % m][j % k];
                quad[2] = copies[(i + 1) % m][(j + 1) % k];
                quad[3] = copies[i % m][(j + 1) % k];
                if (!Orientation(quad)) std::reverse(quad.begin(), quad.end());
                c.AddPath(quad, Subject, true);
            }
        }
        if (pathIsClosed) {
            Path shifted;
            shifted.reserve(m);
            for (const IntPoint& p : path) shifted.emplace_back(p.X + pattern[0].X, p.Y + pattern[0].Y);
            c.AddPath(shifted, Clip, true);
        }
    }
    c.Execute(Union, solution, NonZero, NonZero);
}

} // namespace qm
} // namespace ClipperLib
