/*
 * Replaces runs of ring points that form narrow, deep inlets by the chord across their mouth.
 * CloseSlots gathers the obstacles for each contour and hands them to CloseRingSlots, which edits
 * the outer ring in place and asks ChordIsFree last, after the cheaper measures have passed.
 * Contours change as the loop goes, so later ones are tested against rings already closed. Outer
 * rings must run counter-clockwise for their inlets to be found.
 */
#include "nesting/CloseSlots.h"

#include "nesting/GeometryPredicates.h"

#include <algorithm>
#include <cmath>

namespace FullNest {

namespace {

double Distance(const Point64& a, const Point64& b)
{
    return std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
}

Wide ShoelaceTerm(const Point64& a, const Point64& b)
{
    // Widened before multiplying: coordinates of 4e9 give products of 1.6e19, beyond 64 signed
    // bits.
    return static_cast<Wide>(a.x) * b.y - static_cast<Wide>(b.x) * a.y;
}

// Whether the chord c-e of the ring is free: it meets no ring edge that does not end
// at c or e, no obstacle edge, and the inlet holds no obstacle point.
bool ChordIsFree(const Path64& ring, std::size_t c, std::size_t e, const Paths64& obstacles)
{
    const std::size_t n = ring.size();
    const Point64& p = ring[c];
    const Point64& q = ring[e];
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        if (i == c || i == e || j == c || j == e) continue;
        if (SegmentsIntersect(p, q, ring[i], ring[j])) return false;
    }
    for (const Path64& o : obstacles)
        for (std::size_t i = 0; i < o.size(); ++i)
            if (SegmentsIntersect(p, q, o[i], o[(i + 1) % o.size()])) return false;
    Path64 inlet;
    // Walks from c to e, both included, wrapping at the end: with n = 10, c = 8 and e = 1 it takes
    // 8, 9, 0, 1.
    for (std::size_t i = c;; i = (i + 1) % n) {
        inlet.push_back(ring[i]);
        if (i == e) break;
    }
    for (const Path64& o : obstacles)
        for (const Point64& pt : o)
            if (ClipperLib::PointInPolygon(pt, inlet) != ClipperLib::PointInPolygonResult::IsOutside)
                return false;
    return true;
}

} // namespace

int CloseRingSlots(Contour& contour, double width, const Paths64& obstacles)
{
    if (!(width > 0)) return 0;
    Path64& ring = contour.outer;
    int closed = 0;
    for (bool again = true; again;) {
        again = false;
        const std::size_t n = ring.size();
        if (n < 5) break;
        // A span of at most n - 3 leaves at least four points after a closing.
        const std::size_t maxSpan = std::min<std::size_t>(n - 3, 32);
        for (std::size_t c = 0; c < n && !again; ++c) {
            for (std::size_t k = maxSpan; k >= 2 && !again; --k) {
                const std::size_t e = (c + k) % n;
                const double mouth = Distance(ring[c], ring[e]);
                if (!(mouth > 0 && mouth < width)) continue;
                // Twice the inlet's signed area: negative when the chain turns away
                // from the ring's inside, as an inlet of a counter-clockwise ring does.
                Wide twice = ShoelaceTerm(ring[e], ring[c]);
                double chain = 0;
                double depth = 0;
                for (std::size_t s = 0; s < k; ++s) {
                    const Point64& a = ring[(c + s) % n];
                    const Point64& b = ring[(c + s + 1) % n];
                    twice += ShoelaceTerm(a, b);
                    chain += Distance(a, b);
                    // Cross over the chord's length is the point's distance from the chord's line.
                    if (s > 0)
                        depth = std::max(
                            depth, std::fabs(static_cast<double>(Cross(ring[c], ring[e], a))) / mouth);
                }
                if (twice >= 0 || depth < 2 * mouth) continue;
                // A slot 10 wide and 40 deep has twice = -800 and chain = 90, so 800 / 100 = 8
                // passes for a width of 12.
                if (-static_cast<double>(twice) / (mouth + chain) >= width) continue;
                if (!ChordIsFree(ring, c, e, obstacles)) continue;
                Path64 kept;
                kept.reserve(n - (k - 1));
                // Keeps the points from e round to c; the ring's closing edge is then the chord.
                for (std::size_t i = e;; i = (i + 1) % n) {
                    kept.push_back(ring[i]);
                    if (i == c) break;
                }
                ring = std::move(kept);
                ++closed;
                // Indices and n are stale now, so both loops end and the search restarts. Each
                // closing drops at least one point, so this terminates.
                again = true;
            }
        }
    }
    return closed;
}

int CloseSlots(Contours& contours, double width)
{
    if (!(width > 0)) return 0;
    int total = 0;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        Paths64 obstacles;
        for (std::size_t j = 0; j < contours.size(); ++j) {
            // The contour's own outer ring is left out because ChordIsFree tests it separately.
            if (j != i) obstacles.push_back(contours[j].outer);
            obstacles.insert(obstacles.end(), contours[j].holes.begin(), contours[j].holes.end());
        }
        total += CloseRingSlots(contours[i], width, obstacles);
    }
    return total;
}

} // namespace FullNest
