#include "VCarveTestSupport.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveClear.h"
#include "cnc/Cut_VCarveInlayPocket.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class VCarveOpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCutDefaults(op);
        op.ToolDef = VBit(90.0f);
        op.stepOver = 0.5f;
        op.finishStepOver = 0.25f;
        op.useMaxDepth = false;
        op.useFinishStepover = false;
        op.name = QStringLiteral("Letters");
        builder.projectSetup = &setup;
        setup.MaxDepth = 20.0f;
    }

    std::shared_ptr<OP_INFO> Run(const QList<Shape*>& shapes)
    {
        auto info = MakeInfo(&op, shapes);
        builder.GenerateVCarveOp(info);
        return info;
    }

    // The points of the walk (the result's last toolpath) that cut.
    static QList<ToolpathVert> WalkCuts(const OP_INFO& info, float surface)
    {
        QList<ToolpathVert> out;
        if (info.toolpaths.isEmpty()) return out;
        for (const ToolpathVert& v : info.toolpaths.last().verts)
            if (v.z < surface - 1e-4f) out.append(v);
        return out;
    }

    CNCProjectSetup setup;
    Cut_VCarve op;
    CutBuilder builder;
};

// A strip 3 mm wide: its spine has an inscribed radius of 1.5, which a 90
// degree V-bit reaches 1.5 mm below the start depth.
TEST_F(VCarveOpTest, NinetyDegreeBitCutsRadiusOneAndAHalfAtThatDepth)
{
    op.startDepth = 0.5f;
    auto info = Run({ MakeRectangle(0, 0, 30, 3) });
    ASSERT_FALSE(info->toolpaths.isEmpty());
    EXPECT_NEAR(LowestZ(*info), -2.0f, 1e-3f);
    // The spine runs from (1.5, 1.5) to (28.5, 1.5), all of it at radius 1.5.
    int atSpine = 0;
    for (const ToolpathVert& v : WalkCuts(*info, -0.5f)) {
        if (std::fabs(v.z + 2.0f) > 1e-3f) continue;
        EXPECT_NEAR(v.y, 1.5f, 1e-3f);
        EXPECT_GE(v.x, 1.5f - 1e-3f);
        EXPECT_LE(v.x, 28.5f + 1e-3f);
        ++atSpine;
    }
    EXPECT_GE(atSpine, 2);
    EXPECT_TRUE(op.messages.errors.isEmpty());
}

// Every cutting point of the walk over a text outline lies as deep as its
// inscribed radius needs, the radius measured against the outline itself;
// with a limit, no deeper than the limit.
TEST_F(VCarveOpTest, WalkDepthFollowsTheInscribedRadiusOfText)
{
    struct Case
    {
        float angle;
        bool limited;
        float maxDepth;
    };
    for (const Case c :
        { Case { 90.0f, false, 0.0f }, Case { 60.0f, false, 0.0f }, Case { 60.0f, true, 0.6f } }) {
        SCOPED_TRACE(c.angle);
        SetUp();
        op.ToolDef = VBit(c.angle);
        op.useMaxDepth = c.limited;
        op.maxDepth = c.maxDepth;
        const QList<Shape*> outline = TextOutlines(QStringLiteral("QuA8"), 12.0f);
        ASSERT_GT(outline.size(), 4);
        const QList<Shape*> reference = CloneAll(outline);
        auto info = Run(outline);
        const double cot = 1.0 / std::tan(c.angle * 0.5 * M_PI / 180.0);
        const QList<ToolpathVert> cuts = WalkCuts(*info, 0.0f);
        ASSERT_GT(cuts.size(), 40);
        double worst = 0.0;
        for (const ToolpathVert& v : cuts) {
            double r = DistanceToPaths(Point2(v.x, v.y), reference);
            if (c.limited) r = std::min(r, c.maxDepth / cot);
            worst = std::max(worst, std::fabs(-double(v.z) - r * cot));
        }
        EXPECT_LT(worst, 0.03 * cot);
        if (c.limited) {
            EXPECT_GE(LowestZ(*info), -c.maxDepth - 1e-4f);
        }
        qDeleteAll(reference);
    }
}

TEST_F(VCarveOpTest, OverlappingLettersAreAnErrorWithoutToolpaths)
{
    QList<Shape*> shapes = TextOutlines(QStringLiteral("O"), 10.0f);
    shapes += TextOutlines(QStringLiteral("O"), 10.0f, 4.0f, 0.0f);
    auto info = Run(shapes);
    EXPECT_TRUE(info->toolpaths.isEmpty());
    ASSERT_EQ(op.messages.errors.size(), 1);
    const QString& text = op.messages.errors.first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("The V-Carving operation 'Letters' (#1) contains ")));
    EXPECT_TRUE(text.contains(QStringLiteral("intersection(s) between shapes\nYou will need to fix these")));
    // Two rings crossing two rings: every outer and inner contour meets twice.
    EXPECT_GE(text.section(' ', 6, 6).toInt(), 4);
    EXPECT_TRUE(op.messages.troubleshoot);
}

