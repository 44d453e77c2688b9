#pragma once

// The no-fit and inner-fit polygons of one run, computed once and shared by every
// worker thread. The no-fit polygon of two orientations depends only on the two
// geometries, their relative angle and whether exactly one is mirrored: that base
// polygon is computed once (by the first thread that needs it, the others waiting
// for it) and every orientation pair with the same relative orientation is the base
// turned by A's angle. Pair and base polygons stay under the byte budget
// (cacheBudgetBytes) by evicting the least recently used down to three quarters of
// it; inner-fit polygons are few and never evicted. Each thread reads through its
// own Local front, which answers repeated questions without the shared lock.

#include "nesting/FullNest.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace FullNest {

// A snapshot of the cache's counters; times in nanoseconds.
struct NfpCacheStats
{
    std::uint64_t hits = 0; // lookups that found an entry in a shared table
    std::uint64_t misses = 0; // requests whose first lookup found nothing
    std::uint64_t evictions = 0;
    std::uint64_t bytes = 0; // of the pair and base entries
    std::uint64_t entries = 0; // base, pair and inner-fit entries
    std::uint64_t innerFitComputations = 0;
    std::uint64_t innerFitTime = 0;
    std::uint64_t baseComputations = 0;
    std::uint64_t baseTime = 0;
    std::uint64_t pairTransforms = 0;
    std::uint64_t pairTransformTime = 0;
    std::uint64_t duplicateBases = 0; // computed again because another thread's result arrived first
    std::uint64_t waits = 0; // for a base polygon another thread was computing
    std::uint64_t waitTime = 0;
    std::uint64_t convexComputations = 0;
    std::uint64_t generalComputations = 0;
    std::uint64_t baseEvictions = 0;
};

class NfpCache;

// One thread's front of the cache; never locked, never shared.
class NfpCacheLocal
{
public:
    // The pair map is emptied whenever its polygons' bytes pass the budget.
    NfpCacheLocal(NfpCache& shared, std::uint64_t budgetBytes);

    PolygonPtr innerFit(int container, int geometry, int orientation);
    PolygonPtr noFit(int geometryA, int orientationA, int geometryB, int orientationB);
    // Whether the pair polygon or its base is at hand anywhere; computes nothing.
    bool hasNoFit(int geometryA, int orientationA, int geometryB, int orientationB) const;

    std::uint64_t localHits() const { return m_hits; }
    std::uint64_t localBytes() const { return m_bytes; }
    std::uint64_t fetchTime() const { return m_fetchTime; } // ns in shared calls after local misses
    std::size_t localPairs() const { return m_pairs.size(); }

private:
    NfpCache* m_shared;
    std::unordered_map<std::uint64_t, PolygonPtr> m_innerFits;
    std::unordered_map<std::uint64_t, PolygonPtr> m_pairs;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_budget;
    std::uint64_t m_hits = 0;
    std::uint64_t m_fetchTime = 0;
};

class NfpCache
{
public:
    // A base polygon's key: the packed 64-bit form (relative angle in millionths of
    // a degree in bits 0-28, the mirror flag in bit 29, the low 16 bits of geometry B
    // and of geometry A above it) plus both full geometry indices, so that
    // geometries 65536 apart never share a base polygon.
    struct BaseKey
    {
        std::uint64_t packed = 0;
        std::uint32_t geometryA = 0;
        std::uint32_t geometryB = 0;

        bool operator==(const BaseKey&) const = default;
    };

    // Computes the base polygon of A at its own orientation against B turned by the
    // angle (mirrored first when asked). Replaceable so that tests can see threads
    // meet over one computation.
    using BaseComputation = std::function<PolygonPtr(
        const NfpCache& cache, int geometryA, int geometryB, double angle, bool mirrored)>;

    // The problem must outlive the cache. Splits every geometry into convex pieces
    // where it can: one without contours, one with holes that parts may use, or one
    // that does not split gets none and its polygons come from the edge sweep.
    explicit NfpCache(const PreparedNest& problem, BaseComputation compute = {});
    NfpCache(const NfpCache&) = delete;
    NfpCache& operator=(const NfpCache&) = delete;

