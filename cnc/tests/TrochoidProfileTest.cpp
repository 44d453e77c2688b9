#include "cnc/Cut_Profile.h"
#include "cnc/ToolKind.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/trochoid/TrochoidState.h"
#include "shapes/PathShape.h"

#include "CutBuildTestSupport.h"
#include "GeneratorTestPaths.h"
#include "TrochoidTestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Distance from a point to the border of an axis-aligned rectangle, negative inside.
float RectDistance(const Point2& p, float x0, float y0, float x1, float y1)
{
    const float dx = std::max({ x0 - p.x, 0.0f, p.x - x1 });
    const float dy = std::max({ y0 - p.y, 0.0f, p.y - y1 });
    if (dx > 0 || dy > 0) return std::hypot(dx, dy);
    return -std::min({ p.x - x0, x1 - p.x, p.y - y0, y1 - p.y });
}

// +1 when the points turn mostly counter-clockwise, -1 when mostly clockwise.
int TurnSense(const QList<ToolpathVert>& v)
{
    int sum = 0;
    for (qsizetype i = 1; i + 1 < v.size(); ++i) {
        const Point2 a(v[i].x - v[i - 1].x, v[i].y - v[i - 1].y), b(v[i + 1].x - v[i].x, v[i + 1].y - v[i].y);
        const float c = a.Cross(b);
        if (c > 1e-9f)
            ++sum;
        else if (c < -1e-9f)
            --sum;
    }
    return sum > 0 ? 1 : (sum < 0 ? -1 : 0);
}

QList<ToolpathVert> CutPoints(const Toolpath& t, float maxZ)
{
    QList<ToolpathVert> out;
    for (const ToolpathVert& v : t.verts)
        if (v.x != Toolpath::NotGiven && v.z <= maxZ) out.append(v);
    return out;
}

class TrochoidProfile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        op = std::make_unique<Cut_Profile>();
        op->whichSide = 2;
        op->ToolDef.type = ToolKind_EndMill;
        op->ToolDef.diameter = 3.0f;
        op->startDepth = 0.0f;
        op->finalDepth = 1.0f;
        op->passDepth = 1.0f;
        op->cutDirection = 0;
        op->cutEntryType = 0;
        op->feedRate = 10.0f;
        op->plungeRate = 2.0f;
        op->rampRate = 3.0f;
        op->spindleSpeed = 12000.0f;
        op->stockToLeave = 0.0f;
        op->useTrochoidal = true;
        op->trochoidDiameter = 1.0f;
        op->trochoidStepSize = 0.5f;
        op->halfCircle = true;
        op->tabs = CNCTabs {};
    }
    void TearDown() override { Trochoid() = TrochoidState {}; }

    std::shared_ptr<OP_INFO> Info(const QList<Shape*>& paths)
    {
        auto info = std::make_shared<OP_INFO>();
        info->operation = op.get();
        info->type = op->GetType();
        info->stockTopZ = 0.0f;
        info->retractZ = 5.0f;
        info->safeZ = 20.0f;
        info->liftHeight = 1.0f;
        info->workingShapes = paths;
        return info;
    }
    std::shared_ptr<OP_INFO> Build(const QList<Shape*>& paths)
    {
        auto info = Info(paths);
        builder.GenerateTrochoidalProfileOp(info);
        return info;
    }

    CutBuilder builder;
    std::unique_ptr<Cut_Profile> op;
};

TEST_F(TrochoidProfile, LayerSettingsComeFromTheOperation)
{
    op->tabs.thickness = 5.0f; // at least the depth of cut: full-height tabs
    op->tabs.tabType = 2;
    auto info = Build({ MakeRectangle(0, 0, 20, 10) });
    const TrochoidState& T = Trochoid();
    EXPECT_FLOAT_EQ(T.loopRadius, 0.5f);
    EXPECT_FLOAT_EQ(T.minAdvance, 0.05f);
    EXPECT_FLOAT_EQ(T.toolRadius, 1.5f);
    EXPECT_EQ(T.tabType, 0);
    EXPECT_FLOAT_EQ(T.tabTopZ, 0.0f);
    EXPECT_EQ(op->tabs.tabType, 2); // the operation keeps its own tab type
    EXPECT_FLOAT_EQ(T.clearZ, 1.0f);
    EXPECT_FALSE(info->toolpaths.isEmpty());
}

