/*
 * Checks the free functions the engine builds on, with inputs small enough to work out by hand:
 * direction draws, the population sort, cluster bookkeeping, polygon clean-up, the preview path
 * and error reporting. The tests share no state, and those that need randomness seed their own
 * generator, so a run repeats. Polygon results are compared either directly or through the
 * oracle's clipped areas, where a difference of one square unit is tolerated. Outer rings are
 * expected to have positive area and holes negative.
 */
#include "NestingOracle.h"
#include "NestingTestRings.h"

#include "nesting/ContourHelpers.h"
#include "nesting/EngineOperations.h"
#include "nesting/PreparationHelpers.h"

#include <QString>

#include <gtest/gtest.h>

#include <array>

using FullNest::Contours;
using FullNest::Path64;
using testrings::Rect;
using testrings::Reversed;

namespace {

// Coordinates are integers with 10000 units to the millimetre, so an area needs the factor twice:
// 48 square millimetres are 48 * Mm * Mm = 4.8e9 square units.
constexpr std::int64_t Mm = 10000;

} // namespace

// Goals 1 to 4 are fixed pushes and do not map in numeric order: 3 gives direction 3, but 4 gives
// 2. The repeats show that the generator has no influence on them.
TEST(PullDirection, PushesHaveTheirSideAndOtherGoalsDrawOne)
{
    std::mt19937 rng(7);
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(FullNest::PullDirection(1, rng), 0);
        EXPECT_EQ(FullNest::PullDirection(2, rng), 1);
        EXPECT_EQ(FullNest::PullDirection(3, rng), 3);
        EXPECT_EQ(FullNest::PullDirection(4, rng), 2);
    }
    for (const int goal : { 0, 5, -1 }) {
        std::array<int, 4> seen {};
        for (int k = 0; k < 400; ++k)
            ++seen[static_cast<std::size_t>(FullNest::PullDirection(goal, rng))];
        // 400 draws over four directions average 100 each. The bound of 60 leaves room for chance
        // but catches a direction that is left out or strongly disfavoured.
        for (const int n : seen)
            EXPECT_GT(n, 60) << goal;
    }
}

TEST(SortPopulation, BestFirstAndEqualLayoutsKeepTheirOrder)
{
    // Sizes on either side of the insertion-sort limit must sort alike.
    for (const int size : { 0, 1, 5, 32, 33, 80 }) {
        std::vector<FullNest::FullNestEngine::Individual> population(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) {
            FullNest::Layout& l = population[static_cast<std::size_t>(i)].layout;
            // For i = 0 to 4 this gives 0, 2, 4, 1, 3 and then repeats, so five individuals are
            // enough to include the best score, 4.
            l.score = (i * 7) % 5; // ties in score ...
            l.density = (i % 2) ? 1.0 : 1.0 + 1e-13; // ... and in density within its margin
            population[static_cast<std::size_t>(i)].order = { i }; // the original index
        }
        FullNest::SortPopulation(population);
        for (int i = 1; i < size; ++i) {
            const auto& a = population[static_cast<std::size_t>(i - 1)];
            const auto& b = population[static_cast<std::size_t>(i)];
            ASSERT_FALSE(FullNest::LayoutBetter(b.layout, a.layout)) << size << " at " << i;
            // Neither neighbour beats the other, so they count as equal and their original indices
            // must still ascend. This is the check that the sort is stable.
            if (!FullNest::LayoutBetter(a.layout, b.layout)) {
                ASSERT_LT(a.order[0], b.order[0]) << size << " at " << i;
            }
        }
        if (size >= 5) {
            EXPECT_EQ(population.front().layout.score, 4);
        }
    }
}

TEST(PlacedParts, AClusterItemBringsItsMembers)
{
    FullNest::PreparedNest p;
    // The last two numbers of a row are the indices of a cluster's members, with -1 for none. Item
    // 3 joins items 1 and 2, so placing 0 and 3 has to report all four, the cluster's own index
    // included.
    p.items = { { 0, 0, 0, -1, -1 }, { 0, 1, 0, -1, -1 }, { 1, 0, 1, -1, -1 }, { -1, 0, 2, 1, 2 } };
    std::unordered_set<int> items;
    FullNest::Placement single, cluster;
    single.item = 0;
    cluster.item = 3;
    FullNest::PlacedParts(p, { single, cluster }, items);
    EXPECT_EQ(items, (std::unordered_set<int> { 0, 1, 2, 3 }));
}

