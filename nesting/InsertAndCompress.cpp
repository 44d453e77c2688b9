/*
 * Improves one container's layout by alternating two moves on a SeparatorState until the missing
 * items are used up, the deadline passes or the stop callback asks for an end. An insertion adds
 * one item at the cheapest position found and lets separate() remove the overlaps. Once every
 * missing geometry has failed, a compression pulls a limit inward past the outermost edge and
 * separates again. Either move is undone from a saved copy of the items when separation fails.
 * Successful states are compared with the best layout so far, and the caller's layout is replaced
 * at the end only if one was better.
 */
#include "nesting/InsertAndCompress.h"

#include "nesting/EngineOperations.h"
#include "nesting/NfpCache.h"
#include "nesting/SeparatorState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <unordered_set>

namespace FullNest {

namespace {

// Nanoseconds, the unit of SteadyNanoseconds() and of the deadline.
constexpr std::int64_t Second = 1000000000;
// An insertion's separation, and a compression's, never take longer than this.
constexpr std::int64_t InsertionTime = 15 * Second;
constexpr std::int64_t CompressionTime = 8 * Second;
// Orientations with room scored per insertion.
constexpr int InsertOrientations = 4;
// Per orientation, on top of the outline vertices.
constexpr int RandomInsertPoints = 32;
// Steps are fractions of the container's extent along the squeeze direction.
constexpr double FirstStep = 0.01;
// Starting from 0.01 and halving on each failure, the fifth failure gives 0.0003125, which is
// below this and makes the search change direction.
constexpr double SmallestStep = 0.0005;

double Uniform(std::mt19937& rng)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}

// The best values are references shared by all orientations of one insertion, so a later
// orientation has to beat the earlier ones. The comparison is strict, so the first of equal costs
// stays, and bestOrientation is left untouched if nothing beats bestCost.
void TryInsertPositions(SeparatorState& state, int a, int orientation, const Polygon& ifp, double& bestCost,
    int& bestOrientation, Point64& bestPoint)
{
    const auto offer = [&](const Point64& q) {
        const double c = state.moveCost(a, orientation, q, bestCost);
        if (c < bestCost) {
            bestCost = c;
            bestOrientation = orientation;
            bestPoint = q;
        }
    };
    for (const Contour& c : ifp.contours) {
        const std::size_t n = c.outer.size();
        // Thins out long outlines: 63 vertices are all tried, 64 give every second one, and 100
        // give every third, which makes 34.
        const std::size_t k = n >= 64 ? n / 32 : 1;
        for (std::size_t i = 0; i < n; i += k)
            offer(c.outer[i]);
    }
    // The box spans all contours together, so random points also reach the inside of the region,
    // which the vertices alone would miss.
    const Box box = ContoursBox(ifp.contours);
    for (int i = 0; i < RandomInsertPoints; ++i) {
        const double u = Uniform(state.random());
        const double w = Uniform(state.random());
        offer({ std::llround(w * static_cast<double>(box.right - box.left) + static_cast<double>(box.left)),
            std::llround(u * static_cast<double>(box.bottom - box.top) + static_cast<double>(box.top)) });
    }
}

} // namespace

