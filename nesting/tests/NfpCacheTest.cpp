/*
 * Checks the cache of no-fit and inner-fit polygons through its results and its counters. Small
 * problems are built with Problem and MakeGeometry, then polygons are asked for by geometry and
 * orientation index, and the counters show whether a request was computed, derived from a stored
 * base or served from store. Results are compared with a direct NoFitPolygon call where the shape
 * matters. Two tests pass their own base function to the constructor, to control the size of a
 * base or the moment it is finished. The counters add up over a cache's life, so the order of the
 * requests inside a test is part of what it expects.
 */
#include "NestingTestRings.h"

#include "nesting/ContourHelpers.h"
#include "nesting/NfpCache.h"
#include "nesting/NoFitPolygon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <thread>

using FullNest::Contours;
using FullNest::NfpCache;
using FullNest::Path64;
using FullNest::PolygonPtr;
using FullNest::PreparedNest;
using testrings::Rect;
using testrings::Reversed;

namespace {

// Angle in degrees; the default lets { 30 } stand for a plain turn without mirroring.
struct Turn
{
    double angle;
    bool mirrored = false;
};

// A geometry with the orientations given, each the working outline mirrored then
// turned, as the preparation makes them.
FullNest::Geometry MakeGeometry(const Contours& contours, const std::vector<Turn>& turns)
{
    FullNest::Geometry g;
    g.contours = contours;
    for (const Turn& t : turns) {
        FullNest::Orientation o;
        o.angle = t.angle;
        o.mirrored = t.mirrored;
        // Each orientation starts from the unturned contours, not from the one before, so rounding
        // does not build up from turn to turn.
        o.contours = FullNest::RotateContours(contours, t.angle, t.mirrored);
        o.box = FullNest::ContoursBox(o.contours);
        g.orientations.push_back(o);
    }
    return g;
}

// Neighbouring points are not checked for repeats, so the radius has to be large for n: 4000
// points at radius 500000 lie about 785 units apart.
Path64 Circle(int n, double radius)
{
    Path64 ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        ring.emplace_back(std::llround(radius * std::cos(a)), std::llround(radius * std::sin(a)));
    }
    return ring;
}

// An L (concave, splits into pieces) and a notched bar; one container record.
PreparedNest Problem(const std::vector<Turn>& turnsA, const std::vector<Turn>& turnsB)
{
    // The L becomes geometry 0 and the bar geometry 1, which is why the tests ask for noFit(0, a,
    // 1, b) with a indexing turnsA and b indexing turnsB.
    PreparedNest p;
    const Path64 l
        = { { 0, 0 }, { 60000, 0 }, { 60000, 20000 }, { 20000, 20000 }, { 20000, 50000 }, { 0, 50000 } };
    const Path64 bar = { { 0, 0 }, { 40000, 0 }, { 40000, 10000 }, { 25000, 10000 }, { 25000, 5000 },
        { 15000, 5000 }, { 15000, 10000 }, { 0, 10000 } };
    p.geometries.push_back(MakeGeometry({ { l, {} } }, turnsA));
    p.geometries.push_back(MakeGeometry({ { bar, {} } }, turnsB));
    FullNest::PreparedContainer c;
    c.freeRegion = { { Rect(0, 0, 1000000, 500000), {} } };
    c.box = FullNest::ContoursBox(c.freeRegion);
    c.copies = 1;
    p.containers.push_back(c);
    return p;
}

// Both polygons cover the same positions, up to the rounding of turned points.
void ExpectSameRegion(const Contours& got, const Contours& want, const std::string& what)
{
    // Area and box are compared instead of vertices, because a polygon derived by turning a base
    // is rounded differently from one computed directly. The area may differ by a thousandth and
    // each side of the box by 4 units. An empty expected region stops the check here, since two
    // empty results would otherwise agree.
    const double area = std::fabs(FullNest::ContoursArea(want));
    ASSERT_GT(area, 0) << what;
    EXPECT_NEAR(FullNest::ContoursArea(got), FullNest::ContoursArea(want), area * 1e-3) << what;
    const FullNest::Box a = FullNest::ContoursBox(got), b = FullNest::ContoursBox(want);
    EXPECT_NEAR(a.left, b.left, 4) << what;
    EXPECT_NEAR(a.top, b.top, 4) << what;
    EXPECT_NEAR(a.right, b.right, 4) << what;
    EXPECT_NEAR(a.bottom, b.bottom, 4) << what;
}

} // namespace

