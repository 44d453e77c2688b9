// V-carve clearing and the two halves of a V-carved inlay.
#include "VCarveTestSupport.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveClear.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "cnc/Cut_VCarveInlayPocket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

template<typename T> void SetVCarveDefaults(T& op, float angle)
{
    SetCutDefaults(op);
    op.ToolDef = VBit(angle, 12.0f, 12.0f);
    op.stepOver = 0.5f;
    op.finishStepOver = 0.5f;
    op.useMaxDepth = false;
    op.useFinishStepover = false;
}

void SetClearDefaults(Cut_VCarveClear& clear)
{
    SetCutDefaults(clear);
    clear.ToolDef.type = ToolKind_EndMill;
    clear.ToolDef.diameter = 3.0f;
    clear.stepOver = 1.2f;
    clear.passDepth = 1.0f;
    clear.feedRate = 30.0f;
}

// The distinct heights below the top of the moves at the given feed,
// shallowest first; leaveLast skips the last toolpaths (the walk).
QList<float> LevelsAt(const OP_INFO& info, float feed, qsizetype leaveLast = 0)
{
    QList<float> out;
    for (qsizetype t = 0; t + leaveLast < info.toolpaths.size(); ++t)
        for (const ToolpathVert& v : info.toolpaths[t].verts) {
            if (v.x == Toolpath::NotGiven || v.feed != feed || v.z > -1e-4f) continue;
            bool known = false;
            for (float z : out)
                known = known || std::fabs(z - v.z) < 1e-4f;
            if (!known) out.append(v.z);
        }
    std::sort(out.begin(), out.end(), std::greater<float>());
    return out;
}

// Material left by a V-bit's moves, sampled on a grid: for every grid point
// the deepest cut below the stock top (0 where the tool never came).
class CarvedDepth
{
public:
    CarvedDepth(float x0, float y0, float x1, float y1, float cell)
        : x0(x0)
        , y0(y0)
        , cell(cell)
        , columns(int((x1 - x0) / cell) + 1)
        , rows(int((y1 - y0) / cell) + 1)
        , depth(size_t(columns * rows), 0.0f)
    {
    }

    void Cut(const OP_INFO& info, double tanHalf, float reach)
    {
        for (const Toolpath& t : info.toolpaths)
            for (const auto& line : t.lines) {
                const ToolpathVert& a = t.verts[line.first];
                const ToolpathVert& b = t.verts[line.second];
                if (a.x == Toolpath::NotGiven || b.x == Toolpath::NotGiven) continue;
                if (a.z >= 0.0f && b.z >= 0.0f) continue;
                const double length = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
                const int steps = std::max(1, int(length / 0.05));
                for (int s = 0; s <= steps; ++s) {
                    const double u = double(s) / steps;
                    Stamp(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, -(a.z + (b.z - a.z) * u), tanHalf,
                        reach);
                }
            }
    }

    float At(double x, double y) const
    {
        const int c = int(std::lround((x - x0) / cell)), r = int(std::lround((y - y0) / cell));
        if (c < 0 || r < 0 || c >= columns || r >= rows) return 0.0f;
        return depth[size_t(r * columns + c)];
    }

    float x0, y0, cell;
    int columns, rows;
    std::vector<float> depth;

private:
    void Stamp(double x, double y, double tipDepth, double tanHalf, float reach)
    {
        if (tipDepth <= 0.0) return;
        const double radius = std::min(double(reach), tipDepth * tanHalf);
        const int c0 = std::max(0, int(std::floor((x - radius - x0) / cell)));
        const int c1 = std::min(columns - 1, int(std::ceil((x + radius - x0) / cell)));
        const int r0 = std::max(0, int(std::floor((y - radius - y0) / cell)));
        const int r1 = std::min(rows - 1, int(std::ceil((y + radius - y0) / cell)));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const double d = std::hypot(x0 + c * cell - x, y0 + r * cell - y);
                const float cut = float(tipDepth - d / tanHalf);
                float& cellDepth = depth[size_t(r * columns + c)];
                if (cut > cellDepth) cellDepth = cut;
            }
    }
};

class VCarveInlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetVCarveDefaults(plug, 60.0f);
        plug.inlayDepth = 6.0f;
        plug.glueGap = 0.5f;
        plug.surfaceGap = 0.5f;
        plug.passDepth = 2.0f;
        SetClearDefaults(clear);
        builder.projectSetup = &setup;
        setup.MaxDepth = 20.0f;
    }

    void Link(CutSetting& front, CutSetting& back)
    {
        front.backLink = &back;
        back.frontLink = &front;
    }

    // The plug of a design: a border around it with the design as a hole.
    static QList<Shape*> PlugArea(const QList<Point2>& design, float x0, float y0, float x1, float y1)
    {
        return { MakeRectangle(x0, y0, x1, y1), MakePolyline(design, true) };
    }

    CNCProjectSetup setup;
    Cut_VCarveInlayPlug plug;
    Cut_VCarveClear clear;
    CutBuilder builder;
};

// Inlay depth 6, glue 0.5, surface 0.5, pass 2: the plug is carved in levels
// at 2, 4 and 6, and the band below the fitting depth 5.5 by the walk.
TEST_F(VCarveInlayTest, PlugLevelsFollowThePassDepthToTheFullDepth)
{
    auto info = MakeInfo(&plug, PlugArea({ { 0, 0 }, { 20, 0 }, { 20, 12 }, { 0, 12 } }, -15, -15, 35, 27));
    builder.GenerateVCarveInlayPlugOp(info);
    bool found[3] = {};
    for (const ToolpathVert& v : PlacedPoints(*info)) {
        if (v.feed != plug.feedRate || v.z > -1e-4f) continue;
        const bool level
            = std::fabs(v.z + 2) < 1e-4f || std::fabs(v.z + 4) < 1e-4f || std::fabs(v.z + 6) < 1e-4f;
        const bool band = v.z >= -6.0f - 1e-4f && v.z <= -5.5f + 1e-4f;
        EXPECT_TRUE(level || band) << v.z;
        for (int k = 0; k < 3; ++k)
            found[k] = found[k] || std::fabs(v.z + 2.0f * (k + 1)) < 1e-4f;
    }
    EXPECT_TRUE(found[0] && found[1] && found[2]);
    EXPECT_FLOAT_EQ(plug.startDepth, 0.0f);
    EXPECT_FLOAT_EQ(plug.passDepth, 2.0f);
    EXPECT_FALSE(plug.useMaxDepth);
    EXPECT_FLOAT_EQ(plug.finalDepth, 6.0f);
}

TEST_F(VCarveInlayTest, PlugClearingCutsTheSameLevels)
{
    clear.passDepth = 2.0f;
    Link(clear, plug);
    const QList<Shape*> area = PlugArea({ { 0, 0 }, { 20, 0 }, { 20, 12 }, { 0, 12 } }, -15, -15, 35, 27);
    auto info = MakeInfo(&clear, area);
    builder.GenerateVCarveClearOp(info);
    EXPECT_EQ(LevelsAt(*info, clear.feedRate), (QList<float> { -2.0f, -4.0f, -6.0f }));
    EXPECT_FLOAT_EQ(clear.passDepth, 2.0f);
    EXPECT_FLOAT_EQ(clear.finalDepth, 6.0f);
}

// With the clearing tool in front the plug's V-bit cuts only what that tool
// cannot reach, and still every level's wall.
TEST_F(VCarveInlayTest, PlugWithClearingCutsLessWithTheVBit)
{
    const QList<Point2> design { { 0, 0 }, { 20, 0 }, { 20, 12 }, { 0, 12 } };
    auto alone = MakeInfo(&plug, PlugArea(design, -15, -15, 35, 27));
    builder.GenerateVCarveInlayPlugOp(alone);
    Link(clear, plug);
    auto helped = MakeInfo(&plug, PlugArea(design, -15, -15, 35, 27));
    builder.GenerateVCarveInlayPlugOp(helped);
    const auto length = [](const OP_INFO& info) {
        double sum = 0;
        for (const Toolpath& t : info.toolpaths)
            for (const auto& l : t.lines) {
                const ToolpathVert &a = t.verts[l.first], &b = t.verts[l.second];
                if (a.x != Toolpath::NotGiven && b.x != Toolpath::NotGiven && a.z < 0 && b.z < 0)
                    sum += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
            }
        return sum;
    };
    EXPECT_LT(length(*helped), 0.5 * length(*alone));
    // At 2 the clearing tool leaves room beside the wall; deeper it does not
    // (a - g is no more than its radius and a stepover), and the V-bit cuts
    // nothing there.
    const QList<float> levels = LevelsAt(*helped, plug.feedRate);
    EXPECT_TRUE(levels.contains(-2.0f));
    EXPECT_FALSE(levels.contains(-4.0f));
}

