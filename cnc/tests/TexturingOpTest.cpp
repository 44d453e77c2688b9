#include "VCarveTestSupport.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_Texturing.h"
#include "cnc/builder/TextureRandom.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class TexturingOpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCutDefaults(op);
        op.ToolDef.type = ToolKind_BallMill;
        op.ToolDef.diameter = 3.0f;
        op.stepOver = 4.0f;
        op.rasterAngle = 0.0f;
        op.stockToLeave = 0.0f;
        op.depthShape = 1;
        op.entryExitPercent = 25.0f;
        op.maxDepth = 1.0f;
        op.minDepth = 0.2f;
        op.maxLength = 10.0f;
        op.minLength = 4.0f;
        op.discardBelow = 0.5f;
        op.stepOverVariation = 20.0f;
        op.overlapVariation = 0.0f;
        op.offsetAlternating = false;
        builder.projectSetup = &setup;
    }

    std::shared_ptr<OP_INFO> Run(const QList<Shape*>& shapes)
    {
        auto info = MakeInfo(&op, shapes);
        builder.GenerateTexturingOp(info);
        return info;
    }

    // Lifts between strokes: rapid moves that leave the stroke level.
    static int Lifts(const OP_INFO& info, float strokeTop)
    {
        int n = 0;
        const QList<ToolpathVert> points = PlacedPoints(info);
        for (qsizetype i = 1; i < points.size(); ++i)
            if (points[i].feed == 0.0f && points[i].z > strokeTop + 1e-4f
                && points[i - 1].z <= strokeTop + 1e-4f)
                ++n;
        return n;
    }

    CNCProjectSetup setup;
    Cut_Texturing op;
    CutBuilder builder;
};

// The sequence restarts for every operation: the same settings give the same
// bytes, on any platform (the generator is our own).
TEST_F(TexturingOpTest, SameSettingsGiveIdenticalStrokes)
{
    op.overlapVariation = 30.0f;
    op.rasterAngle = 30.0f;
    auto first = Run({ MakeRectangle(0, 0, 60, 40) });
    auto second = Run({ MakeRectangle(0, 0, 60, 40) });
    ASSERT_EQ(first->toolpaths.size(), 1);
    ASSERT_EQ(second->toolpaths.size(), 1);
    const QList<ToolpathVert>& a = first->toolpaths.first().verts;
    const QList<ToolpathVert>& b = second->toolpaths.first().verts;
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 50);
    for (qsizetype i = 0; i < a.size(); ++i) {
        EXPECT_EQ(std::memcmp(&a[i].x, &b[i].x, sizeof(float) * 6), 0) << i;
        EXPECT_EQ(a[i].flag, b[i].flag);
    }
}

// The C library's portable 15-bit generator from seed 1.
TEST(TextureRandom, FollowsThePortableFifteenBitSequence)
{
    TextureRandom random(1);
    const int expected[] = { 16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086 };
    for (int value : expected)
        EXPECT_EQ(random.Next(), value);
    random.Seed(1);
    EXPECT_DOUBLE_EQ(random.Draw(), 16838 / 32767.0);
}

TEST_F(TexturingOpTest, StrokesStayInsideAndWithinTheDepthRange)
{
    auto info = Run({ MakeRectangle(0, 0, 60, 40) });
    ASSERT_FALSE(info->toolpaths.isEmpty());
    const float W = op.stepOverVariation / 100.0f * op.ToolDef.diameter;
    int cutting = 0;
    for (const ToolpathVert& v : PlacedPoints(*info)) {
        if (v.feed != op.feedRate) continue;
        ++cutting;
        EXPECT_GE(v.z, -op.maxDepth - 1e-4f);
        EXPECT_LE(v.z, 0.0f);
        EXPECT_GE(v.x, -1e-3f);
        EXPECT_LE(v.x, 60.0f + 1e-3f);
        EXPECT_GE(v.y, -W);
        EXPECT_LE(v.y, 40.0f + W);
    }
    EXPECT_GT(cutting, 40);
    EXPECT_LE(LowestZ(*info), -op.minDepth);
}

// Equal lengths and no overlap: strokes abut and the tool stays down along a
// line; gaps between strokes lift for every stroke.
TEST_F(TexturingOpTest, AbuttingStrokesJoinWithoutLifting)
{
    op.minLength = op.maxLength = 10.0f;
    op.stepOverVariation = 0.0f;
    auto joined = Run({ MakeRectangle(0, 0, 60, 20) });
    const int joinedLifts = Lifts(*joined, 0.0f);

    op.overlapVariation = -50.0f;
    auto apart = Run({ MakeRectangle(0, 0, 60, 20) });
    const int apartLifts = Lifts(*apart, 0.0f);
    EXPECT_LE(joinedLifts, 6);
    EXPECT_GT(apartLifts, 3 * joinedLifts);
}

TEST_F(TexturingOpTest, MaxBelowMinIsAnErrorAndCutsNothing)
{
    op.maxDepth = 0.1f;
    op.minDepth = 0.5f;
    auto info = Run({ MakeRectangle(0, 0, 60, 40) });
    EXPECT_TRUE(info->toolpaths.isEmpty());
    EXPECT_EQ(op.messages.errors,
        QStringList { QStringLiteral("Has a Max Depth that is less than the Min Depth") });
    EXPECT_FALSE(op.messages.troubleshoot);
}

TEST_F(TexturingOpTest, DepthsBelowTheStockWarnButCut)
{
    setup.MaxDepth = 0.5f;
    auto info = Run({ MakeRectangle(0, 0, 60, 40) });
    EXPECT_FALSE(info->toolpaths.isEmpty());
    EXPECT_EQ(op.messages.warnings,
        QStringList { QStringLiteral(
            "Has a Max Depth that, combined with the Start Depth, cuts below the bottom of the workpiece") });
}

TEST_F(TexturingOpTest, AnAreaLostToTheAllowanceWarns)
{
    op.stockToLeave = 5.0f;
    auto info = Run({ MakeRectangle(0, 0, 6, 6) });
    EXPECT_TRUE(info->toolpaths.isEmpty());
    ASSERT_EQ(op.messages.warnings.size(), 1);
    EXPECT_TRUE(op.messages.warnings.first().startsWith(
        QStringLiteral("has no toolpath created for 1 of the assigned shapes")));
}

// A step profile enters and leaves vertically.
TEST_F(TexturingOpTest, StepProfileEntersVertically)
{
    op.depthShape = 0;
    op.minDepth = op.maxDepth = 0.5f;
    auto info = Run({ MakeRectangle(0, 0, 60, 20) });
    const QList<ToolpathVert> points = PlacedPoints(*info);
    int vertical = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (points[i].feed != op.feedRate) continue;
        EXPECT_TRUE(std::fabs(points[i].z) < 1e-5f || std::fabs(points[i].z + 0.5f) < 1e-5f);
        if (points[i].x == points[i - 1].x && points[i].y == points[i - 1].y
            && points[i].z != points[i - 1].z)
            ++vertical;
    }
    EXPECT_GT(vertical, 4);
}

} // namespace
