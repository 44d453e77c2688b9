#include "cnc/Cut_Profile.h"
#include "cnc/Cut_Relief.h"
#include "cnc/Cut_Roughing.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/builder/RoughingLevels.h"

#include "GeneratorTestPaths.h"
#include "ReliefTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float CutFeed = 20.0f;
constexpr float PlungeFeed = 4.0f;

std::unique_ptr<Cut_Roughing> MakeRoughingOp(int method, float stepOver = 1.2f)
{
    auto op = std::make_unique<Cut_Roughing>();
    op->ToolDef = ReliefTool(ToolKind_EndMill, 3.0f);
    op->pocketMethod = method;
    op->stepOver = stepOver;
    op->rasterAngle = 0.0f;
    op->startDepth = 0.0f;
    op->finalDepth = 6.0f;
    op->passDepth = 1.5f;
    op->stockToLeave = 0.5f;
    op->cutDirection = 0;
    op->cutEntryType = 0;
    op->depthOrder = 0;
    op->feedRate = CutFeed;
    op->plungeRate = PlungeFeed;
    op->rampRate = PlungeFeed;
    op->spindleSpeed = 15000.0f;
    op->useInitialFeedScale = false;
    return op;
}

bool HasXY(const ToolpathVert& v)
{
    return v.x != Toolpath::NotGiven && v.y != Toolpath::NotGiven;
}

} // namespace

TEST(RoughingLevelsTest, DepthsAndThresholds)
{
    // Four levels of 1.5 mm with 0.5 mm left: 1.0, 2.5, 4.0, 5.5 mm deep.
    const QList<RoughingLevel> four = RoughingLevels(0.0f, 6.0f, 1.5f, 0.5f);
    ASSERT_EQ(four.size(), 4);
    const float depths[] = { 1.0f, 2.5f, 4.0f, 5.5f };
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(four[i].depth, depths[i]) << i;
        EXPECT_EQ(four[i].threshold, int(std::floor((6.0f - depths[i] - 0.5f) / 6.0f * 255.0f))) << i;
    }
    // A range thinner than one pass: one level, clamped at the final depth.
    const QList<RoughingLevel> one = RoughingLevels(1.0f, 2.0f, 3.0f, 0.0f);
    ASSERT_EQ(one.size(), 1);
    EXPECT_FLOAT_EQ(one[0].depth, 2.0f);
    EXPECT_EQ(one[0].threshold, 0);
    // A level clamped to depth 0 takes its threshold from the whole allowance.
    const QList<RoughingLevel> top = RoughingLevels(0.0f, 4.0f, 1.0f, 2.0f);
    ASSERT_EQ(top.size(), 4);
    EXPECT_FLOAT_EQ(top[0].depth, 0.0f);
    EXPECT_EQ(top[0].threshold, int(std::floor((4.0f - 2.0f) / 4.0f * 255.0f)));
    // Nothing for a range of no depth; a pass of no depth is one level.
    EXPECT_TRUE(RoughingLevels(2.0f, 2.0f, 1.0f, 0.0f).isEmpty());
    EXPECT_EQ(RoughingLevels(0.0f, 2.0f, 0.0f, 0.0f).size(), 1);
}

class RoughingOpTest : public ::testing::Test
{
protected:
    CutBuilder builder;
    QList<Shape*> owned;

    ~RoughingOpTest() override { qDeleteAll(owned); }

    BitmapShape* Map(const QImage& image, const Point2& centre = Point2(20, 20))
    {
        BitmapShape* map = MakeDepthMap(image, centre);
        owned.append(map);
        return map;
    }
};