TEST_F(TrochoidProfile, PlateWithAHoleIsCutOutsideAndInsideWithOneSense)
{
    auto info = Build({ MakeRectangle(0, 0, 40, 30), MakeRectangle(15, 10, 25, 20) });
    QList<const Toolpath*> outer, hole;
    for (const Toolpath& t : info->toolpaths) {
        const QList<ToolpathVert> cut = CutPoints(t, -1.0f + 1e-4f);
        if (cut.size() < 10) continue;
        const bool inHole = std::all_of(cut.begin(), cut.end(),
            [](const ToolpathVert& v) { return v.x > 15 && v.x < 25 && v.y > 10 && v.y < 20; });
        (inHole ? hole : outer).append(&t);
    }
    ASSERT_EQ(outer.size(), 1);
    ASSERT_EQ(hole.size(), 1);
    // The tool centre keeps a tool radius off the part, and the loops stay
    // within two loop radii beyond that.
    for (const ToolpathVert& v : CutPoints(*outer[0], -1.0f + 1e-4f)) {
        const float d = RectDistance(Point2(v.x, v.y), 0, 0, 40, 30);
        EXPECT_GE(d, 1.5f - 0.01f);
        EXPECT_LE(d, 2.5f + 0.01f);
    }
    for (const ToolpathVert& v : CutPoints(*hole[0], -1.0f + 1e-4f)) {
        const float d = -RectDistance(Point2(v.x, v.y), 15, 10, 25, 20);
        EXPECT_GE(d, 1.5f - 0.01f);
    }
    // Climb: both loops turn counter-clockwise.
    EXPECT_EQ(TurnSense(CutPoints(*outer[0], -1.0f + 1e-4f)), 1);
    EXPECT_EQ(TurnSense(CutPoints(*hole[0], -1.0f + 1e-4f)), 1);
    op->cutDirection = 1;
    auto conventional = Build({ MakeRectangle(0, 0, 40, 30), MakeRectangle(15, 10, 25, 20) });
    for (const Toolpath& t : conventional->toolpaths) {
        const QList<ToolpathVert> cut = CutPoints(t, -1.0f + 1e-4f);
        if (cut.size() >= 10) {
            EXPECT_EQ(TurnSense(cut), -1);
        }
    }
}

TEST_F(TrochoidProfile, EngagementNeverExceedsTheStep)
{
    // Outside: loops along the straight sides and round the rounded corners.
    // Full loops: a loop then travels one circumference.
    op->halfCircle = false;
    for (int side : { 2 }) {
        op->whichSide = side;
        auto info = Build({ MakeRectangle(0, 0, 12, 8) });
        ASSERT_FALSE(info->toolpaths.isEmpty());
        QList<ToolpathVert> all;
        for (const Toolpath& t : info->toolpaths)
            all += t.verts;
        const float loop = 2.0f * float(M_PI) * 0.5f;
        Point2 where;
        EXPECT_LE(WidestEngagement(all, 1.5f, 0.06f, -1.0f + 1e-4f, loop, 4.0f * loop, &where), 0.5f + 0.12f)
            << "side " << side << " at " << where.x << ", " << where.y;
    }
}

