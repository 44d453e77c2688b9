#include "cnc/trochoid/TrochoidPocket.h"
#include "geometry/ShapeOffsetter.h"

#include "PocketTestSupport.h"
#include "TrochoidTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

QList<PathShape*> Offset(const QList<Shape*>& inputs, float distance)
{
    ShapeOffsetter offsetter;
    offsetter.inputs = inputs;
    offsetter.delta = distance;
    offsetter.arcTolerance = 4.0;
    offsetter.Offset(false, false);
    QList<Shape*> out;
    offsetter.TakeResultShapes(out);
    QList<PathShape*> paths;
    for (Shape* s : out)
        paths.append(static_cast<PathShape*>(s));
    return paths;
}

class TrochoidPocket : public ::testing::Test
{
protected:
    void SetUp() override
    {
        op = MakePocketOp<Cut_Pocket>(3.0f, 1.2f);
        op->useTrochoidal = true;
        op->trochoidDiameter = 1.0f;
        op->trochoidStepSize = 0.5f;
        op->halfCircle = true;
        op->finalDepth = 1.0f;
        op->pocketMethod = 0;
        op->outlinePass = 0;
    }
    void TearDown() override
    {
        Trochoid() = TrochoidState {};
        builder.DeleteGenerated();
    }
    std::shared_ptr<OP_INFO> Build(const QList<Shape*>& shapes)
    {
        auto info = MakePocketInfo(op.get(), shapes);
        builder.GeneratePocketOp(info, false, nullptr);
        return info;
    }

    CutBuilder builder;
    std::unique_ptr<Cut_Pocket> op;
};

TEST_F(TrochoidPocket, RectangleGetsOneWallSpanPerCorner)
{
    ResetTrochoid();
    PathShape* wall = MakeRectangle(0, 0, 20, 10);
    PathShape* centre = MakeRectangle(0.5f, 0.5f, 19.5f, 9.5f);
    PocketMapping mapping;
    MapPocketGroup(1, { wall }, { centre }, mapping);
    ASSERT_EQ(mapping.regions.size(), 1);
    const QList<PathSpan>& spans = mapping.regions[0].spans;
    ASSERT_EQ(spans.size(), 4);
    for (const PathSpan& s : spans) {
        // From the wall side before the corner to the side after it.
        EXPECT_EQ(s.startSegment, (s.corner + 3) % 4);
        EXPECT_EQ(s.endSegment, s.corner);
        EXPECT_GE(s.next, 0);
    }
    EXPECT_EQ(mapping.info.value(centre).regions, QList<int> { 0 });
    EXPECT_TRUE(mapping.pinches.isEmpty());
    // A convex pocket seen from its centre path has no sharp corners at all.
    PathShape* circleWall = MakeRing(0, 0, 10);
    PathShape* circleCentre = MakeRing(0, 0, 9.5f);
    PocketMapping round;
    MapPocketGroup(1, { circleWall }, { circleCentre }, round);
    ASSERT_EQ(round.regions.size(), 1);
    EXPECT_TRUE(round.regions[0].spans.isEmpty());
    for (PathShape* p : { wall, centre, circleWall, circleCentre })
        delete p;
}

TEST_F(TrochoidPocket, IslandNearTheWallMakesPinchRegions)
{
    ResetTrochoid();
    // Walls of an outline and an island 0.6 apart: too close for the loops of
    // either side, so the corners there touch both walls.
    QList<Shape*> shapes { MakeRectangle(1, 1, 39, 19),
        MakePolyline({ { 9, 1.6f }, { 9, 11 }, { 21, 11 }, { 21, 1.6f } }, true) };
    QList<PathShape*> walls;
    for (Shape* s : shapes)
        walls.append(static_cast<PathShape*>(s));
    const QList<PathShape*> centres = Offset(shapes, -0.5f);
    ASSERT_FALSE(centres.isEmpty());
    PocketMapping mapping;
    MapPocketGroup(2, walls, centres, mapping);
    EXPECT_EQ(mapping.regions.size(), 2);
    ASSERT_FALSE(mapping.pinches.isEmpty());
    for (const PinchRegion& p : mapping.pinches) {
        EXPECT_GE(p.path->prims().size(), 3);
        EXPECT_FALSE(p.bridges.isEmpty());
        const Rect2 b = p.path->GetBounds();
        EXPECT_LE(b.y + b.height, 1.7f); // in the passage below the island
    }
    for (const PinchRegion& p : mapping.pinches)
        delete p.path;
    qDeleteAll(shapes);
    qDeleteAll(centres);
}