// The plug, turned over into the pocket of the same outline, touches the
// pocket's walls and rests the glue gap above its bottom: sampled on a grid,
// nowhere does the plug's material stand in the pocket's.
TEST_F(VCarveInlayTest, PlugAndPocketOfOneOutlineFit)
{
    const float angle = 90.0f;
    const double tanHalf = std::tan(angle * 0.5 * M_PI / 180.0);
    // An L: a reflex corner rounds the walls of both halves alike.
    const QList<Point2> design { { 0, 0 }, { 20, 0 }, { 20, 10 }, { 10, 10 }, { 10, 20 }, { 0, 20 } };
    QList<Point2> mirrored;
    for (qsizetype i = design.size() - 1; i >= 0; --i)
        mirrored.append(Point2(20.0f - design[i].x, design[i].y));

    Cut_VCarveInlayPocket pocket;
    SetVCarveDefaults(pocket, angle);
    pocket.inlayDepth = 3.0f;
    pocket.passDepth = 2.0f;
    auto pocketInfo = MakeInfo(&pocket, { MakePolyline(design, true) });
    builder.GenerateVCarveInlayPocketOp(pocketInfo);

    SetVCarveDefaults(plug, angle);
    plug.inlayDepth = 3.0f;
    plug.glueGap = 0.5f;
    plug.surfaceGap = 0.5f;
    plug.passDepth = 2.0f;
    auto plugInfo = MakeInfo(&plug, PlugArea(mirrored, -6, -6, 26, 26));
    builder.GenerateVCarveInlayPlugOp(plugInfo);
    ASSERT_FALSE(pocketInfo->toolpaths.isEmpty());
    ASSERT_FALSE(plugInfo->toolpaths.isEmpty());

    CarvedDepth pocketDepth(-1, -1, 21, 21, 0.25f);
    pocketDepth.Cut(*pocketInfo, tanHalf, 6.0f);
    CarvedDepth plugDepth(-1, -1, 21, 21, 0.25f);
    plugDepth.Cut(*plugInfo, tanHalf, 6.0f);

    const float Zfit = plug.inlayDepth - plug.glueGap;
    const float tolerance = 0.06f;
    const QList<Shape*> outline { MakePolyline(design, true) };
    int walls = 0, bottoms = 0;
    for (int r = 0; r < pocketDepth.rows; ++r)
        for (int c = 0; c < pocketDepth.columns; ++c) {
            const double x = pocketDepth.x0 + c * pocketDepth.cell, y = pocketDepth.y0 + r * pocketDepth.cell;
            // The plug's material top, turned over: this far below the base's surface.
            const float plugBottom = Zfit - plugDepth.At(20.0 - x, y);
            if (plugBottom <= tolerance) continue;
            const float gap = pocketDepth.At(x, y) - plugBottom;
            ASSERT_GE(gap, -tolerance) << "plug stands in the pocket at " << x << ", " << y;
            const double inside = DistanceToPaths(Point2(float(x), float(y)), outline);
            if (inside > 0.3 && inside < Zfit * tanHalf - 0.3) {
                EXPECT_LT(gap, tolerance) << "walls apart at " << x << ", " << y;
                ++walls;
            } else if (inside > 3.2) {
                EXPECT_LE(gap, plug.glueGap + tolerance) << x << ", " << y;
                EXPECT_GE(gap, plug.glueGap - 0.25f - tolerance) << x << ", " << y;
                ++bottoms;
            }
        }
    EXPECT_GT(walls, 100);
    EXPECT_GT(bottoms, 4);
    qDeleteAll(outline);
}

