#include "ShapeTestSupport.h"

#include "shapes/GroupShape.h"
#include "shapes/TabWizardSettings.h"

namespace {

class GroupOperations : public RegistryFixture
{};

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
    EXPECT_EQ(set, (QSet<CutSetting*> {cut, nullptr}));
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
    s.Set({&p}, false, 20.0f, 3, 6, 1, true);
    EXPECT_EQ(s.Computed, 0);
    EXPECT_TRUE(s.ResultMap.isEmpty());
    EXPECT_EQ(s.Shapes, (QList<Shape*> {&p}));
    EXPECT_EQ(s.UseSpacing, 0);
    EXPECT_EQ(s.Spacing, 20.0f);
    EXPECT_EQ(s.TabCount, 3);
    EXPECT_EQ(s.MaxTabCount, 6);
    EXPECT_EQ(s.LimitMax, 1);
    EXPECT_EQ(s.SkipInner, 1);
}

} // namespace
