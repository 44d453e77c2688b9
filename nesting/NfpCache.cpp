/*
 * Answers polygon requests through layers: a thread's local maps, then the shared pair table, then
 * the base table, and last a computation whose result is stored on the way back. One shared mutex
 * guards the shared tables: lookups hold it shared, inserts and evictions hold it exclusively, and
 * polygons are computed with it released. Results are passed as shared pointers, so a polygon in
 * use outlives the eviction of its entry. The convex pieces are read without the lock, so the
 * constructor and addClusterPieces must have filled them before worker threads start asking.
 */
#include "nesting/NfpCache.h"

#include "nesting/ContourHelpers.h"
#include "nesting/ConvexPieces.h"
#include "nesting/NoFitPolygon.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace FullNest {

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t NanosecondsSince(Clock::time_point t0)
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

// The largest reduced angle, 359999999, is below 2^29 = 536870912, so it fits the 29 bits
// BaseNfpKey gives it beneath the mirror flag.
constexpr std::int64_t MicroDegreesPerTurn = 360000000;

} // namespace

// Mixes in the upper 16 bits of both indices, which the packed form drops. Geometries 3 and 65539
// pack alike, but the second has 1 in its upper half and so normally hashes elsewhere; equality
// still compares the full indices. Below index 65536 the mix is zero and the packed value alone is
// hashed.
std::size_t NfpCache::BaseKeyHash::operator()(const BaseKey& k) const
{
    const std::uint64_t high = (static_cast<std::uint64_t>(k.geometryA >> 16) << 32) | (k.geometryB >> 16);
    return std::hash<std::uint64_t> {}(k.packed ^ (high * 0x9E3779B97F4A7C15ull));
}

NfpCache::NfpCache(const PreparedNest& problem, BaseComputation compute)
    : m_problem(problem)
    , m_compute(std::move(compute))
    , m_budget(problem.options.cacheBudgetBytes)
{
    // An entry lasts only while its base polygon is being computed, so there is at most one per
    // computing thread.
    m_inFlight.reserve(8);
    m_inFlight.max_load_factor(1.0f);
    m_pieces.resize(problem.geometries.size());
    for (std::size_t g = 0; g < problem.geometries.size(); ++g) {
        const Contours& contours = problem.geometries[g].contours;
        if (contours.empty()) continue;
        // Convex pieces fill holes; where parts may use them only the sweep keeps them.
        if (problem.options.partsInHoles
            && std::any_of(
                contours.begin(), contours.end(), [](const Contour& c) { return !c.holes.empty(); }))
            continue;
        std::vector<Path64>& pieces = m_pieces[g];
        std::vector<Path64> split;
        for (const Contour& c : contours) {
            // Only the outer ring is split, so a hole becomes solid. One contour that fails
            // discards the pieces of those before it: a partial set would leave out part of the
            // shape, while an empty one sends the geometry to the general computation.
            if (!ConvexSplit(Contour { c.outer, {} }, split)) {
                pieces.clear();
                break;
            }
            pieces.insert(pieces.end(), split.begin(), split.end());
        }
    }
}

// Starts at the first geometry that has no slot yet and goes in index order, so a member must come
// before the cluster that uses it to have its pieces ready. A cluster with a member lacking pieces
// keeps an empty list and is computed the general way.
void NfpCache::addClusterPieces()
{
    const std::size_t old = m_pieces.size();
    m_pieces.resize(m_problem.geometries.size());
    for (std::size_t g = old; g < m_pieces.size(); ++g) {
        std::vector<Path64> collected;
        bool complete = true;
        for (const Geometry::Member& member : m_problem.geometries[g].members) {
            const std::vector<Path64>& own = m_pieces[static_cast<std::size_t>(member.geometry)];
            if (own.empty()) {
                complete = false;
                break;
            }
            for (const Path64& piece : own) {
                const Contours turned
                    = TranslateContours(RotateContours({ { piece, {} } }, member.angle, member.mirrored),
                        member.offsetX, member.offsetY);
                // Turning integer points rounds them, which can dent a convex ring, so the hull is
                // taken again. A piece that collapses below three points is dropped without making
                // the cluster incomplete.
                Path64 hull = RingHull(turned.front().outer);
                if (hull.size() >= 3) collected.push_back(std::move(hull));
            }
        }
        if (complete) m_pieces[g] = std::move(collected);
    }
}

