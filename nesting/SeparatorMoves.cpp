// The separator's moves: one item to the cheapest position a sampling and a short
// coordinate descent can find, and the loop that moves every overlapping item
// until the layout is feasible or the time is up.

#include "nesting/NfpCache.h"
#include "nesting/SeparatorState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace FullNest {

namespace {

// Draws from the half-open range 0 to 1 and advances the shared generator, so adding, dropping or
// reordering calls changes every later random choice of a run.
double Uniform(std::mt19937& rng)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}

// The point moved inside the strip's limit.
Point64 IntoStrip(Point64 p, int direction, std::int64_t limit, const Box& b)
{
    // Only the coordinate along the strip is touched. With direction 0, limit 1000 and b.right
    // 300, a point at x 800 goes to 700, where the box just touches the limit; a point at 500
    // stays. Other direction values leave the point as it is.
    switch (direction) {
    case 0:
        p.x = std::min(p.x, limit - b.right);
        break;
    case 1:
        p.x = std::max(p.x, limit - b.left);
        break;
    case 2:
        p.y = std::min(p.y, limit - b.bottom);
        break;
    case 3:
        p.y = std::max(p.y, limit - b.top);
        break;
    default:
        break;
    }
    return p;
}

// Measures per axis, so the region is a square of half side d around p, its border included.
bool Near(const Point64& v, const Point64& p, double d)
{
    return std::fabs(static_cast<double>(v.x - p.x)) <= d && std::fabs(static_cast<double>(v.y - p.y)) <= d;
}

} // namespace

// Until three candidates are held there is no cutoff, and the maximum double tells moveCost to
// work out its sums in full. Afterwards a position has to beat the worst of the three.
double MoveCandidates::bound() const
{
    return m_entries.size() == 3 ? m_entries.back().cost : std::numeric_limits<double>::max();
}

// Keeps at most three candidates, sorted by cost. A NaN cost is turned away first because it would
// break the ordering that the sort and bound() rely on.
void MoveCandidates::offer(const MoveCandidate& c)
{
    if (std::isnan(c.cost)) return;
    if (m_entries.size() == 3 && !(c.cost < m_entries.back().cost)) return;
    const auto cheaper = [](const MoveCandidate& x, const MoveCandidate& y) { return x.cost < y.cost; };
    for (MoveCandidate& e : m_entries) {
        // A candidate with the same orientation and less than m_near away on both axes counts as
        // the same spot: it replaces the held one if cheaper and is dropped otherwise, so one good
        // spot does not fill all three places.
        if (e.orientation != c.orientation || !(std::fabs(static_cast<double>(e.x - c.x)) < m_near)
            || !(std::fabs(static_cast<double>(e.y - c.y)) < m_near))
            continue;
        if (c.cost < e.cost) {
            e.cost = c.cost;
            e.x = c.x;
            e.y = c.y;
            std::stable_sort(m_entries.begin(), m_entries.end(), cheaper);
        }
        return;
    }
    m_entries.push_back(c);
    std::stable_sort(m_entries.begin(), m_entries.end(), cheaper);
    if (m_entries.size() > 3) m_entries.pop_back();
}

// Descends one axis at a time and takes the first of the four steps that lowers the cost. The step
// grows by half after a success and halves after a failure: a 300 by 400 box starts at 125, then
// tries 63 (62.5 rounded). It ends after 24 rounds, below a step of 1, or at cost 0.
void SeparatorState::refine(int a, MoveCandidate& e)
{
    const Box& b
        = m_problem->geometries[static_cast<std::size_t>(items[static_cast<std::size_t>(a)].geometry)]
              .orientations[static_cast<std::size_t>(e.orientation)]
              .box;
    double t = std::hypot(static_cast<double>(b.right - b.left), static_cast<double>(b.bottom - b.top)) / 4;
    for (int k = 0; k < 24 && t >= 1 && e.cost > 0; ++k) {
        const std::int64_t s = std::llround(t);
        const Point64 steps[4] = { { e.x + s, e.y }, { e.x - s, e.y }, { e.x, e.y + s }, { e.x, e.y - s } };
        bool moved = false;
        for (const Point64& q : steps) {
            // The present cost serves as the bound. moveCost may then return a partial sum, but
            // only one already above the bound, so the comparison below still comes out right.
            const double c = moveCost(a, e.orientation, q, e.cost);
            if (c < e.cost) {
                e.cost = c;
                e.x = q.x;
                e.y = q.y;
                moved = true;
                break;
            }
        }
        t *= moved ? 1.5 : 0.5;
    }
}

