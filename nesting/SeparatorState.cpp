// The separator's state: penalties, adaptive weights and prepared polygons.

#include "nesting/SeparatorState.h"

#include "nesting/ContourHelpers.h"
#include "nesting/ConvexPieces.h"
#include "nesting/NfpCache.h"
#include "nesting/PlaceItem.h"
#include "nesting/PolygonKernels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace FullNest {

namespace {

// Finite on purpose of arithmetic: even multiplied by the largest container weight, 1e6, it stays
// far inside the range of double and compares normally with other costs.
constexpr double Impossible = 1e100;
// Every prepared polygon's fixed share: the map node and the record.
constexpr std::uint64_t PreparedOverhead = 88;

// The strict comparisons let boxes that share only an edge count as apart, which spares a no-fit
// lookup for items merely touching. Top is the smaller y.
bool BoxesOverlap(std::int64_t l1, std::int64_t t1, std::int64_t r1, std::int64_t b1, const SeparatorItem& o)
{
    return l1 < o.right && o.left < r1 && t1 < o.bottom && o.top < b1;
}

// Returns 1 inside, 0 outside and -1 on an edge of an outer ring or hole. Callers treat -1 as
// allowed both for contact between items and for the container's border.
int LocateWithoutGrid(const Polygon& polygon, const Point64& p)
{
    using ClipperLib::PointInPolygonResult;
    for (const Contour& c : polygon.contours) {
        const PointInPolygonResult outer = ClipperLib::PointInPolygon(p, c.outer);
        if (outer == PointInPolygonResult::IsOn) return -1;
        if (outer == PointInPolygonResult::IsOutside) continue;
        bool inHole = false;
        for (const Path64& h : c.holes) {
            const PointInPolygonResult r = ClipperLib::PointInPolygon(p, h);
            if (r == PointInPolygonResult::IsOn) return -1;
            if (r == PointInPolygonResult::IsInside) {
                inHole = true;
                break;
            }
        }
        // A point in a hole is outside this contour only; a later contour may be an island within
        // that hole, so the search goes on.
        if (!inHole) return 1;
    }
    return 0;
}

// best is a squared distance carried from ring to ring, and nx and ny change only with it, so
// after several calls they belong to the nearest ring of all.
void NearestOnRing(const Path64& ring, double a, double b, double& best, double& nx, double& ny)
{
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point64& p = ring[i];
        const Point64& q = ring[i + 1 == n ? 0 : i + 1];
        const double ax = static_cast<double>(p.x), ay = static_cast<double>(p.y);
        const double ex = static_cast<double>(q.x) - ax, ey = static_cast<double>(q.y) - ay;
        const double len2 = ex * ex + ey * ey;
        // The projection onto the edge, clamped to its ends. For the edge (0, 0) to (10, 0) and
        // the point (4, 3), t is 0.4, the foot (4, 0) and the squared distance 9. An edge of
        // length zero counts as its start point.
        const double t = len2 > 0 ? std::clamp(((a - ax) * ex + (b - ay) * ey) / len2, 0.0, 1.0) : 0.0;
        const double cx = ax + t * ex, cy = ay + t * ey;
        const double d = (a - cx) * (a - cx) + (b - cy) * (b - cy);
        if (d < best) {
            best = d;
            nx = cx;
            ny = cy;
        }
    }
}

double Diagonal(const Box& box)
{
    return std::hypot(static_cast<double>(box.right - box.left), static_cast<double>(box.bottom - box.top));
}

} // namespace

// Deadlines passed to separate() must be on this same scale. A steady clock does not jump when the
// system time is changed.
std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- Prepared polygons ------------------------------------------------------

PreparedPolygon::PreparedPolygon(PolygonPtr polygon, bool withGrid)
    : m_polygon(std::move(polygon))
    , m_vertices(CountVertices(m_polygon->contours))
{
    if (withGrid) m_grid.emplace(*m_polygon);
}

int PreparedPolygon::Locate(const Point64& p) const
{
    return m_grid ? m_grid->Locate(p) : LocateWithoutGrid(*m_polygon, p);
}