std::uint64_t NfpCache::InnerFitKey(int container, int geometry, int orientation)
{
    return (static_cast<std::uint64_t>(container) << 44)
        | ((static_cast<std::uint64_t>(orientation) & 0xFFF) << 32)
        | ((static_cast<std::uint64_t>(geometry) & 0xFFFFF) << 12);
}

// Orientation indices must stay below 4096 and geometry indices below 1048576; larger ones lose
// their upper bits and would share a key with another pair.
std::uint64_t NfpCache::PairKey(int geometryA, int orientationA, int geometryB, int orientationB)
{
    return (static_cast<std::uint64_t>(geometryA) << 44)
        | ((static_cast<std::uint64_t>(orientationA) & 0xFFF) << 32)
        | ((static_cast<std::uint64_t>(geometryB) & 0xFFFFF) << 12)
        | (static_cast<std::uint64_t>(orientationB) & 0xFFF);
}

// Angles that round to the same millionth of a degree share one base polygon, made at the angle of
// whichever request came first. The remainder joins both ends of the turn: 359.9999999 rounds to
// 360000000 and becomes 0, the key of an unturned B.
NfpCache::BaseKey NfpCache::BaseNfpKey(int geometryA, int geometryB, double relativeAngle, bool mirrored)
{
    std::int64_t micro = std::llround(relativeAngle * 1e6) % MicroDegreesPerTurn;
    if (micro < 0) micro += MicroDegreesPerTurn;
    BaseKey key;
    key.geometryA = static_cast<std::uint32_t>(geometryA);
    key.geometryB = static_cast<std::uint32_t>(geometryB);
    key.packed = static_cast<std::uint64_t>(micro) | (static_cast<std::uint64_t>(mirrored) << 29)
        | ((static_cast<std::uint64_t>(geometryB) & 0xFFFF) << 30)
        | ((static_cast<std::uint64_t>(geometryA) & 0xFFFF) << 46);
    return key;
}

// With A at 90 and B at 30 the result is 300, since fmod gives -60 and a turn is added; with A
// mirrored it is 60.
double NfpCache::RelativeAngle(double angleA, bool mirroredA, double angleB)
{
    double r = std::fmod(mirroredA ? angleA - angleB : angleB - angleA, 360.0);
    if (r < 0) r += 360.0;
    return r;
}

// A single ring of four vertices counts as 16 * 4 + 24 = 88 bytes.
std::uint64_t NfpCache::EntryBytes(const Polygon& polygon)
{
    return 16 * static_cast<std::uint64_t>(CountVertices(polygon.contours)) + 24;
}

const Orientation& NfpCache::orientation(int geometry, int index) const
{
    return m_problem.geometries[static_cast<std::size_t>(geometry)]
        .orientations[static_cast<std::size_t>(index)];
}

// The shared lock is enough to stamp the entry because lastUse is atomic. The pointer is copied
// before the lock is released, so a later eviction cannot take the polygon from the caller.
template<class Map, class Key> PolygonPtr NfpCache::lookup(const Map& map, const Key& key)
{
    const std::shared_lock lock(m_lock);
    const auto it = map.find(key);
    if (it == map.end()) return nullptr;
    it->second.lastUse.store(++m_tick);
    ++m_hits;
    return it->second.polygon;
}

template<class Map, class Key>
PolygonPtr NfpCache::insert(Map& map, const Key& key, PolygonPtr polygon, bool counted, bool* inserted)
{
    // Measured before the pointer is moved into the map; the polygon must not be null.
    const std::uint64_t bytes = EntryBytes(*polygon);
    const std::uint64_t use = ++m_tick;
    const std::unique_lock lock(m_lock);
    const auto [it, added] = map.try_emplace(key, std::move(polygon), bytes, use);
    // Copied out before evict runs, which may erase this very entry. When the key was already
    // present, this is the earlier polygon and the new one is discarded.
    PolygonPtr stored = it->second.polygon;
    if (inserted) *inserted = added;
    if (added && counted) {
        m_bytes += bytes;
        if (m_bytes > m_budget) evict();
    }
    return stored;
}