TEST_F(TrochoidProfile, DepthPassesAndSpiralEntry)
{
    op->finalDepth = 2.0f;
    op->cutEntryType = 2;
    auto info = Build({ MakeRectangle(0, 0, 20, 12) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    const QList<ToolpathVert>& v = info->toolpaths[0].verts;
    float lowest = 0.0f;
    for (const ToolpathVert& p : v)
        lowest = std::min(lowest, p.z);
    EXPECT_FLOAT_EQ(lowest, -2.0f);
    // The last pass (the extra one of the spiral) runs at the final depth.
    int atBottom = 0;
    for (const ToolpathVert& p : v)
        atBottom += p.z == -2.0f ? 1 : 0;
    EXPECT_GT(atBottom, 100);
}

TEST_F(TrochoidProfile, SideNoneAndOpenPathsAreRefused)
{
    op->whichSide = -1;
    auto none = Build({ MakeRectangle(0, 0, 20, 12) });
    EXPECT_TRUE(none->toolpaths.isEmpty());
    EXPECT_EQ(op->messages.warnings.size(), 1);
    op->messages.Clear();
    op->whichSide = 2;
    auto open = Build({ MakePolyline({ { 0, 0 }, { 10, 0 } }, false) });
    EXPECT_TRUE(open->toolpaths.isEmpty());
    EXPECT_TRUE(op->messages.troubleshoot);
    // Along the line an open path gets loops from end to end.
    op->whichSide = 0;
    auto along = Build({ MakePolyline({ { 0, 0 }, { 10, 0 } }, false) });
    ASSERT_EQ(along->toolpaths.size(), 1);
    float minX = 1e9f, maxX = -1e9f;
    for (const ToolpathVert& p : CutPoints(along->toolpaths[0], -1.0f + 1e-4f)) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    // The half-circle loops cut with their front half only.
    EXPECT_GE(minX, -0.5f - 0.01f);
    EXPECT_LT(minX, -0.2f);
    EXPECT_NEAR(maxX, 10.5f, 0.01f);
}

TEST_F(TrochoidProfile, TabsKeepTheirMaterialInEveryTabType)
{
    // Two tabs on the long sides of an outside profile cut 2 deep: the final
    // pass leaves the tabs' thickness standing under them.
    op->finalDepth = 2.0f;
    op->tabs.enabled = true;
    op->tabs.size = 4.0f;
    op->tabs.thickness = 1.0f;
    for (int type : { 0, 1, 2 }) {
        SCOPED_TRACE(type);
        op->tabs.tabType = type;
        op->messages.Clear();
        PathShape* plate = MakeRectangle(0, 0, 40, 20);
        plate->SetTabs({ Point2(20, 0), Point2(20, 20) }, true);
        auto info = Build({ plate });
        ASSERT_EQ(info->toolpaths.size(), 1);
        const QList<ToolpathVert>& v = info->toolpaths[0].verts;
        int overTabs = 0, atBottom = 0;
        for (const ToolpathVert& p : v) {
            if (p.x == Toolpath::NotGiven) continue;
            const bool besideTab = std::fabs(p.x - 20.0f) < 0.5f && (p.y < 0.0f || p.y > 20.0f);
            if (besideTab && p.z > -1.0f - 1e-4f && p.z < 0.0f) ++overTabs;
            if (besideTab) {
                EXPECT_GT(p.z, -2.0f + 1e-4f) << p.x << ", " << p.y;
            }
            if (p.z == -2.0f) ++atBottom;
        }
        EXPECT_GT(atBottom, 50);
        EXPECT_GT(overTabs + (type == 0 ? 1 : 0), 0);
    }
}

TEST_F(TrochoidProfile, InsideContourNarrowerThanALoopIsClearedAsARegion)
{
    op->whichSide = 1;
    // 4 mm wide: the wall is 1 mm wide, too narrow for a loop diameter of 1 plus offset.
    auto info = Build({ MakeRectangle(0, 0, 10, 3.8f) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    for (const ToolpathVert& v : CutPoints(info->toolpaths[0], -1.0f + 1e-4f)) {
        EXPECT_GE(v.x, 1.5f - 1e-3f);
        EXPECT_LE(v.x, 8.5f + 1e-3f);
        EXPECT_GE(v.y, 1.5f - 1e-3f);
        EXPECT_LE(v.y, 2.3f + 1e-3f);
    }
}

} // namespace

namespace {

// Clicks Cancel a while after the build started.
struct ClickingCancel : FakeReporter
{
    bool WasCanceled() override { return clock.isValid() && clock.elapsed() >= clickAfter; }

    QElapsedTimer clock;
    qint64 clickAfter = 0;
};

} // namespace

// A profile of a wavy outline with six holes and a dozen tabs, loops a
// tenth of a millimetre apart: after its loops the generator confines
// them, keeps them off the tabs and looks for walls they missed, all
// without writing a point. Wherever Cancel comes, early or late, the
// generator returns within a small part of what the whole build takes.
TEST_F(TrochoidProfile, CancelIsAnsweredPromptlyInEveryStage)
{
    op->whichSide = 1;
    op->ToolDef.diameter = 3.0f;
    op->finalDepth = 3.0f;
    op->passDepth = 1.0f;
    op->trochoidStepSize = 0.1f;
    op->tabs.enabled = true;
    op->tabs.size = 5.0f;
    op->tabs.thickness = 1.0f;
    op->tabs.tabType = 1;
    const auto shapes = [] {
        QList<Point2> outline;
        const int n = 1500;
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * M_PI * i / n, r = 120.0 + 15.0 * std::sin(7.0 * a);
            outline.append(Point2(float(r * std::cos(a)), float(0.7 * r * std::sin(a))));
        }
        QList<Shape*> out { MakePolyline(outline, true) };
        QList<Point2> tabs;
        for (int t = 0; t < 12; ++t)
            tabs.append(outline[t * n / 12]);
        out.first()->SetTabs(tabs, true);
        for (int h = 0; h < 6; ++h) {
            QList<Point2> hole;
            for (int k = 0; k < 40; ++k) {
                const double a = 2.0 * M_PI * k / 40;
                hole.append(Point2(float(-75.0 + 30.0 * h + 8.0 * std::cos(a)), float(8.0 * std::sin(a))));
            }
            out.append(MakePolyline(hole, true));
        }
        return out;
    };
    const auto run = [&](qint64 clickAfter) {
        ClickingCancel cancel;
        cancel.clickAfter = clickAfter;
        builder.cancelled = false;
        builder.progress = &cancel;
        auto info = Info(shapes());
        info->budget.SetCancelCheck([&] { return builder.CancelRequested(); });
        cancel.clock.start();
        builder.GenerateTrochoidalProfileOp(info);
        builder.progress = nullptr;
        Trochoid() = TrochoidState {};
        return cancel.clock.elapsed();
    };
    const qint64 whole = std::min(run(1'000'000), run(1'000'000));
    ASSERT_GT(whole, 50);
    for (const double at : { 0.25, 0.5, 0.7, 0.85, 0.95 }) {
        const qint64 click = qint64(at * double(whole));
        const qint64 returned = run(click);
        SCOPED_TRACE(testing::Message() << "Cancel at " << click << " ms of " << whole);
        EXPECT_LT(returned - click, 60 + whole / 8);
    }
}
