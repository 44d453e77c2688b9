#pragma once

// The separator of a separator island: one container's layout as a set of freely
// movable items that may overlap each other and stand outside the container for a
// while. Overlap is priced by penalties read off no-fit and inner-fit polygons and
// weighted by adaptive weights that grow for overlaps that persist (a guided local
// search); moves of the overlapping items then drive the penalty to zero.
//
// One separator belongs to one thread: it reads the prepared problem, fetches
// through that thread's cache front and draws from the island's generator.

#include "nesting/EdgeGrid.h"
#include "nesting/FullNest.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

namespace FullNest {

// Counters a separator's caller owns; times in nanoseconds.
struct SeparatorStats
{
    std::uint64_t insertionAttempts = 0;
    std::uint64_t insertions = 0;
    std::uint64_t compressionAttempts = 0;
    std::uint64_t compressions = 0;
    std::uint64_t separationIterations = 0;
    std::uint64_t itemMoves = 0;
    std::uint64_t skippedOrientations = 0; // refused because their NFPs were not at hand
    std::uint64_t moveEvaluations = 0;
    std::uint64_t pairTests = 0;
    std::uint64_t overlappingPairs = 0;
    std::uint64_t separationTime = 0;
    std::uint64_t edgeGridsBuilt = 0;
    std::uint64_t edgeGridTime = 0;
};

struct SeparatorItem
{
    int item = 0; // into the problem's items
    int geometry = 0;
    int orientation = -1; // -1 before the item has a position
    std::int64_t x = 0; // reference position, units
    std::int64_t y = 0;
    std::int64_t left = 0; // the orientation's box moved to the position
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    double diagonal = 0;
};

// A no-fit or inner-fit polygon ready for many point tests: large ones carry an
// edge grid, so that a test or a nearest-point query looks at a few cells.
class PreparedPolygon
{
public:
    static constexpr int GridVertices = 32;

    PreparedPolygon(PolygonPtr polygon, bool withGrid);

    // 1 strictly inside, 0 outside, -1 on an edge.
    int Locate(const Point64& p) const;
    // Squared distance from (a, b) to the nearest boundary point; the largest
    // double when there is no edge. With within, a distance of at least within
    // may come back as a lower bound of at least within squared (see EdgeGrid).
    double NearestPoint(double a, double b, double& nearestX, double& nearestY,
        double within = std::numeric_limits<double>::infinity()) const;
    // What the polygon costs to keep prepared.
    std::uint64_t Bytes() const;

    const Polygon& polygon() const { return *m_polygon; }
    bool hasGrid() const { return m_grid.has_value(); }

private:
    PolygonPtr m_polygon;
    std::optional<EdgeGrid> m_grid;
    int m_vertices = 0;
};

// The penalty smoothing: a violation e at or under the threshold t costs
// t * t / (2t - e), so the tiniest overlap already costs half the threshold.
double SmoothViolation(double e, double t);

// A position an item may move to, with its weighted cost.
struct MoveCandidate
{
    double cost = 0;
    int orientation = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The three cheapest candidates of one move, cheapest first. Candidates of one
// orientation closer than a hundredth of the item's diagonal in x and in y are one
// entry, the cheaper kept, so that the three are not the same spot.
class MoveCandidates
{
public:
    explicit MoveCandidates(double diagonal)
        : m_near(diagonal * 0.01)
    {
    }

    // The third cost once three are held: a dearer candidate cannot enter.
    double bound() const;
    void offer(const MoveCandidate& c);
    std::vector<MoveCandidate>& entries() { return m_entries; }

private:
    double m_near;
    std::vector<MoveCandidate> m_entries;
};

// Nanoseconds on the steady clock, the time base of every separator deadline.
std::int64_t SteadyNanoseconds();

class SeparatorState
{
public:
    // One entry of a penalty list: j is -1 for a container violation of item i.
    struct Penalty
    {
        int i = 0;
        int j = -1;
        double penalty = 0;
    };
    using PenaltyList = std::vector<Penalty>;

    // The prepared maps are emptied when they would hold more than this.
    static constexpr std::uint64_t PreparedBudget = 268435456;

    SeparatorState(const PreparedNest& problem, NfpCacheLocal& cache, int container, std::mt19937& random,
        SeparatorStats& stats);

    // ---- Penalties ----------------------------------------------------------
    // The unweighted total: 0 when the layout is feasible.
    double penalties(PenaltyList& list);
    // The weighted cost of item a at the orientation and point; stops adding once
    // the cost passes the bound.
    double moveCost(int a, int orientation, const Point64& p, double bound);
    // The overlapping area (square units) behind the penalties, with the counts of
    // overlapping pairs and container violations and the deepest penetration.
    double overlapMeasure(int& pairs, int& violations, double& deepest);
    void updateWeights(const PenaltyList& list);
    // Clears the pair weights and sets every container weight to 2.
    void resetWeights();