TEST_F(VCarveInlayTest, ClearingOfAVCarveClearsWhereTheVCarveGoesDeeper)
{
    Cut_VCarve vcarve;
    SetVCarveDefaults(vcarve, 90.0f);
    Link(clear, vcarve);
    auto info = MakeInfo(&clear, { MakeRectangle(0, 0, 30, 16) });
    builder.GenerateVCarveClearOp(info);
    // Levels every millimetre while radius(w) + 1.5 leaves room in a region of radius 8.
    EXPECT_EQ(LevelsAt(*info, clear.feedRate), (QList<float> { -1, -2, -3, -4, -5, -6 }));
    // The tool's centre keeps radius(w) + 1.5 from the wall at every level.
    const QList<Shape*> outline { MakeRectangle(0, 0, 30, 16) };
    for (const ToolpathVert& v : PlacedPoints(*info)) {
        if (v.feed != clear.feedRate || v.z >= 0) continue;
        EXPECT_GE(DistanceToPaths(Point2(v.x, v.y), outline), -v.z + 1.5 - 0.02)
            << v.x << ", " << v.y << ", " << v.z;
    }
    qDeleteAll(outline);
}

TEST_F(VCarveInlayTest, ClearingWithALimitStopsThereAndTheVCarveCutsOnlyTheRest)
{
    Cut_VCarve vcarve;
    SetVCarveDefaults(vcarve, 90.0f);
    vcarve.useMaxDepth = true;
    vcarve.maxDepth = 3.0f;
    vcarve.passDepth = 1.0f;
    Link(clear, vcarve);
    auto info = MakeInfo(&clear, { MakeRectangle(0, 0, 30, 16) });
    builder.GenerateVCarveClearOp(info);
    EXPECT_EQ(LevelsAt(*info, clear.feedRate), (QList<float> { -1, -2, -3 }));

    auto carve = MakeInfo(&vcarve, { MakeRectangle(0, 0, 30, 16) });
    builder.GenerateVCarveOp(carve);
    EXPECT_NEAR(LowestZ(*carve), -3.0f, 1e-4f);
    // The V-bit's passes only trace the level outlines at 1 and 2; at the
    // limit the walk traces the outline, and the corners of the flat bottom
    // the end mill leaves are too small to cut.
    EXPECT_EQ(LevelsAt(*carve, vcarve.feedRate, 1), (QList<float> { -1, -2 }));
}

TEST_F(VCarveInlayTest, ZeroLimitDepthWarnsOnTheClearing)
{
    Cut_VCarve vcarve;
    SetVCarveDefaults(vcarve, 90.0f);
    vcarve.useMaxDepth = true;
    vcarve.maxDepth = 0.0f;
    clear.name = QStringLiteral("Clear");
    Link(clear, vcarve);
    auto info = MakeInfo(&clear, { MakeRectangle(0, 0, 30, 16) });
    builder.GenerateVCarveClearOp(info);
    EXPECT_TRUE(info->toolpaths.isEmpty());
    EXPECT_EQ(clear.messages.warnings,
        QStringList { QStringLiteral("The V-Carving operation 'Clear' (#1) is set to limit the maximum "
                                     "depth, but has a zero Max Depth") });
}

TEST_F(VCarveInlayTest, ClearingWithoutPartnerGivesNothing)
{
    auto info = MakeInfo(&clear, { MakeRectangle(0, 0, 30, 16) });
    builder.GenerateVCarveClearOp(info);
    EXPECT_TRUE(info->toolpaths.isEmpty());
    EXPECT_TRUE(clear.messages.warnings.isEmpty());
}

TEST_F(VCarveInlayTest, CrossingShapesStopTheInlay)
{
    plug.name = QStringLiteral("Plug");
    auto info = MakeInfo(&plug, { MakeRectangle(0, 0, 10, 10), MakeRectangle(5, 5, 15, 15) });
    builder.GenerateVCarveInlayPlugOp(info);
    EXPECT_TRUE(info->toolpaths.isEmpty());
    EXPECT_EQ(plug.messages.errors,
        QStringList {
            QStringLiteral("The V-Carved Inlay operation 'Plug' (#1) contains 2 intersection(s) between "
                           "shapes\nYou will need to fix these to continue.") });
}

} // namespace
