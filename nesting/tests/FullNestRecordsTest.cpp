// The nesting records: option defaults, contour area and box rules, layout order.

#include "nesting/FullNest.h"

#include <gtest/gtest.h>

#include <limits>

using namespace FullNest;

// Pins the values a caller gets without setting anything. Other tests lean on them, so changing a
// default means changing it here on purpose.
TEST(FullNestRecords, EngineOptionDefaults)
{
    const EngineOptions o;
    EXPECT_EQ(o.spacing, 0);
    EXPECT_EQ(o.border, 0);
    EXPECT_FALSE(o.partsInHoles);
    EXPECT_TRUE(o.mergeOutlines);
    EXPECT_EQ(o.density, 0);
    EXPECT_FALSE(o.prime);
    EXPECT_FALSE(o.both);
    EXPECT_TRUE(o.clustering);
    EXPECT_EQ(o.clusterThreadShare, 0.25);
    EXPECT_EQ(o.pairGainThreshold, 0.05);
    EXPECT_EQ(o.clusterTimeBudgetMs, 3000);
    EXPECT_EQ(o.tuningCount, 24);
    EXPECT_EQ(o.autoAdvance, 0);
    EXPECT_EQ(o.advanceStall, 0);
    EXPECT_FALSE(o.allSheets);
    EXPECT_EQ(o.simplify, 2.0);
    EXPECT_EQ(o.tolerance, 0.1);
    EXPECT_EQ(o.scale, 10000.0);
    EXPECT_EQ(o.freeRegionWeight, 0.25);
    EXPECT_EQ(o.threads, 0);
    EXPECT_EQ(o.populationSize, 10);
    EXPECT_EQ(o.mutationPercent, 10);
    EXPECT_EQ(o.migrationInterval, 50);
    EXPECT_EQ(o.restartPercent, 5);
    EXPECT_TRUE(o.trimNfps);
    EXPECT_EQ(o.unionBatch, 8);
    EXPECT_TRUE(o.progressiveRotation);
    EXPECT_TRUE(o.closeSlots);
    EXPECT_EQ(o.maxSlotWidth, 10.0);
    EXPECT_EQ(o.separatorThreadShare, 0.25);
    EXPECT_TRUE(o.nearby);
    // 1024 * 1024 * 1024 bytes, one gibibyte.
    EXPECT_EQ(o.cacheBudgetBytes, 1073741824u);
    EXPECT_EQ(o.seed, 0);
}

TEST(FullNestRecords, RecordsStartEmptyOrUnassigned)
{
    const Layout layout;
    // Index fields start at -1 because 0 is already a valid index.
    EXPECT_EQ(layout.container, -1);
    EXPECT_TRUE(layout.placements.empty());
    const NestPart part;
    EXPECT_EQ(part.geometryOwner, -1);
    const Item item;
    EXPECT_EQ(item.memberA, -1);
    EXPECT_EQ(item.memberB, -1);
    EXPECT_EQ(PreparedNest().rotationLevels, 1);
    EXPECT_TRUE(Box().IsEmpty());
}

TEST(FullNestRecords, ContourAreaSumsSignedRingsAndIgnoresDegenerateOnes)
{
    // The outer ring gives 100 and the hole, wound the other way, gives -4, which makes 96.
    const Contour square { { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } },
        { { { 2, 2 }, { 2, 4 }, { 4, 4 }, { 4, 2 } } } };
    EXPECT_EQ(ContourArea(square), 96);
    // Two points enclose nothing, so the ring adds 0.
    const Contour segment { { { 0, 0 }, { 10, 0 } }, {} };
    EXPECT_EQ(ContourArea(segment), 0);
    EXPECT_EQ(ContourArea(Contour {}), 0);
    // clockwise outer rings count negative: the list's area is a plain sum
    const Contour clockwise { { { 0, 0 }, { 0, 5 }, { 5, 5 }, { 5, 0 } }, {} };
    EXPECT_EQ(ContoursArea({ square, clockwise, segment }), 96 - 25);
}

