#include "nesting/ExactFits.h"

#include "nesting/ContourHelpers.h"
#include "nesting/ConvexPieces.h"
#include "nesting/PolygonKernels.h"

#include "geometry/Clipper64.h"
#include "geometry/Path64.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace FullNest {

Path64 NegatedPiece(const Path64& piece, double angleDegrees, bool mirrored)
{
    const bool turn = angleDegrees != 0 || mirrored;
    const double rad = angleDegrees * std::numbers::pi / 180.0;
    Path64 ring = turn ? TransformPath(piece, std::cos(rad), std::sin(rad), mirrored ? -1 : 1) : piece;
    for (Point64& p : ring) p = -p;
    Path64 hull = RingHull(ring);
    if (hull.size() < 3) hull.clear();
    return hull;
}

Path64 InsetConvex(const Path64& ring, double d)
{
    struct P {
        double x, y;
    };
    std::vector<P> poly;
    poly.reserve(ring.size());
    for (const Point64& p : ring) poly.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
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
                next.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
            }
        }
        poly.swap(next);
    }
    Path64 out;
    for (const P& p : poly) {
        const Point64 q(std::llround(p.x), std::llround(p.y));
        if (out.empty() || !(out.back() == q)) out.push_back(q);
    }
    while (out.size() > 1 && out.front() == out.back()) out.pop_back();
    if (out.size() < 3 || ClipperLib::Area(out) <= 0) out.clear();
    return out;
}

namespace {

// The union of many sums row by row, each row the sums of one piece of the
// shorter list, then the rows: far cheaper than one sweep over all of them.
Contours UnionByRows(const std::vector<Paths64>& rows)
{
    Paths64 united;
    for (const Paths64& row : rows) {
        if (row.empty()) continue;
        ClipperLib::Clipper64 clipper;
        clipper.AddSubject(row);
        Paths64 out;
        clipper.Execute(ClipperLib::Union, ClipperLib::FillRule::NonZero, out);
        united.insert(united.end(), std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    }
    return UnionToContours(united, FillRule::NonZero);
}

} // namespace

Contours ExactFitNoFitPolygon(const std::vector<Path64>& aPieces, const std::vector<Path64>& bPieces,
                              double angleDegrees, bool mirrored, std::int64_t tolerance)
{
    std::vector<Path64> negB;
    for (const Path64& piece : bPieces) {
        Path64 negated = NegatedPiece(piece, angleDegrees, mirrored);
        if (!negated.empty()) negB.push_back(std::move(negated));
    }
    const bool piecesOfAOuter = aPieces.size() <= negB.size();
    const std::vector<Path64>& outer = piecesOfAOuter ? aPieces : negB;
    const std::vector<Path64>& inner = piecesOfAOuter ? negB : aPieces;
    std::vector<Paths64> sums(outer.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < outer.size(); ++i)
        for (const Path64& o : inner) {
            sums[i].push_back(piecesOfAOuter ? ConvexMinkowskiSum(outer[i], o) : ConvexMinkowskiSum(o, outer[i]));
            ++count;
        }
    Contours united = UnionByRows(sums);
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
    const Contours core = OffsetContours(united, -2.0 * static_cast<double>(tolerance), 0.25, ClipperLib::Miter);
    if (core.empty()) return united;
    const Contours open = ClipContours(core, 3, UnionByRows(sums));
    if (open.empty()) return united;
    return ClipContours(united, 3, open);
}

} // namespace FullNest
