#include "VCarveTestSupport.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_Chamfer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ChamferOpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCutDefaults(op);
        op.ToolDef = VBit(90.0f, 10.0f, 10.0f);
        op.passDepth = 1.0f;
        op.chamferWidth = 2.0f;
        op.tipOffset = 0.0f;
        op.whichSide = 2;
        op.startFromEdge = false;
        builder.projectSetup = &setup;
    }

    std::shared_ptr<OP_INFO> Run(const QList<Shape*>& shapes)
    {
        auto info = MakeInfo(&op, shapes);
        builder.GenerateChamferOp(info);
        return info;
    }

    // Heights of the feed moves in cutting order, repeats folded.
    static QList<float> FeedLevels(const OP_INFO& info, float feed)
    {
        QList<float> out;
        for (const ToolpathVert& v : PlacedPoints(info))
            if (v.feed == feed && (out.isEmpty() || std::fabs(out.last() - v.z) > 1e-5f)) out.append(v.z);
        return out;
    }

    CNCProjectSetup setup;
    Cut_Chamfer op;
    CutBuilder builder;
};

// 90 degrees: the depth is the bevel width; the tip runs on the outline.
TEST_F(ChamferOpTest, NinetyDegreeBitCutsItsWidthDeep)
{
    auto info = Run({ MakeRectangle(0, 0, 20, 10) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    EXPECT_EQ(FeedLevels(*info, op.feedRate), (QList<float> { -1.0f, -2.0f }));
    for (const ToolpathVert& v : PlacedPoints(*info)) {
        if (v.feed != op.feedRate) continue;
        const bool onOutline = std::fabs(v.x) < 1e-3f || std::fabs(v.x - 20) < 1e-3f || std::fabs(v.y) < 1e-3f
            || std::fabs(v.y - 10) < 1e-3f;
        EXPECT_TRUE(onOutline) << v.x << ", " << v.y;
    }
    EXPECT_TRUE(op.messages.warnings.isEmpty());
    EXPECT_FLOAT_EQ(op.startDepth, 0.0f); // the operation itself is left as it was
}

// Starting from the edge: 0.5 deeper at the start, k x (2 + 0.5) at the end,
// the tip 0.5 outside the outline.
TEST_F(ChamferOpTest, StartFromEdgeBeginsDeeperByTheTipOffset)
{
    op.startFromEdge = true;
    op.tipOffset = 0.5f;
    op.passDepth = 5.0f;
    auto info = Run({ MakeRectangle(0, 0, 20, 10) });
    const QList<ToolpathVert> points = PlacedPoints(*info);
    ASSERT_FALSE(points.isEmpty());
    EXPECT_NEAR(LowestZ(*info), -2.5f, 1e-5f);
    bool plungedToStart = false;
    const QList<Shape*> outline { MakeRectangle(0, 0, 20, 10) };
    for (const ToolpathVert& v : points) {
        if (v.feed == op.plungeRate && std::fabs(v.z + 0.5f) < 1e-5f) plungedToStart = true;
        if (v.feed == op.feedRate) {
            EXPECT_NEAR(DistanceToPaths(Point2(v.x, v.y), outline), 0.5, 0.01) << v.x << ", " << v.y;
        }
    }
    EXPECT_TRUE(plungedToStart);
    qDeleteAll(outline);
}

// A tapered ball tip of radius r sits c = r / sin(45) - r above the cone's
// point: both depths rise by c.
TEST_F(ChamferOpTest, BallTipShiftsTheDepthsByItsOffset)
{
    op.ToolDef.type = ToolKind_TaperedBallMill;
    op.ToolDef.radius = 0.5f;
    op.passDepth = 5.0f;
    auto info = Run({ MakeRectangle(0, 0, 20, 10) });
    const float c = float(0.5 / std::sin(M_PI / 4) - 0.5);
    EXPECT_NEAR(LowestZ(*info), -(2.0f - c), 1e-4f);
    bool enteredAboveTop = false;
    for (const ToolpathVert& v : PlacedPoints(*info))
        if (v.feed == op.plungeRate && std::fabs(v.z - c) < 1e-4f) enteredAboveTop = true;
    EXPECT_TRUE(enteredAboveTop);
}

TEST_F(ChamferOpTest, RefusedSettingsWarnAndCutNothing)
{
    struct Case
    {
        const char* name;
        float angle;
        float width;
        float ballRadius;
        const char* warning;
    };
    const Case cases[] = {
        { "flat angle", 0.5f, 2.0f, 0.0f, "uses a bit with an invalid included angle value" },
        { "wider than the bit", 90.0f, 5.5f, 0.0f, "is too wide for the selected bit" },
        // 4.7 fits in the radius 5 but not beside the ball's b = 0.5 cos 45.
        { "wider than beside the ball", 90.0f, 4.7f, 0.5f, "is too wide for the selected bit" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        op.messages.Clear();
        op.ToolDef.includedAngle = c.angle;
        op.chamferWidth = c.width;
        if (c.ballRadius > 0) {
            op.ToolDef.type = ToolKind_TaperedBallMill;
            op.ToolDef.radius = c.ballRadius;
        }
        auto info = Run({ MakeRectangle(0, 0, 20, 10) });
        EXPECT_TRUE(info->toolpaths.isEmpty());
        EXPECT_EQ(op.messages.warnings, QStringList { QString::fromLatin1(c.warning) });
    }
}

TEST_F(ChamferOpTest, DeeperThanTheStockWarnsAndStillCuts)
{
    setup.MaxDepth = 1.5f;
    auto info = Run({ MakeRectangle(0, 0, 20, 10) });
    EXPECT_FALSE(info->toolpaths.isEmpty());
    EXPECT_EQ(op.messages.warnings, QStringList { QStringLiteral("will cut to a depth of 2") });
}

// Spiral entry descends continuously round the outline, one lap per pass,
// and ends with one flat lap at the final depth.
TEST_F(ChamferOpTest, SpiralDescendsRoundThePathAndEndsFlat)
{
    op.cutEntryType = 2;
    auto info = Run({ MakeRectangle(0, 0, 20, 10) });
    QList<ToolpathVert> cuts;
    for (const ToolpathVert& v : PlacedPoints(*info))
        if (v.feed == op.feedRate) cuts.append(v);
    ASSERT_EQ(cuts.size(), 12); // three laps of four corners
    for (qsizetype i = 1; i < 8; ++i)
        EXPECT_LT(cuts[i].z, cuts[i - 1].z);
    // Halfway round the first lap (the long side and a short side) lies halfway down.
    EXPECT_NEAR(cuts[1].z, -0.5f, 1e-4f);
    for (qsizetype i = 7; i < 12; ++i)
        EXPECT_FLOAT_EQ(cuts[i].z, -2.0f);
}

TEST_F(ChamferOpTest, OpenShapesAreDroppedWithTheirMessage)
{
    auto info = Run({ MakeRectangle(0, 0, 20, 10), MakePolyline({ { 0, 20 }, { 10, 20 } }, false) });
    EXPECT_EQ(info->toolpaths.size(), 1);
    EXPECT_TRUE(op.messages.warnings.contains(QStringLiteral("contains one or more open shapes")));
}

} // namespace