// Returns the squared distance; callers take the root. The limit within is of use only to the
// grid, as the plain scan is always exact. Without any ring the result is the maximum double and
// the nearest point is not written.
double PreparedPolygon::NearestPoint(
    double a, double b, double& nearestX, double& nearestY, double within) const
{
    if (m_grid) return m_grid->NearestPoint(a, b, nearestX, nearestY, within);
    double best = std::numeric_limits<double>::max();
    for (const Contour& c : m_polygon->contours) {
        NearestOnRing(c.outer, a, b, best, nearestX, nearestY);
        for (const Path64& h : c.holes)
            NearestOnRing(h, a, b, best, nearestX, nearestY);
    }
    return best;
}

std::uint64_t PreparedPolygon::Bytes() const
{
    // Without a grid the estimate is two 64-bit coordinates per vertex.
    return m_grid ? m_grid->SizeBytes() : 16 * static_cast<std::uint64_t>(m_vertices);
}

// Linear above the threshold t, and at least t / 2 for any violation, however small, so that tiny
// overlaps remain worth resolving. With t = 10, a violation of 0.1 gives 5.03, 5 gives 6.67 and 10
// gives 10, where both branches meet. The divisor stays at least t there.
double SmoothViolation(double e, double t)
{
    if (e > t) return e;
    if (e > 0) return t * t / (2 * t - e);
    return 0;
}

// ---- State ------------------------------------------------------------------

SeparatorState::SeparatorState(const PreparedNest& problem, NfpCacheLocal& cache, int container,
    std::mt19937& random, SeparatorStats& stats)
    : m_problem(&problem)
    , m_cache(&cache)
    , m_container(container)
    , m_random(&random)
    , m_stats(&stats)
    , m_startTime(SteadyNanoseconds())
    , m_startFetchTime(cache.fetchTime())
{
    // One length per geometry, the root of its convex hull's area, looked up by geometry index. It
    // scales the penalties, so that large parts weigh more than small ones.
    geometrySize.reserve(problem.geometries.size());
    for (const Geometry& g : problem.geometries)
        geometrySize.push_back(std::sqrt(std::fabs(ContourArea({ ConvexHull(g.contours), {} }))));
}

// Independent of the order of its arguments: (3, 7) and (7, 3) both give 3 in the upper and 7 in
// the lower half. separate() and moveCost name pairs in different orders and must meet the same
// weight.
std::uint64_t SeparatorState::PairKey(int a, int b)
{
    const auto lo = static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::min(a, b)));
    const auto hi = static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::max(a, b)));
    return lo << 32 | hi;
}

double SeparatorState::pairWeight(int a, int b) const
{
    const auto it = pairWeights.find(PairKey(a, b));
    // An absent pair has weight 1, so the map needs to hold only the raised ones.
    return it == pairWeights.end() ? 1.0 : it->second;
}

double SeparatorState::containerWeight(int a) const
{
    return static_cast<std::size_t>(a) < containerWeights.size()
        ? containerWeights[static_cast<std::size_t>(a)]
        : 2.0;
}

// Weights belong to indices in items, not to geometries, and mean something only while the list
// keeps its order.
void SeparatorState::resetWeights()
{
    pairWeights.clear();
    containerWeights.assign(items.size(), 2.0);
}

// The cached box and diagonal must change together with the position, because the overlap tests
// read them instead of working them out. Writing x, y or orientation directly would leave them
// stale.
void SeparatorState::place(SeparatorItem& item, int orientation, std::int64_t x, std::int64_t y) const
{
    const Box& b = m_problem->geometries[static_cast<std::size_t>(item.geometry)]
                       .orientations[static_cast<std::size_t>(orientation)]
                       .box;
    item.orientation = orientation;
    item.x = x;
    item.y = y;
    item.left = x + b.left;
    item.top = y + b.top;
    item.right = x + b.right;
    item.bottom = y + b.bottom;
    item.diagonal = Diagonal(b);
}

std::shared_ptr<const PreparedPolygon> SeparatorState::prepare(
    std::unordered_map<std::uint64_t, std::shared_ptr<const PreparedPolygon>>& map, std::uint64_t key,
    const PolygonPtr& polygon)
{
    // A grid costs time and memory to build, so small polygons go without one and are scanned edge
    // by edge.
    const bool grid = CountVertices(polygon->contours) >= PreparedPolygon::GridVertices;
    const std::int64_t t0 = grid ? SteadyNanoseconds() : 0;
    auto prepared = std::make_shared<const PreparedPolygon>(polygon, grid);
    if (grid) {
        ++m_stats->edgeGridsBuilt;
        m_stats->edgeGridTime += static_cast<std::uint64_t>(SteadyNanoseconds() - t0);
    }
    const std::uint64_t bytes = prepared->Bytes() + PreparedOverhead;
    // The byte count covers both maps, so both are emptied together when the budget would be
    // passed. Callers hold shared pointers, which keep a polygon alive even if a nested lookup,
    // such as moveCost within moveItem, empties the maps meanwhile.
    if (m_preparedBytes + bytes > PreparedBudget) {
        m_preparedNoFits.clear();
        m_preparedInnerFits.clear();
        m_preparedBytes = 0;
    }
    m_preparedBytes += bytes;
    return map.emplace(key, std::move(prepared)).first->second;
}