    // The positions at which the orientation lies inside the container record's
    // free region; empty when it fits nowhere. Never null.
    PolygonPtr innerFit(int container, int geometry, int orientation);
    // The no-fit polygon of B's orientation around A's. Never null.
    PolygonPtr noFit(int geometryA, int orientationA, int geometryB, int orientationB);
    // As noFit with B at a free angle, made from the base polygon and not stored.
    PolygonPtr noFitAt(int geometryA, int orientationA, int geometryB, double angleB, bool mirroredB);
    NfpCacheStats stats() const;
    // Nanoseconds all threads spent computing base polygons.
    std::uint64_t baseTime() const { return m_baseTime.load(); }
    // Empty when the geometry uses the edge sweep.
    const std::vector<Path64>& convexPieces(int geometry) const
    {
        return m_pieces[static_cast<std::size_t>(geometry)];
    }
    const PreparedNest& problem() const { return m_problem; }
    // Gives every geometry added since (the clusters) the convex pieces of its
    // members, turned and moved into place, when all its members have pieces.
    // Only before the cache is shared.
    void addClusterPieces();

    // Container in bits 44-63, orientation in 32-43, geometry in 12-31.
    static std::uint64_t InnerFitKey(int container, int geometry, int orientation);
    // Geometry A in bits 44-63, orientation A in 32-43, geometry B in 12-31,
    // orientation B in 0-11.
    static std::uint64_t PairKey(int geometryA, int orientationA, int geometryB, int orientationB);
    static BaseKey BaseNfpKey(int geometryA, int geometryB, double relativeAngle, bool mirrored);
    // B's angle relative to A, in [0, 360): b - a, or a - b when A is mirrored (the
    // mirror turns the sense of rotation round). The base polygon is mirrored when
    // exactly one of the two is.
    static double RelativeAngle(double angleA, bool mirroredA, double angleB);

    using Local = NfpCacheLocal;

    // 16 bytes per vertex of every ring, plus 24.
    static std::uint64_t EntryBytes(const Polygon& polygon);

private:
    struct Entry
    {
        Entry(PolygonPtr p, std::uint64_t b, std::uint64_t use)
            : polygon(std::move(p))
            , bytes(b)
            , lastUse(use)
        {
        }
        PolygonPtr polygon;
        std::uint64_t bytes;
        mutable std::atomic<std::uint64_t> lastUse; // stamped under the shared lock
    };
    struct BaseKeyHash
    {
        std::size_t operator()(const BaseKey& k) const;
    };
    using KeyMap = std::unordered_map<std::uint64_t, Entry>;
    using BaseMap = std::unordered_map<BaseKey, Entry, BaseKeyHash>;

    template<class Map, class Key> PolygonPtr lookup(const Map& map, const Key& key);
    // The polygon now stored under the key (another thread's when it came first).
    template<class Map, class Key>
    PolygonPtr insert(Map& map, const Key& key, PolygonPtr polygon, bool counted, bool* inserted = nullptr);
    void evict();
    PolygonPtr baseNfp(const BaseKey& key, int geometryA, int geometryB, double angle, bool mirrored);
    // The base polygon turned to A's orientation (shared when A is not turned).
    PolygonPtr derive(const PolygonPtr& base, const Orientation& a, bool copyUnturned);
    PolygonPtr computeBase(int geometryA, int geometryB, double angle, bool mirrored) const;
    const Orientation& orientation(int geometry, int index) const;

    friend class NfpCacheLocal;

    const PreparedNest& m_problem;
    BaseComputation m_compute;
    std::vector<std::vector<Path64>> m_pieces;
    std::uint64_t m_budget;

    mutable std::shared_mutex m_lock;
    KeyMap m_innerFits;
    KeyMap m_pairs;
    BaseMap m_bases;
    std::unordered_map<BaseKey, std::shared_future<PolygonPtr>, BaseKeyHash> m_inFlight;
    std::uint64_t m_bytes = 0;

    std::atomic<std::uint64_t> m_tick { 0 };
    std::atomic<std::uint64_t> m_hits { 0 };
    std::atomic<std::uint64_t> m_misses { 0 };
    std::atomic<std::uint64_t> m_evictions { 0 };
    std::atomic<std::uint64_t> m_innerFitComputations { 0 };
    std::atomic<std::uint64_t> m_innerFitTime { 0 };
    std::atomic<std::uint64_t> m_baseComputations { 0 };
    std::atomic<std::uint64_t> m_baseTime { 0 };
    std::atomic<std::uint64_t> m_pairTransforms { 0 };
    std::atomic<std::uint64_t> m_pairTransformTime { 0 };
    std::atomic<std::uint64_t> m_duplicateBases { 0 };
    std::atomic<std::uint64_t> m_waits { 0 };
    std::atomic<std::uint64_t> m_waitTime { 0 };
    mutable std::atomic<std::uint64_t> m_convexComputations { 0 };
    mutable std::atomic<std::uint64_t> m_generalComputations { 0 };
    std::atomic<std::uint64_t> m_baseEvictions { 0 };
};

} // namespace FullNest
