/*
 * Places the copies of an instance one by one, largest first, and never moves a copy once it is
 * placed. The turned outlines and their inner-fit polygons are computed up front; no-fit polygons
 * are computed on first use and cached per pair of turned pieces. For each copy, every turn that
 * fits first catches up with the placements made since it was last tried, then offers the free
 * positions of its first open slab. The best position over the turns is appended to the result,
 * whose placement list is what the later catch-ups read, so its order must not change.
 */
#include "nesting/bench/BottomLeftFill.h"

#include "geometry/Clipper64.h"
#include "nesting/ContourHelpers.h"
#include "nesting/ConvexPieces.h"
#include "nesting/NoFitPolygon.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace nestbench {

using ClipperLib::Clipper64;
using ClipperLib::FillRule;
using FullNest::Box;
using FullNest::Contours;
using FullNest::Path64;
using FullNest::Paths64;
using FullNest::Point64;

// The angle is an index into the piece's angles, not degrees.
Contours TurnedPiece(const NestingInstance& instance, int piece, int angle)
{
    const PieceType& p = instance.pieces[static_cast<std::size_t>(piece)];
    return FullNest::RotateContours(p.contours, p.angles[static_cast<std::size_t>(angle)], false);
}

namespace {

struct Turned
{
    Contours contours;
    std::vector<Path64> convexPieces; // empty when some contour cannot be split
    Box box;
    // Translations that keep this turn inside the container; empty when it does not fit.
    Paths64 innerFit;
};

// The no-fit polygon with the standing piece untranslated. One entry serves all placements of that
// pair of turns, and users shift it by the standing copy's position.
struct CachedNoFit
{
    Paths64 rings;
    Box box;
};

// The positions forbidden to one piece at one turn: the union of the placed copies'
// no-fit polygons, kept per vertical slab of the container, so that placing a copy
// touches the few slabs it reaches instead of one union as long as the strip. A
// slab's union is brought up to date only when it is next looked at. Positions only
// ever get taken, so a slab once found full stays full: the search for the leftmost
// free position starts after it from then on, and the first slab with a free
// position holds the leftmost one.
struct Forbidden
{
    struct Slab
    {
        Paths64 rings;
        std::vector<std::size_t> pending; // placements not yet united into rings
    };
    std::vector<Slab> slabs;
    std::size_t included = 0; // placements sorted into the slabs so far
    std::size_t firstOpen = 0; // slabs before this one are full
};

} // namespace