    double containerPenalty(int geometry, int orientation, const Point64& p, double diagonal);
    double stripViolation(const Box& box, const Point64& p) const;
    // How deep the geometry at the orientation and point reaches into standing item
    // i; 0 when it does not overlap it. A depth of at least within may come back
    // as a lower bound of at least within.
    double penetration(int i, int geometry, int orientation, const Point64& p,
        double within = std::numeric_limits<double>::infinity());
    double pairPenalty(double depth, double diagonalA, double diagonalB, int geometryA, int geometryB) const;

    // ---- Prepared polygons ------------------------------------------------
    std::shared_ptr<const PreparedPolygon> preparedNoFit(
        int standingGeometry, int standingOrientation, int movingGeometry, int movingOrientation);
    std::shared_ptr<const PreparedPolygon> preparedInnerFit(int geometry, int orientation);
    std::uint64_t preparedBytes() const { return m_preparedBytes; }

    // ---- Orientations -----------------------------------------------------
    // The (at most) two orientations of the level with the current one's mirror
    // flag and the nearest angles, nearest first, ties by index.
    std::vector<int> nearbyOrientations(int geometry, int orientation) const;
    int randomOrientation(int geometry);
    const std::vector<int>& levelOrientations(int geometry) const;
    // Whether fetching NFPs has cost at least a tenth of the separator's time.
    bool fetchingIsCostly() const;

    // ---- Moves (SeparatorMoves.cpp) ---------------------------------------
    void moveItem(int a);
    // A short coordinate descent of item a from the candidate: steps of a quarter
    // of the orientation's diagonal that grow after a success and shrink after a
    // miss; nothing to do at cost 0.
    void refine(int a, MoveCandidate& c);
    // True when the layout has no penalty left; the items hold the best state seen.
    bool separate(std::int64_t deadline);

    // Puts the item at the orientation and position, box and diagonal following.
    void place(SeparatorItem& item, int orientation, std::int64_t x, std::int64_t y) const;
    double pairWeight(int a, int b) const;
    static std::uint64_t PairKey(int a, int b);

    const PreparedNest& problem() const { return *m_problem; }
    NfpCacheLocal& cache() const { return *m_cache; }
    std::mt19937& random() const { return *m_random; }
    SeparatorStats& stats() const { return *m_stats; }
    std::int64_t startTime() const { return m_startTime; }
    int container() const { return m_container; }

    // The clock the cost of fetching is weighed against; tests put a fixed one in.
    std::int64_t (*clock)() = SteadyNanoseconds;

    int level = 1 << 30;
    std::vector<SeparatorItem> items;
    int stripDirection
        = -1; // -1 none; 0 right edges <= limit; 1 left >= limit; 2 bottom <= limit; 3 top >= limit
    std::int64_t stripLimit = 0;
    std::function<bool()> stop;
    std::vector<double> geometrySize; // sqrt of the convex hull's area, per geometry
    std::unordered_map<std::uint64_t, double> pairWeights; // missing: 1
    std::vector<double> containerWeights; // per item

private:
    std::shared_ptr<const PreparedPolygon> prepare(
        std::unordered_map<std::uint64_t, std::shared_ptr<const PreparedPolygon>>& map, std::uint64_t key,
        const PolygonPtr& polygon);
    double containerWeight(int a) const;
    bool stopRequested(std::int64_t deadline) const;

    const PreparedNest* m_problem;
    NfpCacheLocal* m_cache;
    int m_container;
    std::mt19937* m_random;
    SeparatorStats* m_stats;
    std::int64_t m_startTime;
    std::uint64_t m_startFetchTime;
    std::unordered_map<std::uint64_t, std::shared_ptr<const PreparedPolygon>> m_preparedNoFits;
    std::unordered_map<std::uint64_t, std::shared_ptr<const PreparedPolygon>> m_preparedInnerFits;
    std::uint64_t m_preparedBytes = 0;
};

// True when every other positioned item's NFPs against the candidate, both ways,
// are at hand in the thread's or the shared cache.
bool AllPairsCached(SeparatorState& state, int item, int geometry, int orientation);

// The separator's items as a layout of its container: placements in item order,
// score, fill and the density of the packing goal. The layout's stage is kept.
void SeparatorLayout(const SeparatorState& state, Layout& layout);

} // namespace FullNest