bool InsertAndCompress(const PreparedNest& problem, NfpCacheLocal& cache, Layout& layout,
    const std::vector<int>& insert, std::int64_t deadline, int seed, SeparatorStats* stats,
    InsertFailure* failure, const std::function<bool()>& stop, SeparatorResume* resume, int level)
{
    // Leaves resume untouched, so a stored state remains available to a later call.
    if (layout.container < 0 || insert.empty()) return false;
    SeparatorStats localStats;
    SeparatorStats& counters = stats ? *stats : localStats;
    std::mt19937 rng(
        seed != 0 ? static_cast<std::uint32_t>(seed) : static_cast<std::uint32_t>(SteadyNanoseconds()));
    SeparatorState state(problem, cache, layout.container, rng, counters);
    state.stop = stop;
    state.level = level;

    // Exact comparison of the doubles works because the values were copied from the layout at the
    // end of the previous call. Any difference means that the caller now holds another layout and
    // the stored positions no longer belong to it.
    const bool usable = resume && resume->valid
        && resume->placementCount == static_cast<std::int64_t>(layout.placements.size())
        && resume->score == layout.score && resume->density == layout.density;
    // The resumed positions may differ from the layout's: a squeeze that succeeded without giving
    // a better layout is kept here, so its gain is not lost between calls.
    for (const Placement& q : usable ? resume->placements : layout.placements) {
        SeparatorItem s;
        s.item = q.item;
        s.geometry = q.geometry;
        state.place(s, q.orientation, q.x, q.y);
        state.items.push_back(s);
    }
    state.resetWeights();
    int direction = -1;
    double step = FirstStep;
    // Direction and step continue together, since a halved step says something only about the
    // direction in which it failed.
    if (usable && resume->stripDirection >= 0) {
        direction = resume->stripDirection;
        step = resume->stepFraction;
    } else {
        direction = PullDirection(problem.options.density, rng);
    }

    std::unordered_set<int> present;
    for (const SeparatorItem& s : state.items)
        present.insert(s.item);
    std::vector<int> missing;
    for (const int i : insert)
        if (present.insert(i).second) missing.push_back(i);
    const auto sourceArea = [&](int item) {
        return problem
            .geometries[static_cast<std::size_t>(problem.items[static_cast<std::size_t>(item)].geometry)]
            .sourceArea;
    };
    std::sort(missing.begin(), missing.end(), [&](int a, int b) { return sourceArea(a) > sourceArea(b); });
    // Holds geometries, not items: when one copy fails, its identical copies are skipped until the
    // set is cleared.
    std::unordered_set<int> failed;
    if (usable) failed.insert(resume->failedGeometries.begin(), resume->failedGeometries.end());
    Layout best = layout;
    bool result = false;
    const PreparedContainer& container = problem.containers[static_cast<std::size_t>(layout.container)];
    // Records the current state if it beats the best so far. The caller's layout stays as it was
    // until the end, so the state may go on through worse arrangements.
    const auto better = [&]() {
        Layout candidate;
        candidate.stage = layout.stage;
        SeparatorLayout(state, candidate);
        if (LayoutBetter(candidate, best)) {
            best = std::move(candidate);
            result = true;
        }
    };

    std::vector<int> candidates;
    while (!missing.empty()) {
        if (SteadyNanoseconds() >= deadline || (stop && stop())) break;
        candidates.clear();
        // candidates holds indices into missing, so it has to be rebuilt each round, after
        // erasures and changes to failed.
        for (std::size_t k = 0; k < missing.size(); ++k)
            if (failed.count(problem.items[static_cast<std::size_t>(missing[k])].geometry) == 0)
                candidates.push_back(static_cast<int>(k));

        if (!candidates.empty()) {
            std::size_t pick = static_cast<std::size_t>(candidates.front());
            // Mostly takes the largest geometry that has not failed, as missing is sorted by area.
            // With five candidates the first is picked in 84 % of the cases: 80 % directly and 4 %
            // through the random choice.
            if (Uniform(rng) < 0.2)
                pick = static_cast<std::size_t>(
                    candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(rng)]);
            const int g = missing[pick];
            const int f = problem.items[static_cast<std::size_t>(g)].geometry;
            ++counters.insertionAttempts;
            // The whole list is saved, not just the new entry, because separation may move the
            // other items too.
            const std::vector<SeparatorItem> saved = state.items;
            SeparatorItem added;
            added.item = g;
            added.geometry = f;
            state.items.push_back(added);
            // Called after the list has changed length, before any cost is asked for.
            state.resetWeights();
            const int a = static_cast<int>(state.items.size()) - 1;

            std::vector<int> orientations
                = problem.geometries[static_cast<std::size_t>(f)].levelOrientations(level);
            std::shuffle(orientations.begin(), orientations.end(), rng);
            // Brings the orientations whose pairs are all cached to the front, keeping the
            // shuffled order within both groups. The others are then reached only if too few of
            // the cached ones have room.
            if (state.fetchingIsCostly())
                std::stable_partition(orientations.begin(), orientations.end(),
                    [&](int o) { return AllPairsCached(state, a, f, o); });
            double bestCost = std::numeric_limits<double>::max();
            int bestOrientation = -1;
            Point64 bestPoint;
            int withRoom = 0;
            for (const int o : orientations) {
                if (withRoom == InsertOrientations) break;
                const PolygonPtr ifp = cache.innerFit(layout.container, f, o);
                // An orientation that does not fit the container at all does not count towards the
                // limit of four.
                if (ifp->contours.empty()) continue;
                ++withRoom;
                TryInsertPositions(state, a, o, *ifp, bestCost, bestOrientation, bestPoint);
            }
            // No position was found in any orientation, so the item is given up for this call
            // instead of being marked as failed. Squeezing the others would not help it, and
            // keeping it in missing would repeat the same search.
            if (bestOrientation < 0) {
                state.items = saved;
                state.resetWeights();
                missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(pick));
                continue;
            }
            state.place(state.items.back(), bestOrientation, bestPoint.x, bestPoint.y);
            if (state.separate(std::min(SteadyNanoseconds() + InsertionTime, deadline))) {
                ++counters.insertions;
                missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(pick));
                // The arrangement has changed, so geometries that failed before may fit now.
                failed.clear();
                better();
            } else {
                if (failure) {
                    int pairs = 0, violations = 0;
                    double deepest = 0;
                    // Has to be measured before the items are restored below, while the failed
                    // arrangement still exists. An overlap of 500 on an area of 10000 gives 0.05;
                    // the lower bound of 1 avoids dividing by zero.
                    const double overlap = state.overlapMeasure(pairs, violations, deepest)
                        / std::max(1.0, problem.geometries[static_cast<std::size_t>(f)].area);
                    failure->entries.push_back({ g, overlap });
                    if (overlap < failure->bestOverlap) {
                        failure->bestOverlap = overlap;
                        failure->layout = Layout {};
                        failure->layout.stage = layout.stage;
                        SeparatorLayout(state, failure->layout);
                        failure->item = g;
                    }
                }
                state.items = saved;
                state.resetWeights();
                failed.insert(f);
            }
            continue;
        }

        // Every missing geometry failed: squeeze the layout to make room.
        ++counters.compressionAttempts;
        const std::vector<SeparatorItem> saved = state.items;
        // Directions 0 and 1 squeeze horizontally, 2 and 3 vertically.
        const double extent = direction >= 2 ? static_cast<double>(container.box.bottom - container.box.top)
                                             : static_cast<double>(container.box.right - container.box.left);
        // An extent of 2000000 at a step of 0.01 gives 20000. The minimum of 1 makes sure that the
        // limit moves at all in a tiny container.
        const std::int64_t s = std::max<std::int64_t>(1, std::llround(extent * step));
        std::int64_t limit = 0;
        if (!state.items.empty()) {
            const auto& items = state.items;
            // The limit is measured from the outermost part, not from the container's edge, so
            // each squeeze asks for a real gain. In direction 0, a rightmost edge at 1500000 and s
            // of 20000 set the limit to 1480000.
            switch (direction) {
            case 0:
                limit = std::max_element(
                            items.begin(), items.end(), [](auto& x, auto& y) { return x.right < y.right; })
                            ->right
                    - s;
                break;
            case 1:
                limit = std::min_element(
                            items.begin(), items.end(), [](auto& x, auto& y) { return x.left < y.left; })
                            ->left
                    + s;
                break;
            case 2:
                limit = std::max_element(
                            items.begin(), items.end(), [](auto& x, auto& y) { return x.bottom < y.bottom; })
                            ->bottom
                    - s;
                break;
            default:
                limit = std::min_element(
                            items.begin(), items.end(), [](auto& x, auto& y) { return x.top < y.top; })
                            ->top
                    + s;
                break;
            }
        }
        state.stripDirection = direction;
        state.stripLimit = limit;
        state.resetWeights();
        const bool squeezed = state.separate(std::min(SteadyNanoseconds() + CompressionTime, deadline));
        // Switched off again whatever the outcome, so the following insertions can use the space
        // that the squeeze has freed.
        state.stripDirection = -1;
        if (squeezed) {
            ++counters.compressions;
            // The step is kept after a success; the missing items are tried again before the next
            // squeeze.
            failed.clear();
            better();
        } else {
            state.items = saved;
            // failed stays filled here, so the next round squeezes again at once with half the
            // step. Only a change of direction clears it and gives the insertions another turn.
            step /= 2;
            if (step < SmallestStep) {
                direction = PullDirection(problem.options.density, rng);
                failed.clear();
                step = FirstStep;
            }
        }
    }

    // Must come before resume is filled, as the score and density stored there have to match the
    // layout the caller will pass next time.
    if (result) layout = best;
    if (resume) {
        resume->valid = true;
        resume->placementCount = static_cast<std::int64_t>(layout.placements.size());
        resume->score = layout.score;
        resume->density = layout.density;
        resume->placements.clear();
        for (const SeparatorItem& s : state.items)
            resume->placements.push_back({ s.item, s.geometry, s.orientation, s.x, s.y, -1, 0 });
        resume->failedGeometries.assign(failed.begin(), failed.end());
        // The set has no defined order; sorting gives the stored list a fixed one.
        std::sort(resume->failedGeometries.begin(), resume->failedGeometries.end());
        resume->stripDirection = direction;
        resume->stepFraction = step;
    }
    return result;
}

} // namespace FullNest
