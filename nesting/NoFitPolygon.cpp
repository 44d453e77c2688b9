/*
 * Computes regions of translations by piling up overlapping integer rings and letting Clipper
 * merge or subtract them under the nonzero rule. Overlap regions come either from raw edges, in
 * NoFitPolygon, or from convex pieces, where ConvexPieceSums makes rows of small sums and
 * UnionOfRows merges them in two stages. InnerFitPolygon gathers candidate positions and cuts away
 * those where outlines meet. The functions share no state and leave their arguments unchanged.
 */
#include "nesting/NoFitPolygon.h"

#include "geometry/Clipper64.h"
#include "nesting/ContourHelpers.h"
#include "nesting/ConvexPieces.h"
#include "nesting/PolygonKernels.h"

#include <cmath>
#include <numbers>

namespace FullNest {

using ClipperLib::Clipper64;

namespace {

Path64 Moved(const Path64& ring, const Point64& by)
{
    Path64 out;
    out.reserve(ring.size());
    for (const Point64& p : ring)
        out.push_back(p + by);
    return out;
}

void AddMoved(const Contours& contours, const Point64& by, Paths64& out)
{
    for (const Contour& c : contours) {
        out.push_back(Moved(c.outer, by));
        for (const Path64& h : c.holes)
            out.push_back(Moved(h, by));
    }
}

// Compares coordinates exactly, so a rectangle one unit out of square, or with a fifth point on a
// side, takes the general route in InnerFitPolygon.
bool IsAxisRectangle(const Contours& region)
{
    if (region.size() != 1 || !region[0].holes.empty() || region[0].outer.size() != 4) return false;
    const Path64& r = region[0].outer;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point64& a = r[i];
        const Point64& b = r[(i + 1) % 4];
        if (a.x != b.x && a.y != b.y) return false;
    }
    return true;
}

} // namespace

Contours NoFitPolygon(const Contours& a, const Contours& b, bool withHoles)
{
    if (a.empty() || b.empty()) return {};
    const Contours fixedA = withHoles ? a : OuterShells(a);
    const Contours negB = NegateContours(withHoles ? b : OuterShells(b));
    if (fixedA.empty() || negB.empty()) return {};
    const Paths64 ringsA = ContoursToPaths(fixedA);
    const Paths64 ringsB = ContoursToPaths(negB);

    Paths64 rings;
    std::size_t quads = 0;
    for (const Path64& v : ringsB)
        for (const Path64& u : ringsA)
            quads += u.size() * v.size();
    rings.reserve(quads + 2 * (ringsA.size() + ringsB.size()));
    for (const Path64& v : ringsB)
        for (const Path64& u : ringsA)
            EdgeQuads(u, v, rings);
    // The quadrilaterals cover the sum of the boundaries. A moved by -b0 for a point
    // b0 of B (-b0 is a point of -B) and -B moved by a point of A fill what they
    // enclose; their holes come along clockwise, so a pocket that no quadrilateral
    // covers stays open.
    for (const Contour& c : negB)
        if (!c.outer.empty()) AddMoved(fixedA, c.outer.front(), rings);
    for (const Contour& c : fixedA)
        if (!c.outer.empty()) AddMoved(negB, c.outer.front(), rings);
    // Nonzero merges rings that overlap; even-odd would open a gap where two of them cover the
    // same spot.
    return UnionToContours(rings, ClipperLib::FillRule::NonZero);
}

std::vector<Paths64> ConvexPieceSums(const std::vector<Path64>& aPieces, const std::vector<Path64>& bPieces,
    double angleDegrees, bool mirrored)
{
    const bool turn = angleDegrees != 0 || mirrored;
    const double rad = angleDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    std::vector<Path64> negB;
    negB.reserve(bPieces.size());
    for (const Path64& piece : bPieces) {
        Path64 ring = turn ? TransformPath(piece, c, s, mirrored ? -1 : 1) : piece;
        // Negating both coordinates is a half turn, not a reflection, so the ring keeps its
        // direction.
        for (Point64& p : ring)
            p = -p;
        // Turned points land on the integer grid, which can dent a convex outline, so the hull is
        // taken again. A piece left with fewer than three points is dropped.
        Path64 hull = RingHull(ring);
        if (hull.size() >= 3) negB.push_back(std::move(hull));
    }

    // The shorter list drives the outer loop, so each row union is as large as it
    // can be and there are as few of them as possible.
    const bool piecesOfAOuter = aPieces.size() <= negB.size();
    // 2 pieces of A and 5 of B give 2 rows of 5 sums. An empty list becomes the outer one, so no
    // rows come out.
    const std::vector<Path64>& outer = piecesOfAOuter ? aPieces : negB;
    const std::vector<Path64>& inner = piecesOfAOuter ? negB : aPieces;
    std::vector<Paths64> rows(outer.size());
    for (std::size_t k = 0; k < outer.size(); ++k) {
        rows[k].reserve(inner.size());
        for (const Path64& i : inner)
            rows[k].push_back(
                piecesOfAOuter ? ConvexMinkowskiSum(outer[k], i) : ConvexMinkowskiSum(i, outer[k]));
    }
    return rows;
}