TEST(RectangleFreeArea, TheCentresWhereTheRectangleFits)
{
    // A 10 mm square and a 4 x 2 mm rectangle: centres from 2 to 8 across, 1 to 9 up.
    const FullNest::Paths64 square { Rect(0, 0, 10 * Mm, 10 * Mm) };
    const Contours free = FullNest::RectangleFreeArea(square, 2.0, 2 * Mm);
    ASSERT_EQ(free.size(), 1u);
    EXPECT_EQ(FullNest::ContoursBox(free), (FullNest::Box { 2 * Mm, 1 * Mm, 8 * Mm, 9 * Mm }));
    // The centres span 8 - 2 = 6 mm by 9 - 1 = 8 mm, hence 48 square millimetres.
    EXPECT_DOUBLE_EQ(FullNest::ContoursArea(free), 48.0 * Mm * Mm);

    // A hole keeps the rectangle away from it too; too small a region gives nothing.
    const FullNest::Paths64 holed { Rect(0, 0, 20 * Mm, 10 * Mm),
        Reversed(Rect(9 * Mm, 4 * Mm, 11 * Mm, 6 * Mm)) };
    // A hole grows by half the rectangle on each side: 9 to 11 across becomes 7 to 13, and 4 to 6
    // up becomes 3 to 7.
    const Contours around = FullNest::RectangleFreeArea(holed, 2.0, 2 * Mm);
    const Contours expected { { Rect(2 * Mm, 1 * Mm, 18 * Mm, 9 * Mm),
        { Reversed(Rect(7 * Mm, 3 * Mm, 13 * Mm, 7 * Mm)) } } };
    EXPECT_NEAR(testoracle::XorArea(around, expected), 0, 1);
    EXPECT_TRUE(FullNest::RectangleFreeArea({ Rect(0, 0, 3 * Mm, 3 * Mm) }, 2.0, 2 * Mm).empty());
}

TEST(IsSmallOrNarrow, ASlotIsNarrowWhateverItsArea)
{
    // The first limit is a width of 2 mm, the second an area of 50 square millimetres; falling
    // below either is enough. The slot has area 100 but is 1 mm wide, the 5 x 5 square is wide
    // enough but has area 25. The 3 x 30 strip passes both. Rings of both orientations are used,
    // so the sign of the area must not matter.
    const FullNest::IsSmallOrNarrow test { 2.0 * Mm, 50.0 * Mm * Mm };
    struct Row
    {
        const char* what;
        Path64 ring;
        bool useless;
    };
    const Row rows[] = {
        { "1 x 100 slot", Reversed(Rect(0, 0, 1 * Mm, 100 * Mm)), true },
        { "5 x 5 square", Rect(0, 0, 5 * Mm, 5 * Mm), true },
        { "8 x 8 square", Reversed(Rect(0, 0, 8 * Mm, 8 * Mm)), false },
        { "3 x 30 strip", Rect(0, 0, 3 * Mm, 30 * Mm), false },
    };
    for (const Row& r : rows)
        EXPECT_EQ(test(r.ring), r.useless) << r.what;
}

TEST(FillSmallHoles, SmallAndNarrowHolesGoAndIslandsInThemMerge)
{
    // A plate with a slot, a small hole, a large hole and an island in the slot's
    // neighbour: only the large hole stays.
    Contours plate { { Rect(0, 0, 100 * Mm, 100 * Mm),
                         { Reversed(Rect(10 * Mm, 10 * Mm, 11 * Mm, 60 * Mm)),
                             Reversed(Rect(20 * Mm, 20 * Mm, 23 * Mm, 23 * Mm)),
                             Reversed(Rect(40 * Mm, 40 * Mm, 90 * Mm, 90 * Mm)) } },
        { Rect(50 * Mm, 50 * Mm, 60 * Mm, 60 * Mm), {} } };
    const double area = FullNest::ContoursArea(plate);
    // The slot's area of 50 is above the limit of 20, so it goes for its 1 mm width; the 3 x 3
    // hole goes for its area of 9. The island lies in the large hole and therefore remains a
    // contour of its own.
    EXPECT_EQ(FullNest::FillSmallHoles(plate, 2 * Mm, 20.0 * Mm * Mm), 2);
    ASSERT_EQ(plate.size(), 2u);
    EXPECT_EQ(plate[0].holes.size(), 1u);
    EXPECT_DOUBLE_EQ(FullNest::ContoursArea(plate), area + (50.0 + 9.0) * Mm * Mm);

    // An island inside a removed hole merges into its outline.
    Contours nested { { Rect(0, 0, 100 * Mm, 100 * Mm),
                          { Reversed(Rect(10 * Mm, 10 * Mm, 14 * Mm, 14 * Mm)) } },
        { Rect(11 * Mm, 11 * Mm, 13 * Mm, 13 * Mm), {} } };
    EXPECT_EQ(FullNest::FillSmallHoles(nested, 0, 100.0 * Mm * Mm), 1);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_TRUE(nested[0].holes.empty());
    // The island's 4 square millimetres must not be counted on top of the filled plate, so the
    // total is exactly 100 x 100.
    EXPECT_DOUBLE_EQ(FullNest::ContoursArea(nested), 10000.0 * Mm * Mm);
}

