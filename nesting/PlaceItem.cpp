/*
 * Finds the position for one part orientation by subtracting the placed parts' no-fit polygons
 * from the inner fit and scoring the vertices that remain. placeItem gathers the polygons into the
 * caller's buffers, unites them in batches when there are many, takes the difference and keeps the
 * lowest score; ExactFits then tests contact points that the difference cannot show. The buffers
 * tie these steps together: boundaries splits the flat ring list into one group per obstacle, and
 * gatheredFrom names the placement behind each group. The layout scores at the end work on
 * finished placements and do not use the buffers.
 */
#include "nesting/PlaceItem.h"

#include "geometry/Clipper64.h"
#include "nesting/ContourHelpers.h"
#include "nesting/NfpCache.h"
#include "nesting/PolygonKernels.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace FullNest {

namespace {

using Clock = std::chrono::steady_clock;

// Growth of the inner fit's box within which placed parts' no-fit polygons count.
constexpr std::int64_t ClipMargin = 64;

std::uint64_t NanosecondsSince(Clock::time_point t0)
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

// One side of the clip: keeps the points for which inside() holds.
template<class Inside, class Cross> void ClipSide(const Path64& in, Path64& out, Inside inside, Cross cross)
{
    out.clear();
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point64& p = in[i];
        const Point64& q = in[(i + 1) % n];
        const bool pin = inside(p), qin = inside(q);
        // The point goes out before the crossing that follows it on the edge, which keeps the
        // output in ring order.
        if (pin) out.push_back(p);
        if (pin != qin) out.push_back(cross(p, q));
    }
}

// Gives the a coordinate where the edge reaches b. The ends must differ in b, which holds here
// because ClipSide asks for a crossing only when they lie on different sides. From (0, 0) to (10,
// 4) at b = 1, t is 0.25 and 2.5 rounds to 3.
std::int64_t Lerp(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1, std::int64_t b)
{
    const double t = static_cast<double>(b - b0) / static_cast<double>(b1 - b0);
    return std::llround(static_cast<double>(a0) + t * static_cast<double>(a1 - a0));
}

// The candidate's box, merged with what is already placed.
PlacedBox CandidateBox(const Box& offsets, std::int64_t x, std::int64_t y, const PlacedBox& placed)
{
    PlacedBox b { static_cast<double>(x + offsets.left), static_cast<double>(y + offsets.top),
        static_cast<double>(x + offsets.right), static_cast<double>(y + offsets.bottom), true };
    if (placed.valid) {
        b.left = std::min(b.left, placed.left);
        b.top = std::min(b.top, placed.top);
        b.right = std::max(b.right, placed.right);
        b.bottom = std::max(b.bottom, placed.bottom);
    }
    return b;
}

// +1 for a ring of positive area, -1 for a negative one, 0 for none.
signed char RingSign(const Path64& ring)
{
    const double a = ClipperLib::Area(ring);
    return a > 0 ? 1 : (a < 0 ? -1 : 0);
}

// Where p lies against the region the rings [begin, end) bound together (outer
// rings one way round, holes the other): -1 on one of them, 1 inside, 0 outside.
int Locate(const Point64& p, const Paths64& rings, const std::vector<signed char>& signs, std::size_t begin,
    std::size_t end)
{
    // Each ring around p adds its sign: inside an outer ring and its hole the sum is 1 - 1 = 0, so
    // p is outside. A touch on one ring ends the search at once, whatever the others would say.
    int winding = 0;
    for (std::size_t i = begin; i < end; ++i) {
        switch (ClipperLib::PointInPolygon(p, rings[i])) {
        case ClipperLib::PointInPolygonResult::IsOn:
            return -1;
        case ClipperLib::PointInPolygonResult::IsInside:
            winding += signs[i];
            break;
        case ClipperLib::PointInPolygonResult::IsOutside:
            break;
        }
    }
    return winding != 0 ? 1 : 0;
}