std::shared_ptr<const PreparedPolygon> SeparatorState::preparedNoFit(
    int standingGeometry, int standingOrientation, int movingGeometry, int movingOrientation)
{
    // Four fields of 16 bits, so indices have to stay below 65536 to be distinct. The standing
    // item comes first and the roles are not interchangeable: standing (2, 1) with moving (5, 0)
    // gives 0x0002000100050000.
    const std::uint64_t key = (static_cast<std::uint64_t>(standingGeometry & 0xffff) << 48)
        | (static_cast<std::uint64_t>(standingOrientation & 0xffff) << 32)
        | (static_cast<std::uint64_t>(movingGeometry & 0xffff) << 16)
        | static_cast<std::uint64_t>(movingOrientation & 0xffff);
    const auto it = m_preparedNoFits.find(key);
    if (it != m_preparedNoFits.end()) return it->second;
    return prepare(m_preparedNoFits, key,
        m_cache->noFit(standingGeometry, standingOrientation, movingGeometry, movingOrientation));
}

std::shared_ptr<const PreparedPolygon> SeparatorState::preparedInnerFit(int geometry, int orientation)
{
    // The container is not part of the key; the map relies on m_container being the same for all
    // its entries.
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(geometry)) << 32)
        | static_cast<std::uint32_t>(orientation);
    const auto it = m_preparedInnerFits.find(key);
    if (it != m_preparedInnerFits.end()) return it->second;
    return prepare(m_preparedInnerFits, key, m_cache->innerFit(m_container, geometry, orientation));
}

// ---- Penalties --------------------------------------------------------------

double SeparatorState::stripViolation(const Box& b, const Point64& p) const
{
    // How far the item's box reaches past the limit, 0 when it ends exactly on it. In direction 0
    // with limit 1000, x 800 and b.right 300 give 100. These are the same edges IntoStrip moves to
    // the limit.
    switch (stripDirection) {
    case 0:
        return static_cast<double>(std::max<std::int64_t>(0, p.x + b.right - stripLimit));
    case 1:
        return static_cast<double>(std::max<std::int64_t>(0, stripLimit - b.left - p.x));
    case 2:
        return static_cast<double>(std::max<std::int64_t>(0, p.y + b.bottom - stripLimit));
    case 3:
        return static_cast<double>(std::max<std::int64_t>(0, stripLimit - b.top - p.y));
    default:
        return 0;
    }
}

// Adds the overrun of the strip to the distance from the inner fit, then smooths the sum with 1%
// of the diagonal as threshold. An item within the container but past the strip is therefore
// penalised too.
double SeparatorState::containerPenalty(int geometry, int orientation, const Point64& p, double diagonal)
{
    const auto ifp = preparedInnerFit(geometry, orientation);
    if (ifp->polygon().contours.empty()) return Impossible;
    const Geometry& g = m_problem->geometries[static_cast<std::size_t>(geometry)];
    double e = stripViolation(g.orientations[static_cast<std::size_t>(orientation)].box, p);
    if (ifp->Locate(p) == 0) {
        double nx = 0, ny = 0;
        const double d2 = ifp->NearestPoint(static_cast<double>(p.x), static_cast<double>(p.y), nx, ny);
        // A point outside counts as at least one unit away, so that a very short distance still
        // registers as a violation.
        e += std::max(1.0, std::sqrt(d2));
    }
    if (!(e > 0)) return 0;
    return SmoothViolation(e, diagonal * 0.01) * geometrySize[static_cast<std::size_t>(geometry)];
}

