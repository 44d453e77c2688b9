// Minkowski sums, unions into normal form, shells, offsets, the prime angle, the
// minimum width, box accumulators, edge quadrilaterals and interior points.

#include "nesting/PolygonKernels.h"

#include "nesting/ContourHelpers.h"
#include "nesting/ConvexPieces.h"
#include "nesting/tests/NestingOracle.h"
#include "nesting/tests/NestingTestRings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace FullNest;
using testrings::Rect;
using testrings::Reversed;

namespace {

// Every outer ring counter-clockwise, every hole clockwise.
void ExpectNormal(const Contours& contours)
{
    // An empty set passes, so a test that needs a result has to check the count itself. The strict
    // comparisons also reject a ring of zero area.
    for (const Contour& c : contours) {
        EXPECT_GT(ClipperLib::Area(c.outer), 0);
        for (const Path64& h : c.holes)
            EXPECT_LT(ClipperLib::Area(h), 0);
    }
}

} // namespace

TEST(ConvexMinkowskiSum, MergesParallelEdgesAndStartsAtTheLowestSum)
{
    // Summing the square with itself pairs each edge with a parallel one. Unmerged they would give
    // eight vertices, four of them in the middle of a side.
    const Path64 unit { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    EXPECT_EQ(ConvexMinkowskiSum(unit, unit), (Path64 { { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } }));

    // a triangle whose lowest-then-leftmost vertex is not its first, and a square
    const Path64 triangle { { 10, 5 }, { 0, 5 }, { 4, 0 } };
    const Path64 square = testrings::Moved(Rect(0, 0, 3, 3), 100, 100);
    // The lowest vertices are (4, 0) and (100, 100), so the sum has to start at (104, 100)
    // although neither the triangle's first vertex nor its order suggests it.
    const Path64 sum = ConvexMinkowskiSum(triangle, square);
    // Three edges and four edges give at most seven. The triangle's top edge runs the same way as
    // the square's, so those two merge and the hull check below expects six.
    EXPECT_LE(sum.size(), 7u);
    EXPECT_EQ(sum.front(), (Point64 { 104, 100 }));
    // it is the convex hull of all pairwise vertex sums
    Path64 all;
    for (const Point64& a : triangle)
        for (const Point64& b : square)
            all.push_back(a + b);
    const Path64 hull = RingHull(all);
    // Equal area and equal vertex count are compared instead of the rings, because the two
    // functions may start at different vertices.
    EXPECT_EQ(ClipperLib::Area(sum), ClipperLib::Area(hull));
    EXPECT_EQ(sum.size(), hull.size());
}

TEST(ConvexMinkowskiSum, EqualsTheHullOfVertexSumsOnRandomConvexRings)
{
    // The fixed seed repeats the same rings in each run, so the round number printed on failure is
    // enough to find the case again.
    std::mt19937 rng(21);
    for (int round = 0; round < 50; ++round) {
        const Path64 a = RingHull(testrings::RandomStar(rng, 3 + round % 15, 10, 5000));
        const Path64 b
            = RingHull(testrings::Moved(testrings::RandomStar(rng, 3 + round % 9, 10, 3000), -700, 900));
        // A hull of fewer than three vertices is no polygon, so such a round is skipped.
        if (a.size() < 3 || b.size() < 3) continue;
        Path64 all;
        for (const Point64& p : a)
            for (const Point64& q : b)
                all.push_back(p + q);
        const Path64 hull = RingHull(all);
        const Path64 sum = ConvexMinkowskiSum(a, b);
        // the same points, from another start
        ASSERT_EQ(sum.size(), hull.size()) << round;
        // Ring equality depends on the first vertex, so the hull is rotated to begin where the sum
        // begins and then compared vertex by vertex, which also checks the direction.
        const auto start = std::find(hull.begin(), hull.end(), sum.front());
        ASSERT_NE(start, hull.end());
        Path64 rotated(start, hull.end());
        rotated.insert(rotated.end(), hull.begin(), start);
        EXPECT_EQ(sum, rotated) << round;
    }
}

TEST(UnionToContours, HolesFollowTheFillRuleAndRingDirections)
{
    const Path64 outer = Rect(0, 0, 100, 100);
    const Path64 inner = Rect(20, 20, 80, 80);
    // Inside the inner square the winding number is 2 when both rings run the same way and 0 when
    // they oppose. Non-zero therefore fills the first and leaves a hole in the second, while
    // even-odd sees two crossings and makes a hole both times. A lone clockwise ring winds -1,
    // which is still not zero.
    struct Case
    {
        const char* what;
        Paths64 rings;
        FillRule rule;
        std::size_t holes;
    } cases[] = {
        { "non-zero, both rings the same way: filled", { outer, inner }, FillRule::NonZero, 0 },
        { "non-zero, opposite ways: a hole", { outer, Reversed(inner) }, FillRule::NonZero, 1 },
        { "even-odd, the same way: a hole", { outer, inner }, FillRule::EvenOdd, 1 },
        { "even-odd, opposite ways: a hole", { outer, Reversed(inner) }, FillRule::EvenOdd, 1 },
        { "clockwise rings alone are still filled", { Reversed(outer) }, FillRule::NonZero, 0 },
    };
    for (const Case& c : cases) {
        const Contours out = UnionToContours(c.rings, c.rule);
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0].holes.size(), c.holes) << c.what;
        ExpectNormal(out);
    }
    // two overlapping squares become one contour
    EXPECT_EQ(UnionToContours({ Rect(0, 0, 10, 10), Rect(5, 5, 15, 15) }, FillRule::NonZero).size(), 1u);
    EXPECT_TRUE(UnionToContours({}, FillRule::NonZero).empty());
}