// Simplifying may move an outline to one side only: outwards for parts, so that nothing of the
// real shape is lost, and inwards for regions, so that no space is invented.
TEST(SimplifyContours, PartsOnlyGrowRegionsOnlyShrinkAndRingsNeverMeet)
{
    // A rough plate with a rough hole.
    std::mt19937 rng(11);
    Path64 outer = testrings::RandomStar(rng, 200, 44 * Mm, 46 * Mm);
    Path64 hole = Reversed(testrings::RandomStar(rng, 150, 20 * Mm, 21 * Mm));
    const Contours plate { { outer, { hole } } };
    const auto oracleRings = [](const Contours& c) { return testoracle::ToRings(c); };
    for (const int outward : { 1, 0 }) {
        Contours c = plate;
        FullNest::SimplifyContours(c, 2 * Mm, outward ? 0 : 1, outward ? 1 : 0);
        EXPECT_LT(FullNest::CountVertices(c), FullNest::CountVertices(plate)) << outward;
        // Outward: the plate lies within the simplified one; inward the other way round.
        const Contours& inner = outward ? plate : c;
        const Contours& outerC = outward ? c : plate;
        // The clipped area is what the inner shape has outside the outer one; zero within rounding
        // means containment.
        EXPECT_NEAR(testoracle::ClipArea(2, oracleRings(inner), oracleRings(outerC)), 0, 1) << outward;
        ASSERT_EQ(c.size(), 1u);
        ASSERT_EQ(c[0].holes.size(), 1u);
        EXPECT_GT(ClipperLib::Area(c[0].outer), 0);
        EXPECT_LT(ClipperLib::Area(c[0].holes[0]), 0);
        // The hole stays inside the outer ring.
        EXPECT_NEAR(
            testoracle::ClipArea(2, testoracle::ToRings(FullNest::Paths64 { Reversed(c[0].holes[0]) }),
                testoracle::ToRings(FullNest::Paths64 { c[0].outer })),
            0, 1);
    }
    Contours unchanged = plate;
    // A tolerance of zero must leave every vertex as it was, even with outward simplification
    // asked for.
    FullNest::SimplifyContours(unchanged, 0, 0, 1);
    EXPECT_EQ(unchanged, plate);
}

TEST(RemoveTinyContours, ContoursAndHolesBelowTheAreaGo)
{
    Contours c { { Rect(0, 0, 10, 10),
                     { Reversed(Rect(1, 1, 2, 2)), Reversed(Rect(3, 3, 8, 8)), { { 5, 5 }, { 6, 6 } } } },
        { Rect(20, 0, 22, 2), {} }, { { { 30, 0 }, { 40, 0 } }, {} }, { Rect(50, 0, 60, 10), {} } };
    // With a limit of 5, the 1 x 1 hole and the 2 x 2 contour (area 4) go, as do the two-point
    // rings, whose area is zero. The 5 x 5 hole has a negative area of -25 and stays, so the
    // comparison is by magnitude. The survivors keep their order.
    FullNest::RemoveTinyContours(c, 5);
    const Contours expected { { Rect(0, 0, 10, 10), { Reversed(Rect(3, 3, 8, 8)) } },
        { Rect(50, 0, 60, 10), {} } };
    EXPECT_EQ(c, expected);
}

TEST(PicturePath, YPointsDownWithATenPixelMargin)
{
    const Contours c { { Rect(0, 0, 100, 50), { Reversed(Rect(10, 10, 20, 20)) } } };
    const FullNest::Box box { 0, 0, 100, 50 };
    // The plate is shifted by 100 to meet the box's left edge, then scaled by 2: x = 0 lands at (0
    // + 100 - 100) * 2 + 10 = 10, and y = 0 at (50 - 0) * 2 + 10 = 110.
    const QPainterPath path = FullNest::PicturePath(c, 100, 0, { 100, 0, 200, 50 }, 2.0);
    EXPECT_EQ(path.fillRule(), Qt::OddEvenFill);
    EXPECT_EQ(path.boundingRect(), QRectF(10, 10, 200, 100));
    EXPECT_EQ(path.elementAt(0).x, 10);
    EXPECT_EQ(path.elementAt(0).y, 110); // y = 0 is the bottom
    // The hole is a subpath of its own: its inside is not filled.
    const QPainterPath plain = FullNest::PicturePath(c, 0, 0, box, 1.0);
    // At scale 1, pixel (15, 55) is the point (5, 5) in the plate, and pixel (25, 45) is (15, 15),
    // inside the hole.
    EXPECT_TRUE(plain.contains(QPointF(15, 55)));
    EXPECT_FALSE(plain.contains(QPointF(25, 45)));
}

TEST(Fail, TranslatesIntoTheErrorAndIsFalse)
{
    QString error;
    EXPECT_FALSE(FullNest::Fail(&error, "Invalid nesting scale."));
    EXPECT_EQ(error, QStringLiteral("Invalid nesting scale."));
    // Callers may pass no error string; the result is false all the same, so a function can return
    // the call directly.
    EXPECT_FALSE(FullNest::Fail(nullptr, "Invalid nesting scale."));
}