// A limit leaves a flat bottom at the limit; the wide middle is cleared by
// depth passes, the last one at the limit with the finishing stepover.
TEST_F(VCarveOpTest, LimitedDepthNeverGoesBelowTheLimit)
{
    op.ToolDef = VBit(60.0f);
    op.useMaxDepth = true;
    op.maxDepth = 1.0f;
    op.useFinishStepover = true;
    op.passDepth = 0.6f;
    auto info = Run({ MakeRectangle(0, 0, 20, 12) });
    EXPECT_NEAR(LowestZ(*info), -1.0f, 1e-4f);
    const QList<float> levels = [&] {
        QList<float> out;
        for (const ToolpathVert& v : PlacedPoints(*info))
            if (v.feed == op.feedRate && v.z < -1e-4f && !out.contains(v.z)) out.append(v.z);
        return out;
    }();
    EXPECT_TRUE(levels.contains(-0.6f));
    EXPECT_TRUE(levels.contains(-1.0f));
    EXPECT_FLOAT_EQ(op.finalDepth, 1.0f);
}

// 90 degrees, 20 mm across, pass 2, a region of inscribed radius 5: levels
// at 2 and 4 and the full-depth walk to 5.
TEST_F(VCarveOpTest, DepthPassesStepDownUntilTheyFindNoRoom)
{
    op.passDepth = 2.0f;
    auto info = Run({ MakeRectangle(0, 0, 40, 10) });
    QList<float> passLevels;
    for (qsizetype t = 0; t + 1 < info->toolpaths.size(); ++t)
        for (const ToolpathVert& v : info->toolpaths[t].verts)
            if (v.feed == op.feedRate && !passLevels.contains(v.z)) passLevels.append(v.z);
    std::sort(passLevels.begin(), passLevels.end());
    EXPECT_EQ(passLevels, (QList<float> { -4.0f, -2.0f }));
    EXPECT_NEAR(LowestZ(*info), -5.0f, 1e-3f);
}

TEST_F(VCarveOpTest, PassDepthAboveTheConeIsLoweredForTheBuildOnly)
{
    op.ToolDef = VBit(90.0f, 10.0f, 5.0f); // cone 5 mm high
    op.passDepth = 8.0f;
    auto info = Run({ MakeRectangle(0, 0, 40, 16) });
    bool atCone = false;
    for (const ToolpathVert& v : PlacedPoints(*info)) {
        EXPECT_GE(v.z, -8.0f - 1e-3f);
        if (v.feed == op.feedRate && std::fabs(v.z + 5.0f) < 1e-4f) atCone = true;
    }
    EXPECT_TRUE(atCone);
    EXPECT_FLOAT_EQ(op.passDepth, 8.0f);
}