// The depth is the distance from the relative position to the no-fit polygon's boundary, the
// shortest shift that ends the overlap; 0 when the items touch or are apart. Item i stands where
// it is, while the other is given as a pose, so positions can be tested without moving anything.
double SeparatorState::penetration(int i, int geometry, int orientation, const Point64& p, double within)
{
    const SeparatorItem& s = items[static_cast<std::size_t>(i)];
    ++m_stats->pairTests;
    const auto nfp = preparedNoFit(s.geometry, s.orientation, geometry, orientation);
    const Point64 rel(p.x - s.x, p.y - s.y);
    if (nfp->Locate(rel) != 1) return 0;
    ++m_stats->overlappingPairs;
    double nx = 0, ny = 0;
    return std::sqrt(
        nfp->NearestPoint(static_cast<double>(rel.x), static_cast<double>(rel.y), nx, ny, within));
}

// Symmetric in the two items: the threshold comes from the longer diagonal and the scale is the
// geometric mean of the sizes. Depth 20 with diagonals 400 and 1000 lies above the threshold of
// 10; with sizes 100 and 400 the penalty is 20 * 200 = 4000.
double SeparatorState::pairPenalty(
    double depth, double diagonalA, double diagonalB, int geometryA, int geometryB) const
{
    if (!(depth > 0)) return 0;
    return SmoothViolation(depth, std::max(diagonalA, diagonalB) * 0.01)
        * std::sqrt(geometrySize[static_cast<std::size_t>(geometryA)]
            * geometrySize[static_cast<std::size_t>(geometryB)]);
}

// Rebuilds the list from nothing and returns the unweighted total. An entry with j = -1 is a
// container or strip violation; a pair appears once, with i < j. Items with a negative orientation
// are not placed and take no part.
double SeparatorState::penalties(PenaltyList& list)
{
    list.clear();
    double total = 0;
    const int n = static_cast<int>(items.size());
    for (int i = 0; i < n; ++i) {
        const SeparatorItem& a = items[static_cast<std::size_t>(i)];
        if (a.orientation < 0) continue;
        const double c = containerPenalty(a.geometry, a.orientation, { a.x, a.y }, a.diagonal);
        if (c > 0) {
            list.push_back({ i, -1, c });
            total += c;
        }
        for (int j = i + 1; j < n; ++j) {
            const SeparatorItem& b = items[static_cast<std::size_t>(j)];
            if (b.orientation < 0 || !BoxesOverlap(a.left, a.top, a.right, a.bottom, b)) continue;
            const double d = penetration(i, b.geometry, b.orientation, { b.x, b.y });
            if (d > 0) {
                const double pp = pairPenalty(d, a.diagonal, b.diagonal, a.geometry, b.geometry);
                list.push_back({ i, j, pp });
                total += pp;
            }
        }
    }
    return total;
}

// The weighted cost item a would have at p, with the others where they are; items is not changed.
// Above the bound the sum may be incomplete, so such a result is good for rejecting a position and
// not as its true cost.
double SeparatorState::moveCost(int a, int orientation, const Point64& p, double bound)
{
    ++m_stats->moveEvaluations;
    const SeparatorItem& m = items[static_cast<std::size_t>(a)];
    const Box& b = m_problem->geometries[static_cast<std::size_t>(m.geometry)]
                       .orientations[static_cast<std::size_t>(orientation)]
                       .box;
    const double diagonal = Diagonal(b);
    const std::int64_t l = p.x + b.left, t = p.y + b.top, r = p.x + b.right, bt = p.y + b.bottom;
    double cost = containerPenalty(m.geometry, orientation, p, diagonal) * containerWeight(a);
    const int n = static_cast<int>(items.size());
    const bool bounded = bound < std::numeric_limits<double>::max();
    for (int i = 0; i < n && cost <= bound; ++i) {
        const SeparatorItem& o = items[static_cast<std::size_t>(i)];
        if (i == a || o.orientation < 0 || !BoxesOverlap(l, t, r, bt, o)) continue;
        // A depth that alone takes the cost past the bound needs no exact
        // value: the position loses either way, and deep ones are the dear
        // nearest-point searches. Past the smoothing threshold the penalty
        // grows as the depth times the size factor, and pair weights are at
        // least 1.
        double within = std::numeric_limits<double>::infinity();
        if (bounded) {
            const double factor = std::sqrt(geometrySize[static_cast<std::size_t>(m.geometry)]
                * geometrySize[static_cast<std::size_t>(o.geometry)]);
            // With bound 5000, cost so far 1000 and factor 200, a depth of 20 uses up the rest;
            // the margin makes it about 21, whose penalty of 4200 surely passes the bound. The
            // smoothing threshold is the least limit, as the linear rule does not hold below it. A
            // factor of 0 leaves the search unlimited.
            if (factor > 0)
                within = std::max(std::max(diagonal, o.diagonal) * 0.01, (bound - cost) / factor) * (1 + 1e-9)
                    + 1;
        }
        const double d = penetration(i, m.geometry, orientation, p, within);
        if (d > 0) cost += pairPenalty(d, diagonal, o.diagonal, m.geometry, o.geometry) * pairWeight(i, a);
    }
    return cost;
}