TEST(UnionToContours, IslandsFollowTheContourThatHoldsTheirHole)
{
    // two framed squares; the first frame's hole holds an island with a hole of its
    // own, which holds a second island
    const Paths64 rings { Rect(0, 0, 100, 100), Rect(10, 10, 90, 90), Rect(20, 20, 80, 80),
        Rect(30, 30, 70, 70), Rect(40, 40, 60, 60), Rect(200, 0, 300, 100), Rect(210, 10, 290, 90) };
    // All seven rings run the same way, so even-odd goes by nesting depth: odd depths are filled
    // and even depths are holes. The five nested squares give three contours and the second frame
    // a fourth.
    const Contours out = UnionToContours(rings, FillRule::EvenOdd);
    ExpectNormal(out);
    ASSERT_EQ(out.size(), 4u);
    // Contours are looked up by their box because the test fixes no order between the two separate
    // frames, only that of the islands behind their frame.
    const auto indexOf = [&out](const Box& box) {
        for (std::size_t i = 0; i < out.size(); ++i)
            if (ContourBox(out[i]) == box) return static_cast<int>(i);
        return -1;
    };
    // each island right after the contour whose hole holds it
    const int frame = indexOf({ 0, 0, 100, 100 }), island = indexOf({ 20, 20, 80, 80 }),
              inner = indexOf({ 40, 40, 60, 60 });
    ASSERT_GE(frame, 0);
    EXPECT_EQ(island, frame + 1);
    EXPECT_EQ(inner, island + 1);
    EXPECT_GE(indexOf({ 200, 0, 300, 100 }), 0);
    EXPECT_EQ(out[frame].holes.size(), 1u);
    EXPECT_EQ(out[island].holes.size(), 1u);
    EXPECT_EQ(out[inner].holes.size(), 0u);
    // Net areas are 3600 for the frame, 2000 for the island, 400 for the innermost square and 3600
    // for the second frame, 9600 in all.
    EXPECT_EQ(ContoursArea(out), 100 * 100 - 80 * 80 + 60 * 60 - 40 * 40 + 20 * 20 + 100 * 100 - 80 * 80);
}

TEST(ClipContours, OperationsOneToFourAgreeWithTheOracle)
{
    std::mt19937 rng(8);
    for (int round = 0; round < 10; ++round) {
        const Contours a { { testrings::RandomStar(rng, 30, 200, 1000), {} } };
        const Contours b { { testrings::Moved(testrings::RandomStar(rng, 20, 200, 900), 300, -100), {} } };
        for (int op = 1; op <= 4; ++op) {
            const Contours out = ClipContours(a, op, b);
            ExpectNormal(out);
            // ClipContours numbers its operations from 1 and the oracle from 0, hence op - 1.
            const double expected
                = testoracle::ClipArea(op - 1, testoracle::ToRings(a), testoracle::ToRings(b));
            // The tolerance is relative for large results; the added 1 keeps it usable when the
            // expected area is zero or tiny.
            EXPECT_NEAR(ContoursArea(out), expected, 1e-6 * std::fabs(expected) + 1) << round << " op " << op;
        }
        // Numbers just outside 1 to 4 must give nothing and not fall back to one of the
        // operations.
        EXPECT_TRUE(ClipContours(a, 0, b).empty());
        EXPECT_TRUE(ClipContours(a, 5, b).empty());
    }
}

