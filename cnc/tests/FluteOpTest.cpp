/*
 * Runs the flute generator on short lines and compares the resulting points, mostly with exact
 * equality. A path opens at the safe height, drops to the lift height, plunges to the start depth,
 * then ramps down, cuts and ramps up once per pass, and ends with a rise to the safe height.
 * RunOne generates from the fixture's record and returns the points of a single toolpath. Tests
 * with several paths or none call the builder directly and look at the record.
 */
#include "GeneratorTestPaths.h"
#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Flute.h"
#include "cnc/builder/CutBuilder.h"

#include <gtest/gtest.h>

namespace {

constexpr float Feed = 25.0f;
constexpr float Plunge = 5.0f;
constexpr float SafeZ = 10.0f;
constexpr float RetractZ = 5.0f;
constexpr float Lift = 0.5f;

// Answers yes the first time it is asked about cancelling, so generation has to stop before it has
// produced anything.
class CancelAtOnce : public CutBuildReporter
{
public:
    void Start(int) override { }
    void SetValue(int) override { }
    void SetLabel(const QString&) override { }
    bool WasCanceled() override { return true; }
    void Finish() override { }
    void ShowCritical(const QString&, const QString&) override { }
    bool AskCritical(const QString&, const QString&) override { return false; }
    int AskWarningChoice(
        const QString&, const QString&, const QString&, const QString&, const QString&) override
    {
        return 0;
    }
    bool AskWarningTwoButtons(const QString&, const QString&, const QString&, const QString&) override
    {
        return true;
    }
};

class FluteOpTest : public ::testing::Test
{
protected:
    CutBuilder builder;
    Cut_Flute op;
    std::shared_ptr<OP_INFO> info = std::make_shared<OP_INFO>();

    void SetUp() override
    {
        op.startDepth = 0.0f;
        op.finalDepth = 1.0f;
        op.passDepth = 1.0f;
        op.feedRate = Feed;
        op.plungeRate = Plunge;
        op.spindleSpeed = 12000.0f;
        // With 0 as the second value the third gives the ramp's length: 10 brings full depth at x
        // = 10 and starts the climb at x = 90 on a line of 100. With 1 the fourth value is used
        // instead.
        op.entry = { RampShape_Linear, 0, 10.0f, 0.0f };
        op.exit = { RampShape_Linear, 0, 10.0f, 0.0f };
        info->operation = &op;
        info->stockTopZ = 0.0f;
        info->retractZ = RetractZ;
        info->safeZ = SafeZ;
        info->liftHeight = Lift;
        // Must be reset when a loop calls SetUp again, because the starting point influences which
        // path and which end are cut first.
        builder.currentPoint = Point2(0, 0);
    }

    QList<XYZF> RunOne()
    {
        builder.GenerateFluteOp(info);
        // Any number of toolpaths other than one gives an empty list, which then fails the
        // caller's comparison or size check.
        return info->toolpaths.size() == 1 ? Points(info->toolpaths.first()) : QList<XYZF> {};
    }
};

// Three passes along one open line: forward, back, forward, each pass
// starting where the last ended, so the tool never leaves the groove.
// The tool starts over the line's start but still approaches from the safe
// height, since it is not in the material yet.
TEST_F(FluteOpTest, OpenLineRunsForwardBackForward)
{
    op.finalDepth = 3.0f;
    info->workingShapes = { MakePolyline({ { 0, 0 }, { 100, 0 } }, false) };
    // Three approach points, three points for each of the three passes, and the final rise make
    // 13. The point where two passes meet appears once, at depth 0, and the next pass ramps down
    // from it in the other direction.
    const QList<XYZF> expected = {
        { 0, 0, SafeZ, 0 },
        { 0, 0, Lift, 0 },
        { 0, 0, 0, Plunge },
        { 10, 0, -1, Feed },
        { 90, 0, -1, Feed },
        { 100, 0, 0, Feed },
        { 90, 0, -2, Feed },
        { 10, 0, -2, Feed },
        { 0, 0, 0, Feed },
        { 10, 0, -3, Feed },
        { 90, 0, -3, Feed },
        { 100, 0, 0, Feed },
        { 100, 0, SafeZ, 0 },
    };
    EXPECT_EQ(RunOne(), expected);
    for (const ToolpathVert& v : info->toolpaths.first().verts)
        EXPECT_EQ(v.spindle, 12000.0f);
}

TEST_F(FluteOpTest, VerticalRampsDiveAtPlungeRate)
{
    op.entry.shape = RampShape_Plunge;
    op.exit.shape = RampShape_Plunge;
    info->workingShapes = { MakePolyline({ { 0, 0 }, { 100, 0 } }, false) };
    // The ramp lengths from SetUp are still 10 but have no effect here: full depth is reached at x
    // = 0 and held up to x = 100.
    const QList<XYZF> expected = {
        { 0, 0, SafeZ, 0 },
        { 0, 0, Lift, 0 },
        { 0, 0, 0, Plunge },
        { 0, 0, -1, Plunge },
        { 100, 0, -1, Feed },
        // The pass ends at the path's end; the climb out is the final rise.
        { 100, 0, SafeZ, 0 },
    };
    EXPECT_EQ(RunOne(), expected);
}

TEST_F(FluteOpTest, DepthIsInterpolatedAtCorners)
{
    // The line is 20 long with its corner at 10, inside the entry ramp of 15. The corner therefore
    // lies at 10/15 of the depth, full depth comes 15 along at (10, 5), and the exit begins 2
    // before the end at (10, 8).
    op.entry = { RampShape_Linear, 1, 0.0f, 15.0f };
    op.exit = { RampShape_Linear, 1, 0.0f, 2.0f };
    info->workingShapes = { MakePolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, false) };
    const QList<XYZF> got = RunOne();
    ASSERT_EQ(got.size(), 8);
    EXPECT_EQ(got[3].x, 10);
    EXPECT_EQ(got[3].y, 0);
    EXPECT_FLOAT_EQ(got[3].z, -10.0f / 15.0f);
    EXPECT_EQ(got[4], (XYZF { 10, 5, -1, Feed }));
    EXPECT_EQ(got[5], (XYZF { 10, 8, -1, Feed }));
    EXPECT_EQ(got[6], (XYZF { 10, 10, 0, Feed }));
    EXPECT_EQ(got[7], (XYZF { 10, 10, SafeZ, 0 }));
}