// The caller must hold the lock exclusively; this also keeps the use stamps still while they are
// copied and sorted. Inner-fit entries are not counted in m_bytes and are not touched.
void NfpCache::evict()
{
    const std::uint64_t target = m_budget / 4 * 3;
    const auto shrink = [&](auto& map, std::atomic<std::uint64_t>* counter) {
        if (m_bytes <= target) return;
        using Key = typename std::decay_t<decltype(map)>::key_type;
        std::vector<std::pair<std::uint64_t, Key>> ages;
        ages.reserve(map.size());
        for (const auto& [key, entry] : map)
            ages.emplace_back(entry.lastUse.load(), key);
        std::sort(ages.begin(), ages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [use, key] : ages) {
            if (m_bytes <= target) break;
            const auto it = map.find(key);
            m_bytes -= it->second.bytes;
            map.erase(it);
            ++m_evictions;
            if (counter) ++*counter;
        }
    };
    // Pairs go first because they can be turned again from a base, while a lost base must be
    // computed anew. With a budget of 1000 and 1100 bytes held, 200 of them in pairs, all pairs
    // go, leaving 900, and then the oldest bases go until at most 750 remain.
    shrink(m_pairs, nullptr);
    shrink(m_bases, &m_baseEvictions);
}

// The convex way needs pieces on both sides; if either has none, the whole contours are used. A
// stays unturned in both cases and only B is turned, as derive expects.
PolygonPtr NfpCache::computeBase(int geometryA, int geometryB, double angle, bool mirrored) const
{
    const std::vector<Path64>& piecesA = convexPieces(geometryA);
    const std::vector<Path64>& piecesB = convexPieces(geometryB);
    Polygon nfp;
    if (piecesA.empty() || piecesB.empty()) {
        ++m_generalComputations;
        const Contours turnedB = RotateContours(
            m_problem.geometries[static_cast<std::size_t>(geometryB)].contours, angle, mirrored);
        nfp.contours = NoFitPolygon(m_problem.geometries[static_cast<std::size_t>(geometryA)].contours,
            turnedB, m_problem.options.partsInHoles);
    } else {
        ++m_convexComputations;
        nfp.contours = ConvexNoFitPolygon(piecesA, piecesB, angle, mirrored);
    }
    return std::make_shared<const Polygon>(std::move(nfp));
}

PolygonPtr NfpCache::baseNfp(const BaseKey& key, int geometryA, int geometryB, double angle, bool mirrored)
{
    std::promise<PolygonPtr> promise;
    {
        std::unique_lock lock(m_lock);
        // Looked up again because the caller's lookup released the lock: another thread may have
        // stored the polygon and left the in-flight table since.
        if (const auto it = m_bases.find(key); it != m_bases.end()) return it->second.polygon;
        if (const auto it = m_inFlight.find(key); it != m_inFlight.end()) {
            // The future is copied because the computing thread erases the table entry, and the
            // lock is released before waiting because that thread needs it to store its result.
            const std::shared_future<PolygonPtr> pending = it->second;
            lock.unlock();
            ++m_waits;
            const auto t0 = Clock::now();
            pending.wait();
            m_waitTime += NanosecondsSince(t0);
            return pending.get(); // rethrows the computing thread's failure
        }
        m_inFlight.emplace(key, promise.get_future().share());
    }
    // However the computation ends, the key leaves the in-flight table, so a later
    // request (after a failure) computes it anew.
    struct InFlightGuard
    {
        NfpCache& cache;
        const BaseKey& key;
        ~InFlightGuard()
        {
            const std::unique_lock lock(cache.m_lock);
            cache.m_inFlight.erase(key);
        }
    } guard { *this, key };
    try {
        const auto t0 = Clock::now();
        PolygonPtr computed = m_compute ? m_compute(*this, geometryA, geometryB, angle, mirrored)
                                        : computeBase(geometryA, geometryB, angle, mirrored);
        // insert reads the polygon to measure it, so a null result becomes an empty polygon.
        if (!computed) computed = std::make_shared<const Polygon>();
        m_baseTime += NanosecondsSince(t0);
        ++m_baseComputations;
        bool added = false;
        // Stored before the guard removes the in-flight key, so a request in between finds one or
        // the other and does not start a second computation.
        PolygonPtr result = insert(m_bases, key, std::move(computed), true, &added);
        if (!added) ++m_duplicateBases;
        promise.set_value(result);
        return result;
    } catch (...) {
        // Hands the failure to the waiting threads, whose get() rethrows it, before it goes on to
        // this thread's own caller. Nothing is stored.
        promise.set_exception(std::current_exception());
        throw;
    }
}