// The allowed region is closed, but the difference keeps only its parts with area:
// where a part fits exactly (against the container edge, between two parts, or a
// container just its size) the free positions are a line or a point and vanish.
// Such positions lie on the inner fit's or a no-fit polygon's boundary, at one of
// their vertices, so those vertices are tried too when they would beat the kept
// candidate: one inside the inner fit (or on it) and inside no no-fit polygon
// (touching is no overlap) is a free position.
void ExactFits(int mode, const Box& offsets, const PlacedBox& placedBox, const Box& cbox,
    PlacementBuffers& buf, bool& found, double& kept, Point64& position)
{
    Box ifpBox;
    bool any = false;
    for (const Path64& ring : buf.ifpPaths)
        for (const Point64& p : ring) {
            // The first point seeds the box, so the default values of Box never enter the minimum
            // and maximum.
            if (!any) ifpBox = { p.x, p.y, p.x, p.y };
            any = true;
            ifpBox.left = std::min(ifpBox.left, p.x);
            ifpBox.top = std::min(ifpBox.top, p.y);
            ifpBox.right = std::max(ifpBox.right, p.x);
            ifpBox.bottom = std::max(ifpBox.bottom, p.y);
        }
    if (!any) return;

    // The signs are worked out once here because Locate needs them for each point tested.
    buf.ifpSigns.resize(buf.ifpPaths.size());
    for (std::size_t i = 0; i < buf.ifpPaths.size(); ++i)
        buf.ifpSigns[i] = RingSign(buf.ifpPaths[i]);
    buf.nfpSigns.resize(buf.nfpPaths.size());
    for (std::size_t i = 0; i < buf.nfpPaths.size(); ++i)
        buf.nfpSigns[i] = RingSign(buf.nfpPaths[i]);
    buf.groupBoxes.clear();
    std::size_t begin = 0;
    // boundaries holds running ring counts: with 2 and 3, the first obstacle owns rings 0 and 1
    // and the second owns ring 2.
    for (const std::size_t end : buf.boundaries) {
        Box b;
        for (std::size_t i = begin; i < end; ++i)
            MergeBox(b, ContourBox(Contour { buf.nfpPaths[i], {} }));
        buf.groupBoxes.push_back(b);
        begin = end;
    }

    // Vertices next to each other along a ring tend to lie in the same obstacle, so
    // the obstacle that refused the last one is asked first.
    std::size_t lastRefusal = 0;
    const auto free = [&](const Point64& p) {
        // Only 0 refuses here, since a position on the inner fit's edge (-1) is still allowed.
        if (Locate(p, buf.ifpPaths, buf.ifpSigns, 0, buf.ifpPaths.size()) == 0) return false;
        const std::size_t groups = buf.groupBoxes.size();
        for (std::size_t k = 0; k < groups; ++k) {
            const std::size_t g = (lastRefusal + k) % groups;
            const Box& b = buf.groupBoxes[g];
            // The test is closed on purpose: a point on the border of an obstacle's box cannot be
            // strictly inside the obstacle, so touching skips the costlier ring test.
            if (p.x <= b.left || p.x >= b.right || p.y <= b.top || p.y >= b.bottom) continue;
            // Each obstacle is located on its own. In one call over all rings, a touch on one
            // obstacle would return -1 and hide an overlap with another.
            if (Locate(p, buf.nfpPaths, buf.nfpSigns, g == 0 ? 0 : buf.boundaries[g - 1], buf.boundaries[g])
                == 1) {
                lastRefusal = g;
                return false;
            }
        }
        return true;
    };
    // Scoring comes before free() because it is a few comparisons, while free() may walk many
    // rings. A candidate that cannot beat the kept one never reaches that walk.
    const auto consider = [&](const Point64& p) {
        if (p.x < ifpBox.left || p.x > ifpBox.right || p.y < ifpBox.top || p.y > ifpBox.bottom) return;
        const double score = BoxScore(mode, CandidateBox(offsets, p.x, p.y, placedBox), cbox);
        if (found) {
            // The tolerance is relative, so scores near 1000000 count as equal within 0.001. Among
            // equals the smaller x wins, then the smaller y, which keeps rounding noise from
            // choosing the position.
            const double tol = 1e-9 * std::max(std::fabs(kept), std::fabs(score));
            const bool better = score < kept - tol
                || (score <= kept + tol && (p.x < position.x || (p.x == position.x && p.y < position.y)));
            if (!better) return;
        }
        if (!free(p)) return;
        found = true;
        kept = score;
        position = p;
    };
    for (const Path64& ring : buf.ifpPaths)
        for (const Point64& p : ring)
            consider(p);
    for (const Path64& ring : buf.nfpPaths)
        for (const Point64& p : ring)
            consider(p);
    // A slot that runs onto the container's edge ends where a no-fit polygon's edge
    // crosses the inner fit's.
    for (const Path64& fit : buf.ifpPaths) {
        const std::size_t m = fit.size();
        for (std::size_t j = 0; j < m; ++j) {
            const Point64& q1 = fit[j];
            const Point64& q2 = fit[(j + 1) % m];
            const std::int64_t qx0 = std::min(q1.x, q2.x), qx1 = std::max(q1.x, q2.x);
            const std::int64_t qy0 = std::min(q1.y, q2.y), qy1 = std::max(q1.y, q2.y);
            for (const Path64& ring : buf.nfpPaths) {
                const std::size_t n = ring.size();
                for (std::size_t i = 0; i < n; ++i) {
                    const Point64& p1 = ring[i];
                    const Point64& p2 = ring[(i + 1) % n];
                    // Edges whose boxes do not meet cannot cross. This cheap test drops them
                    // before any floating-point work, in a loop that pairs each inner-fit edge
                    // with each obstacle edge.
                    if (std::max(p1.x, p2.x) < qx0 || std::min(p1.x, p2.x) > qx1 || std::max(p1.y, p2.y) < qy0
                        || std::min(p1.y, p2.y) > qy1)
                        continue;
                    const double rx = static_cast<double>(p2.x - p1.x), ry = static_cast<double>(p2.y - p1.y);
                    const double sx = static_cast<double>(q2.x - q1.x), sy = static_cast<double>(q2.y - q1.y);
                    const double d = rx * sy - ry * sx;
                    if (d == 0) continue; // parallel: where they overlap, their ends are vertices
                    const double wx = static_cast<double>(q1.x - p1.x), wy = static_cast<double>(q1.y - p1.y);
                    // Solves p1 + t * r = q1 + u * s with cross products. For p from (0, 0) to
                    // (10, 0) and q from (4, -5) to (4, 5), d is 100, t is 0.4 and u is 0.5, so
                    // they cross at (4, 0).
                    const double t = (wx * sy - wy * sx) / d;
                    const double u = (wx * ry - wy * rx) / d;
                    if (t < 0 || t > 1 || u < 0 || u > 1) continue;
                    // Rounding to whole units can move the point slightly off both edges, so
                    // consider() tests the rounded point like any other candidate.
                    consider({ p1.x + std::llround(t * rx), p1.y + std::llround(t * ry) });
                }
            }
        }
    }
}

} // namespace

