#include "nesting/ExactFits.h"

#include "nesting/ContourHelpers.h"
#include "nesting/NoFitPolygon.h"
#include "nesting/PolygonKernels.h"

#include "geometry/Path64.h"

#include <cmath>

namespace FullNest {

Path64 InsetConvex(const Path64& ring, double d)
{
    struct P
    {
        double x, y;
    };
    std::vector<P> poly;
    poly.reserve(ring.size());
    for (const Point64& p : ring)
        poly.push_back({ static_cast<double>(p.x), static_cast<double>(p.y) });
    // The intersection of the half-planes left of every edge, each moved
    // inward by d: the ring clipped by one moved edge after the other.
    std::vector<P> next;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n && poly.size() >= 3; ++i) {
        const Point64& a = ring[i];
        const Point64& b = ring[(i + 1) % n];
        const double ex = static_cast<double>(b.x - a.x), ey = static_cast<double>(b.y - a.y);
        const double len = std::hypot(ex, ey);
        if (len == 0) continue;
        // Signed distance left of the edge, less d: inside when positive.
        const auto side = [&](const P& p) {
            return (ex * (p.y - static_cast<double>(a.y)) - ey * (p.x - static_cast<double>(a.x))) / len - d;
        };
        next.clear();
        for (std::size_t k = 0; k < poly.size(); ++k) {
            const P& p = poly[k];
            const P& q = poly[(k + 1) % poly.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0) next.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                const double t = sp / (sp - sq);
                next.push_back({ p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t });
            }
        }
        poly.swap(next);
    }
    Path64 out;
    for (const P& p : poly) {
        const Point64 q(std::llround(p.x), std::llround(p.y));
        if (out.empty() || !(out.back() == q)) out.push_back(q);
    }
    while (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    if (out.size() < 3 || ClipperLib::Area(out) <= 0) out.clear();
    return out;
}

Contours ExactFitNoFitPolygon(const std::vector<Path64>& aPieces, const std::vector<Path64>& bPieces,
    double angleDegrees, bool mirrored, std::int64_t tolerance)
{
    std::vector<Paths64> sums = ConvexPieceSums(aPieces, bPieces, angleDegrees, mirrored);
    std::size_t count = 0;
    for (const Paths64& row : sums)
        count += row.size();
    Contours united = UnionOfRows(sums);
    if (tolerance <= 0 || count < 2) return united;

    // Where the sums overlap by more than the tolerance they stay closed: the
    // union of the shrunk sums. Within twice the tolerance of the union's
    // boundary everything stays closed too, so that the shrinking opens no
    // seam along it. What is left open inside are the fits.
    for (Paths64& row : sums) {
        Paths64 shrunk;
        for (const Path64& s : row) {
            Path64 in = InsetConvex(s, static_cast<double>(tolerance));
            if (!in.empty()) shrunk.push_back(std::move(in));
        }
        row.swap(shrunk);
    }
    const Contours core
        = OffsetContours(united, -2.0 * static_cast<double>(tolerance), 0.25, ClipperLib::Miter);
    if (core.empty()) return united;
    const Contours open = ClipContours(core, 3, UnionOfRows(sums));
    if (open.empty()) return united;
    return ClipContours(united, 3, open);
}

} // namespace FullNest
