/*
 * Cuts an outline into convex polygons and computes convex hulls, all by the sign of a cross
 * product in wide integers. ConvexSplit drives the path: it makes the ring counter-clockwise,
 * clips it into triangles, checks that their area matches the ring's, merges neighbours and passes
 * each piece through the hull routine. Triangles and pieces are held as indices into that one
 * ring, so the ring must not change between triangulating and reading the pieces back. Failure
 * shows as a false return, and the caller's list is then empty.
 */
#include "nesting/ConvexPieces.h"

#include "nesting/GeometryPredicates.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace FullNest {

namespace {

Path64 HullOfPoints(Path64 pts)
{
    // Ordering by x and then y brings equal points together, which unique needs, and gives the
    // sweep below its left-to-right order.
    std::sort(pts.begin(), pts.end(),
        [](const Point64& a, const Point64& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    const std::size_t n = pts.size();
    if (n < 3) return pts;
    Path64 hull(2 * n);
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Popping on zero as well as on right turns is what removes points in the middle of a
        // straight side.
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    // The way back starts at the second-last point, since the last one already ends the lower
    // chain. The bound lower keeps that chain from being popped: at least one new point must stand
    // above its end before a pop is allowed.
    for (std::size_t i = n - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    // The return sweep ends on the starting point, so the last entry repeats the first and is cut
    // off. If all points lie on one line, just the two extreme points remain, and callers that
    // need an area must check for three.
    hull.resize(k - 1);
    return hull;
}

// Shoelace sum, positive for a counter-clockwise ring: the unit square gives 2. Widening before
// multiplying keeps the products of two 64-bit coordinates from overflowing. An empty ring gives 0
// because the loop does not run.
Wide TwiceArea(const Path64& ring)
{
    Wide a = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        a += static_cast<Wide>(ring[j].x) * ring[i].y - static_cast<Wide>(ring[i].x) * ring[j].y;
    return a;
}

// A turn of zero passes, so a merged piece may carry vertices in the middle of a side until
// ConvexSplit takes the hull.
bool IsConvexCycle(const Path64& ring, const IndexCycle& cycle)
{
    const std::size_t n = cycle.size();
    for (std::size_t j = 0; j < n; ++j)
        if (Cross(ring[cycle[j]], ring[cycle[(j + 1) % n]], ring[cycle[(j + 2) % n]]) < 0) return false;
    return true;
}

// Direction matters: 1 to 2 and 2 to 1 give different keys, which lets MergeTriangles look up the
// neighbour by the reversed edge.
std::uint64_t EdgeKey(int from, int to)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32)
        | static_cast<std::uint32_t>(to);
}

} // namespace

Path64 ConvexHull(const Contours& contours)
{
    Path64 pts;
    std::size_t n = 0;
    for (const Contour& c : contours)
        n += c.outer.size();
    pts.reserve(n);
    for (const Contour& c : contours)
        pts.insert(pts.end(), c.outer.begin(), c.outer.end());
    return HullOfPoints(std::move(pts));
}

Path64 RingHull(const Path64& ring)
{
    return HullOfPoints(ring);
}

bool TriangulateRing(const Path64& ring, std::vector<Triangle>& triangles)
{
    // The indices of the vertices still uncut, in ring order. Each removal ends the scan and
    // starts a new one at the front, because positions and neighbours have shifted.
    std::vector<int> work(ring.size());
    for (std::size_t i = 0; i < work.size(); ++i)
        work[i] = static_cast<int>(i);
    while (work.size() > 3) {
        const std::size_t size = work.size();
        bool removed = false;
        for (std::size_t i = 0; i < size && !removed; ++i) {
            const int d = work[(i + size - 1) % size], e = work[i], f = work[(i + 1) % size];
            const Wide turn = Cross(ring[d], ring[e], ring[f]);
            if (turn == 0) {
                // A corner with no turn spans no area, so dropping it loses nothing. This also
                // clears repeated neighbouring points.
                work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            } else if (turn > 0) {
                bool ear = true;
                for (const int w : work) {
                    // Corners are skipped by index, not by position, so another vertex lying on
                    // the same point as a corner still blocks the ear.
                    if (w == d || w == e || w == f) continue;
                    if (Cross(ring[d], ring[e], ring[w]) >= 0 && Cross(ring[e], ring[f], ring[w]) >= 0
                        && Cross(ring[f], ring[d], ring[w]) >= 0) {
                        ear = false;
                        break;
                    }
                }
                if (ear) {
                    triangles.push_back({ d, e, f });
                    work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
                    removed = true;
                }
            }
        }
        // Triangles cut before the failure stay in the caller's list.
        if (!removed) return false;
    }
    // A ring of fewer than three points also gets here and succeeds without a triangle, which is
    // why ConvexSplit tests for an empty list too.
    if (work.size() == 3 && Cross(ring[work[0]], ring[work[1]], ring[work[2]]) >= 1)
        triangles.push_back({ work[0], work[1], work[2] });
    return true;
}

// Both cycles must contain a and c. With p = {0, 1, 2}, q = {0, 2, 3}, a = 2 and c = 0, p from c
// gives 0, 1, 2, and q after a adds 3: the quadrilateral 0, 1, 2, 3.
IndexCycle SpliceCycles(const IndexCycle& p, const IndexCycle& q, int a, int c)
{
    const std::size_t np = p.size(), nq = q.size();
    const std::size_t pc = static_cast<std::size_t>(std::find(p.begin(), p.end(), c) - p.begin());
    const std::size_t qa = static_cast<std::size_t>(std::find(q.begin(), q.end(), a) - q.begin());
    IndexCycle out;
    out.reserve(np + nq - 2);
    for (std::size_t t = 0; t < np; ++t)
        out.push_back(p[(pc + t) % np]);
    for (std::size_t t = 0; t + 2 < nq; ++t)
        out.push_back(q[(qa + 1 + t) % nq]);
    return out;
}

void MergeTriangles(
    const Path64& ring, const std::vector<Triangle>& triangles, std::vector<IndexCycle>& pieces)
{
    std::vector<IndexCycle> work;
    work.reserve(triangles.size());
    for (const Triangle& t : triangles)
        work.push_back({ t[0], t[1], t[2] });
    // Merged-away pieces are only flagged, not erased, so the indices stored in owner stay valid
    // during the pass.
    std::vector<char> alive(work.size(), 1);
    std::unordered_map<std::uint64_t, std::size_t> owner;
    for (bool merged = true; merged;) {
        merged = false;
        // Rebuilt for each pass, because a merge removes the shared edge and hands the other
        // piece's edges to a new owner.
        owner.clear();
        for (std::size_t i = 0; i < work.size(); ++i) {
            if (!alive[i]) continue;
            const IndexCycle& c = work[i];
            for (std::size_t j = 0; j < c.size(); ++j)
                owner[EdgeKey(c[j], c[(j + 1) % c.size()])] = i;
        }
        for (std::size_t i = 0; i < work.size() && !merged; ++i) {
            if (!alive[i]) continue;
            const std::size_t n = work[i].size();
            for (std::size_t j = 0; j < n && !merged; ++j) {
                const int a = work[i][j], c = work[i][(j + 1) % n];
                // Neighbours that both run counter-clockwise pass their common edge in opposite
                // directions. A missing entry means the edge lies on the outline.
                const auto found = owner.find(EdgeKey(c, a));
                if (found == owner.end()) continue;
                const std::size_t f = found->second;
                if (f == i || !alive[f]) continue;
                IndexCycle m = SpliceCycles(work[i], work[f], a, c);
                if (!IsConvexCycle(ring, m)) continue;
                work[i] = std::move(m);
                alive[f] = 0;
                // Leaving both loops here matters, since work[i] has grown and n and owner are out
                // of date. Each merge retires one piece, so the passes come to an end.
                merged = true;
            }
        }
    }
    pieces.clear();
    for (std::size_t i = 0; i < work.size(); ++i)
        if (alive[i]) pieces.push_back(std::move(work[i]));
}

bool ConvexSplit(const Contour& contour, std::vector<Path64>& out)
{
    out.clear();
    if (contour.outer.size() < 3) return false;
    Path64 ring = contour.outer;
    const Wide twice = TwiceArea(ring);
    // The ear test accepts only left turns as convex corners, so a clockwise ring has to be turned
    // round first.
    if (twice < 0) std::reverse(ring.begin(), ring.end());
    std::vector<Triangle> triangles;
    if (!TriangulateRing(ring, triangles) || triangles.empty()) return false;

    // The triangles of a simple ring cover it exactly; those of a self-crossing one
    // need not.
    Wide covered = 0;
    for (const Triangle& t : triangles)
        covered += Cross(ring[t[0]], ring[t[1]], ring[t[2]]);
    const double target = static_cast<double>(twice < 0 ? -twice : twice);
    // Both sides are twice the area. For a 1000 by 1000 square the target is 2,000,000 and the
    // allowed difference 2.002; the relative part covers the loss in converting large sums to
    // double.
    if (std::fabs(static_cast<double>(covered) - target) > 1e-9 * target + 2) return false;

    std::vector<IndexCycle> pieces;
    MergeTriangles(ring, triangles, pieces);
    for (const IndexCycle& piece : pieces) {
        Path64 pts;
        pts.reserve(piece.size());
        for (const int i : piece)
            pts.push_back(ring[i]);
        Path64 hull = HullOfPoints(std::move(pts));
        if (hull.size() >= 3) out.push_back(std::move(hull));
    }
    return !out.empty();
}

} // namespace FullNest
