// The small moves that part copies a little over one another, all at once:
// a dovetail back into its socket exactly, a row of copies along a strip
// just long enough, a copy between two neighbours, and what they leave to
// other moves.

#include "nesting/ContactRelaxation.h"
#include "core/FloatRounding.h"
#include "nesting/StripHandBack.h"

#include "StripLayoutCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using StripOpt::ItemInput;
using StripOpt::PlacedCopy;
using StripOpt::Solution;

// What the moves decide, however slow the machine: no deadline.
constexpr StripOpt::Deadline None {};

ItemInput Box(std::uint64_t id, float w, float h)
{
    ItemInput item;
    item.id = id;
    item.points = { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
    return item;
}

Solution Layout(std::vector<PlacedCopy> placements, double width)
{
    Solution s;
    s.placements = std::move(placements);
    s.stripWidth = width;
    return s;
}

// A piece with a dovetail on its right beside one with the socket on its
// left, filling a strip 100 high, the socket's piece a little off the
// place where the dovetail fits it. Only that place shares no area (the
// dovetail widens outward: no move of one piece alone parts them), and the
// pieces come back to it exactly, although they lie in different binades
// of the floats, their moves a fraction of a millimetre.
TEST(ContactRelaxation, ADovetailGoesBackIntoItsSocketExactly)
{
    const std::vector<ItemInput> items { striplayouts::JigsawPiece(0, "FTFF"),
        striplayouts::JigsawPiece(1, "FFFS") };
    const double offsets[][2] = { { 2e-4, 0 }, { -1.5e-4, 0 }, { 0, 2.4e-4 }, { 1e-4, -1e-4 } };
    for (const auto& [dx, dy] : offsets) {
        const std::string what = std::to_string(dx) + ", " + std::to_string(dy);
        Solution s = Layout({ { 0, 0.0f, 27.5, 0 }, { 1, 0.0f, 127.5 + dx, dy } }, 300);
        ASSERT_NE(StripOpt::LayoutFault(100.0f, items, s), "") << what;
        EXPECT_GE(StripOpt::RelaxContacts(100.0f, items, 300, None, s), 0) << what;
        EXPECT_EQ(StripOpt::LayoutFault(100.0f, items, s), "") << what;
        EXPECT_EQ(s.placements[1].x - s.placements[0].x, 100.0) << what;
        EXPECT_EQ(s.placements[1].y, s.placements[0].y) << what;
        EXPECT_EQ(s.placements[0].y, 0.0) << what;
        EXPECT_NEAR(s.placements[0].x, 27.5, 1e-3) << what;
    }
}

// Eight unit squares in a row, each a float step over the next, in a strip
// one high: they fit a strip 8 long only touching, exactly at whole
// numbers; 8 less a step is too short for any move, which leaves the
// placements as they were; with the strip's end free they part too.
TEST(ContactRelaxation, ARowOfCopiesPartsWithinTheStripWhereItFits)
{
    const std::vector<ItemInput> items { Box(0, 1, 1) };
    const double step = std::ldexp(1.0, -20); // a float step below 8
    std::vector<PlacedCopy> row;
    for (int k = 0; k < 8; ++k)
        row.push_back({ 0, 0.0f, k * (1 - step), 0 });
    struct Case
    {
        const char* what;
        double right;
        bool parts;
    } cases[] = {
        { "8 long", 8, true },
        { "a step short of 8", 8 - step, false },
        { "the end free", std::numeric_limits<double>::infinity(), true },
    };
    for (const Case& c : cases) {
        Solution s = Layout(row, 16);
        const int moved = StripOpt::RelaxContacts(1.0f, items, c.right, None, s);
        EXPECT_EQ(moved >= 0, c.parts) << c.what;
        if (!c.parts) {
            for (std::size_t k = 0; k < row.size(); ++k)
                EXPECT_EQ(s.placements[k].x, row[k].x) << c.what << ": copy " << k << " left where it was";
            continue;
        }
        EXPECT_EQ(StripOpt::LayoutFault(1.0f, items, s), "") << c.what;
        double right = 0;
        for (const PlacedCopy& p : s.placements)
            right = std::max(right, p.x + 1);
        EXPECT_LE(right, 8 + 8 * step) << c.what;
        if (c.right == 8) {
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(s.placements[std::size_t(k)].x, double(k)) << c.what;
        }
    }
}

// A box a step over its right neighbour in a strip just as long as the
// three boxes: the neighbour stands against the strip's end, and the box
// goes back to touching both rather than either of them moving on.
TEST(ContactRelaxation, ACopyBetweenNeighboursGoesBackBetweenThem)
{
    const std::vector<ItemInput> items { Box(0, 1, 1) };
    const double step = std::ldexp(1.0, -22);
    Solution s = Layout({ { 0, 0.0f, 0, 0 }, { 0, 0.0f, 1 + step, 0 }, { 0, 0.0f, 2, 0 } }, 3);
    EXPECT_GE(StripOpt::RelaxContacts(1.0f, items, 3, None, s), 0);
    EXPECT_EQ(StripOpt::LayoutFault(1.0f, items, s), "");
    EXPECT_EQ(s.placements[0].x, 0.0);
    EXPECT_EQ(s.placements[1].x, 1.0);
    EXPECT_EQ(s.placements[2].x, 2.0);
}

// Overlaps deeper than a few hundredths of the copies' size are no work for
// small moves: the placements stay as they were, for the moves that take
// copies out of one another.
TEST(ContactRelaxation, DeepOverlapsAreLeftAsTheyWere)
{
    const std::vector<ItemInput> items { Box(0, 2, 2) };
    const Solution given = Layout({ { 0, 0.0f, 0, 0 }, { 0, 0.0f, 1, 0.5 } }, 4);
    Solution s = given;
    EXPECT_EQ(StripOpt::RelaxContacts(4.0f, items, 4, None, s), -1);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(s.placements[k].x, given.placements[k].x);
        EXPECT_EQ(s.placements[k].y, given.placements[k].y);
    }
}

} // namespace