// Sums the areas found for the entries of a fresh penalty list and counts pairs and violations
// apart. deepest covers pairs only and stays 0 if items merely leave the container or strip.
double SeparatorState::overlapMeasure(int& pairs, int& violations, double& deepest)
{
    pairs = 0;
    violations = 0;
    deepest = 0;
    PenaltyList list;
    penalties(list);
    const auto moved = [&](const SeparatorItem& s) {
        return TranslateContours(m_problem->geometries[static_cast<std::size_t>(s.geometry)]
                                     .orientations[static_cast<std::size_t>(s.orientation)]
                                     .contours,
            s.x, s.y);
    };
    const Contours& free = m_problem->containers[static_cast<std::size_t>(m_container)].freeRegion;
    double area = 0;
    for (const Penalty& e : list) {
        const SeparatorItem& a = items[static_cast<std::size_t>(e.i)];
        if (e.j < 0) {
            ++violations;
            area += std::fabs(ContoursArea(ClipContours(moved(a), 3, free)));
            continue;
        }
        ++pairs;
        const SeparatorItem& b = items[static_cast<std::size_t>(e.j)];
        area += std::fabs(ContoursArea(ClipContours(moved(a), 1, moved(b))));
        // Asked without a limit, so this depth is exact, unlike those within a bounded moveCost.
        deepest = std::max(deepest, penetration(e.i, b.geometry, b.orientation, { b.x, b.y }));
    }
    return area;
}

// Raises the weights of what is still violated and lets the others fade, so that overlaps which
// persist become dearer and the moves are driven out of a deadlock.
void SeparatorState::updateWeights(const PenaltyList& list)
{
    double m = 0;
    for (const Penalty& e : list)
        m = std::max(m, e.penalty);
    // Keeps existing weights and gives items added since the starting weight of 2.
    containerWeights.resize(items.size(), 2.0);
    std::vector<char> violating(items.size(), 0);
    std::vector<std::uint64_t> touched;
    for (const Penalty& e : list) {
        if (e.j < 0) {
            double& w = containerWeights[static_cast<std::size_t>(e.i)];
            w = std::min(w * 2, 1e6);
            violating[static_cast<std::size_t>(e.i)] = 1;
            continue;
        }
        const std::uint64_t key = PairKey(e.i, e.j);
        touched.push_back(key);
        const auto [it, added] = pairWeights.emplace(key, 1.0);
        // The factor runs from 1.2 for slight overlaps to 2 for the largest penalty of the list;
        // half the largest gives 1.6. The growth builds up over rounds.
        it->second *= m > 0 ? e.penalty / m * 0.8 + 1.2 : 2.0;
    }
    // The binary search below needs the keys in order.
    std::sort(touched.begin(), touched.end());
    for (auto it = pairWeights.begin(); it != pairWeights.end();) {
        if (!std::binary_search(touched.begin(), touched.end(), it->first)) it->second *= 0.95;
        // At 1 or less the entry goes, which reads as weight 1 again and keeps the lower limit
        // that moveCost's depth cutoff relies on. An untouched weight of 1.2 falls to 1.14, 1.083
        // and 1.029 and is dropped in the fourth round.
        it = it->second <= 1 ? pairWeights.erase(it) : std::next(it);
    }
    // Items without a container violation fade by 5% per round, but not below the starting weight
    // of 2.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!violating[i]) containerWeights[i] = std::max(containerWeights[i] * 0.95, 2.0);
}

// ---- Orientations -----------------------------------------------------------

const std::vector<int>& SeparatorState::levelOrientations(int geometry) const
{
    return m_problem->geometries[static_cast<std::size_t>(geometry)].levelOrientations(level);
}

