// The exact decision whether two outlines share area: touching along edges,
// at corners or from inside a pocket is no shared area; a sliver one unit
// thin is, at any reach up to the exact limit, in either orientation.

#include "nesting/SharedArea.h"

#include "nesting/tests/NestingOracle.h"
#include "nesting/tests/NestingTestRings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace FullNest;
using testrings::Moved;
using testrings::Rect;
using testrings::Reversed;

TEST(SharedArea, TellsTouchingFromSharing)
{
    // A cup 10 wide with walls 2 thick: its pocket runs from 2 to 8 above 2.
    const Path64 cup { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 8, 10 }, { 8, 2 }, { 2, 2 }, { 2, 10 }, { 0, 10 } };
    const std::int64_t far = std::int64_t(1) << SharedAreaBits;
    struct Case
    {
        const char* what;
        Path64 a;
        Path64 b;
        bool shared;
    } cases[] = {
        { "side by side", Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), false },
        { "a unit over", Rect(0, 0, 10, 10), Rect(9, 0, 19, 10), true },
        { "apart", Rect(0, 0, 10, 10), Rect(11, 0, 21, 10), false },
        { "corner to corner", Rect(0, 0, 10, 10), Rect(10, 10, 20, 20), false },
        { "along half an edge", Rect(0, 0, 10, 10), Rect(5, 10, 15, 20), false },
        { "the same square", Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), true },
        { "inside, on one side", Rect(0, 0, 10, 10), Rect(0, 2, 4, 6), true },
        { "a cross of bars", Rect(0, 4, 10, 6), Rect(4, 0, 6, 10), true },
        { "a block in a pocket just as wide", cup, Rect(2, 2, 8, 6), false },
        { "a block a unit too wide for the pocket", cup, Rect(2, 2, 9, 6), true },
        { "a block over the pocket's rim", cup, Rect(1, 9, 7, 12), true },
        { "a tip on an edge", Rect(0, 0, 10, 10), Path64 { { 5, 10 }, { 8, 20 }, { 2, 20 } }, false },
        { "a tip a unit in", Rect(0, 0, 10, 10), Path64 { { 5, 9 }, { 8, 20 }, { 2, 20 } }, true },
        { "a tip on a corner", Rect(0, 0, 10, 10), Path64 { { 10, 10 }, { 20, 12 }, { 12, 20 } }, false },
        { "an L and a square in its bend", testrings::LHexagon(), Rect(10, 10, 20, 20), false },
        { "a square a unit into the bend", testrings::LHexagon(), Rect(9, 10, 20, 20), true },
        { "straight runs, repeats and a spike",
            Path64 { { 0, 0 }, { 5, 0 }, { 5, 0 }, { 10, 0 }, { 10, 10 }, { 10, 14 }, { 10, 10 }, { 0, 10 } },
            Rect(10, 0, 20, 10), false },
        { "a ring of no area", Path64 { { 0, 0 }, { 10, 0 }, { 20, 0 } }, Rect(0, -5, 20, 5), false },
        { "a unit over at the exact limit", Rect(far - 20, far - 20, far - 10, far - 10),
            Rect(far - 11, far - 20, far - 1, far - 10), true },
        { "side by side at the exact limit", Rect(far - 20, far - 20, far - 10, far - 10),
            Rect(far - 10, far - 20, far, far - 10), false },
        { "a unit sliver along a long edge", Rect(0, 0, 1 << 30, 1 << 30),
            Rect((1 << 30) - 1, 7, std::int64_t(1) << 31, (1 << 30) - 7), true },
    };
    for (const Case& c : cases)
        for (int turn = 0; turn < 4; ++turn) {
            const Path64 a = turn & 1 ? Reversed(c.a) : c.a, b = turn & 2 ? Reversed(c.b) : c.b;
            const std::string what = std::string(c.what) + (turn & 1 ? ", first reversed" : "")
                + (turn & 2 ? ", second reversed" : "");
            EXPECT_EQ(RingsShareArea(a, b), c.shared) << what;
            EXPECT_EQ(RingsShareArea(b, a), c.shared) << what << ", swapped";
        }
}

namespace {

// A simple ring through lattice points of [0, side]^2, in the order of their
// angles round their centroid: it lies inside their hull, so the ring is
// star-shaped round it. Points in the direction of an earlier one are left
// out.
Path64 LatticeRing(std::mt19937& rng, int points, int side)
{
    std::uniform_int_distribution<int> coordinate(0, side);
    std::vector<Point64> drawn;
    Point64 sum;
    for (int k = 0; k < points; ++k) {
        drawn.emplace_back(coordinate(rng), coordinate(rng));
        sum = Point64(sum.x + drawn.back().x, sum.y + drawn.back().y);
    }
    // Directions from the centroid, times the count to stay on the lattice.
    std::vector<std::pair<Point64, Point64>> kept;
    for (const Point64& p : drawn) {
        const Point64 d(p.x * points - sum.x, p.y * points - sum.y);
        bool taken = d == Point64();
        for (const auto& [e, q] : kept)
            taken = taken || (d.x * e.y == d.y * e.x && d.x * e.x + d.y * e.y > 0);
        if (!taken) kept.emplace_back(d, p);
    }
    std::sort(kept.begin(), kept.end(), [](const auto& u, const auto& v) {
        return std::atan2(double(u.first.y), double(u.first.x))
            < std::atan2(double(v.first.y), double(v.first.x));
    });
    Path64 ring;
    for (const auto& [d, p] : kept)
        ring.push_back(p);
    return ring;
}

} // namespace

// Small lattice rings, often touching at corners and along edges, against
// the reference clipper's intersection at a scale where its rounding of
// crossings is far below the least area two such rings can share.
TEST(SharedArea, AgreesWithTheReferenceClipperOnLatticeRings)
{
    std::mt19937 rng(183);
    std::uniform_int_distribution<int> shift(-6, 6), count(3, 7);
    constexpr std::int64_t scale = std::int64_t(1) << 30;
    const auto scaled = [](Path64 ring) {
        for (Point64& p : ring)
            p = Point64(p.x * scale, p.y * scale);
        return ring;
    };
    int shared = 0;
    for (int round = 0; round < 3000; ++round) {
        const Path64 a = LatticeRing(rng, count(rng), 6);
        Path64 b = Moved(LatticeRing(rng, count(rng), 6), shift(rng), shift(rng));
        if (round % 2) b = Reversed(b);
        const double area = testoracle::ClipArea(
            0, testoracle::ToRings(Paths64 { scaled(a) }), testoracle::ToRings(Paths64 { scaled(b) }));
        const bool expected = std::fabs(area) > 1e6;
        shared += expected;
        ASSERT_EQ(RingsShareArea(a, b), expected) << "round " << round << ", clipper area " << area;
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(shared, 300);
    EXPECT_LT(shared, 2700);
}
