// Closing narrow, deep inlets of outer rings.

#include "nesting/CloseSlots.h"

#include "nesting/tests/NestingTestRings.h"

#include <gtest/gtest.h>

using namespace FullNest;
using testrings::Rect;

namespace {

// A 100 x 50 block with an inlet down from its top edge, mouth `mouth` wide at
// x = 50 and `depth` deep.
Path64 Slotted(std::int64_t mouth, std::int64_t depth)
{
    // Integer halves: a mouth of 4 gives l = 48 and r = 52. Taking r from l keeps the width equal
    // to `mouth` for odd values too.
    const std::int64_t l = 50 - mouth / 2, r = l + mouth;
    // Counter-clockwise, with the mouth's corners at vertices 3 and 6 and the inlet's floor
    // between them. Closing the inlet drops the two floor vertices and leaves six of the eight.
    return { { 0, 0 }, { 100, 0 }, { 100, 50 }, { r, 50 }, { r, 50 - depth }, { l, 50 - depth }, { l, 50 },
        { 0, 50 } };
}

// The same block with a bottle-shaped inlet: a narrow neck opening into a wide
// chamber.
Path64 Bottle()
{
    return { { 0, 0 }, { 100, 0 }, { 100, 50 }, { 52, 50 }, { 52, 45 }, { 70, 45 }, { 70, 10 }, { 30, 10 },
        { 30, 45 }, { 48, 45 }, { 48, 50 }, { 0, 50 } };
}

} // namespace

TEST(CloseSlots, ClosesNarrowDeepInletsOnly)
{
    struct Case
    {
        const char* what;
        Path64 ring;
        double width;
        int closed;
    } cases[] = {
        { "a 4 wide, 30 deep slot under a limit of 5", Slotted(4, 30), 5, 1 },
        { "a mouth as wide as the limit stays open", Slotted(4, 30), 4, 0 },
        { "a notch shallower than twice its mouth stays open", Slotted(4, 7), 5, 0 },
        { "exactly twice as deep as its mouth is closed", Slotted(4, 8), 5, 1 },
        { "narrow at the mouth but wide inside stays open", Bottle(), 5, 0 },
        { "a width of 0 closes nothing", Slotted(4, 30), 0, 0 },
    };
    for (const Case& c : cases) {
        Contours contours { { c.ring, {} } };
        EXPECT_EQ(CloseSlots(contours, c.width), c.closed) << c.what;
        // An untouched ring must come back with the same starting point as well, since the
        // comparison is vertex by vertex.
        if (c.closed == 0) {
            EXPECT_EQ(contours[0].outer, c.ring) << c.what;
        }
    }
}

TEST(CloseSlots, TheClosedRingDropsTheInletAndStartsAtTheChordsEnd)
{
    Contours contours { { Slotted(4, 30), {} } };
    ASSERT_EQ(CloseSlots(contours, 5), 1);
    EXPECT_EQ(
        contours[0].outer, (Path64 { { 48, 50 }, { 0, 50 }, { 0, 0 }, { 100, 0 }, { 100, 50 }, { 52, 50 } }));
    // rings of fewer than five points have no chord to try
    Contours square { { Rect(0, 0, 10, 10), {} } };
    EXPECT_EQ(CloseSlots(square, 100), 0);
}

TEST(CloseSlots, ObstaclesKeepAnInletOpen)
{
    // another contour standing in the slot
    Contours withPart { { Slotted(4, 30), {} }, { Rect(49, 30, 51, 40), {} } };
    // The inlet spans 48 to 52 across and 20 to 50 up, so the 2 x 10 part lies wholly inside it.
    EXPECT_EQ(CloseSlots(withPart, 5), 0);
    // Each obstacle isolates one test. In the first row the edge from (50, 60) to (49, 10) passes
    // the mouth's height at x = 49.8, while (49, 10) is below the inlet's floor at 20. In the
    // third, (50, 30) is inside but no edge meets the chord.
    struct Case
    {
        const char* what;
        Paths64 obstacles;
        int closed;
    } cases[] = {
        { "an obstacle edge crossing the mouth, its points outside the inlet",
            { { { 50, 60 }, { 49, 10 }, { 60, 60 } } }, 0 },
        { "one that only touches the chord counts as crossing it", { { { 50, 50 }, { 50, 60 }, { 45, 60 } } },
            0 },
        { "a point inside the inlet", { { { 50, 30 }, { 150, 30 }, { 150, 31 } } }, 0 },
        { "an obstacle elsewhere changes nothing", { Rect(200, 200, 210, 210) }, 1 },
    };
    for (const Case& c : cases) {
        // A new ring for each row, so that no row starts from one already closed.
        Contour alone { Slotted(4, 30), {} };
        EXPECT_EQ(CloseRingSlots(alone, 5, c.obstacles), c.closed) << c.what;
    }
}

TEST(CloseSlots, EveryContoursOuterRingIsClosedInTurn)
{
    // The second block is 100 higher, clear of the first one's mouth, and its inlet is 2 wide and
    // 20 deep. The result adds up the inlets closed in both contours.
    Contours two { { Slotted(4, 30), {} }, { testrings::Moved(Slotted(2, 20), 0, 100), {} } };
    EXPECT_EQ(CloseSlots(two, 5), 2);
    EXPECT_EQ(two[0].outer.size(), 6u);
    EXPECT_EQ(two[1].outer.size(), 6u);
}
