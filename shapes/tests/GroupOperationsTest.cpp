#include "ShapeTestSupport.h"

#include "shapes/GroupShape.h"
#include "shapes/TabWizardSettings.h"

namespace {

class GroupOperations : public RegistryFixture
{
};

TEST_F(GroupOperations, CollectsTheFirstOperationOfEveryLeafIncludingNone)
{
    GroupShape outer;
    auto* inner = new GroupShape;
    auto* a = MakeSquare(0, 0, 1);
    auto* b = MakeSquare(0, 0, 1);
    auto* c = MakeSquare(0, 0, 1);
    outer.AddChild(a, false);
    outer.AddChild(inner, false);
    inner->AddChild(b, false);
    inner->AddChild(c, false);
    auto* cut = new TestCut;
    AttachShapeToOperation(a, cut);
    AttachShapeToOperation(b, cut);
    QSet<CutSetting*> set;
    outer.CollectOperations(set);
    EXPECT_EQ(set, (QSet<CutSetting*> { cut, nullptr }));
    set.clear();
    inner->CollectOperations(set);
    EXPECT_EQ(set.size(), 2);
}

TEST(TabWizardSettings, DefaultsAndSetClearsTheComputedState)
{
    TabWizardSettings s;
    EXPECT_EQ(s.UseSpacing, 1);
    EXPECT_EQ(s.Spacing, 50.0f);
    EXPECT_EQ(s.TabCount, -1);
    EXPECT_EQ(s.MaxTabCount, -1);
    EXPECT_EQ(s.LimitMax, 0);
    s.Computed = 1;
    s.ResultMap.insert(1, 2.0);
    PathShape p;
    s.Set({ &p }, false, 20.0f, 3, 6, 1, true);
    EXPECT_EQ(s.Computed, 0);
    EXPECT_TRUE(s.ResultMap.isEmpty());
    EXPECT_EQ(s.Shapes, (QList<Shape*> { &p }));
    EXPECT_EQ(s.UseSpacing, 0);
    EXPECT_EQ(s.Spacing, 20.0f);
    EXPECT_EQ(s.TabCount, 3);
    EXPECT_EQ(s.MaxTabCount, 6);
    EXPECT_EQ(s.LimitMax, 1);
    EXPECT_EQ(s.SkipInner, 1);
}

} // namespace

#include "core/ShapeSelection.h"
#include "shapes/CanCropBitmap.h"

#include <memory>

namespace {

// Only the type matters to the crop test; bitmap shapes proper come later.
class FakeBitmap : public PathShape
{
public:
    ShapeType GetType() const override { return ShapeType::Bitmap; }
};

class CropTest : public RegistryFixture
{
};

TEST_F(CropTest, ClosedShapeOnAProfileOrWithoutOperationCanCrop)
{
    FakeBitmap bitmap;
    std::unique_ptr<PathShape> closed(MakeSquare(0, 0, 1));
    std::unique_ptr<PathShape> open(MakePolyline({ { 0, 0 }, { 1, 1 } }, false));
    ShapeSelection selection(0);

    selection.shapes = { &bitmap, closed.get() };
    EXPECT_TRUE(CanCropBitmap(selection));
    selection.shapes = { open.get(), &bitmap };
    EXPECT_FALSE(CanCropBitmap(selection));
    selection.shapes = { closed.get(), open.get() };
    EXPECT_FALSE(CanCropBitmap(selection));

    auto* profile = new TestCut(0);
    AttachShapeToOperation(closed.get(), profile);
    selection.shapes = { &bitmap, closed.get() };
    EXPECT_TRUE(CanCropBitmap(selection));
    auto* pocket = new TestCut(1);
    std::unique_ptr<PathShape> pocketed(MakeSquare(0, 0, 1));
    AttachShapeToOperation(pocketed.get(), pocket);
    selection.shapes = { &bitmap, pocketed.get() };
    EXPECT_FALSE(CanCropBitmap(selection));

    bitmap.SetFlag(Shape::UsesShape, true);
    selection.shapes = { &bitmap, closed.get() };
    EXPECT_FALSE(CanCropBitmap(selection));
    bitmap.SetFlag(Shape::UsesShape, false);

    // A group needs one distinct operation entry and some closed leaf.
    GroupShape group;
    group.AddChild(MakePolyline({ { 0, 0 }, { 1, 1 } }, false), false);
    selection.shapes = { &group, &bitmap };
    EXPECT_FALSE(CanCropBitmap(selection));
    group.AddChild(MakeSquare(0, 0, 1), false);
    EXPECT_TRUE(CanCropBitmap(selection));
    AttachShapeToOperation(static_cast<Shape*>(group.Children.tail), pocket);
    EXPECT_FALSE(CanCropBitmap(selection));
    selection.shapes.clear();
}

} // namespace

namespace {

TEST(GroupHitTest, ReturnsTheInnermostChild)
{
    GroupShape outer;
    auto* inner = new GroupShape;
    auto* target = MakeSquare(0, 0, 10);
    inner->AddChild(target, false);
    outer.AddChild(inner, false);
    outer.AddChild(MakeSquare(50, 0, 10), false);
    Shape* hit = nullptr;
    ASSERT_TRUE(outer.HitTest(Point2 { 0, 5 }, 0.5f, &hit, true));
    EXPECT_EQ(hit, target);
}

} // namespace