Contours UnionOfRows(const std::vector<Paths64>& rows)
{
    Paths64 united;
    for (const Paths64& row : rows) {
        if (row.empty()) continue;
        Clipper64 clipper;
        clipper.AddSubject(row);
        Paths64 out;
        clipper.Execute(ClipperLib::Union, ClipperLib::FillRule::NonZero, out);
        // Clipper gives holes the opposite direction to their outers, so a flat list is enough: a
        // hole stays open in the last union unless another row covers it.
        united.insert(united.end(), std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    }
    return UnionToContours(united, ClipperLib::FillRule::NonZero);
}

Contours ConvexNoFitPolygon(const std::vector<Path64>& aPieces, const std::vector<Path64>& bPieces,
    double angleDegrees, bool mirrored)
{
    return UnionOfRows(ConvexPieceSums(aPieces, bPieces, angleDegrees, mirrored));
}

Contours InnerFitPolygon(const Contours& region, const Contours& part)
{
    if (region.empty() || part.empty()) return {};
    const Box r = ContoursBox(region);
    const Box p = ContoursBox(part);
    if (r.IsEmpty() || p.IsEmpty()) return {};
    if (p.right - p.left > r.right - r.left || p.bottom - p.top > r.bottom - r.top) return {};
    // Region 0..100 by 0..60 and part box 10..30 by 5..25 give x from -10 to 70 and y from -5 to
    // 35. A part exactly as wide as the region passes the size test above and yields a contour of
    // zero width.
    if (IsAxisRectangle(region)) {
        Contour c;
        c.outer = { { r.left - p.left, r.top - p.top }, { r.right - p.right, r.top - p.top },
            { r.right - p.right, r.bottom - p.bottom }, { r.left - p.left, r.bottom - p.bottom } };
        return { c };
    }

    const Contours shells = OuterShells(part);
    const Paths64 regionRings = ContoursToPaths(region);
    // Positions at which some shell edge meets some region edge, or a region ring
    // lies inside a shell.
    Paths64 forbidden;
    for (const Contour& shell : shells) {
        Path64 negShell = shell.outer;
        for (Point64& q : negShell)
            q = -q;
        for (const Path64& ring : regionRings) {
            EdgeQuads(ring, negShell, forbidden);
            // A ring that crosses no shell edge lies wholly inside or outside the shell, so its
            // first point decides for all of it.
            if (!ring.empty()) forbidden.push_back(Moved(negShell, ring.front()));
        }
    }
    // Positions at which every shell's inner point lies in the region.
    Contours allowed;
    for (std::size_t k = 0; k < shells.size(); ++k) {
        const Point64 inner = InteriorPoint(shells[k].outer);
        // t + inner lies in the region exactly when t lies in the region moved by -inner. Together
        // with the absence of edge contact, one such point stands for the whole shell.
        const Contours moved = TranslateContours(region, -inner.x, -inner.y);
        allowed = k == 0 ? moved : ClipContours(allowed, 1, moved);
    }

    Clipper64 clipper;
    clipper.AddSubject(ContoursToPaths(allowed));
    clipper.AddClip(forbidden);
    // The tree keeps which hole belongs to which outer.
    ClipperLib::PolyTree64 tree;
    clipper.Execute(ClipperLib::Difference, ClipperLib::FillRule::NonZero, tree);
    Contours out;
    for (const auto& node : tree)
        PolyTreeToContours(*node, out);
    return out;
}

} // namespace FullNest
