// One-sided ring simplification: which changes it makes, which it refuses, and
// its promises on random rings.

#include "nesting/LoopSimplifier.h"

#include "nesting/GeometryPredicates.h"
#include "nesting/tests/NestingTestRings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace FullNest;
using testrings::Rect;
using testrings::Reversed;

namespace {

double SegmentDistance(const Point64& p, const Point64& a, const Point64& b)
{
    const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
    const double px = static_cast<double>(p.x - a.x), py = static_cast<double>(p.y - a.y);
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - t * dx, py - t * dy);
}

double DistanceToRing(const Point64& p, const Path64& ring)
{
    double best = -1;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const double d = SegmentDistance(p, ring[i], ring[(i + 1) % ring.size()]);
        if (best < 0 || d < best) best = d;
    }
    return best;
}

// No two edges of the ring meet except neighbours at their shared vertex.
bool IsSimple(const Path64& ring)
{
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;
            if (SegmentsIntersect(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n])) return false;
        }
    }
    return true;
}

bool Touches(const Path64& a, const Path64& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            if (SegmentsIntersect(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return true;
    return false;
}

// A star whose radius wobbles a little round a circle: plenty of vertices that a
// tolerance of a few percent may drop.
Path64 WobblyRing(std::mt19937& rng, int n, double radius, double wobble, Point64 centre)
{
    return testrings::Moved(
        testrings::RandomStar(rng, n, radius - wobble, radius + wobble), centre.x, centre.y);
}

} // namespace

TEST(SimplifyLoop, SmallRingsAndZeroToleranceComeBackAsTheyAre)
{
    const Path64 triangle { { 0, 0 }, { 100, 0 }, { 50, 3 } };
    const Path64 dented { { 0, 0 }, { 50, 3 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
    EXPECT_EQ(SimplifyLoop(triangle, 1000, 0, {}), triangle);
    EXPECT_EQ(SimplifyLoop(triangle, 1000, 1, {}), triangle);
    EXPECT_EQ(SimplifyLoop(dented, 0, 0, {}), dented);
    EXPECT_EQ(SimplifyLoop(dented, -5, 0, {}), dented);
}

TEST(SimplifyLoop, EachModeTakesOnlyItsOwnSide)
{
    const Path64 square = Rect(0, 0, 100, 100);
    // an inward dent of 3 on the bottom edge
    const Path64 dented { { 0, 0 }, { 50, 3 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
    struct Case
    {
        const char* what;
        Path64 ring;
        std::int64_t tolerance;
        int mode;
        Path64 expected;
    } cases[] = {
        { "a square grows nowhere: corners turn left, opposite sides are parallel", square, 1000, 0, square },
        { "a square shrinks to a triangle once its half diagonal is within tolerance", square, 71, 1,
            { { 0, 0 }, { 100, 0 }, { 100, 100 } } },
        { "but not when it is not", square, 70, 1, square },
        { "a dent within tolerance fills in mode 0", dented, 3, 0, square },
        { "one beyond tolerance stays", dented, 2, 0, dented },
        { "mode 1 never fills a dent", dented, 10, 1, dented },
        { "a clockwise ring keeps its orientation", Reversed(dented), 3, 0, Reversed(square) },
    };
    for (const Case& c : cases) {
        Path64 out = SimplifyLoop(c.ring, c.tolerance, c.mode, {});
        EXPECT_EQ(out, c.expected) << c.what;
    }
    // Touching counts: an obstacle whose vertex lies exactly on the new edge keeps
    // the dent, so a simplified ring never even touches another.
    EXPECT_EQ(SimplifyLoop(dented, 3, 0, { { { 50, 0 }, { 60, -10 }, { 40, -10 } } }), dented);
    EXPECT_EQ(SimplifyLoop(dented, 3, 0, { { { 50, -1 }, { 60, -10 }, { 40, -10 } } }), square);
}

TEST(SimplifyLoop, AnotherRingNearbyKeepsItsStretchOfTheOutline)
{
    // A free region's outer ring simplified inward, with a hole near its top left
    // corner. Without the hole the corners go; with it, the corner by the hole stays
    // and the hole stays wholly inside.
    const Path64 region = Rect(0, 0, 100, 100);
    const Path64 hole = Reversed(Rect(3, 90, 10, 97));
    const Path64 free = SimplifyLoop(region, 80, 1, {});
    EXPECT_EQ(free.size(), 3u);
    const Path64 kept = SimplifyLoop(region, 80, 1, { hole });
    EXPECT_NE(std::find(kept.begin(), kept.end(), Point64(0, 100)), kept.end());
    EXPECT_FALSE(Touches(kept, hole));
    for (const Point64& p : hole)
        EXPECT_EQ(ClipperLib::PointInPolygon(p, kept), ClipperLib::PointInPolygonResult::IsInside);
}

TEST(LoopSimplifier, EdgeCollapseNeedsConvergingEdgesAndAClearNearbyApex)
{
    const Paths64 none;
    // A rectangle never changes: the edges around every side are parallel.
    const Path64 rect = Rect(0, 0, 300, 100);
    LoopSimplifier r(rect, 1000, none);
    for (int a = 0; a < 4; ++a)
        EXPECT_FALSE(r.CollapseEdge(a)) << a;
    // Three vertices: there is no edge to collapse.
    const Path64 tri { { 0, 0 }, { 10, 0 }, { 0, 10 } };
    LoopSimplifier t(tri, 1000, none);
    for (int a = 0; a < 3; ++a)
        EXPECT_FALSE(t.CollapseEdge(a));

    // A block with a chamfered top: (30,0) (20,10) (10,10) (0,0). Collapsing the edge
    // (20,10)-(10,10) puts its corner at (15,15), 5 from the replaced edge although
    // every input point lies on the new outline.
    const Path64 chamfered { { 0, -50 }, { 30, -50 }, { 30, 0 }, { 20, 10 }, { 10, 10 }, { 0, 0 } };
    LoopSimplifier tight(chamfered, 4.9, none);
    EXPECT_FALSE(tight.CollapseEdge(3));
    const Paths64 inTheCorner { { { 15, 12 }, { 16, 12 }, { 15, 13 } } };
    LoopSimplifier blocked(chamfered, 5, inTheCorner);
    EXPECT_FALSE(blocked.CollapseEdge(3));
    const Paths64 acrossTheCorner { { { 13, 20 }, { 11, 8 }, { 5, 8 } } };
    LoopSimplifier crossed(chamfered, 5, acrossTheCorner);
    EXPECT_FALSE(crossed.CollapseEdge(3));
    LoopSimplifier loose(chamfered, 5, none);
    ASSERT_TRUE(loose.CollapseEdge(3));
    EXPECT_EQ(loose.Run(), (Path64 { { 0, -50 }, { 30, -50 }, { 30, 0 }, { 15, 15 }, { 0, 0 } }));
}

TEST(SimplifyLoop, AResultWhoseAreaMovedTheWrongWayIsDiscarded)
{
    // The short edge (-135,-91)-(-135,-93) collapses into the corner (-139,-92):
    // rounded to whole units, that corner cuts more off along the two long edges
    // beside it than the new corner adds.
    const Path64 ring { { -135, -91 }, { -135, -93 }, { 67, -149 }, { 139, -99 }, { 167, -25 } };
    const Paths64 none;
    LoopSimplifier raw(ring, 13, none);
    const Path64 collapsed = raw.Run();
    ASSERT_EQ(collapsed.size(), 4u);
    ASSERT_LT(ClipperLib::Area(collapsed), ClipperLib::Area(ring));
    EXPECT_EQ(SimplifyLoop(ring, 13, 0, none), ring);
}

TEST(SimplifyLoop, RandomRingsKeepEveryPromise)
{
    std::mt19937 rng(17);
    int simplified = 0;
    for (int round = 0; round < 40; ++round) {
        const Path64 ring = WobblyRing(rng, 60 + round * 5, 10000, 600, { 0, 0 });
        // another ring of the same outline close by: a hole inside near the edge
        const Path64 hole = Reversed(WobblyRing(rng, 12, 900, 100, { 8000, 0 }));
        const Paths64 obstacles { hole };
        const std::int64_t tolerance = 150 + 40 * (round % 5);
        for (const int mode : { 0, 1 }) {
            const Path64 out = SimplifyLoop(ring, tolerance, mode, obstacles);
            const double before = ClipperLib::Area(ring), after = ClipperLib::Area(out);
            ASSERT_GE(out.size(), 3u);
            EXPECT_GT(after, 0) << round;
            if (mode == 0) {
                EXPECT_GE(after, before) << round;
            } else {
                EXPECT_LE(after, before) << round;
            }
            if (out.size() < ring.size()) ++simplified;
            for (const Point64& p : ring)
                EXPECT_LE(DistanceToRing(p, out), static_cast<double>(tolerance) + 1e-9)
                    << round << " mode " << mode;
            EXPECT_TRUE(IsSimple(out)) << round << " mode " << mode;
            EXPECT_FALSE(Touches(out, hole)) << round << " mode " << mode;
        }
    }
    EXPECT_GT(simplified, 60);
}
