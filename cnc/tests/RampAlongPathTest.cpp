/*
 * Checks the descent that CutBuilder::RampAlongPath writes: half the pass step going forward along
 * the path, the other half coming back to its start. The fixture holds one builder, operation and
 * OP_INFO; a test adjusts these, then Run lets a ToolpathWriter fill info.toolpaths and hands back
 * the vertices of the last path. The level goes in as the tool's present height and comes out as
 * the height reached, so tests compare it as well as the points. Depths in the operation are
 * positive, while z falls below zero. The last test drives ToolpathWriter alone.
 */
#include "cnc/Cut_Profile.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/CutBuilder.h"
#include "shapes/PathShape.h"

#include "GeneratorTestPaths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float Rapid = 0.0f;
constexpr float Plunge = 3.0f;
constexpr float Ramp = 7.0f;

std::unique_ptr<PathShape> Polyline(std::initializer_list<Point2> pts, bool closed)
{
    return std::unique_ptr<PathShape>(MakePolyline(pts, closed));
}

class RampTest : public ::testing::Test
{
protected:
    CutBuilder builder;
    Cut_Profile op;
    OP_INFO info;

    void SetUp() override
    {
        op.startDepth = 0;
        op.passDepth = 1;
        op.finalDepth = 3;
        op.rampAngle = 22.5f;
        op.plungeRate = Plunge;
        op.rampRate = Ramp;
        op.spindleSpeed = 12000;
        info.stockTopZ = 0;
        info.liftHeight = 0.5f;
    }

    // Runs one pass from the safe height 5 and returns the points written.
    QList<ToolpathVert> Run(PathShape& path, int pass, float target, float& level)
    {
        {
            // The inner block ends the writer's life before the result is read, so a path with
            // nothing in it has already been dropped when isEmpty() is asked.
            ToolpathWriter writer(&info);
            writer.BeginPath();
            builder.RampAlongPath(&path, info, op, pass, writer, level, target, 0.0f);
        }
        return info.toolpaths.isEmpty() ? QList<ToolpathVert> {} : info.toolpaths.last().verts;
    }
};

void ExpectPoint(const ToolpathVert& v, float x, float y, float z, float feed)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
    EXPECT_EQ(v.feed, feed);
    EXPECT_EQ(v.spindle, 12000);
}

TEST_F(RampTest, ForwardLegOfOneMillimetreStepAtTwentyTwoAndAHalfDegrees)
{
    auto square = Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    float level = 5;
    const auto pts = Run(*square, 1, -1, level);
    ASSERT_EQ(pts.size(), 5);
    ExpectPoint(pts[0], 0, 0, 5, Rapid);
    ExpectPoint(pts[1], 0, 0, 0.5f, Rapid);
    ExpectPoint(pts[2], 0, 0, 0, Plunge);
    // Half of the 1 mm step is 0.5, and losing that at the ramp angle takes 0.5 / tan(22.5
    // degrees) = 1.2071 of path.
    ExpectPoint(pts[3], 0.5f / std::tan(22.5f * 0.017453292f), 0, -0.5f, Ramp);
    EXPECT_NEAR(pts[3].x, 1.2071f, 1e-3f);
    ExpectPoint(pts[4], 0, 0, -1, Ramp);
    EXPECT_EQ(level, -1);
}

TEST_F(RampTest, AngleIsHeldBetweenOneAndEightyNineDegrees)
{
    struct Case
    {
        float angle, used;
    };
    for (Case c : { Case { 0, 1 }, Case { -5, 1 }, Case { 90, 89 }, Case { 45, 45 } }) {
        // Run returns the last toolpath, so one left from the previous angle could pass for this
        // angle's result.
        info.toolpaths.clear();
        op.rampAngle = c.angle;
        // Held at 1 degree, the leg is 0.5 / tan(1 degree) = 28.6 long; a shorter line would end
        // the leg early and hide the angle used.
        auto line = Polyline({ { 0, 0 }, { 100, 0 } }, false);
        float level = 0; // already at the pass top: no approach moves
        const auto pts = Run(*line, 1, -1, level);
        ASSERT_EQ(pts.size(), 3) << c.angle;
        EXPECT_NEAR(pts[1].x, 0.5f / std::tan(c.used * 0.017453292f), 1e-3f) << c.angle;
    }
}

TEST_F(RampTest, ClosedPathShorterThanTheLegWraps)
{
    auto square = Polyline({ { 0, 0 }, { 0.3f, 0 }, { 0.3f, 0.3f }, { 0, 0.3f } }, true);
    float level = 0;
    const auto pts = Run(*square, 1, -1, level);
    // Start, four corners, the turning point just past the start, then back.
    ASSERT_EQ(pts.size(), 1 + 5 + 4 + 1);
    const float leg = 0.5f / std::tan(22.5f * 0.017453292f);
    // One lap is 1.2 and the leg 1.2071, so the start corner is passed at -1.2 / 1.2071 * 0.5 =
    // -0.497 and the turn comes 0.0071 further on.
    ExpectPoint(pts[4], 0, 0, -1.2f / leg * 0.5f, Ramp);
    ExpectPoint(pts[5], leg - 1.2f, 0, -0.5f, Ramp);
    // The way back mirrors the descent about the turning level.
    ExpectPoint(pts[6], 0, 0, -1 + 1.2f / leg * 0.5f, Ramp);
    ExpectPoint(pts[10], 0, 0, -1, Ramp);
}

