/*
 * Runs CutBuilder::GenerateDogboneOp on small polyline slots and checks the points it adds to
 * OP_INFO. SetUp fills the operation and the info, Run lists the slot in workingShapes and
 * generates it, and the tests read back the toolpaths and warnings. A slot is cut from its centre
 * line outwards in rings to a final contour, whose corners each get a relief move out and back.
 * The slot must be in workingShapes before the call, because its place there decides the start and
 * end heights.
 */
#include "GeneratorTestPaths.h"
#include "cnc/Cut_DogBoneSlot.h"
#include "cnc/builder/CutBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float Feed = 20.0f;
constexpr float Ramp = 6.0f;
constexpr float SafeZ = 10.0f;
constexpr float RetractZ = 5.0f;
constexpr float Lift = 0.5f;

// Corners counter-clockwise from (x, y); side 0 runs along X.
PathShape* Rectangle(float x, float y, float w, float h)
{
    return MakePolyline({ { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } }, true);
}

class DogboneOpTest : public ::testing::Test
{
protected:
    CutBuilder builder;
    Cut_DogBoneSlot op;
    std::shared_ptr<OP_INFO> info = std::make_shared<OP_INFO>();

    // Also called by hand after a test swaps in a new info, to restore its link to op and its
    // heights. It resets the tool, depths and style as well, so a test's own changes to op must
    // come after it; op.messages is left alone.
    void SetUp() override
    {
        op.ToolDef.type = ToolKind_EndMill;
        op.ToolDef.diameter = 6.0f; // radius 3
        op.ToolDef.radius = 0.0f;
        op.stepOver = 0.5f;
        op.startDepth = 0.0f;
        op.finalDepth = 1.0f;
        op.passDepth = 1.0f;
        op.style = 0;
        op.cutDirection = 0;
        op.feedRate = Feed;
        op.rampRate = Ramp;
        op.spindleSpeed = 16000.0f;
        info->operation = &op;
        info->stockTopZ = 0.0f;
        info->retractZ = RetractZ;
        info->safeZ = SafeZ;
        info->liftHeight = Lift;
    }

    void Run(Shape* slot)
    {
        info->workingShapes.append(slot);
        builder.GenerateDogboneOp(info, slot);
    }
};

// The 20 x 8 slot around (50, 30) with a radius-3 tool and stepover 0.5:
// the centre line reaches 6 each way, ring 1 is 6.5 by 0.5, the final
// contour 7 by 1 with a relief of one radius out along the slot.
TEST_F(DogboneOpTest, TwentyByEightSlotRings)
{
    // The half width 4 less the radius 3 leaves 1 to clear, and a stepover of 0.5 makes that two
    // rings, the second being the final contour. The centre line then reaches 10 - 3 - 1 = 6, from
    // 44 to 56. The first run along it descends from 0 to -1, and the run back is level at full
    // depth.
    Run(Rectangle(40, 26, 20, 8));
    ASSERT_EQ(info->toolpaths.size(), 1);
    const QList<XYZF> expected = {
        { 44, 30, SafeZ, 0 },
        { 44, 30, Lift, 0 },
        { 44, 30, 0, Feed },
        { 56, 30, -1, Feed },
        { 44, 30, -1, Feed },
        // ring 1
        { 43.5f, 30.5f, -1, Feed },
        { 56.5f, 30.5f, -1, Feed },
        { 56.5f, 29.5f, -1, Feed },
        { 43.5f, 29.5f, -1, Feed },
        { 43.5f, 30.5f, -1, Feed },
        // final contour with its corner reliefs
        { 43, 31, -1, Feed },
        { 40, 31, -1, Ramp },
        { 43, 31, -1, Feed },
        { 57, 31, -1, Feed },
        { 60, 31, -1, Ramp },
        { 57, 31, -1, Feed },
        { 57, 29, -1, Feed },
        { 60, 29, -1, Ramp },
        { 57, 29, -1, Feed },
        { 43, 29, -1, Feed },
        { 40, 29, -1, Ramp },
        { 43, 29, -1, Feed },
        { 43, 31, -1, Feed },
        { 43, 31, 0, 0 },
        { 43, 31, SafeZ, 0 },
    };
    EXPECT_EQ(Points(info->toolpaths.first()), expected);
    for (const ToolpathVert& v : info->toolpaths.first().verts)
        EXPECT_EQ(v.spindle, 16000.0f);
    EXPECT_EQ(info->toolpaths.first().lines.size(), expected.size() - 1);
}