// Gives at most two orientations of the current level, nearest in angle, with the same mirroring
// and without the present one.
std::vector<int> SeparatorState::nearbyOrientations(int geometry, int orientation) const
{
    const Geometry& g = m_problem->geometries[static_cast<std::size_t>(geometry)];
    const Orientation& current = g.orientations[static_cast<std::size_t>(orientation)];
    struct Near
    {
        double distance;
        int index;
    };
    std::vector<Near> near;
    for (const int o : levelOrientations(geometry)) {
        const Orientation& other = g.orientations[static_cast<std::size_t>(o)];
        if (o == orientation || other.mirrored != current.mirrored) continue;
        // Takes the shorter way round the circle: 350 and 10 degrees differ by 340, which becomes
        // 20.
        const double r = std::fmod(std::fabs(other.angle - current.angle), 360.0);
        near.push_back({ std::min(r, 360.0 - r), o });
    }
    std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
        // Equal distances, such as one step to either side, are settled by index, since std::sort
        // keeps no order among equals and the choice would otherwise not be fixed.
        return a.distance < b.distance || (a.distance == b.distance && a.index < b.index);
    });
    std::vector<int> out;
    for (std::size_t k = 0; k < near.size() && k < 2; ++k)
        out.push_back(near[k].index);
    return out;
}

int SeparatorState::randomOrientation(int geometry)
{
    const std::vector<int>& list = levelOrientations(geometry);
    // With no orientation at this level the answer is index 0, and the generator is not advanced.
    if (list.empty()) return 0;
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(*m_random)];
}

bool SeparatorState::fetchingIsCostly() const
{
    // The cache may bring fetch time from earlier use, so only what was added since this state was
    // made is set against the time elapsed since then. A tenth of it or more counts as costly.
    const double fetched = static_cast<double>(m_cache->fetchTime() - m_startFetchTime);
    const double elapsed = static_cast<double>(clock() - m_startTime);
    return fetched >= 0.1 * elapsed;
}

bool SeparatorState::stopRequested(std::int64_t deadline) const
{
    // The predicate first: it sees every state the loops pass through.
    return (stop && stop()) || SteadyNanoseconds() >= deadline;
}

// ---- Free functions ---------------------------------------------------------

bool AllPairsCached(SeparatorState& state, int item, int geometry, int orientation)
{
    // Both roles are checked, because the item is the moving one when its own cost is worked out
    // and the standing one when a neighbour is moved. With no other item placed the answer is
    // true.
    for (int i = 0; i < static_cast<int>(state.items.size()); ++i) {
        const SeparatorItem& o = state.items[static_cast<std::size_t>(i)];
        if (i == item || o.orientation < 0) continue;
        if (!state.cache().hasNoFit(o.geometry, o.orientation, geometry, orientation)
            || !state.cache().hasNoFit(geometry, orientation, o.geometry, o.orientation))
            return false;
    }
    return true;
}

void SeparatorLayout(const SeparatorState& state, Layout& layout)
{
    const PreparedNest& p = state.problem();
    const PreparedContainer& c = p.containers[static_cast<std::size_t>(state.container())];
    // The stage is the one value of the old layout that is kept, so it is saved before the reset.
    const int stage = layout.stage;
    layout = Layout {};
    layout.container = state.container();
    layout.stage = stage;
    PlacedBox placed;
    for (const SeparatorItem& s : state.items) {
        if (s.orientation < 0) continue;
        // order -1: a separator's layout has no individual whose prefix a child
        // could reuse.
        layout.placements.push_back({ s.item, s.geometry, s.orientation, s.x, s.y, -1, 0 });
        const double l = static_cast<double>(s.left), t = static_cast<double>(s.top);
        const double r = static_cast<double>(s.right), b = static_cast<double>(s.bottom);
        // The first placed item sets the box; starting from zeros would pull the origin into it.
        if (!placed.valid) {
            placed = { l, t, r, b, true };
        } else {
            placed.left = std::min(placed.left, l);
            placed.top = std::min(placed.top, t);
            placed.right = std::max(placed.right, r);
            placed.bottom = std::max(placed.bottom, b);
        }
        layout.score += p.geometries[static_cast<std::size_t>(s.geometry)].sourceArea;
    }
    layout.fill = c.area > 0 ? layout.score / c.area : 0;
    // Without placements there is no valid box to score, so density keeps its default value.
    if (layout.placements.empty()) return;
    if (p.options.density == 0)
        layout.density = LeftoverScore(p, c, layout.placements, nullptr);
    else
        layout.density = NormalizedBoxScore(p.options.density, c.box, placed);
}

} // namespace FullNest