void SeparatorState::moveItem(int a)
{
    ++m_stats->itemMoves;
    SeparatorItem& item = items[static_cast<std::size_t>(a)];
    const int g = item.geometry;
    const int o0 = item.orientation;
    const Point64 p(item.x, item.y);
    const Geometry& geometry = m_problem->geometries[static_cast<std::size_t>(g)];
    const bool several = geometry.orientations.size() > 1;
    const EngineOptions& options = m_problem->options;

    std::vector<int> tried;
    if (options.nearby) {
        tried = nearbyOrientations(g, o0);
        // The draw happens only for geometries with several orientations; about one move in ten
        // also tries a random one, which lets an item leave the neighbourhood of its present
        // angle.
        if (several && Uniform(*m_random) < 0.1) tried.push_back(randomOrientation(g));
    } else if (several) {
        tried.push_back(randomOrientation(g));
        tried.push_back(randomOrientation(g));
    }
    std::vector<int> orientations { o0 };
    // When fetching polygons takes a large share of the time, new orientations are tried only if
    // all their pairs are cached. The current orientation is in the list already and is never
    // skipped.
    const bool onlyCached = !tried.empty() && fetchingIsCostly();
    for (const int o : tried) {
        if (std::find(orientations.begin(), orientations.end(), o) != orientations.end()) continue;
        // An empty inner fit means the item has no position in the container in this orientation.
        if (m_cache->innerFit(m_container, g, o)->contours.empty()) continue;
        if (onlyCached && !AllPairsCached(*this, a, g, o)) {
            ++m_stats->skippedOrientations;
            continue;
        }
        orientations.push_back(o);
    }

    MoveCandidates best(item.diagonal);
    for (const int o : orientations) {
        const Box& b = geometry.orientations[static_cast<std::size_t>(o)].box;
        const double d
            = std::hypot(static_cast<double>(b.right - b.left), static_cast<double>(b.bottom - b.top));
        const auto offer = [&](const Point64& q) {
            best.offer({ moveCost(a, o, q, best.bound()), o, q.x, q.y });
        };
        // The current orientation comes first in the list, so the first offer is the item's
        // present pose. Later offers displace it only by being cheaper, hence a move does not
        // raise the item's weighted cost.
        offer(p);
        const std::int64_t l = p.x + b.left, t = p.y + b.top, r = p.x + b.right, bt = p.y + b.bottom;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            const SeparatorItem& s = items[static_cast<std::size_t>(i)];
            if (i == a || s.orientation < 0 || !(l < s.right && s.left < r && t < s.bottom && s.top < bt))
                continue;
            const auto nfp = preparedNoFit(s.geometry, s.orientation, g, o);
            // No-fit polygons are relative to the standing item's reference point: its position is
            // subtracted before the lookup and added back to every candidate taken from the
            // polygon.
            const Point64 rel(p.x - s.x, p.y - s.y);
            if (nfp->Locate(rel) != 1) continue;
            double qx = 0, qy = 0;
            const double dist = std::sqrt(
                nfp->NearestPoint(static_cast<double>(rel.x), static_cast<double>(rel.y), qx, qy));
            double ex = qx, ey = qy;
            // Goes two units past the nearest boundary point, so that rounding to whole
            // coordinates does not fall back into the overlap. From (0, 0) with the nearest point
            // (30, 40) the target is (31.2, 41.6), rounded to (31, 42). At distance 0 there is no
            // direction to divide out.
            if (dist > 0) {
                ex += (qx - static_cast<double>(rel.x)) * 2 / dist;
                ey += (qy - static_cast<double>(rel.y)) * 2 / dist;
            }
            offer({ std::llround(ex) + s.x, std::llround(ey) + s.y });
            // The polygon's vertices are contact positions and cost nothing against this
            // neighbour; those farther than the box diagonal on either axis are left out to save
            // evaluations.
            for (const Contour& c : nfp->polygon().contours) {
                for (const Point64& v : c.outer)
                    if (Near(v, rel, d)) offer({ v.x + s.x, v.y + s.y });
                for (const Path64& h : c.holes)
                    for (const Point64& v : h)
                        if (Near(v, rel, d)) offer({ v.x + s.x, v.y + s.y });
            }
        }
        const auto ifp = preparedInnerFit(g, o);
        if (ifp->Locate(p) == 0) {
            double qx = 0, qy = 0;
            ifp->NearestPoint(static_cast<double>(p.x), static_cast<double>(p.y), qx, qy);
            const Point64 q(std::llround(qx), std::llround(qy));
            offer(q);
            // The nearest point of the inner fit may still lie past the strip limit, so its
            // shifted twin is offered as well.
            offer(IntoStrip(q, stripDirection, stripLimit, b));
        }
        if (stripViolation(b, p) > 0) offer(IntoStrip(p, stripDirection, stripLimit, b));
        for (const Contour& c : ifp->polygon().contours)
            for (const Point64& v : c.outer)
                if (Near(v, p, d)) offer(v);
        // Eight samples from a square with the box diagonal as its side, centred on the present
        // position.
        for (int k = 0; k < 8; ++k) {
            const double u = Uniform(*m_random);
            const double w = Uniform(*m_random);
            offer({ std::llround((w - 0.5) * d + static_cast<double>(p.x)),
                std::llround((u - 0.5) * d + static_cast<double>(p.y)) });
        }
        // Eight more samples cover the whole inner fit, cut to the strip. The outer min or max
        // keeps the range from turning inside out: if the strip leaves nothing, it shrinks to one
        // edge of the area.
        Box area = ContoursBox(ifp->polygon().contours);
        switch (stripDirection) {
        case 0:
            area.right = std::max(area.left, std::min(area.right, stripLimit - b.right));
            break;
        case 1:
            area.left = std::min(area.right, std::max(area.left, stripLimit - b.left));
            break;
        case 2:
            area.bottom = std::max(area.top, std::min(area.bottom, stripLimit - b.bottom));
            break;
        case 3:
            area.top = std::min(area.bottom, std::max(area.top, stripLimit - b.top));
            break;
        default:
            break;
        }
        for (int k = 0; k < 8; ++k) {
            const double u = Uniform(*m_random);
            const double w = Uniform(*m_random);
            offer({ std::llround(
                        w * static_cast<double>(area.right - area.left) + static_cast<double>(area.left)),
                std::llround(
                    u * static_cast<double>(area.bottom - area.top) + static_cast<double>(area.top)) });
        }
    }

    std::vector<MoveCandidate>& entries = best.entries();
    for (MoveCandidate& e : entries)
        refine(a, e);
    if (entries.empty()) return;
    // Refining changes the costs without sorting again, so the front entry need not be the
    // cheapest any more.
    const MoveCandidate* winner = &entries.front();
    for (const MoveCandidate& e : entries)
        if (e.cost < winner->cost) winner = &e;
    place(item, winner->orientation, winner->x, winner->y);
}