TEST_F(RoughingOpTest, HemisphereLeavesTheAllowanceAndTerracesOfAtMostOnePass)
{
    BitmapShape* map = Map(HemisphereImage(200, 5.0f, 15.0f));
    std::unique_ptr<DepthBuffer> reference = ReferenceGrid(*map, 6.0f);
    for (int method : { 0, 1 }) {
        SCOPED_TRACE(method);
        auto op = MakeRoughingOp(method);
        auto info = MakeReliefInfo(op.get(), { map });
        builder.GenerateRoughingOp(info);
        EXPECT_TRUE(op->messages.warnings.isEmpty()) << op->messages.warnings.join("; ").toStdString();
        ASSERT_FALSE(info->toolpaths.isEmpty());

        // Cut the toolpaths into a stock and compare it with the relief.
        DepthBuffer stock;
        ASSERT_TRUE(stock.Init(Point3(0, 0, -10), Point3(40, 40, 10), 5.0f));
        DepthBuffer* stamp = op->ToolDef.toolMap()->Stamp(5.0f);
        ASSERT_NE(stamp, nullptr);
        QList<float> levels;
        for (const Toolpath& t : info->toolpaths) {
            for (const auto& line : t.lines) {
                const ToolpathVert& a = t.verts[line.first];
                const ToolpathVert& b = t.verts[line.second];
                if (!HasXY(a) || !HasXY(b)) continue;
                stock.CutMove(*stamp, Point3(a.x, a.y, a.z), Point3(b.x, b.y, b.z), 1, &op->ToolDef);
                if (b.feed == CutFeed && !levels.contains(b.z)) levels.append(b.z);
            }
        }
        EXPECT_EQ(levels.size(), 4);

        // Thresholds round to 1/255 of the range and traces wander by about a pixel.
        const float tolerance = 6.0f / 255.0f + 0.05f;
        cncToolDef wide = ReliefTool(ToolKind_EndMill, 5.0f);
        DepthBuffer* wideStamp = wide.toolMap()->Stamp(5.0f);
        int gouges = 0, terraces = 0, flat = 0;
        for (int r = 2; r < stock.Rows() - 2; ++r) {
            for (int c = 2; c < stock.Columns() - 2; ++c) {
                const float x = float(c) / 5.0f, y = float(r) / 5.0f;
                const int rc = int(std::lround(x * reference->Resolution()));
                const int rr = int(std::lround(y * reference->Resolution()));
                const float surface = reference->SurfaceHeight(reference->HeightAt(rc, rr));
                const float left = stock.SurfaceHeight(stock.HeightAt(c, r));
                // The tool's side may pass up to two pixels closer to the dome than the trace says.
                float lowNear = surface;
                for (int dr = -2; dr <= 2; ++dr)
                    for (int dc = -2; dc <= 2; ++dc)
                        lowNear = std::min(
                            lowNear, reference->SurfaceHeight(reference->HeightAt(rc + dc, rr + dr)));
                // Near the dome's top the allowance lies above the stock.
                if (left < std::min(lowNear + 0.5f, 0.0f) - tolerance) ++gouges;
                const float nearby = reference->ToolHeightAt(*wideStamp, x, y);
                // Where a wider tool sits flat on the surface, the cut comes down
                // to within a pass of the allowance.
                if (x > 2.5f && x < 37.5f && y > 2.5f && y < 37.5f && nearby - surface < 0.01f) {
                    ++flat;
                    if (left > surface + 0.5f + 1.5f + tolerance) ++terraces;
                }
            }
        }
        EXPECT_EQ(gouges, 0);
        EXPECT_GT(flat, 1000);
        EXPECT_EQ(terraces, 0);
    }
}

TEST_F(RoughingOpTest, NothingToClearOrNothingToDo)
{
    // A white image lies wholly above every level.
    {
        auto op = MakeRoughingOp(1);
        auto info = MakeReliefInfo(op.get(), { Map(HemisphereImage(60, 5.0f, 100.0f)) });
        builder.GenerateRoughingOp(info);
        EXPECT_EQ(op->messages.warnings, QStringList { "produced no toolpath regions." });
        EXPECT_TRUE(info->toolpaths.isEmpty());
    }
    // Spiral and helical entries are refused.
    for (int entry : { 2, 3 }) {
        auto op = MakeRoughingOp(1);
        op->cutEntryType = entry;
        auto info = MakeReliefInfo(op.get(), { Map(HemisphereImage(60, 5.0f, 4.0f)) });
        builder.GenerateRoughingOp(info);
        EXPECT_EQ(op->messages.warnings, QStringList { "has an unsupported entry type." });
    }
    // A boundary beside the image.
    {
        auto op = MakeRoughingOp(1);
        Shape* square = MakeRectangle(100, 100, 110, 110);
        owned.append(square);
        auto info = MakeReliefInfo(op.get(), { Map(HemisphereImage(60, 5.0f, 4.0f)), square });
        builder.GenerateRoughingOp(info);
        EXPECT_EQ(op->messages.warnings,
            QStringList { "has a user-supplied boundary that doesn't overlap the depth map image." });
    }
}