TEST_F(VCarveOpTest, LinkedClearingWithoutLimitLeavesOnlyTheWalk)
{
    Cut_VCarveClear clear;
    op.frontLink = &clear;
    op.passDepth = 1.0f;
    auto info = Run({ MakeRectangle(0, 0, 30, 10) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    EXPECT_NEAR(LowestZ(*info), -5.0f, 1e-3f);
    op.frontLink = nullptr;
}

TEST_F(VCarveOpTest, FrontNeighbourOfAnotherKindGivesNothing)
{
    Cut_Pocket pocket;
    op.frontLink = &pocket;
    auto info = Run({ MakeRectangle(0, 0, 30, 10) });
    EXPECT_TRUE(info->toolpaths.isEmpty());
    EXPECT_TRUE(op.messages.errors.isEmpty());
    op.frontLink = nullptr;
}

TEST_F(VCarveOpTest, DeeperThanTheStockWarnsOnce)
{
    setup.MaxDepth = 2.0f;
    auto info = Run({ MakeRectangle(0, 0, 30, 10), MakeRectangle(40, 0, 70, 10) });
    ASSERT_EQ(op.messages.warnings.size(), 1);
    EXPECT_TRUE(op.messages.warnings.first().startsWith(
        QStringLiteral("The operation 'Letters' (#1) will reach a depth of 5")));
}

TEST_F(VCarveOpTest, OpenShapesAreSkippedWithAMessage)
{
    auto info = Run({ MakeRectangle(0, 0, 30, 10), MakePolyline({ { 0, 20 }, { 10, 20 } }, false) });
    EXPECT_FALSE(info->toolpaths.isEmpty());
    EXPECT_TRUE(op.messages.warnings.contains(
        QStringLiteral("contains one or more open shapes that will be skipped")));
    EXPECT_TRUE(op.messages.troubleshoot);
}

TEST_F(VCarveOpTest, ToolWithoutAngleGivesNothing)
{
    op.ToolDef = VBit(0.0f);
    auto info = Run({ MakeRectangle(0, 0, 30, 10) });
    EXPECT_TRUE(info->toolpaths.isEmpty());
}

// An end mill has no depth for a radius: the walk only travels.
TEST_F(VCarveOpTest, EndMillWithAnAngleOnlyTravels)
{
    op.ToolDef = VBit(90.0f);
    op.ToolDef.type = ToolKind_EndMill;
    auto info = Run({ MakeRectangle(0, 0, 30, 10) });
    for (const ToolpathVert& v : PlacedPoints(*info))
        EXPECT_GE(v.z, info->retractZ);
}

// The flat tip of a tapered end mill is wider than the neck between two
// squares: it lifts over the neck and cuts nothing there.
TEST_F(VCarveOpTest, TaperedEndMillLiftsOverNarrowParts)
{
    op.ToolDef = VBit(60.0f);
    op.ToolDef.type = ToolKind_TaperedEndMill;
    op.ToolDef.tipDiameter = 2.0f;
    const QList<Point2> dumbbell { { 0, 0 }, { 10, 0 }, { 10, 4.6f }, { 20, 4.6f }, { 20, 0 }, { 30, 0 },
        { 30, 10 }, { 20, 10 }, { 20, 5.4f }, { 10, 5.4f }, { 10, 10 }, { 0, 10 } };
    PathShape* shape = MakePolyline(dumbbell, true);
    const QList<Shape*> reference { shape->Clone(nullptr) };
    auto info = Run({ shape });
    const double cot = 1.0 / std::tan(30.0 * M_PI / 180.0);
    bool liftedOverNeck = false;
    const Toolpath& walk = info->toolpaths.last();
    for (qsizetype i = 0; i < walk.verts.size(); ++i) {
        const ToolpathVert& v = walk.verts[i];
        if (v.z < -1e-4f) {
            const double r = DistanceToPaths(Point2(v.x, v.y), reference);
            EXPECT_GE(r, 1.0 - 0.03) << v.x << ", " << v.y;
            EXPECT_NEAR(-v.z, r * cot - 1.0 * cot, 0.05);
        }
        if (i == 0) continue;
        const ToolpathVert& from = walk.verts[i - 1];
        const bool acrossNeck = (from.x < 12.0f && v.x > 18.0f) || (from.x > 18.0f && v.x < 12.0f);
        if (acrossNeck && v.feed == 0.0f && from.z >= 0.0f && v.z >= 0.0f) liftedOverNeck = true;
    }
    EXPECT_TRUE(liftedOverNeck);
    qDeleteAll(reference);
}

// A tapered ball mill follows its ball below the taper: shallow regions are
// cut by the ball's profile, in interpolated pieces.
TEST_F(VCarveOpTest, TaperedBallMillUsesItsProfile)
{
    op.ToolDef = VBit(30.0f, 6.0f, 20.0f);
    op.ToolDef.type = ToolKind_TaperedBallMill;
    op.ToolDef.radius = 1.0f;
    PathShape* strip = MakeRectangle(0, 0, 30, 1.2f);
    auto info = Run({ strip });
    ASSERT_FALSE(info->toolpaths.isEmpty());
    // Radius 0.6 on the ball of radius 1: 1 - sqrt(1 - 0.36) = 0.2 deep.
    EXPECT_NEAR(LowestZ(*info), -0.2f, 2e-3f);
    int cuts = 0;
    for (const ToolpathVert& v : info->toolpaths.last().verts)
        if (v.z < 0.0f) ++cuts;
    EXPECT_GT(cuts, 8);
}

// An inlay pocket stops at its inlay depth whatever its own limit says.
TEST(VCarveInlayPocket, StopsAtTheInlayDepth)
{
    Cut_VCarveInlayPocket pocket;
    SetCutDefaults(pocket);
    pocket.ToolDef = VBit(60.0f);
    pocket.stepOver = 0.5f;
    pocket.useMaxDepth = false;
    pocket.maxDepth = 10.0f;
    pocket.inlayDepth = 2.0f;
    CutBuilder builder;
    auto info = MakeInfo(&pocket, { MakeRectangle(0, 0, 30, 20) });
    builder.GenerateVCarveInlayPocketOp(info);
    EXPECT_NEAR(LowestZ(*info), -2.0f, 1e-4f);
}

} // namespace