// A at 90 and B at 120 use the same base as A at 0 and B at 30; turning that base by 90 gives the
// pair. With copyUnturned an unturned pair gets its own copy, so the bytes counted for its entry
// are not memory shared with the base.
PolygonPtr NfpCache::derive(const PolygonPtr& base, const Orientation& a, bool copyUnturned)
{
    const auto t0 = Clock::now();
    PolygonPtr pair;
    if (a.angle != 0 || a.mirrored)
        pair = std::make_shared<const Polygon>(
            Polygon { RotateContours(base->contours, a.angle, a.mirrored) });
    else
        pair = copyUnturned ? std::make_shared<const Polygon>(*base) : base;
    m_pairTransformTime += NanosecondsSince(t0);
    ++m_pairTransforms;
    return pair;
}

// Unlike base polygons, these have no in-flight table: two threads that miss together both
// compute, and both get the polygon stored first.
PolygonPtr NfpCache::innerFit(int container, int geometry, int orientationIndex)
{
    const std::uint64_t key = InnerFitKey(container, geometry, orientationIndex);
    if (PolygonPtr hit = lookup(m_innerFits, key)) return hit;
    ++m_misses;
    const auto t0 = Clock::now();
    Polygon ifp { InnerFitPolygon(m_problem.containers[static_cast<std::size_t>(container)].freeRegion,
        orientation(geometry, orientationIndex).contours) };
    m_innerFitTime += NanosecondsSince(t0);
    ++m_innerFitComputations;
    return insert(m_innerFits, key, std::make_shared<const Polygon>(std::move(ifp)), false);
}

// A request that misses the pair but finds the base counts as one miss and one hit.
PolygonPtr NfpCache::noFit(int geometryA, int orientationA, int geometryB, int orientationB)
{
    const std::uint64_t key = PairKey(geometryA, orientationA, geometryB, orientationB);
    if (PolygonPtr hit = lookup(m_pairs, key)) return hit;
    ++m_misses;
    const Orientation& a = orientation(geometryA, orientationA);
    const Orientation& b = orientation(geometryB, orientationB);
    const double angle = RelativeAngle(a.angle, a.mirrored, b.angle);
    const bool mirrored = a.mirrored != b.mirrored;
    const BaseKey baseKey = BaseNfpKey(geometryA, geometryB, angle, mirrored);
    PolygonPtr base = lookup(m_bases, baseKey);
    if (!base) base = baseNfp(baseKey, geometryA, geometryB, angle, mirrored);
    return insert(m_pairs, key, derive(base, a, true), true);
}

// The turned result is not kept, but a newly computed base is stored under its angle and counts
// toward the budget.
PolygonPtr NfpCache::noFitAt(int geometryA, int orientationA, int geometryB, double angleB, bool mirroredB)
{
    const Orientation& a = orientation(geometryA, orientationA);
    const double angle = RelativeAngle(a.angle, a.mirrored, angleB);
    const bool mirrored = a.mirrored != mirroredB;
    const BaseKey baseKey = BaseNfpKey(geometryA, geometryB, angle, mirrored);
    PolygonPtr base = lookup(m_bases, baseKey);
    if (!base) {
        ++m_misses;
        base = baseNfp(baseKey, geometryA, geometryB, angle, mirrored);
    }
    return derive(base, a, false);
}