TEST_F(TrochoidPocket, PinchRegionsAreClearedLast)
{
    // Tool radius 1, the island's underside `gap` above the outline's wall
    // for the tool centre: too close for loops of the diameter given, so
    // the corners there touch both walls. The walls' round corners are kept
    // within 0.0005 of the exact offset.
    struct Case
    {
        float loopDiameter;
        float gap;
        float passageTop; // the pinch region's loops stay below
    };
    op->ToolDef.diameter = 2.0f;
    builder.arcTolerance = 1.0;
    for (const Case& c : { Case { 1.0f, 0.6f, 2.2f }, Case { 2.0f, 1.2f, 3.0f } })
        for (int method : { 0, 1 })
            for (int direction : { 0, 1 }) {
                SCOPED_TRACE(testing::Message()
                    << "loop " << c.loopDiameter << " method " << method << " direction " << direction);
                op->trochoidDiameter = c.loopDiameter;
                op->pocketMethod = method;
                op->cutDirection = direction;
                const float bottom = 2.0f + c.gap;
                auto info = Build({ MakeRectangle(0, 0, 40, 20),
                    MakePolyline({ { 10, bottom }, { 10, 10 }, { 20, 10 }, { 20, bottom } }, true) });
                ASSERT_GE(info->toolpaths.size(), 2);
                const Toolpath& last = info->toolpaths.last();
                int cut = 0;
                for (const ToolpathVert& v : last.verts) {
                    if (v.z > -1.0f + 1e-4f) continue;
                    ++cut;
                    EXPECT_LE(v.y, c.passageTop);
                    EXPECT_GE(v.x, 7.5f);
                    EXPECT_LE(v.x, 22.5f);
                }
                EXPECT_GT(cut, 0);
                // Nowhere, not even where the passage's loops open towards its
                // bridges, does the tool reach into the island or the outline.
                for (const Toolpath& t : info->toolpaths)
                    for (const ToolpathVert& v : t.verts) {
                        if (v.z > -1e-4f) continue;
                        const float toOutline = std::min({ v.x, 40.0f - v.x, v.y, 20.0f - v.y });
                        const float dx = std::max({ 10.0f - v.x, 0.0f, v.x - 20.0f });
                        const float dy = std::max({ bottom - v.y, 0.0f, v.y - 10.0f });
                        // The passage's loops take their radius between the
                        // samples of the axis, which may overshoot the
                        // clearance by a couple of thousandths.
                        EXPECT_GE(std::min(toOutline, std::hypot(dx, dy)), 1.0f - 2e-3f)
                            << v.x << ", " << v.y;
                    }
            }
}

TEST_F(TrochoidPocket, LevelTwoRepeatsLevelOneVertexForVertex)
{
    op->finalDepth = 2.0f;
    for (int method : { 0, 1 }) {
        op->pocketMethod = method;
        auto info = Build({ MakeRectangle(0, 0, 30, 20) });
        QList<Point2> one, two;
        for (const Toolpath& t : info->toolpaths)
            for (const ToolpathVert& v : t.verts) {
                if (v.feed != op->feedRate) continue;
                if (v.z == -1.0f) one.append(Point2(v.x, v.y));
                if (v.z == -2.0f) two.append(Point2(v.x, v.y));
            }
        EXPECT_GT(one.size(), 100) << method;
        EXPECT_EQ(one, two) << method;
    }
}

TEST_F(TrochoidPocket, EngagementNeverExceedsTheStep)
{
    // A round pocket: loops along rings and raster lines, links between them
    // (the corner spirals of sharp pockets are left out of this measure).
    // Full loops: a loop then travels one circumference.
    op->halfCircle = false;
    for (int method : { 0, 1 }) {
        op->pocketMethod = method;
        auto info = Build({ MakeRing(0, 0, 9) });
        ASSERT_FALSE(info->toolpaths.isEmpty());
        QList<ToolpathVert> all;
        for (const Toolpath& t : info->toolpaths)
            all += t.verts;
        const float loop = 2.0f * float(M_PI) * 0.5f;
        Point2 where;
        EXPECT_LE(WidestEngagement(all, 1.5f, 0.08f, -1.0f + 1e-4f, loop, 4.0f * loop, &where), 0.5f + 0.15f)
            << "method " << method << " at " << where.x << ", " << where.y;
        // Every cut stays inside the pocket by the tool radius.
        for (const ToolpathVert& v : all)
            if (v.z <= -1.0f + 1e-4f) {
                EXPECT_LE(std::hypot(v.x, v.y), 7.5f + 0.02f);
            }
    }
}

TEST_F(TrochoidPocket, SettingsAndShapesTooSmall)
{
    op->trochoidStepSize = 3.0f; // not below the tool diameter
    auto info = Build({ MakeRectangle(0, 0, 30, 20), MakeRectangle(50, 0, 52, 2) });
    EXPECT_FLOAT_EQ(Trochoid().minAdvance, 0.0f);
    ASSERT_EQ(op->messages.warnings.size(), 1);
    EXPECT_TRUE(op->messages.warnings.first().contains("for 1 of the assigned shapes"));
    op->messages.Clear();
    op->trochoidStepSize = 0.5f;
    Build({ MakeRectangle(0, 0, 30, 20) });
    EXPECT_FLOAT_EQ(Trochoid().minAdvance, 0.05f);
    EXPECT_TRUE(op->messages.warnings.isEmpty());
}

TEST_F(TrochoidPocket, NarrowSlotIsClearedAlongItsMiddle)
{
    // 3.8 wide: the wall is 0.8 wide, too narrow for the loop's 1.
    auto info = Build({ MakeRectangle(0, 0, 20, 3.8f) });
    int cut = 0;
    for (const Toolpath& t : info->toolpaths)
        for (const ToolpathVert& v : t.verts) {
            if (v.z > -1.0f + 1e-4f) continue;
            ++cut;
            EXPECT_GE(v.y, 1.5f - 0.02f);
            EXPECT_LE(v.y, 2.3f + 0.02f);
            EXPECT_GE(v.x, 1.5f - 0.02f);
            EXPECT_LE(v.x, 18.5f + 0.02f);
        }
    EXPECT_GT(cut, 50);
}

TEST_F(TrochoidPocket, NoDepthCutsOnlyNarrowRegions)
{
    op->finalDepth = 0.0f;
    auto info = Build({ MakeRectangle(0, 0, 30, 20), MakeRectangle(40, 0, 60, 3.8f) });
    ASSERT_FALSE(info->toolpaths.isEmpty());
    for (const Toolpath& t : info->toolpaths)
        for (const ToolpathVert& v : t.verts)
            if (v.z <= 0.0f && v.feed > 0) {
                EXPECT_GE(v.x, 40.0f);
            }
}

} // namespace