BlfResult BottomLeftFill(const NestingInstance& instance)
{
    const auto started = std::chrono::steady_clock::now();
    BlfResult result;
    const int pieceCount = static_cast<int>(instance.pieces.size());

    std::int64_t length = instance.width;
    if (instance.kind == NestingInstance::Kind::Strip) {
        // Lays the copies end to end by the longer side of their untouched box: a 30 x 50 piece
        // with a demand of 4 adds 200.
        length = 0;
        for (const PieceType& p : instance.pieces) {
            const Box b = FullNest::ContoursBox(p.contours);
            length += std::max(b.right - b.left, b.bottom - b.top) * p.demand;
        }
    }
    const Contours container {
        { { { 0, 0 }, { length, 0 }, { length, instance.height }, { 0, instance.height } }, {} }
    };

    std::size_t maxAngles = 1;
    for (const PieceType& p : instance.pieces)
        maxAngles = std::max(maxAngles, p.angles.size());
    std::vector<std::vector<Turned>> turned(static_cast<std::size_t>(pieceCount));
    for (int p = 0; p < pieceCount; ++p) {
        for (int a = 0; a < static_cast<int>(instance.pieces[static_cast<std::size_t>(p)].angles.size());
             ++a) {
            Turned t;
            t.contours = TurnedPiece(instance, p, a);
            t.box = FullNest::ContoursBox(t.contours);
            for (const FullNest::Contour& c : t.contours) {
                std::vector<Path64> pieces;
                // One contour with a hole, or one that cannot be split, discards the pieces
                // gathered so far. A partial list would stand for only part of the outline, while
                // an empty one sends noFit to the general method.
                if (!c.holes.empty() || !FullNest::ConvexSplit(c, pieces)) {
                    t.convexPieces.clear();
                    break;
                }
                t.convexPieces.insert(t.convexPieces.end(), pieces.begin(), pieces.end());
            }
            t.innerFit = FullNest::ContoursToPaths(FullNest::InnerFitPolygon(container, t.contours));
            turned[static_cast<std::size_t>(p)].push_back(std::move(t));
        }
    }

    std::unordered_map<std::uint64_t, CachedNoFit> nfps;
    // The returned reference stays valid while later calls add entries, since an unordered_map
    // does not move its elements when it grows.
    const auto noFit
        = [&](int standing, int standingAngle, int moving, int movingAngle) -> const CachedNoFit& {
        // The four indices as digits of one number, unique because each stays below its radix.
        // With 3 pieces and at most 4 turns, standing 2 at turn 1 and moving 0 at turn 3 give ((2
        // * 4 + 1) * 3 + 0) * 4 + 3 = 111.
        const std::uint64_t key
            = ((static_cast<std::uint64_t>(standing) * maxAngles + static_cast<std::uint64_t>(standingAngle))
                      * static_cast<std::uint64_t>(pieceCount)
                  + static_cast<std::uint64_t>(moving))
                * maxAngles
            + static_cast<std::uint64_t>(movingAngle);
        const auto found = nfps.find(key);
        if (found != nfps.end()) return found->second;
        const Turned& a = turned[static_cast<std::size_t>(standing)][static_cast<std::size_t>(standingAngle)];
        const Turned& b = turned[static_cast<std::size_t>(moving)][static_cast<std::size_t>(movingAngle)];
        ++result.noFitPolygons;
        const auto t0 = std::chrono::steady_clock::now();
        Contours nfp;
        if (!a.convexPieces.empty() && !b.convexPieces.empty()) {
            ++result.convexNoFitPolygons;
            nfp = FullNest::ConvexNoFitPolygon(a.convexPieces, b.convexPieces, 0, false);
        } else {
            nfp = FullNest::NoFitPolygon(a.contours, b.contours, false);
        }
        result.noFitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return nfps.emplace(key, CachedNoFit { FullNest::ContoursToPaths(nfp), FullNest::ContoursBox(nfp) })
            .first->second;
    };

    struct Copy
    {
        int piece, copy;
        double area;
    };
    std::vector<Copy> order;
    for (int p = 0; p < pieceCount; ++p) {
        const PieceType& piece = instance.pieces[static_cast<std::size_t>(p)];
        const double area = std::fabs(FullNest::ContoursArea(piece.contours));
        for (int c = 0; c < piece.demand; ++c)
            order.push_back({ p, c, area });
    }
    // Stable, so copies of equal area keep the order of piece and copy number and the fill gives
    // the same layout on each run.
    std::stable_sort(
        order.begin(), order.end(), [](const Copy& a, const Copy& b) { return a.area > b.area; });
    result.copies = static_cast<int>(order.size());

    // Slabs twice as wide as the largest turned piece.
    std::int64_t slabWidth = 1;
    for (const std::vector<Turned>& turns : turned)
        for (const Turned& t : turns)
            slabWidth
                = std::max({ slabWidth, 2 * (t.box.right - t.box.left), 2 * (t.box.bottom - t.box.top) });

    // One record per piece and turn, shared by the copies of that piece, so a later copy adds just
    // the placements made since the previous one.
    std::vector<std::vector<Forbidden>> forbidden(static_cast<std::size_t>(pieceCount));
    for (int p = 0; p < pieceCount; ++p)
        forbidden[static_cast<std::size_t>(p)].resize(turned[static_cast<std::size_t>(p)].size());
    Paths64 feasible;
    Path64 moved;
    for (const Copy& copy : order) {
        bool found = false;
        BlfPlacement best;
        const std::vector<Turned>& turns = turned[static_cast<std::size_t>(copy.piece)];
        for (int a = 0; a < static_cast<int>(turns.size()); ++a) {
            const Turned& t = turns[static_cast<std::size_t>(a)];
            if (t.innerFit.empty()) continue;
            // The inner-fit polygon of a rectangle container is a rectangle.
            const Box fit = FullNest::ContoursBox({ { t.innerFit[0], {} } });
            Forbidden& f = forbidden[static_cast<std::size_t>(copy.piece)][static_cast<std::size_t>(a)];
            // Rounded up so the last slab covers the remainder: a fit 1000 wide with slabs of 300
            // gets 4. At least one slab is kept, or the upper bound in slabOf would fall below the
            // lower.
            if (f.slabs.empty())
                f.slabs.resize(static_cast<std::size_t>(
                    std::max<std::int64_t>(1, (fit.right - fit.left + slabWidth - 1) / slabWidth)));
            // Clamped because no-fit boxes can reach past the fit, and because fit.right itself
            // would fall one slab too far when the width is an exact multiple: 900 / 300 is 3, but
            // the last of three slabs is 2.
            const auto slabOf = [&](std::int64_t x) {
                return static_cast<std::size_t>(std::clamp<std::int64_t>(
                    (x - fit.left) / slabWidth, 0, static_cast<std::int64_t>(f.slabs.size()) - 1));
            };
            for (; f.included < result.placements.size(); ++f.included) {
                const BlfPlacement& q = result.placements[f.included];
                const Box& b = noFit(q.piece, q.angle, copy.piece, a).box;
                if (b.IsEmpty() || b.right + q.x < fit.left || b.left + q.x > fit.right
                    || b.bottom + q.y < fit.top || b.top + q.y > fit.bottom)
                    continue;
                // A polygon that crosses a slab border is queued in each slab it reaches. Slabs
                // before firstOpen are skipped, as they are full and no longer read.
                for (std::size_t k = std::max(f.firstOpen, slabOf(b.left + q.x)); k <= slabOf(b.right + q.x);
                     ++k)
                    f.slabs[k].pending.push_back(f.included);
            }
            for (; f.firstOpen < f.slabs.size(); ++f.firstOpen) {
                Forbidden::Slab& slab = f.slabs[f.firstOpen];
                if (!slab.pending.empty()) {
                    Clipper64 clipper;
                    clipper.AddSubject(slab.rings);
                    for (const std::size_t i : slab.pending) {
                        const BlfPlacement& q = result.placements[i];
                        for (const Path64& ring : noFit(q.piece, q.angle, copy.piece, a).rings) {
                            moved.resize(ring.size());
                            for (std::size_t k = 0; k < ring.size(); ++k)
                                moved[k] = Point64(ring[k].x + q.x, ring[k].y + q.y);
                            clipper.AddSubject(moved);
                        }
                    }
                    clipper.Execute(ClipperLib::Union, FillRule::NonZero, slab.rings);
                    slab.pending.clear();
                }
                // The last slab ends at the fit's right edge: with a width of 1000 and slabs of
                // 300, the fourth runs from 900 to 1000.
                const std::int64_t left = fit.left + static_cast<std::int64_t>(f.firstOpen) * slabWidth;
                const std::int64_t right = std::min(fit.right, left + slabWidth);
                Clipper64 clipper;
                clipper.AddSubject(Path64 {
                    { left, fit.top }, { right, fit.top }, { right, fit.bottom }, { left, fit.bottom } });
                clipper.AddClip(slab.rings);
                clipper.Execute(ClipperLib::Difference, FillRule::NonZero, feasible);
                // Leaves before the increment, so firstOpen stays on this slab and the next copy
                // looks here again.
                if (!feasible.empty()) break;
                // The slab is full and will not be read again; swapping with an empty list
                // releases its memory, which clear() need not do.
                Paths64().swap(slab.rings);
            }
            for (const Path64& ring : feasible) {
                for (const Point64& pt : ring) {
                    // Vertices suffice, since the leftmost, then lowest, point of a polygon is one
                    // of them. The strict comparison lets the earlier turn keep a tie.
                    if (!found || pt.x < best.x || (pt.x == best.x && pt.y < best.y)) {
                        found = true;
                        best = { copy.piece, copy.copy, a, pt.x, pt.y };
                    }
                }
            }
            // Needed when the next turn has no open slab left: its search loop then does not run,
            // and it would otherwise offer this turn's positions as its own.
            feasible.clear();
        }
        // A copy without a free position is left out, so there can be fewer placements than
        // copies. Smaller ones after it are still tried.
        if (!found) continue;
        result.placements.push_back(best);
        result.placedArea += copy.area;
        const Box& b = turns[static_cast<std::size_t>(best.angle)].box;
        if (instance.kind == NestingInstance::Kind::Strip)
            result.usedLength = std::max(result.usedLength, best.x + b.right);
    }

    // A sheet is measured over its whole area, a strip just up to the used length. A strip with
    // nothing placed keeps a density of 0.
    if (instance.kind == NestingInstance::Kind::Sheet) {
        result.usedLength = instance.width;
        result.density = result.placedArea
            / (static_cast<double>(instance.width) * static_cast<double>(instance.height));
    } else if (result.usedLength > 0) {
        result.density = result.placedArea
            / (static_cast<double>(instance.height) * static_cast<double>(result.usedLength));
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

} // namespace nestbench