// The turn still comes at half the step, so the descent gets steeper than the ramp angle: 0.5 down
// over 0.8 of path is about 32 degrees.
TEST_F(RampTest, OpenPathShorterThanTheLegStopsAtItsEnd)
{
    auto line = Polyline({ { 0, 0 }, { 0.8f, 0 } }, false);
    float level = 0;
    const auto pts = Run(*line, 1, -1, level);
    ASSERT_EQ(pts.size(), 3);
    ExpectPoint(pts[1], 0.8f, 0, -0.5f, Ramp);
    ExpectPoint(pts[2], 0, 0, -1, Ramp);
}

TEST_F(RampTest, LegEndingExactlyAtACornerTurnsThere)
{
    // 45 degrees and a 2 mm step: the leg is exactly the first side.
    op.rampAngle = 45;
    op.passDepth = 2;
    auto square = Polyline({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }, true);
    float level = 0;
    const auto pts = Run(*square, 1, -2, level);
    // A turning point that falls on a corner is written once, not as a corner and again as a turn.
    ASSERT_EQ(pts.size(), 3);
    ExpectPoint(pts[1], 1, 0, -1, Ramp);
    ExpectPoint(pts[2], 0, 0, -2, Ramp);
}

TEST_F(RampTest, ShortPathGetsAStraightPlunge)
{
    auto line = Polyline({ { 2, 2 }, { 2.4f, 2 } }, false);
    float level = 5;
    const auto pts = Run(*line, 2, -2, level);
    ASSERT_EQ(pts.size(), 4);
    ExpectPoint(pts[2], 2, 2, -1, Plunge); // top of pass 2
    ExpectPoint(pts[3], 2, 2, -2, Plunge);
    EXPECT_EQ(level, -2);
}

TEST_F(RampTest, LevelAtOrBelowTargetWritesNothing)
{
    auto line = Polyline({ { 0, 0 }, { 10, 0 } }, false);
    for (float level : { -1.0f, -1.5f }) {
        info.toolpaths.clear();
        float l = level;
        EXPECT_TRUE(Run(*line, 1, -1, l).isEmpty());
        EXPECT_TRUE(info.toolpaths.isEmpty()); // the empty toolpath was dropped
        EXPECT_EQ(l, level);
    }
}

TEST_F(RampTest, LastPassStopsAtTheFinalDepth)
{
    op.finalDepth = 2.5f;
    auto line = Polyline({ { 0, 0 }, { 10, 0 } }, false);
    float level = -2;
    // Pass 3 starts at -2 and has only 0.5 to go, because the final depth cuts its step of 1
    // short.
    const auto pts = Run(*line, 3, -2.5f, level);
    ASSERT_FALSE(pts.isEmpty());
    EXPECT_EQ(level, -2.5f);
    ExpectPoint(pts.last(), 0, 0, -2.5f, Ramp);
}

TEST_F(RampTest, AngleThatIsNotANumberPlungesInsteadOfLooping)
{
    // A closed path's leg wraps round the path; a leg of no defined length
    // would wrap for ever.
    auto square = Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    // NaN fails every ordered comparison, so it can slip through a range clamp that holds other
    // angles.
    op.rampAngle = std::nanf("");
    float level = 5;
    const auto pts = Run(*square, 1, -1, level);
    ASSERT_EQ(pts.size(), 4);
    ExpectPoint(pts[2], 0, 0, 0, Plunge);
    ExpectPoint(pts[3], 0, 0, -1, Plunge);
    EXPECT_EQ(level, -1);
    for (const ToolpathVert& v : pts)
        EXPECT_TRUE(std::isfinite(v.z));
}

TEST(ToolpathWriter, SkipsRepeatsAndDropsEmptyPaths)
{
    OP_INFO info;
    ToolpathWriter writer(&info);
    writer.BeginPath();
    writer.vert = { 1, 2, 0, 3, 0 };
    writer.AddPoint();
    writer.AddPoint();
    EXPECT_EQ(info.toolpaths[0].verts.size(), 1);
    // With true the point is stored although it repeats the last one, which gives the path its
    // second vertex and a line.
    writer.AddPoint(true);
    EXPECT_EQ(info.toolpaths[0].lines.size(), 1);
    writer.BeginPath(); // ends the first, which has a line
    writer.vert.z = 9;
    writer.AddPoint();
    writer.EndPath(); // one vertex, no line: dropped
    ASSERT_EQ(info.toolpaths.size(), 1);
    EXPECT_EQ(info.toolpaths[0].verts.size(), 2);
}

} // namespace