// Each pass cuts one side and swaps the roles of a and b, so the fourth result lands in a. A
// square from 0 to 10 cut at left = 4 becomes (4, 0), (10, 0), (10, 10), (4, 10). A concave ring
// that falls into several pieces stays one ring, joined by edges along the rectangle's border.
Path64 ClipRingToRect(const Path64& ring, const Box& r)
{
    Path64 a = ring, b;
    ClipSide(
        a, b, [&](const Point64& p) { return p.x >= r.left; },
        [&](const Point64& p, const Point64& q) {
            // The clipped coordinate is set to the limit itself and only the other one is
            // interpolated, so rounding cannot leave the crossing outside the rectangle.
            return Point64(r.left, Lerp(p.y, q.y, p.x, q.x, r.left));
        });
    if (b.empty()) return b;
    ClipSide(
        b, a, [&](const Point64& p) { return p.x <= r.right; },
        [&](const Point64& p, const Point64& q) {
            return Point64(r.right, Lerp(p.y, q.y, p.x, q.x, r.right));
        });
    if (a.empty()) return a;
    ClipSide(
        a, b, [&](const Point64& p) { return p.y >= r.top; },
        [&](const Point64& p, const Point64& q) { return Point64(Lerp(p.x, q.x, p.y, q.y, r.top), r.top); });
    if (b.empty()) return b;
    ClipSide(
        b, a, [&](const Point64& p) { return p.y <= r.bottom; },
        [&](const Point64& p, const Point64& q) {
            return Point64(Lerp(p.x, q.x, p.y, q.y, r.bottom), r.bottom);
        });
    return a;
}