TEST(OuterShells, FillsHolesAndJoinsTouchingOuterRings)
{
    const Contours holed { { Rect(0, 0, 10, 10), { Reversed(Rect(2, 2, 8, 8)) } },
        { Rect(10, 0, 20, 10), {} } };
    // The squares share the edge x = 10, so they join. With its 6 by 6 hole kept, the first would
    // bring the total to 164 and not 200.
    const Contours shells = OuterShells(holed);
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_TRUE(shells[0].holes.empty());
    EXPECT_EQ(ContoursArea(shells), 200);
}

TEST(OffsetContours, ZeroDeltaCleansAndOtherDeltasGrowOrShrink)
{
    // a ring that runs round twice over a part of itself: the non-zero union
    // cleans it without offsetting anything
    const Contours overlapping {
        { { { 0, 0 }, { 20, 0 }, { 20, 10 }, { 0, 10 }, { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, {} }
    };
    const Contours clean = OffsetContours(overlapping, 0, 0.25, ClipperLib::Round);
    ASSERT_EQ(clean.size(), 1u);
    // The ring covers its left 10 by 10 half twice, so its plain signed area is 300; the union
    // counts that half once.
    EXPECT_EQ(ContoursArea(clean), 200);
    EXPECT_EQ(ContourBox(clean[0]), (Box { 0, 0, 20, 10 }));

    const Contours frame { { Rect(0, 0, 1000, 1000), { Reversed(Rect(300, 300, 700, 700)) } } };
    const Contours grown = OffsetContours(frame, 50, 0.25, ClipperLib::Square);
    ExpectNormal(grown);
    ASSERT_EQ(grown.size(), 1u);
    ASSERT_EQ(grown[0].holes.size(), 1u);
    EXPECT_EQ(ContourBox(grown[0]), (Box { -50, -50, 1050, 1050 }));
    // Growing the part by 50 shrinks the 400 wide hole to 300. The hole is passed as an outer
    // ring, and its clockwise direction makes the area negative.
    EXPECT_EQ(ContoursArea({ { grown[0].holes[0], {} } }), -300.0 * 300.0);
    const Contours shrunk = OffsetContours(frame, -100, 0.25, ClipperLib::Round);
    ExpectNormal(shrunk);
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_EQ(ContourBox(shrunk[0]), (Box { 100, 100, 900, 900 }));
    // The frame's wall is 300 thick and would lose 400 from both faces, so nothing is left.
    EXPECT_TRUE(OffsetContours(frame, -400, 0.25, ClipperLib::Round).empty());
}

TEST(PrimeAngle, PutsTheTightestRectangleOnTheAxes)
{
    // a 4 by 1 rectangle (large, so rounding the turned corners barely matters)
    const Contours rect { { Rect(0, 0, 400000, 100000), {} } };
    struct Case
    {
        // The expected angle is what is missing to the next multiple of 90: a part turned by 30
        // needs 60 more, one turned by 135 needs 45 to reach 180.
        double turn;
        double expected;
    } cases[] = { { 0, 0 }, { 30, 60 }, { 60, 30 }, { 90, 0 }, { -10, 10 }, { 135, 45 } };
    for (const Case& c : cases) {
        const Contours turned = RotateContours(rect, c.turn, false);
        EXPECT_NEAR(PrimeAngle(turned), c.expected, 1e-3) << c.turn;
        // turning the part by its prime angle puts it on the axes
        const Contours back = RotateContours(turned, PrimeAngle(turned), false);
        const Box box = ContoursBox(back);
        // The product of the sides is compared because the rectangle may end up lying or standing,
        // as after 30 + 60 = 90 degrees. Either way it is 400000 * 100000 = 4e10.
        const double w = static_cast<double>(box.right - box.left),
                     h = static_cast<double>(box.bottom - box.top);
        EXPECT_NEAR(w * h, 4e10, 4e10 * 1e-4) << c.turn;
    }
    // A point, a segment and an empty set enclose no area, so the angle is 0, even for the segment
    // drawn at 45 degrees.
    EXPECT_EQ(PrimeAngle({ { { { 5, 5 } }, {} } }), 0);
    EXPECT_EQ(PrimeAngle({ { { { 0, 0 }, { 10, 10 } }, {} } }), 0);
    EXPECT_EQ(PrimeAngle({}), 0);
}

TEST(MinimumWidth, IsTheNarrowestHullWidth)
{
    EXPECT_DOUBLE_EQ(MinimumWidth({ { Rect(0, 0, 10, 4), {} } }), 4);
    EXPECT_DOUBLE_EQ(MinimumWidth({ { { { 0, 0 }, { 10, 10 } }, {} } }), 0);
    // holes do not narrow a part; concavities do not either (the hull's width)
    EXPECT_DOUBLE_EQ(MinimumWidth({ { Rect(0, 0, 30, 20), { Reversed(Rect(1, 1, 29, 19)) } } }), 20);
    EXPECT_DOUBLE_EQ(MinimumWidth({ { testrings::LHexagon(), {} } }), 20);
    // Across either leg the triangle is 100 wide, but from the hypotenuse to the right angle only
    // about 70.7.
    EXPECT_NEAR(MinimumWidth({ { { { 0, 0 }, { 100, 0 }, { 0, 100 } }, {} } }), 100 / std::sqrt(2.0), 1e-9);
    const double w = MinimumWidth(RotateContours({ { Rect(0, 0, 100000, 30000), {} } }, 33, false));
    EXPECT_NEAR(w, 30000, 2);
}

TEST(BoxAccumulators, StartFromTheFirstExtent)
{
    // A default Box must count as empty. Were it taken for a box at the origin, the first point
    // would give { 0, -3, 5, 0 }.
    Box points;
    ExtendPointBounds(points, { 5, -3 });
    EXPECT_EQ(points, (Box { 5, -3, 5, -3 }));
    ExtendPointBounds(points, { -1, 7 });
    EXPECT_EQ(points, (Box { -1, -3, 5, 7 }));

    PlacedBox placed;
    // The box is shifted by (100, 50) before it is added, so it covers 100 to 110 across and 50 to
    // 70 down.
    ExtendPlacedBounds(placed, Box { 0, 0, 10, 20 }, 100, 50);
    EXPECT_TRUE(placed.valid);
    EXPECT_EQ(placed.left, 100);
    EXPECT_EQ(placed.bottom, 70);
    ExtendPlacedBounds(placed, Box { -5, -5, 5, 5 }, 0, 0);
    EXPECT_EQ(placed.left, -5);
    EXPECT_EQ(placed.top, -5);
    EXPECT_EQ(placed.right, 110);
    EXPECT_EQ(placed.bottom, 70);
}

TEST(EdgeQuads, OneNonNegativeQuadPerEdgePair)
{
    Paths64 quads;
    EdgeQuads(Rect(0, 0, 10, 10), Reversed(testrings::Moved(Rect(0, 0, 3, 5), -50, 7)), quads);
    // Four edges times four edges. Parallel pairs collapse to quads without area, which is why the
    // area check below admits zero, and the reversed second ring tests that direction does not
    // make areas negative.
    ASSERT_EQ(quads.size(), 16u);
    for (const Path64& q : quads) {
        EXPECT_EQ(q.size(), 4u);
        EXPECT_GE(ClipperLib::Area(q), 0);
    }
    // A single point has no edge. The count staying at 16 shows that the call adds nothing and
    // does not clear what the vector holds.
    EdgeQuads({ { 1, 1 } }, Rect(0, 0, 1, 1), quads);
    EXPECT_EQ(quads.size(), 16u);
    // the quads' union is the sum of the boundaries: for two squares a square frame
    const Contours frame = UnionToContours(quads, FillRule::NonZero);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(ContourBox(frame[0]), (Box { -50, 7, -37, 22 }));
    // The hole is where the 3 by 5 rectangle fits inside the square without touching its boundary,
    // 7 by 5 units.
    EXPECT_EQ(frame[0].holes.size(), 1u);
}

TEST(InteriorPoint, TakesTheLeftmostSpanOfTheMiddleLine)
{
    // a U whose middle line crosses both arms
    const Path64 u { { 0, 0 }, { 30, 0 }, { 30, 20 }, { 20, 20 }, { 20, 10 }, { 10, 10 }, { 10, 20 },
        { 0, 20 } };
    EXPECT_EQ(InteriorPoint(u), (Point64 { 5, 10 }));
    // The middle line at 20.5 becomes y = 20, while the middle of the span at 15.5 becomes x = 16.
    EXPECT_EQ(InteriorPoint(Rect(10, 10, 21, 31)), (Point64 { 16, 20 }));
    // a flat ring never crosses its middle line
    EXPECT_EQ(InteriorPoint({ { 7, 3 }, { 20, 3 }, { 9, 3 } }), (Point64 { 7, 3 }));
    // Without a vertex to fall back on, the result is a default point.
    EXPECT_EQ(InteriorPoint({}), (Point64 {}));
}