TEST(NfpCacheKeys, FieldsAndTheRelativeOrientation)
{
    // The container sits from bit 44, the orientation from bit 32 and the geometry from bit 12, so
    // the last two are not in argument order.
    EXPECT_EQ(NfpCache::InnerFitKey(3, 5, 7), (3ull << 44) | (7ull << 32) | (5ull << 12));
    EXPECT_EQ(NfpCache::PairKey(1, 2, 3, 4), (1ull << 44) | (2ull << 32) | (3ull << 12) | 4ull);
    // Orientation fields are 12 bits wide, so 4096 + 2 leaves 2 in the field.
    EXPECT_EQ(NfpCache::PairKey(1, 4096 + 2, 3, 4096 + 4), NfpCache::PairKey(1, 2, 3, 4))
        << "fields are masked";

    struct Case
    {
        double a;
        bool mirroredA;
        double b;
        double relative;
    };
    // Without a mirror the result is b - a, brought into 0 to 360: 75 - 30 = 45, and 30 - 75 = -45
    // becomes 315. When a is mirrored the sign flips, so 30 and 75 give 30 - 75 = -45, again 315.
    const Case cases[] = {
        { 30, false, 75, 45 },
        { 100, false, 145, 45 },
        { 30, true, 75, 315 },
        { 75, false, 30, 315 },
        { 0, false, 0, 0 },
        { 0.0000001, false, 0, 359.9999999 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(NfpCache::RelativeAngle(c.a, c.mirroredA, c.b), c.relative, 1e-9) << c.a << " " << c.b;

    // The angle is stored in millionths of a degree: 45 becomes 45000000. A full turn is
    // 360000000, below 2^29, so the mirror flag fits at bit 29, with the second geometry from bit
    // 30 and the first from bit 46.
    const NfpCache::BaseKey k = NfpCache::BaseNfpKey(2, 3, 45, true);
    EXPECT_EQ(k.packed, 45000000ull | (1ull << 29) | (3ull << 30) | (2ull << 46));
    // Just below a full turn rounds to it and wraps to 0.
    EXPECT_EQ(NfpCache::BaseNfpKey(2, 3, 359.9999999, false), NfpCache::BaseNfpKey(2, 3, 0, false));
    // The same wrap reached through RelativeAngle: 0 - 0.0000001 gives 359.9999999, which must
    // meet the key of the unturned pair or the base would be computed twice.
    EXPECT_EQ(NfpCache::BaseNfpKey(2, 3, NfpCache::RelativeAngle(0.0000001, false, 0), false),
        NfpCache::BaseNfpKey(2, 3, 0, false));
    // 65536 + 2 does not fit a 16-bit field, so the key has to tell these geometries apart by more
    // than its packed value.
    EXPECT_FALSE(NfpCache::BaseNfpKey(2, 3, 0, false) == NfpCache::BaseNfpKey(2 + 65536, 3, 0, false));
}

TEST(NfpCache, HolesDecideBetweenConvexPiecesAndTheEdgeSweep)
{
    PreparedNest p;
    const Contours holed { { Rect(0, 0, 100000, 100000), { Reversed(Rect(40000, 40000, 60000, 60000)) } } };
    p.geometries.push_back(MakeGeometry(holed, { { 0 } }));
    // A geometry without contours or orientations must be accepted and simply have no pieces.
    p.geometries.push_back(MakeGeometry({}, {}));
    p.options.partsInHoles = false;
    {
        const NfpCache cache(p);
        EXPECT_FALSE(cache.convexPieces(0).empty()) << "the hole is filled";
        EXPECT_TRUE(cache.convexPieces(1).empty());
    }
    p.options.partsInHoles = true;
    const NfpCache cache(p);
    // With parts allowed in holes the ring keeps its hole, and a geometry with a hole gets no
    // convex pieces, which leaves it to the edge sweep.
    EXPECT_TRUE(cache.convexPieces(0).empty());
}

TEST(NfpCache, OrientationPairsWithOneRelativeOrientationShareABase)
{
    const PreparedNest p
        = Problem({ { 30 }, { 100 }, { 30, true }, { 0 } }, { { 75 }, { 145 }, { 0 }, { 250, true } });
    NfpCache cache(p);
    struct Case
    {
        int a, b;
        std::uint64_t bases; // base computations after this pair
    };
    const Case cases[] = {
        { 0, 0, 1 }, // 30 / 75: relative 45
        { 1, 1, 1 }, // 100 / 145: relative 45 again, one transform
        { 2, 0, 2 }, // mirrored 30 / 75: relative 315, mirror differs
        { 3, 2, 3 }, // unturned: the pair is a copy of its base
        { 2, 3, 4 }, // both mirrored: relative 30 - 250 + 360 = 140, same sense
        { 0, 0, 4 }, // a pair asked again is a shared hit
    };
    std::uint64_t transforms = 0;
    for (const Case& c : cases) {
        const FullNest::NfpCacheStats before = cache.stats();
        const PolygonPtr nfp = cache.noFit(0, c.a, 1, c.b);
        const FullNest::NfpCacheStats after = cache.stats();
        EXPECT_EQ(after.baseComputations, c.bases) << c.a << "/" << c.b;
        // A pair not yet stored costs one transform whether its base was found or had to be
        // computed; only the repeated last case adds none, so the count ends at 5.
        if (after.misses > before.misses) ++transforms;
        EXPECT_EQ(after.pairTransforms, transforms) << c.a << "/" << c.b;
        const Contours direct
            = FullNest::NoFitPolygon(p.geometries[0].orientations[static_cast<std::size_t>(c.a)].contours,
                p.geometries[1].orientations[static_cast<std::size_t>(c.b)].contours, false);
        ExpectSameRegion(nfp->contours, direct, std::to_string(c.a) + "/" + std::to_string(c.b));
    }
    EXPECT_EQ(cache.stats().hits, 1u + 1u) << "the pair asked again, and the shared base of the second pair";
    // Neither shape has a hole, so all four bases come from convex pieces.
    EXPECT_EQ(cache.stats().convexComputations, 4u);
}

TEST(NfpCache, AFreeAngleComesFromTheBaseAndIsNotStored)
{
    const PreparedNest p = Problem({ { 30 } }, { { 75 } });
    NfpCache cache(p);
    const PolygonPtr at = cache.noFitAt(0, 0, 1, 75, false);
    const std::uint64_t entries = cache.stats().entries;
    EXPECT_EQ(entries, 1u) << "the base only";
    // This request does store the pair, but its relative angle is again 75 - 30 = 45, so the base
    // count below stays at 1.
    ExpectSameRegion(at->contours, cache.noFit(0, 0, 1, 0)->contours, "75 degrees");
    EXPECT_EQ(cache.stats().baseComputations, 1u);
    // The angle 200 belongs to no orientation of the bar, so the expected polygon is made from the
    // geometry's unturned contours.
    const Contours direct = FullNest::NoFitPolygon(p.geometries[0].orientations[0].contours,
        FullNest::RotateContours(p.geometries[1].contours, 200, true), false);
    ExpectSameRegion(cache.noFitAt(0, 0, 1, 200, true)->contours, direct, "mirrored at 200");
}

TEST(NfpCache, InnerFitsAreKeptEvenWhenEmptyAndNeverEvicted)
{
    PreparedNest p = Problem({ { 0 } }, { { 0 }, { 90 } });
    FullNest::PreparedContainer tiny;
    tiny.freeRegion = { { Rect(0, 0, 1000, 1000), {} } };
    tiny.box = FullNest::ContoursBox(tiny.freeRegion);
    tiny.copies = 1;
    p.containers.push_back(tiny);
    p.options.cacheBudgetBytes = 1; // every counted insert evicts
    NfpCache cache(p);
    // The 1000 unit square cannot hold the 60000 x 50000 L. The second request shows that an empty
    // result is remembered too: three calls over two containers make two computations.
    EXPECT_TRUE(cache.innerFit(1, 0, 0)->contours.empty());
    EXPECT_TRUE(cache.innerFit(1, 0, 0)->contours.empty());
    EXPECT_FALSE(cache.innerFit(0, 0, 0)->contours.empty());
    EXPECT_EQ(cache.stats().innerFitComputations, 2u);

    // The turns 0 and 90 have different relative angles, so each request inserts a base and a
    // pair. With a budget of one byte all four are evicted, two of them bases.
    for (const int b : { 0, 1 }) {
        const PolygonPtr nfp = cache.noFit(0, 0, 1, b);
        ASSERT_TRUE(nfp);
        EXPECT_FALSE(nfp->contours.empty()) << "the caller keeps the polygon the cache let go";
    }
    const FullNest::NfpCacheStats s = cache.stats();
    // Inner fits are not counted against the budget: two entries remain while the byte count is 0.
    EXPECT_EQ(s.bytes, 0u);
    EXPECT_EQ(s.entries, 2u) << "the two inner fits";
    EXPECT_EQ(s.evictions, 4u);
    EXPECT_EQ(s.baseEvictions, 2u);
    EXPECT_EQ(cache.innerFit(1, 0, 0).get(), cache.innerFit(1, 0, 0).get());
}

TEST(NfpCache, EvictionGoesToThreeQuartersOfTheBudgetOldestPairsFirst)
{
    const PreparedNest probe = Problem({ { 0 } }, { { 0 }, { 90 }, { 180 }, { 270 } });
    NfpCache sizing(probe);
    std::uint64_t entryBytes = 0;
    // The largest pair serves below as the bound for how far one eviction can overshoot.
    for (int b = 0; b < 4; ++b)
        entryBytes = std::max(entryBytes, NfpCache::EntryBytes(*sizing.noFit(0, 0, 1, b)));
    const std::uint64_t all = sizing.stats().bytes; // four bases and four pairs

    PreparedNest p = probe;
    // One byte less than everything needs, so the first three turns fit and only the fourth starts
    // an eviction.
    p.options.cacheBudgetBytes = all - 1; // the last insert overflows
    NfpCache cache(p);
    for (int b = 0; b < 4; ++b)
        cache.noFit(0, 0, 1, b);
    const FullNest::NfpCacheStats s = cache.stats();
    EXPECT_LE(s.bytes, (all - 1) / 4 * 3);
    // Adding back one entry of the largest pair size must pass the target again; otherwise
    // eviction went on after reaching it.
    EXPECT_GT(s.bytes + entryBytes, (all - 1) / 4 * 3) << "no more than needed goes";
    EXPECT_EQ(s.baseEvictions, 0u) << "pairs go before bases";
    // A new front holds nothing itself, so its answers reflect the shared cache. hasNoFit also
    // says yes when only the base is stored, as for the oldest pair.
    NfpCache::Local local(cache, 1 << 20);
    EXPECT_TRUE(local.hasNoFit(0, 0, 1, 3)) << "the newest pair stays";
    EXPECT_TRUE(local.hasNoFit(0, 0, 1, 0)) << "its base is still there";
    const std::uint64_t bases = cache.stats().baseComputations;
    cache.noFit(0, 0, 1, 0);
    EXPECT_EQ(cache.stats().baseComputations, bases) << "an evicted pair comes back from its base";
}

TEST(NfpCacheLocal, RepeatsAreLocalHitsAndThePairMapRestartsPastItsBudget)
{
    const PreparedNest p = Problem({ { 0 } }, { { 0 }, { 90 } });
    NfpCache cache(p);
    NfpCache::Local local(cache, 1 << 20);
    EXPECT_FALSE(local.hasNoFit(0, 0, 1, 0));
    EXPECT_EQ(cache.stats().baseComputations, 0u) << "asking computes nothing";

    const PolygonPtr first = local.noFit(0, 0, 1, 0);
    const FullNest::NfpCacheStats shared = cache.stats();
    EXPECT_EQ(local.noFit(0, 0, 1, 0).get(), first.get());
    EXPECT_EQ(local.localHits(), 1u);
    // A local hit never reaches the shared cache, so neither of its counters may move.
    EXPECT_EQ(cache.stats().hits, shared.hits);
    EXPECT_EQ(cache.stats().misses, shared.misses);
    local.innerFit(0, 1, 1);
    local.innerFit(0, 1, 1);
    EXPECT_EQ(local.localHits(), 2u);
    EXPECT_EQ(cache.stats().innerFitComputations, 1u);

    // Another thread's front sees the shared pair, and the base of a pair with the
    // same relative orientation.
    NfpCache::Local other(cache, 1 << 20);
    EXPECT_TRUE(other.hasNoFit(0, 0, 1, 0));
    // Orientation 1 is turned by 90 degrees, so the stored base for a relative angle of 0 does not
    // help.
    EXPECT_FALSE(other.hasNoFit(0, 0, 1, 1));

    // Big polygons (each base a 4000-gon, so about 64 KiB a pair) against many turns
    // of a square, 1 MiB locally.
    PreparedNest big;
    std::vector<Turn> turns;
    for (int k = 0; k < 60; ++k)
        turns.push_back({ k * 6.0 });
    big.geometries.push_back(MakeGeometry({ { Rect(0, 0, 1000, 1000), {} } }, { { 0 } }));
    big.geometries.push_back(MakeGeometry({ { Rect(0, 0, 1000, 1000), {} } }, turns));
    const auto bigBase
        = std::make_shared<const FullNest::Polygon>(FullNest::Polygon { { { Circle(4000, 500000), {} } } });
    // Two squares would give polygons of a few vertices, so the base function returns the large
    // circle for any pair. At about 64 KiB each, some 16 pairs fill the local budget, well within
    // the 60 turns.
    NfpCache bigCache(big, [&](const NfpCache&, int, int, double, bool) { return bigBase; });
    NfpCache::Local bounded(bigCache, 1 << 20);
    std::size_t before = 0;
    bool restarted = false;
    for (int k = 0; k < 60 && !restarted; ++k) {
        const PolygonPtr nfp = bounded.noFit(0, 0, 1, k);
        // One polygon alone fits the budget, so a restart can only come from the sum of several.
        ASSERT_LT(NfpCache::EntryBytes(*nfp), 1u << 20);
        // Every turn is a new pair and normally raises the count by one; a smaller count means the
        // map was cleared before the new entry went in.
        if (bounded.localPairs() < before + 1) {
            restarted = true;
            EXPECT_EQ(bounded.localPairs(), 1u) << "the new entry alone";
            EXPECT_EQ(bounded.localBytes(), 0u) << "counting restarts from nothing";
        } else {
            EXPECT_LE(bounded.localBytes(), 1u << 20);
        }
        before = bounded.localPairs();
    }
    EXPECT_TRUE(restarted);
}

TEST(NfpCacheThreads, OneThreadComputesABaseWhileTheOtherWaitsForIt)
{
    const PreparedNest p = Problem({ { 0 } }, { { 0 } });
    std::atomic<int> computations { 0 };
    std::atomic<bool> fail { false };
    std::atomic<std::uint64_t> waitsBefore { 0 };
    // The variables captured by reference are declared before the cache and so outlive it. The
    // function calls stats() while computing, so the cache must not hold a lock that stats() needs
    // during a computation.
    NfpCache cache(p, [&](const NfpCache& c, int, int, double, bool) -> PolygonPtr {
        ++computations;
        // Hold the computation until the other thread waits for it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The deadline turns a missing waiter into failed expectations instead of a test that
        // hangs.
        while (c.stats().waits == waitsBefore && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (fail) throw std::runtime_error("no polygon");
        return std::make_shared<const FullNest::Polygon>(
            FullNest::Polygon { { { Rect(0, 0, 10, 10), {} } } });
    });

    // A failure reaches both threads and frees the key.
    fail = true;
    std::atomic<int> failures { 0 };
    const auto ask = [&](PolygonPtr* out) {
        try {
            *out = cache.noFit(0, 0, 1, 0);
        } catch (const std::runtime_error&) {
            ++failures;
        }
    };
    PolygonPtr a, b;
    {
        // The threads join at the end of this block, so the results and counters are read only
        // after both are done.
        std::jthread t1(ask, &a), t2(ask, &b);
    }
    EXPECT_EQ(failures.load(), 2);
    // The waiting thread receives the first one's exception and does not try the computation
    // itself.
    EXPECT_EQ(computations.load(), 1);
    EXPECT_EQ(cache.stats().waits, 1u);

    fail = false;
    // The first round left the wait count at 1, so the second computation is held until it becomes
    // 2.
    waitsBefore = 1;
    {
        std::jthread t1(ask, &a), t2(ask, &b);
    }
    EXPECT_EQ(failures.load(), 2);
    EXPECT_EQ(computations.load(), 2) << "computed anew after the failure, once";
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(cache.stats().waits, 2u);
    // Only the successful run counts here, although the function was called twice.
    EXPECT_EQ(cache.stats().baseComputations, 1u);
}

TEST(NfpCache, GeometriesFarApartNeverShareABase)
{
    // Base keys pack 16 bits per geometry: geometry 65536 + k used to meet geometry
    // k's polygons.
    PreparedNest p;
    // Only three geometries are filled; the others are empty and there to make index 65536 valid.
    p.geometries.resize(65538);
    p.geometries[0] = MakeGeometry({ { Rect(0, 0, 10000, 10000), {} } }, { { 0 } });
    p.geometries[1] = MakeGeometry({ { Rect(0, 0, 20000, 20000), {} } }, { { 0 } });
    p.geometries[65536] = MakeGeometry({ { Rect(0, 0, 40000, 40000), {} } }, { { 0 } });
    NfpCache cache(p);
    const PolygonPtr near = cache.noFit(0, 0, 1, 0);
    const PolygonPtr far = cache.noFit(65536, 0, 1, 0);
    // The no-fit polygon of two squares has the sum of their sides: 10000 + 20000 = 30000 here,
    // and 40000 + 20000 = 60000 for the far one. A shared base would give both the same area.
    EXPECT_NEAR(FullNest::ContoursArea(near->contours), 30000.0 * 30000.0, 1e3);
    EXPECT_NEAR(FullNest::ContoursArea(far->contours), 60000.0 * 60000.0, 1e3);
    EXPECT_EQ(cache.stats().baseComputations, 2u);
}