TEST(FullNestRecords, BoxesComeFromOuterRingsAndSkipEmptyOnes)
{
    // The hole lies far outside the outer ring on purpose: if holes were counted, the box would
    // reach 200.
    const Contour a { { { -5, 2 }, { 10, 2 }, { 10, 30 } },
        { { { 100, 100 }, { 200, 100 }, { 200, 200 } } } };
    EXPECT_EQ(ContourBox(a), (Box { -5, 2, 10, 30 }));
    EXPECT_EQ(ContourBox(Contour {}), Box());
    const Contour b { { { 40, -7 }, { 41, -6 }, { 40, -6 } }, {} };
    // Left and top come from the smallest values, -5 and -7, right and bottom from the largest, 41
    // and 30. The empty contours add nothing.
    EXPECT_EQ(ContoursBox({ Contour {}, a, Contour {}, b }), (Box { -5, -7, 41, 30 }));
    const Box empty = ContoursBox({ Contour {}, Contour {} });
    EXPECT_EQ(empty, (Box { 0, 0, -1, -1 }));
    EXPECT_TRUE(empty.IsEmpty());

    Box merged;
    MergeBox(merged, Box { 0, 0, -1, 5 }); // empty: right < left
    EXPECT_TRUE(merged.IsEmpty());
    // The first real box replaces the empty one. A plain union with the empty box's 0, 0 corner
    // would pull left and top down to 0.
    MergeBox(merged, Box { 1, 1, 2, 2 });
    // Empty because right 4 is less than left 5; merging it would stretch the result to top 0 and
    // right 4.
    MergeBox(merged, Box { 5, 0, 4, 0 }); // empty again, skipped
    EXPECT_EQ(merged, (Box { 1, 1, 2, 2 }));
}

TEST(FullNestRecords, LayoutOrderTakesTheFirstRuleThatDecides)
{
    const auto make = [](double score, int sheets, double last, double density) {
        Layout l;
        l.score = score;
        // Default sheets are enough, as these cases differ only in how many there are.
        l.sheets.resize(static_cast<std::size_t>(sheets));
        l.last = last;
        l.density = density;
        return l;
    };
    // Stands in the density field as the largest double, so a pruned layout loses to one with an
    // ordinary density once score, sheets and last tie.
    constexpr double Pruned = std::numeric_limits<double>::max();
    // The score margin is relative: 1e-9 of 1000 is 1e-6, so a gap of 5e-7 ties and one of 1.1e-6
    // decides. The margins for last and density are tried at 5e-10 and 5e-13, both inside.
    struct Case
    {
        const char* what;
        Layout a, b;
        bool aBetter, bBetter;
    } cases[] = {
        { "larger score wins over everything else", make(1001, 3, 0.9, 9), make(1000, 1, 0.1, 0), true,
            false },
        { "scores within 1e-9 of the larger tie; fewer sheets decide", make(1000.0, 2, 0, 0),
            make(1000.0000005, 1, 0, 0), false, true },
        { "a difference just above the margin decides", make(1000.0, 1, 0, 0), make(1000.0000011, 1, 0, 0),
            false, true },
        { "equal sheets: the smaller last", make(50, 2, 0.3, 5), make(50, 2, 0.4, 1), true, false },
        { "lasts within 1e-9 tie; the smaller density", make(50, 2, 0.3, 5), make(50, 2, 0.3 + 5e-10, 4),
            false, true },
        { "densities within 1e-12 are equal", make(50, 1, 0, 1.0), make(50, 1, 0, 1.0 + 5e-13), false,
            false },
        { "a pruned layout loses on density", make(50, 1, 0, 0.7), make(50, 1, 0, Pruned), true, false },
        { "empty layouts are equal", Layout(), Layout(), false, false },
    };
    // Each pair is compared both ways round, so a tie has to give false twice and no pair may
    // claim to be better in both directions.
    for (const Case& c : cases) {
        EXPECT_EQ(LayoutBetter(c.a, c.b), c.aBetter) << c.what;
        EXPECT_EQ(LayoutBetter(c.b, c.a), c.bBetter) << c.what;
    }
}