NfpCacheStats NfpCache::stats() const
{
    NfpCacheStats s;
    s.hits = m_hits;
    s.misses = m_misses;
    s.evictions = m_evictions;
    s.innerFitComputations = m_innerFitComputations;
    s.innerFitTime = m_innerFitTime;
    s.baseComputations = m_baseComputations;
    s.baseTime = m_baseTime;
    s.pairTransforms = m_pairTransforms;
    s.pairTransformTime = m_pairTransformTime;
    s.duplicateBases = m_duplicateBases;
    s.waits = m_waits;
    s.waitTime = m_waitTime;
    s.convexComputations = m_convexComputations;
    s.generalComputations = m_generalComputations;
    s.baseEvictions = m_baseEvictions;
    // Needed only for the byte count and the table sizes. The atomic counters above are read one
    // by one, so while threads are working they may belong to slightly different moments.
    const std::shared_lock lock(m_lock);
    s.bytes = m_bytes;
    s.entries = m_bases.size() + m_pairs.size() + m_innerFits.size();
    return s;
}

NfpCacheLocal::NfpCacheLocal(NfpCache& shared, std::uint64_t budgetBytes)
    : m_shared(&shared)
    , m_budget(budgetBytes)
{
}

// The local map needs no lock and has no budget. The fetch time covers the whole shared call,
// including lock waits and any computation.
PolygonPtr NfpCacheLocal::innerFit(int container, int geometry, int orientation)
{
    const std::uint64_t key = NfpCache::InnerFitKey(container, geometry, orientation);
    if (const auto it = m_innerFits.find(key); it != m_innerFits.end()) {
        ++m_hits;
        return it->second;
    }
    const auto t0 = Clock::now();
    PolygonPtr ifp = m_shared->innerFit(container, geometry, orientation);
    m_fetchTime += NanosecondsSince(t0);
    m_innerFits.emplace(key, ifp);
    return ifp;
}

PolygonPtr NfpCacheLocal::noFit(int geometryA, int orientationA, int geometryB, int orientationB)
{
    const std::uint64_t key = NfpCache::PairKey(geometryA, orientationA, geometryB, orientationB);
    if (const auto it = m_pairs.find(key); it != m_pairs.end()) {
        ++m_hits;
        return it->second;
    }
    const auto t0 = Clock::now();
    PolygonPtr nfp = m_shared->noFit(geometryA, orientationA, geometryB, orientationB);
    m_fetchTime += NanosecondsSince(t0);
    // No per-entry eviction here: past the budget the map starts again empty.
    m_bytes += NfpCache::EntryBytes(*nfp);
    // Clearing drops only this thread's references; nfp still holds the new polygon, which then
    // enters the emptied map.
    if (m_bytes > m_budget) {
        m_pairs.clear();
        m_bytes = 0;
    }
    m_pairs.emplace(key, nfp);
    return nfp;
}

// Leaves hit counts and use stamps alone, and a base still being computed does not count as at
// hand. A yes from the shared tables can be outdated once the lock is released, since another
// thread may evict the entry.
bool NfpCacheLocal::hasNoFit(int geometryA, int orientationA, int geometryB, int orientationB) const
{
    const std::uint64_t key = NfpCache::PairKey(geometryA, orientationA, geometryB, orientationB);
    if (m_pairs.count(key) > 0) return true;
    const Orientation& a = m_shared->orientation(geometryA, orientationA);
    const Orientation& b = m_shared->orientation(geometryB, orientationB);
    const NfpCache::BaseKey baseKey = NfpCache::BaseNfpKey(geometryA, geometryB,
        NfpCache::RelativeAngle(a.angle, a.mirrored, b.angle), a.mirrored != b.mirrored);
    const std::shared_lock lock(m_shared->m_lock);
    return m_shared->m_pairs.count(key) > 0 || m_shared->m_bases.count(baseKey) > 0;
}

} // namespace FullNest