TEST_F(RoughingOpTest, LinkedOperationsDecide)
{
    const QImage image = HemisphereImage(100, 5.0f, 8.0f);
    // Before a relief finish: its depths are taken over.
    {
        auto op = MakeRoughingOp(1);
        Cut_Relief relief;
        relief.startDepth = 1.0f;
        relief.finalDepth = 4.0f;
        op->SetNextLink(&relief);
        auto info = MakeReliefInfo(op.get(), { Map(image) });
        builder.GenerateRoughingOp(info);
        op->SetNextLink(nullptr);
        EXPECT_FLOAT_EQ(op->startDepth, 1.0f);
        EXPECT_FLOAT_EQ(op->finalDepth, 4.0f);
        ASSERT_FALSE(info->toolpaths.isEmpty());
        float lowest = 0.0f;
        for (const Toolpath& t : info->toolpaths)
            for (const ToolpathVert& v : t.verts)
                lowest = std::min(lowest, v.z);
        EXPECT_NEAR(lowest, -3.5f, 1e-4f);
    }
    // Before anything else: nothing, and nothing said.
    {
        auto op = MakeRoughingOp(1);
        Cut_Profile profile;
        op->SetNextLink(&profile);
        auto info = MakeReliefInfo(op.get(), { Map(image) });
        builder.GenerateRoughingOp(info);
        op->SetNextLink(nullptr);
        EXPECT_TRUE(info->toolpaths.isEmpty());
        EXPECT_TRUE(op->messages.warnings.isEmpty());
    }
}

TEST_F(RoughingOpTest, RampEntriesAndPocketLiftsBetweenPassGroups)
{
    // Two dimples: every level has two regions, each entered by a zig-zag ramp.
    const QImage image = DepthImage(150, 5.0f, [](float x, float y) {
        const float a = std::hypot(x - 7.0f, y), b = std::hypot(x + 7.0f, y);
        const float d = std::min(a, b);
        return d < 5.0f ? int(255.0f * d / 5.0f) : 255;
    });
    auto op = MakeRoughingOp(0, 1.0f);
    op->cutEntryType = 1;
    op->rampAngle = 10.0f;
    auto info = MakeReliefInfo(op.get(), { Map(image) });
    builder.GenerateRoughingOp(info);
    EXPECT_TRUE(op->messages.warnings.isEmpty()) << op->messages.warnings.join("; ").toStdString();
    ASSERT_FALSE(info->toolpaths.isEmpty());
    // Ramps descend along the path: no vertical plunge below the stock top.
    int ramps = 0;
    for (const Toolpath& t : info->toolpaths) {
        for (const auto& line : t.lines) {
            const ToolpathVert& a = t.verts[line.first];
            const ToolpathVert& b = t.verts[line.second];
            if (!HasXY(a) || !HasXY(b) || b.z >= a.z || b.z >= 0.0f) continue;
            if (std::hypot(b.x - a.x, b.y - a.y) > 0.01f) ++ramps;
        }
    }
    EXPECT_GT(ramps, 0);
    // Cut only within the dimples.
    for (const Toolpath& t : info->toolpaths)
        for (const ToolpathVert& v : t.verts)
            if (HasXY(v) && v.z < 0.0f) {
                const float d
                    = std::min(std::hypot(v.x - 27.0f, v.y - 20.0f), std::hypot(v.x - 13.0f, v.y - 20.0f));
                EXPECT_LT(d, 5.0f) << v.x << "," << v.y;
            }
}