// The doubled reach makes one unit along the push direction cost as much as two units across it.
// In mode 1, a box 40 high that reaches 100 past the container's left edge scores 40 + 200 = 240.
double BoxScore(int mode, const PlacedBox& b, const Box& c)
{
    const double w = b.right - b.left, h = b.bottom - b.top;
    switch (mode) {
    case 1:
        return h + 2 * (b.right - static_cast<double>(c.left));
    case 2:
        return h + 2 * (static_cast<double>(c.right) - b.left);
    case 3:
        return w + 2 * (static_cast<double>(c.bottom) - b.top);
    case 4:
        return w + 2 * (b.bottom - static_cast<double>(c.top));
    default:
        return w * h;
    }
}

double NormalizedBoxScore(int mode, const Box& c, const PlacedBox& placed)
{
    // The measure is what BoxScore gives for a box that fills the container exactly, so such a
    // layout scores 1 in each mode. The floor of 1 keeps the divisor above zero.
    const double cw = std::max<double>(static_cast<double>(c.right - c.left), 1);
    const double ch = std::max<double>(static_cast<double>(c.bottom - c.top), 1);
    double measure = cw * ch;
    if (mode == 1 || mode == 2) measure = 2 * cw + ch;
    if (mode == 3 || mode == 4) measure = 2 * ch + cw;
    return BoxScore(mode, placed, c) / measure;
}

// Without a subset all placements count; with one, its entries are indices into placements.
double LeftoverScore(const PreparedNest& problem, const PreparedContainer& container,
    const std::vector<Placement>& placements, const std::vector<int>* subset)
{
    const double area = ContoursArea(container.freeRegion);
    if (!(area > 0)) return 0;
    Paths64 rings;
    const auto add = [&](const Placement& p) {
        const Orientation& o = problem.geometries[static_cast<std::size_t>(p.geometry)]
                                   .orientations[static_cast<std::size_t>(p.orientation)];
        const Paths64 moved = ContoursToPaths(TranslateContours(o.contours, p.x, p.y));
        rings.insert(rings.end(), moved.begin(), moved.end());
    };
    if (subset)
        for (const int i : *subset)
            add(placements[static_cast<std::size_t>(i)]);
    else
        for (const Placement& p : placements)
            add(p);
    const EngineOptions& o = problem.options;
    // Turns the closing distance into geometry units: spacing 2, tolerance 0.1 and scale 1000 give
    // 2100. A negative spacing counts as 0.
    const double t = (std::max(0.0, o.spacing) + o.tolerance) * o.scale;
    const double arc = std::max(1.0, o.tolerance * o.scale);
    // Growing and shrinking again closes the gaps between parts that no part could use.
    const Contours closed = ClipContours(
        OffsetContours(OffsetContours(UnionToContours(rings, FillRule::NonZero), t, arc, ClipperLib::Square),
            -t, arc, ClipperLib::Square),
        1, container.freeRegion);
    // Taken from the closed shape, not from the bare parts, so slivers between parts do not count
    // as free room.
    const Contours free = ClipContours(container.freeRegion, 3, closed);
    double largest = 0;
    for (const Contour& c : free)
        largest = std::max(largest, ContourArea(c));
    // With an area of 100, 60 closed off, a largest free piece of 30 and a weight of 0.5, the
    // score is (60 - 15) / 100 = 0.45. One large remainder thus scores better than the same room
    // split up.
    return (ContoursArea(closed) - o.freeRegionWeight * largest) / area;
}

