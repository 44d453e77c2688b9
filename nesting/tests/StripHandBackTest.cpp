// The strip optimiser's hand-back as the caller receives it: placements and
// width on the float grid, and the final check run on exactly those values.
// The suite also builds these cases against the hand-back compiled at the
// release build's optimisation (nesting_release_tests), where GCC 12 once
// dropped the rounding to float that the -O1 build keeps.

#include "nesting/StripHandBack.h"
#include "core/FloatRounding.h"
#include "nesting/StripOptimizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using StripOpt::ItemInput;
using StripOpt::PlacedCopy;
using StripOpt::Solution;

std::string Exact(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string At(const PlacedCopy& p)
{
    return "(" + Exact(p.x) + ", " + Exact(p.y) + ")";
}

ItemInput Square(float side, float at = 0)
{
    ItemInput item;
    item.points = { { at, at }, { at + side, at }, { at + side, at + side }, { at, at + side } };
    return item;
}

// Unit squares that touch where the search left them. The float literals
// are converted to double by the compiler, exactly: the expected values do
// not go through the rounding under test. Where the nearest floats would put
// one square a step over the other, one of them takes a float a step or two
// further off instead.
TEST(StripHandBack, SettlingHandsBackTheNearestFloats)
{
    struct Case
    {
        const char* what;
        std::vector<PlacedCopy> placements;
        std::vector<std::array<float, 2>> nearest;
        double within; // of the nearest floats
    } cases[] = {
        { "side by side at 0.1 and 1.1", { { 0, 0.0f, 0.1, 0.0 }, { 0, 0.0f, 1.1, 0.0 } },
            { { 0.1f, 0.0f }, { 1.1f, 0.0f } }, 0 },
        { "stacked at 0.1 and 1.1, 0.7 along", { { 0, 0.0f, 0.7, 0.1 }, { 0, 0.0f, 0.7, 1.1 } },
            { { 0.7f, 0.1f }, { 0.7f, 1.1f } }, 0 },
        { "side by side at 0.3 and 1.3, where the nearest floats overlap",
            { { 0, 0.0f, 0.3, 0.0 }, { 0, 0.0f, 1.3, 0.0 } }, { { 0.3f, 0.0f }, { 1.3f, 0.0f } },
            3 * std::ldexp(1.0, -23) },
    };
    const std::vector<ItemInput> items { Square(1) };
    for (const Case& c : cases) {
        Solution s;
        s.placements = c.placements;
        s.stripWidth = 3;
        EXPECT_EQ(StripOpt::SettleLayout(10.0f, items, std::ldexp(1.0, -21), s), 0) << c.what << ": no moves";
        ASSERT_EQ(s.placements.size(), c.nearest.size()) << c.what;
        for (std::size_t i = 0; i < c.nearest.size(); ++i) {
            const PlacedCopy& p = s.placements[i];
            EXPECT_TRUE(IsFloat(p.x) && IsFloat(p.y)) << c.what << ": copy " << i << " at " << At(p);
            if (c.within == 0) {
                // As text to 17 digits, which tells every double apart.
                EXPECT_EQ(Exact(p.x), Exact(c.nearest[i][0])) << c.what << ": copy " << i;
                EXPECT_EQ(Exact(p.y), Exact(c.nearest[i][1])) << c.what << ": copy " << i;
            } else {
                EXPECT_NEAR(p.x, double(c.nearest[i][0]), c.within) << c.what << ": copy " << i;
                EXPECT_NEAR(p.y, double(c.nearest[i][1]), c.within) << c.what << ": copy " << i;
            }
        }
        EXPECT_TRUE(IsFloat(s.stripWidth)) << c.what;
        EXPECT_EQ(StripOpt::LayoutFault(10.0f, items, s), "") << c.what;
    }
}

// The check refuses what the interface could not hand back as checked: a
// placement or a width that is no float, even where the layout itself is
// clear.
TEST(StripHandBack, TheCheckRefusesValuesOffTheFloatGrid)
{
    const std::vector<ItemInput> items { Square(1) };
    struct Case
    {
        const char* what;
        double x;
        double y;
        double width;
        std::string fault;
    } cases[] = {
        { "on the grid", double(1.1f), double(0.1f), 3, "" },
        { "x off the grid", 1.1, 0, 3, "copy 1 lies off the float grid" },
        { "y off the grid", 1.5, 0.1, 3, "copy 1 lies off the float grid" },
        { "width off the grid", 1.5, 0, 3.1, "the strip width lies off the float grid" },
    };
    for (const Case& c : cases) {
        Solution s;
        s.placements = { { 0, 0.0f, 0.0, 0.0 }, { 0, 0.0f, c.x, c.y } };
        s.stripWidth = c.width;
        EXPECT_EQ(StripOpt::LayoutFault(10.0f, items, s), c.fault) << c.what;
    }
}

// A whole run whose search places the copies at tenths of a millimetre
// (outlines drawn at 0.1 from their origin): every layout reported and the
// final one come back on the float grid, and the final one passes the check.
TEST(StripHandBack, ARunHandsBackFloatsThatPassTheCheck)
{
    ItemInput square = Square(1, 0.1f);
    square.demand = 3;
    square.hasRotations = true;
    square.rotations = { 0 };
    const std::vector<ItemInput> items { square };
    StripOpt::Settings settings;
    settings.exploreNs = 200'000'000;
    settings.compressNs = 100'000'000;
    settings.threads = 1;
    settings.seed = 7;
    std::vector<std::string> offGrid;
    const Solution final = StripOpt::Optimise(2.5f, items, settings, [&](const Solution& s, StripOpt::Phase) {
        for (const PlacedCopy& p : s.placements)
            if (!IsFloat(p.x) || !IsFloat(p.y)) offGrid.push_back(At(p));
    });
    EXPECT_TRUE(offGrid.empty()) << offGrid.size() << " reported placements off the grid, e.g. "
                                 << offGrid[0];
    ASSERT_EQ(final.placements.size(), 3u);
    for (const PlacedCopy& p : final.placements)
        EXPECT_TRUE(IsFloat(p.x) && IsFloat(p.y)) << At(p);
    EXPECT_EQ(StripOpt::LayoutFault(2.5f, items, final), "");
}

} // namespace