TEST_F(FluteOpTest, ClosedPathPassesJoinWithoutLifting)
{
    op.finalDepth = 2.0f;
    info->workingShapes = { MakePolyline({ { 0, 0 }, { 20, 0 }, { 20, 20 }, { 0, 20 } }, true) };
    const QList<XYZF> got = RunOne();
    ASSERT_FALSE(got.isEmpty());
    int atSurface = 0;
    // Starts after the three approach points and leaves out the final rise. Everything between
    // must stay at or below the surface, or the tool has lifted between passes.
    for (qsizetype i = 3; i + 1 < got.size(); ++i) {
        EXPECT_LE(got[i].z, 0.0f) << i;
        if (got[i].x == 0 && got[i].y == 0 && got[i].z == 0) ++atSurface;
    }
    // Both passes end back at the corner they started from.
    EXPECT_EQ(atSurface, 2);
    EXPECT_EQ(got.last(), (XYZF { 0, 0, SafeZ, 0 }));
}

TEST_F(FluteOpTest, UserStartOnTheLastVertexEntersFromThatEnd)
{
    builder.currentPoint = Point2(50, 10); // as near to either end
    for (bool startAtEnd : { false, true }) {
        SCOPED_TRACE(startAtEnd);
        info = std::make_shared<OP_INFO>();
        SetUp();
        // SetUp has just moved the point to the origin, which would favour the end at x = 0. From
        // (50, 10) both ends are equally far, so only StartV can decide.
        builder.currentPoint = Point2(50, 10);
        PathShape* line = MakePolyline({ { 0, 0 }, { 50, 0 }, { 100, 0 } }, false);
        // Index of the last of the three vertices, at x = 100.
        if (startAtEnd) line->StartV = 2;
        info->workingShapes = { line };
        const QList<XYZF> got = RunOne();
        ASSERT_GE(got.size(), 2);
        EXPECT_EQ(got[0].x, startAtEnd ? 100 : 0);
        EXPECT_EQ(got.last().x, startAtEnd ? 0 : 100);
    }
}

TEST_F(FluteOpTest, NearbyStartContinuesWithoutLifting)
{
    struct Case
    {
        const char* name;
        float secondStart;
        bool lifts;
    };
    for (const Case& c : { Case { "within 0.1", 50.05f, false }, Case { "further away", 51.0f, true } }) {
        SCOPED_TRACE(c.name);
        info = std::make_shared<OP_INFO>();
        SetUp();
        // The path farther from the origin is listed first, so the order of cutting cannot come
        // from the list. The nearer one ends at x = 50, leaving a gap of 0.05 or 1 to the next
        // start.
        info->workingShapes = { MakePolyline({ { c.secondStart, 0 }, { 100, 0 } }, false),
            MakePolyline({ { 0, 0 }, { 50, 0 } }, false) };
        builder.GenerateFluteOp(info);
        ASSERT_EQ(info->toolpaths.size(), 2);
        EXPECT_EQ(info->toolpaths[0].verts.first().x, 0) << "the nearer path is cut first";
        const QList<XYZF> second = Points(info->toolpaths[1]);
        if (c.lifts) {
            const QList<XYZF> head = second.mid(0, 4);
            // The move between paths rises only to the retract height, not the safe height, before
            // dropping to the lift height and plunging.
            const QList<XYZF> expected = { { 50, 0, RetractZ, 0 }, { c.secondStart, 0, RetractZ, 0 },
                { c.secondStart, 0, Lift, 0 }, { c.secondStart, 0, 0, Plunge } };
            EXPECT_EQ(head, expected);
        } else {
            EXPECT_EQ(second.first(), (XYZF { c.secondStart, 0, 0, Feed }));
            // The last point is left out because it is the final rise, which is above the surface
            // in either case.
            for (const XYZF& p : second.mid(0, second.size() - 1))
                EXPECT_LE(p.z, 0.0f);
        }
    }
}

TEST_F(FluteOpTest, NoPassesNoToolpaths)
{
    // Equal to the start depth, so there is nothing to divide into passes. The working shape must
    // still be in the record afterwards.
    op.finalDepth = 0.0f;
    info->workingShapes = { MakePolyline({ { 0, 0 }, { 100, 0 } }, false) };
    builder.GenerateFluteOp(info);
    EXPECT_TRUE(info->toolpaths.isEmpty());
    EXPECT_EQ(info->workingShapes.size(), 1);
}

TEST_F(FluteOpTest, CancelStopsBeforeTheNextPath)
{
    CancelAtOnce cancel;
    // The builder keeps a plain pointer to this local object, so it must not generate again once
    // the test body has ended.
    builder.progress = &cancel;
    info->workingShapes = { MakePolyline({ { 0, 0 }, { 100, 0 } }, false) };
    builder.GenerateFluteOp(info);
    EXPECT_TRUE(info->toolpaths.isEmpty());
}

} // namespace