// position is written only once a candidate is accepted, so on false it keeps the caller's value.
// The buffers may come from an earlier call for any part, as each list is cleared or refilled
// before it is read.
bool placeItem(NfpCacheLocal& cache, const PreparedNest& problem, int container, int geometry,
    int orientation, const std::vector<Placement>& placements, const std::vector<int>* subset,
    const PlacedBox& placedBox, PlacementBuffers& buf, EvaluationStats* stats, Point64& position,
    UnionBatches* batches, const std::function<bool()>* stop)
{
    const PolygonPtr ifp = cache.innerFit(container, geometry, orientation);
    if (ifp->contours.empty()) return false;
    const EngineOptions& options = problem.options;

    auto t0 = Clock::now();
    Box clip;
    bool any = false;
    const auto extend = [&](const Path64& ring) {
        for (const Point64& p : ring) {
            if (!any) {
                clip = { p.x, p.y, p.x, p.y };
                any = true;
            }
            clip.left = std::min(clip.left, p.x);
            clip.top = std::min(clip.top, p.y);
            clip.right = std::max(clip.right, p.x);
            clip.bottom = std::max(clip.bottom, p.y);
        }
    };
    for (const Contour& c : ifp->contours) {
        extend(c.outer);
        for (const Path64& h : c.holes)
            extend(h);
    }
    // The margin puts the cut edges of trimmed rings clear of the inner fit. Cuts made exactly at
    // its box would run along its border and add contact points that no placed part causes.
    clip.left -= ClipMargin;
    clip.top -= ClipMargin;
    clip.right += ClipMargin;
    clip.bottom += ClipMargin;

    buf.nfpPaths.clear();
    buf.boundaries.clear();
    buf.gatheredFrom.clear();
    const auto gather = [&](const Placement& placed, std::size_t index) {
        // The placed part is named first and the moving part second. The result is relative to the
        // placed part's reference point, hence the shift by its position below.
        const PolygonPtr nfp = cache.noFit(placed.geometry, placed.orientation, geometry, orientation);
        if (nfp->contours.empty()) return;
        Box box = ContoursBox(nfp->contours);
        box = { box.left + placed.x, box.top + placed.y, box.right + placed.x, box.bottom + placed.y };
        // An obstacle wholly outside the clip box cannot touch the inner fit, so it is left out of
        // the union and of the exact fits.
        if (box.right < clip.left || box.left > clip.right || box.bottom < clip.top || box.top > clip.bottom)
            return;
        const auto append = [&](const Path64& ring) {
            Path64 moved;
            moved.reserve(ring.size());
            for (const Point64& p : ring)
                moved.emplace_back(p.x + placed.x, p.y + placed.y);
            if (options.trimNfps) {
                moved = ClipRingToRect(moved, clip);
                if (moved.size() < 3) return;
            }
            buf.nfpPaths.push_back(std::move(moved));
        };
        for (const Contour& c : nfp->contours) {
            append(c.outer);
            for (const Path64& h : c.holes)
                append(h);
        }
        // The entry is made even when trimming removed all the rings. That leaves an empty group,
        // and boundaries and gatheredFrom stay the same length, which the batch lookup by k relies
        // on.
        buf.boundaries.push_back(buf.nfpPaths.size());
        buf.gatheredFrom.push_back(index);
    };
    // A null pointer and an empty function both mean that nothing can stop the search.
    const auto stopped = [stop] { return stop && *stop && (*stop)(); };
    if (subset) {
        for (const int i : *subset) {
            if (stopped()) return false;
            // The index recorded is that of the placement, not the place within the subset.
            gather(placements[static_cast<std::size_t>(i)], static_cast<std::size_t>(i));
        }
    } else {
        for (std::size_t i = 0; i < placements.size(); ++i) {
            if (stopped()) return false;
            gather(placements[i], i);
        }
    }
    if (stats) stats->gatherTime += NanosecondsSince(t0);

    t0 = Clock::now();
    // A unionBatch below 2 turns batching off, and the difference then takes the gathered rings
    // directly.
    const std::size_t batchSize = options.unionBatch >= 2 ? static_cast<std::size_t>(options.unionBatch) : 0;
    const Paths64* obstacles = &buf.nfpPaths;
    buf.batched.clear();
    if (batchSize > 0 && buf.boundaries.size() > batchSize) {
        // Small unions are cheaper than one big one; the difference below takes the
        // batches together. The gathered rings stay as they are for the exact fits.
        UnionBatches::Batches* made = batches && !subset ? &batches->of(geometry, orientation) : nullptr;
        std::size_t begin = 0;
        for (std::size_t k = batchSize - 1, b = 0; begin < buf.nfpPaths.size(); k += batchSize, ++b) {
            if (stopped()) return false;
            // With a batch size of 4 and 10 polygons, k runs 3, 7, 11. The first two batches are
            // whole; the third takes the last two polygons and is not stored, because later
            // placements would still add to it.
            const bool whole = k < buf.boundaries.size();
            const std::size_t end = whole ? buf.boundaries[k] : buf.boundaries.back();
            if (whole && made && b < made->unions.size()) {
                // As the list has only grown at its end, a batch that closes on the same placement
                // index as before holds the same polygons, and its union can be reused.
                if (made->last[b] == buf.gatheredFrom[k]) {
                    const Paths64& united = *made->unions[b];
                    buf.batched.insert(buf.batched.end(), united.begin(), united.end());
                    begin = end;
                    continue;
                }
                // Not this list's batch: it and the ones after it are made again.
                made->unions.resize(b);
                made->last.resize(b);
            }
            buf.batch.assign(buf.nfpPaths.begin() + static_cast<std::ptrdiff_t>(begin),
                buf.nfpPaths.begin() + static_cast<std::ptrdiff_t>(end));
            ClipperLib::Clipper64 u;
            u.AddSubject(buf.batch);
            Paths64 united;
            u.Execute(ClipperLib::Union, FillRule::NonZero, united);
            // The copy into batched must come before the move below, which takes the contents of
            // united.
            buf.batched.insert(buf.batched.end(), united.begin(), united.end());
            if (whole && made && b == made->unions.size()) {
                made->unions.push_back(std::make_shared<const Paths64>(std::move(united)));
                made->last.push_back(buf.gatheredFrom[k]);
            }
            begin = end;
        }
        obstacles = &buf.batched;
    }
    buf.ifpPaths = ContoursToPaths(ifp->contours);
    if (buf.nfpPaths.empty()) {
        buf.allowed = buf.ifpPaths;
    } else {
        ClipperLib::Clipper64 d;
        d.AddSubject(buf.ifpPaths);
        d.AddClip(*obstacles);
        buf.allowed.clear();
        // With the non-zero rule, obstacles or batches that overlap each other are removed as one
        // area, so they need no joint union first.
        d.Execute(ClipperLib::Difference, FillRule::NonZero, buf.allowed);
    }
    if (stats) stats->unionTime += NanosecondsSince(t0);

    t0 = Clock::now();
    const Orientation& o = problem.geometries[static_cast<std::size_t>(geometry)]
                               .orientations[static_cast<std::size_t>(orientation)];
    const Box& cbox = problem.containers[static_cast<std::size_t>(container)].box;
    bool found = false;
    double kept = 0;
    for (const Path64& path : buf.allowed) {
        for (const Point64& p : path) {
            const double score = BoxScore(options.density, CandidateBox(o.box, p.x, p.y, placedBox), cbox);
            // The first vertex is taken unconditionally, as kept holds no score yet.
            if (!found) {
                found = true;
                kept = score;
                position = p;
                continue;
            }
            const double tol = 1e-9 * std::max(std::fabs(kept), std::fabs(score));
            // This is the same order that ExactFits applies to its candidates. The two must stay
            // in step, or the choice between equal positions would depend on which of them looked
            // last.
            if (score < kept - tol
                || (score <= kept + tol && (p.x < position.x || (p.x == position.x && p.y < position.y)))) {
                kept = score;
                position = p;
            }
        }
    }
    // Runs even when a position was found, since an exact fit may beat it. Without obstacles the
    // inner fit's own vertices have just been tried, so there is nothing to add.
    if (!buf.nfpPaths.empty()) ExactFits(options.density, o.box, placedBox, cbox, buf, found, kept, position);
    if (stats) stats->scoreTime += NanosecondsSince(t0);
    return found;
}

} // namespace FullNest
