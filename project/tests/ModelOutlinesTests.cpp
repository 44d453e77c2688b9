// Outlines traced from model depth masks and the tree helpers the model
// commands are enabled by.
#include "project/ModelOutlines.h"

#include "geometry/raster/DepthMapConvert.h"
#include "geometry/tests/DepthMeshes.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/model/ModelShape.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The renderer sits in services shared by the whole process, so it is installed before each test
// of this fixture and taken out afterwards. The ModelTrees tests below don't use the fixture and
// run without a renderer.
class ModelOutlines : public ::testing::Test
{
protected:
    void SetUp() override { InstallDepthMapRenderer(); }
    void TearDown() override { ModelShapeServices::Get().renderDepthMap = nullptr; }
};

// Makes a box w by h in size and 3 deep, centred on the model's own origin, so `at` becomes the
// centre of its outline. The caller gets a raw pointer and must hand it to a group or a smart
// pointer.
ModelShape* Block(float w, float h, bool outlined, const Point2& at)
{
    auto* m = new ModelShape;
    AddBox(*m, 0, 0, 0, w, h, 3);
    m->DepthSettings.outline = outlined;
    m->SetTransform(Matrix2(at));
    m->UpdateBounds(0);
    return m;
}

// Needs a list that isn't empty. The rectangle starts from the first shape's bounds and not from a
// default one, which could pull the origin into the result.
Rect2 Union(const QList<Shape*>& shapes)
{
    Rect2 r = shapes.first()->GetBounds();
    for (Shape* s : shapes) {
        const Rect2 b = s->GetBounds();
        r.AddPoint(Point2(b.x, b.y));
        r.AddPoint(Point2(b.x + b.width, b.y + b.height));
    }
    return r;
}

} // namespace

TEST_F(ModelOutlines, OnlyOutlinedModelsOfATreeArePlacedUnderTheGroupsTransform)
{
    GroupShape group;
    group.AddChild(Block(20, 10, true, Point2(5, 0)), false);
    group.AddChild(Block(30, 30, false, Point2(-50, 0)), false);
    group.SetTransform(Matrix2(Point2(100, 200)));
    Layer layer;
    QList<Shape*> outlines = MakeModelTreeOutlineShapes(&group, &layer, nullptr, true, {});
    ASSERT_FALSE(outlines.isEmpty());
    const Rect2 r = Union(outlines);
    // The size is that of the outlined block alone. Its centre is the group's offset plus its own:
    // 100 + 5 = 105 across and 200 + 0 = 200 down. The tolerances leave room for an outline traced
    // from a sampled mask.
    EXPECT_NEAR(r.width, 20.0f, 0.3f);
    EXPECT_NEAR(r.height, 10.0f, 0.3f);
    EXPECT_NEAR(r.x + r.width / 2, 105.0f, 0.2f);
    EXPECT_NEAR(r.y + r.height / 2, 200.0f, 0.2f);
    for (Shape* s : outlines)
        EXPECT_EQ(s->GetLayer(), &layer) << "the model has no layer of its own";
    qDeleteAll(outlines);

    // Without the filter every model is outlined.
    outlines = MakeModelTreeOutlineShapes(&group, &layer, nullptr, false, {});
    // The second block is 30 wide around 100 - 50 = 50 and covers 35 to 65, the first is 20 wide
    // around 105 and covers 95 to 115. Together they span 115 - 35 = 80.
    const Rect2 all = Union(outlines);
    EXPECT_NEAR(all.width, 80.0f, 0.5f) << "from 35 to 115";
    qDeleteAll(outlines);
}

TEST_F(ModelOutlines, AModelWithoutVerticesOrDepthMapGivesNoOutline)
{
    ModelShape empty;
    EXPECT_TRUE(MakeModelOutlineShapes(&empty, nullptr, Matrix2(), {}).isEmpty());
    EXPECT_TRUE(MakeModelOutlineShapes(nullptr, nullptr, Matrix2(), {}).isEmpty());
    ModelShapeServices::Get().renderDepthMap = nullptr;
    // This block does have vertices, so the missing renderer alone accounts for the empty list.
    std::unique_ptr<ModelShape> block(Block(10, 10, true, Point2()));
    EXPECT_TRUE(MakeModelOutlineShapes(block.get(), nullptr, Matrix2(), {}).isEmpty());
}