TEST_F(DogboneOpTest, CornerOrderAndReliefByDirectionAndStyle)
{
    // The minimal style moves 0.2929 of the radius 3 along the corner's diagonal, 0.879 in all,
    // which is 0.621 on each axis: from (43, 31) to about (42.379, 31.621).
    const float k = 0.2928932189f * 3.0f / std::sqrt(2.0f);
    struct Case
    {
        const char* name;
        int direction;
        int style;
        // Corners of the final contour as visited, each followed by its relief point.
        QList<Point2> contour;
    };
    // Direction 1 visits the corners the other way round from the same start. Style 0 moves 3
    // along the slot, style 1 moves 3 across it.
    const QList<Case> cases = {
        { "conventional inline", 1, 0,
            { { 43, 31 }, { 40, 31 }, { 43, 29 }, { 40, 29 }, { 57, 29 }, { 60, 29 }, { 57, 31 },
                { 60, 31 } } },
        { "climb side", 0, 1,
            { { 43, 31 }, { 43, 34 }, { 57, 31 }, { 57, 34 }, { 57, 29 }, { 57, 26 }, { 43, 29 },
                { 43, 26 } } },
        { "climb minimal", 0, 2,
            { { 43, 31 }, { 43 - k, 31 + k }, { 57, 31 }, { 57 + k, 31 + k }, { 57, 29 }, { 57 + k, 29 - k },
                { 43, 29 }, { 43 - k, 29 - k } } },
        { "unknown style is inline", 0, 9,
            { { 43, 31 }, { 40, 31 }, { 57, 31 }, { 60, 31 }, { 57, 29 }, { 60, 29 }, { 43, 29 },
                { 40, 29 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info = std::make_shared<OP_INFO>();
        SetUp();
        op.cutDirection = c.direction;
        op.style = c.style;
        Run(Rectangle(40, 26, 20, 8));
        ASSERT_EQ(info->toolpaths.size(), 1);
        const QList<XYZF> got = Points(info->toolpaths.first());
        // 5 points for entry and centre line, 5 for ring 1, 12 for four corners with relief and
        // return, 1 to close the contour and 2 to lift.
        ASSERT_EQ(got.size(), 25);
        // Ring 1 runs in the same corner order.
        const Point2 r1 = c.direction == 0 ? Point2(56.5f, 30.5f) : Point2(43.5f, 29.5f);
        EXPECT_EQ(got[6].x, r1.x);
        EXPECT_EQ(got[6].y, r1.y);
        for (int i = 0; i < 4; ++i) {
            const XYZF& corner = got[10 + 3 * i];
            const XYZF& relief = got[11 + 3 * i];
            const XYZF& back = got[12 + 3 * i];
            EXPECT_NEAR(corner.x, c.contour[2 * i].x, 1e-5) << i;
            EXPECT_NEAR(corner.y, c.contour[2 * i].y, 1e-5) << i;
            EXPECT_NEAR(relief.x, c.contour[2 * i + 1].x, 1e-5) << i;
            EXPECT_NEAR(relief.y, c.contour[2 * i + 1].y, 1e-5) << i;
            EXPECT_EQ(relief.feed, Ramp);
            EXPECT_EQ(back.x, corner.x);
            EXPECT_EQ(back.y, corner.y);
            EXPECT_EQ(back.feed, Feed);
        }
    }
}

TEST_F(DogboneOpTest, RotatedSlotGivesTheRotatedPath)
{
    Run(Rectangle(40, 26, 20, 8));
    const QList<XYZF> straight = Points(info->toolpaths.first());

    auto rotated = std::make_shared<OP_INFO>();
    rotated->operation = &op;
    rotated->stockTopZ = 0;
    rotated->retractZ = RetractZ;
    rotated->safeZ = SafeZ;
    rotated->liftHeight = Lift;
    const double a = 30.0 * M_PI / 180.0;
    const auto turn = [a](double x, double y) {
        const double dx = x - 50, dy = y - 30;
        return Point2(
            float(50 + dx * std::cos(a) - dy * std::sin(a)), float(30 + dx * std::sin(a) + dy * std::cos(a)));
    };
    // Turned about the slot centre (50, 30) with the corners listed in the same order, so side 0
    // is still the length and the points match one by one.
    PathShape* slot = MakePolyline({ turn(40, 26), turn(60, 26), turn(60, 34), turn(40, 34) }, true);
    rotated->workingShapes = { slot };
    builder.GenerateDogboneOp(rotated, slot);
    ASSERT_EQ(rotated->toolpaths.size(), 1);
    const QList<XYZF> got = Points(rotated->toolpaths.first());
    ASSERT_EQ(got.size(), straight.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        const Point2 want = turn(straight[i].x, straight[i].y);
        EXPECT_NEAR(got[i].x, want.x, 1e-4) << i;
        EXPECT_NEAR(got[i].y, want.y, 1e-4) << i;
        EXPECT_EQ(got[i].z, straight[i].z) << i;
        EXPECT_EQ(got[i].feed, straight[i].feed) << i;
    }
}

TEST_F(DogboneOpTest, LengthSideOfNearSquares)
{
    op.ToolDef.diameter = 2.0f; // radius 1
    op.stepOver = 1.0f;
    struct Case
    {
        const char* name;
        float w, h;
        bool alongX;
    };
    // Side 0 is still taken when it is 0.2 shorter than side 1, but not when it is 1 shorter.
    for (const Case& c : { Case { "near-square takes side 0", 9.8f, 10.0f, true },
             Case { "longer side 1 is the length", 9.0f, 10.0f, false },
             Case { "longer side 0 is the length", 10.0f, 9.0f, true } }) {
        SCOPED_TRACE(c.name);
        // Filled by hand because SetUp would put back the diameter of 6 and the stepover of 0.5.
        info = std::make_shared<OP_INFO>();
        info->operation = &op;
        info->safeZ = SafeZ;
        info->retractZ = RetractZ;
        Run(Rectangle(0, 0, c.w, c.h));
        ASSERT_EQ(info->toolpaths.size(), 1);
        const QList<XYZF> got = Points(info->toolpaths.first());
        // The first two points of the pass are the ends of the centre line.
        const float length = c.alongX ? c.w : c.h;
        const float width = c.alongX ? c.h : c.w;
        // The rings together take up half the width less the radius, so reach comes to half the
        // length minus half the width: 0.5 for 9 by 10, but 4.9 - 5 = -0.1 for 9.8 by 10, where
        // the second end lies before the centre.
        const int rings = int(std::ceil((width / 2 - 1) / 1.0f));
        const float reach = length / 2 - 1 - float(rings) * ((width / 2 - 1) / float(rings));
        const XYZF& p2 = got[3];
        if (c.alongX) {
            EXPECT_NEAR(p2.x, c.w / 2 + reach, 1e-5);
            EXPECT_NEAR(p2.y, c.h / 2, 1e-5);
        } else {
            EXPECT_NEAR(p2.x, c.w / 2, 1e-5);
            EXPECT_NEAR(p2.y, c.h / 2 + reach, 1e-5);
        }
    }
}

TEST_F(DogboneOpTest, RectangleTolerances)
{
    // Opposite sides stay equal at every angle, so only the corners can cause a refusal: 1 degree
    // off square is accepted, 2 degrees are not.
    const auto parallelogram = [](double degrees) {
        const double a = degrees * M_PI / 180.0;
        const float dx = float(8 * std::cos(a)), dy = float(8 * std::sin(a));
        return MakePolyline({ { 0, 0 }, { 20, 0 }, { 20 + dx, dy }, { dx, dy } }, true);
    };
    struct Case
    {
        const char* name;
        PathShape* shape;
        bool cut;
    };
    // A difference of 0.01 between opposite sides is enough for a refusal. The last shape outlines
    // a true rectangle, but the extra point at (10, 0) makes five corners and rules it out.
    const QList<Case> cases = {
        { "89 degree corners", parallelogram(89), true },
        { "88 degree corners", parallelogram(88), false },
        { "opposite sides differ", MakePolyline({ { 0, 0 }, { 20, 0 }, { 20, 8 }, { 0, 8.01f } }, true),
            false },
        { "open four sides", MakePolyline({ { 0, 0 }, { 20, 0 }, { 20, 8 }, { 0, 8 }, { 0, 0.5f } }, false),
            false },
        { "triangle", MakePolyline({ { 0, 0 }, { 20, 0 }, { 20, 8 } }, true), false },
        { "five corners", MakePolyline({ { 0, 0 }, { 10, 0 }, { 20, 0 }, { 20, 8 }, { 0, 8 } }, true),
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info = std::make_shared<OP_INFO>();
        SetUp();
        Run(c.shape);
        EXPECT_EQ(info->toolpaths.size(), c.cut ? 1 : 0);
        // Shapes that don't count as rectangles are passed over silently. Nothing clears the
        // messages between cases, so a warning from an earlier one would show here too.
        EXPECT_TRUE(op.messages.warnings.isEmpty());
    }
}

TEST_F(DogboneOpTest, SlotsStartAndEndByTheirPlaceInTheList)
{
    PathShape* a = Rectangle(0, 0, 20, 8);
    PathShape* b = Rectangle(0, 20, 20, 8);
    PathShape* c = Rectangle(0, 40, 20, 8);
    // All three are listed before the first is generated, since each call depends on the slot's
    // place: the first starts at 10, the last ends at 10, and the heights in between are 5.
    info->workingShapes = { a, b, c };
    for (Shape* s : { a, b, c })
        builder.GenerateDogboneOp(info, s);
    ASSERT_EQ(info->toolpaths.size(), 3);
    const float starts[] = { SafeZ, RetractZ, RetractZ };
    const float ends[] = { RetractZ, RetractZ, SafeZ };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info->toolpaths[i].verts.first().z, starts[i]) << i;
        EXPECT_EQ(info->toolpaths[i].verts.last().z, ends[i]) << i;
        EXPECT_FLOAT_EQ(info->toolpaths[i].verts.first().y, 4 + 20 * i) << i;
    }
}

TEST_F(DogboneOpTest, PassLevels)
{
    // The 2 between start and final depth gives two passes of 1: from -0.5 to -1.5 and from -1.5
    // to -2.5.
    op.finalDepth = 2.5f;
    op.startDepth = 0.5f;
    op.passDepth = 1.0f;
    Run(Rectangle(40, 26, 20, 8));
    ASSERT_EQ(info->toolpaths.size(), 1);
    const QList<XYZF> got = Points(info->toolpaths.first());
    // Each pass enters at the centre line's start at its top; the centre line
    // ends at the pass level.
    QList<float> tops, bottoms;
    for (qsizetype i = 1; i < got.size(); ++i) {
        // The centre line also returns to (44, 30) at cutting feed; requiring a feed of 0 on the
        // point before leaves only the entry of each pass.
        if (got[i].x == 44 && got[i].y == 30 && got[i].feed == Feed && got[i - 1].feed == 0)
            tops.append(got[i].z);
        if (got[i].x == 56 && got[i].y == 30) bottoms.append(got[i].z);
    }
    EXPECT_EQ(tops, (QList<float> { -0.5f, -1.5f }));
    EXPECT_EQ(bottoms, (QList<float> { -1.5f, -2.5f }));
    EXPECT_EQ(got[1].z, -0.5f + Lift);
    EXPECT_EQ(got.last().z, SafeZ);
}

TEST_F(DogboneOpTest, NoPassWhenFinalIsNotBelowStart)
{
    op.finalDepth = 0.0f;
    Run(Rectangle(40, 26, 20, 8));
    ASSERT_EQ(info->toolpaths.size(), 1);
    // With nothing to cut, a toolpath is still produced: it goes to the start, down to the lift
    // height and back up.
    const QList<XYZF> expected = { { 44, 30, SafeZ, 0 }, { 44, 30, Lift, 0 }, { 44, 30, SafeZ, 0 } };
    EXPECT_EQ(Points(info->toolpaths.first()), expected);
}

// A slot the tool fills (or overfills) has no room for rings; its centre line
// would be undefined, so the slot is skipped with a warning.
TEST_F(DogboneOpTest, SlotNoWiderThanTheToolIsSkippedWithAWarning)
{
    for (float width : { 6.0f, 4.0f }) {
        SCOPED_TRACE(width);
        info = std::make_shared<OP_INFO>();
        op.messages.Clear();
        SetUp();
        Run(Rectangle(0, 0, 20, width));
        EXPECT_TRUE(info->toolpaths.isEmpty());
        EXPECT_EQ(op.messages.warnings,
            QStringList { QStringLiteral("Has a slot no wider than the tool; that slot was skipped") });
        EXPECT_EQ(op.stepOver, 0.5f);
    }
}

TEST_F(DogboneOpTest, ZeroStepoverIsSkippedWithAWarning)
{
    // The stepover divides the free width into rings, so zero gives no ring count. The value is
    // left at 0 and not replaced by a default.
    op.stepOver = 0.0f;
    Run(Rectangle(0, 0, 20, 8));
    EXPECT_TRUE(info->toolpaths.isEmpty());
    EXPECT_EQ(
        op.messages.warnings, QStringList { QStringLiteral("Has a zero Stepover; its slots were skipped") });
    EXPECT_EQ(op.stepOver, 0.0f);
}

} // namespace