// Returns true as soon as no penalty is left, with items holding that layout. Otherwise it returns
// false with items set back to the layout of the lowest total seen, not the last one tried.
bool SeparatorState::separate(std::int64_t deadline)
{
    const std::int64_t t0 = SteadyNanoseconds();
    const auto finish = [&](bool result) {
        m_stats->separationTime += static_cast<std::uint64_t>(SteadyNanoseconds() - t0);
        return result;
    };
    PenaltyList list;
    double b = penalties(list);
    std::vector<SeparatorItem> bestItems = items;
    if (b <= 0) return finish(true);
    std::vector<int> moving;
    for (int strikes = 0; strikes < 3;) {
        if (stopRequested(deadline)) break;
        bool improved = false;
        int stale = 0;
        while (!stopRequested(deadline)) {
            ++m_stats->separationIterations;
            moving.clear();
            for (const Penalty& e : list) {
                moving.push_back(e.i);
                if (e.j >= 0) moving.push_back(e.j);
            }
            // An item may occur in several pairs; it is moved once per round. Sorting before the
            // shuffle also makes the order depend on the set of items and the generator alone.
            std::sort(moving.begin(), moving.end());
            moving.erase(std::unique(moving.begin(), moving.end()), moving.end());
            std::shuffle(moving.begin(), moving.end(), *m_random);
            for (const int a : moving) {
                // A move can fetch no-fit polygons not made yet, costly on
                // outlines of many points: the deadline is looked at per move.
                if (stopRequested(deadline)) break;
                const SeparatorItem& s = items[static_cast<std::size_t>(a)];
                // Moves earlier in the round may already have freed this item, so its cost is
                // asked again at the current positions.
                if (moveCost(a, s.orientation, { s.x, s.y }, std::numeric_limits<double>::max()) > 0)
                    moveItem(a);
            }
            double g = penalties(list);
            if (g <= 0) return finish(true);
            // The weights steer only moveCost. The totals g and b are unweighted and stay
            // comparable from round to round while the weights grow.
            updateWeights(list);
            if (g < b) {
                bestItems = items;
                improved = true;
                stale = 0;
            } else {
                ++stale;
                g = b;
            }
            // After 200 rounds in a row without a better total the pass ends. Three passes in a
            // row without any improvement end the search.
            if (stale > 199) break;
            b = g;
        }
        strikes = improved ? 0 : strikes + 1;
        // The next pass starts from the best layout but keeps the learned weights, so it takes
        // another path. The list has to be rebuilt too, since it names the items to move.
        items = bestItems;
        b = penalties(list);
    }
    items = bestItems;
    return finish(false);
}

} // namespace FullNest