TEST_F(ModelOutlines, AStaleDepthMapIsRenderedWithProgressFirst)
{
    std::unique_ptr<ModelShape> block(Block(10, 10, false, Point2()));
    // Guards the test's premise: with a fresh depth map there would be no rendering to report
    // progress on.
    ASSERT_TRUE(block->DepthMapDirty);
    int reports = 0;
    // The block isn't marked as outlined and still gives a shape. The outline setting is a filter
    // of the tree function, not of this one.
    const QList<Shape*> outlines
        = MakeModelOutlineShapes(block.get(), nullptr, Matrix2(), [&](int) { ++reports; });
    EXPECT_GT(reports, 0);
    EXPECT_FALSE(block->DepthMapDirty);
    EXPECT_EQ(outlines.size(), 1);
    qDeleteAll(outlines);
}

TEST(ModelTrees, IsModelTreeAndCollectStaleModels)
{
    GroupShape empty;
    EXPECT_FALSE(IsModelTree(nullptr));
    EXPECT_FALSE(IsModelTree(&empty));
    PathShape path;
    EXPECT_FALSE(IsModelTree(&path));

    GroupShape outer;
    auto* inner = new GroupShape;
    auto* stale = new ModelShape;
    auto* fresh = new ModelShape;
    // Marked as up to date so that the collection below has one model to skip and one to find.
    fresh->DepthMapDirty = false;
    inner->AddChild(stale, false);
    inner->AddChild(fresh, false);
    outer.AddChild(inner, false);
    EXPECT_TRUE(IsModelTree(stale));
    EXPECT_TRUE(IsModelTree(&outer));
    QList<ModelShape*> found;
    CollectModelShapes(&outer, found);
    EXPECT_EQ(found, QList<ModelShape*>({ stale }));

    // A single shape of another kind, even beside a nested group of models, is enough to make the
    // answer false.
    outer.AddChild(new PathShape, false);
    EXPECT_FALSE(IsModelTree(&outer));

    Layer layer;
    SetLayerRecursive(&outer, &layer);
    EXPECT_EQ(stale->GetLayer(), &layer);
    EXPECT_EQ(inner->GetLayer(), &layer);
}

TEST(ModelTrees, OutlineNeedsRebuildComparesWhatTheMaskDependsOn)
{
    struct Case
    {
        const char* change;
        std::function<void(ModelShape&)> edit;
        bool rebuild;
    };
    const QList<Case> cases = {
        { "nothing", [](ModelShape&) {}, false },
        { "cut-off", [](ModelShape& m) { m.DepthSettings.cutoff = 0.25f; }, true },
        { "resolution", [](ModelShape& m) { m.DepthSettings.dotsPerMillimetre = 20; }, true },
        { "automatic depth", [](ModelShape& m) { m.DepthSettings.autoCutoff = true; }, true },
        { "position", [](ModelShape& m) { m.Transform.dx = 1; }, true },
        { "3-D transform", [](ModelShape& m) { m.Transform3D.m33 = 2; }, true },
        { "bit depth", [](ModelShape& m) { m.DepthSettings.bitDepth = 8; }, false },
        { "inversion", [](ModelShape& m) { m.DepthSettings.invert = true; }, false },
    };
    for (const Case& k : cases) {
        // Both models are made anew for each row, so edits don't add up from one row to the next.
        ModelShape before, after;
        // With the outline on in both, the edit is the sole difference the comparison can find.
        before.DepthSettings.outline = after.DepthSettings.outline = true;
        k.edit(after);
        EXPECT_EQ(OutlineNeedsRebuild(&before, &after), k.rebuild) << k.change;
        // Without an earlier outline there is nothing to keep, so even the "nothing", "bit depth"
        // and "inversion" rows must now ask for a rebuild.
        before.DepthSettings.outline = false;
        EXPECT_TRUE(OutlineNeedsRebuild(&before, &after)) << k.change << " without an earlier outline";
    }
    ModelShape one;
    EXPECT_TRUE(OutlineNeedsRebuild(nullptr, &one));

    GroupModelShape g1, g2;
    // The earlier model is outlined, so the rule for a missing earlier outline can't be what gives
    // true here.
    g1.DepthSettings.outline = true;
    g2.CurrentMesh = 1;
    EXPECT_TRUE(OutlineNeedsRebuild(&g1, &g2));
}
