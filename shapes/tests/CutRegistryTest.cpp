#include "ShapeTestSupport.h"

#include "shapes/GroupShape.h"
#include "shapes/Layer.h"

#include <memory>

namespace {

class CutRegistryTest : public RegistryFixture
{
protected:
    // Every shape an operation lists lists that operation, and back.
    void ExpectSymmetric(const QList<Shape*>& shapes)
    {
        for (CutSetting* c : registry.Cuts()) {
            for (Shape* s : registry.ShapesOf(c))
                EXPECT_TRUE(registry.CutsOf(s, false).contains(c));
        }
        for (Shape* s : shapes) {
            for (CutSetting* c : registry.CutsOf(s, false))
                EXPECT_TRUE(registry.ShapesOf(c).contains(s));
        }
    }
};

} // namespace

TEST_F(CutRegistryTest, AddAndInsertRegisterOnce)
{
    auto* a = new TestCut;
    auto* b = new TestCut;
    registry.AddCut(a);
    registry.AddCut(a);
    registry.InsertCut(b, 0);
    registry.InsertCut(a, 0);
    EXPECT_EQ(registry.Cuts(), (QList<CutSetting*> { b, a }));
    registry.MoveCut(0, 1);
    EXPECT_EQ(registry.Cuts(), (QList<CutSetting*> { a, b }));
}

TEST_F(CutRegistryTest, AssigningAGroupAssignsItsLeavesOnly)
{
    GroupShape outer;
    auto* inner = new GroupShape;
    auto* s1 = MakeSquare(0, 0, 1);
    auto* s2 = MakeSquare(2, 0, 1);
    inner->AddChild(s2, false);
    outer.AddChild(s1, false);
    outer.AddChild(inner, false);
    auto* cut = new TestCut;
    registry.AssignShape(&outer, cut);
    EXPECT_TRUE(registry.IsRegistered(cut));
    const QList<Shape*> shapes = registry.ShapesOf(cut);
    EXPECT_EQ(shapes.size(), 2);
    EXPECT_TRUE(shapes.contains(s1));
    EXPECT_TRUE(shapes.contains(s2));
    EXPECT_FALSE(shapes.contains(&outer));
    EXPECT_FALSE(shapes.contains(inner));
    EXPECT_EQ(cut->clears, 1);
    ExpectSymmetric({ s1, s2 });
}

TEST_F(CutRegistryTest, AssignmentsStaySymmetricThroughEveryEdit)
{
    std::unique_ptr<PathShape> s1(MakeSquare(0, 0, 1)), s2(MakeSquare(0, 0, 1)), s3(MakeSquare(0, 0, 1));
    auto* a = new TestCut;
    auto* b = new TestCut;
    const QList<Shape*> all { s1.get(), s2.get(), s3.get() };
    registry.AssignShapes({ s1.get(), s2.get() }, a);
    registry.AssignShape(s2.get(), QList<CutSetting*> { a, b });
    ExpectSymmetric(all);

    registry.UnassignShape(s2.get(), a);
    EXPECT_EQ(registry.CutsOf(s2.get(), false), QList<CutSetting*> { b });
    ExpectSymmetric(all);

    registry.ReplaceShape(s1.get(), s3.get());
    EXPECT_TRUE(registry.CutsOf(s1.get(), false).isEmpty());
    EXPECT_EQ(registry.CutsOf(s3.get(), false), QList<CutSetting*> { a });
    EXPECT_FALSE(registry.ShapesOf(a).contains(s1.get()));
    ExpectSymmetric(all);

    registry.RemoveShape(s2.get());
    EXPECT_TRUE(registry.CutsOf(s2.get(), false).isEmpty());
    EXPECT_TRUE(registry.ShapesOf(b).isEmpty());
    ExpectSymmetric(all);

    registry.AssignShape(s2.get(), a);
    registry.RemoveShapeFromCut(a, s2.get());
    EXPECT_EQ(registry.ShapesOf(a), QList<Shape*> { s3.get() });
    ExpectSymmetric(all);

    registry.UnassignShape(s3.get(), nullptr);
    EXPECT_TRUE(registry.ShapesOf(a).isEmpty());
    ExpectSymmetric(all);
}

TEST_F(CutRegistryTest, RemovingAllShapesKeepsTheOperationRegistered)
{
    std::unique_ptr<PathShape> s(MakeSquare(0, 0, 1));
    auto* a = new TestCut;
    registry.AssignShape(s.get(), a);
    registry.RemoveShapeFromCut(a, nullptr);
    EXPECT_TRUE(registry.IsRegistered(a));
    EXPECT_TRUE(registry.ShapesOf(a).isEmpty());
    EXPECT_TRUE(registry.CutsOf(s.get(), false).isEmpty());
}

TEST_F(CutRegistryTest, RemoveCutDropsAssignmentsAndKeepsTheOperation)
{
    std::unique_ptr<PathShape> s(MakeSquare(0, 0, 1));
    auto* a = new TestCut;
    registry.AssignShape(s.get(), a);
    registry.RemoveCut(a);
    EXPECT_FALSE(registry.IsRegistered(a));
    EXPECT_TRUE(registry.CutsOf(s.get()).isEmpty());
    registry.RemoveCut(a); // unregistered: nothing
    delete a;
}

TEST_F(CutRegistryTest, CutsOfAddsOperationsBoundToTheShapesLayer)
{
    Layer three;
    three.index = 3;
    std::unique_ptr<PathShape> s(MakeSquare(0, 0, 1));
    s->SetLayer(&three);
    auto* explicitCut = new TestCut;
    auto* layerCut = new TestCut;
    layerCut->doAutoUseLayer = true;
    layerCut->autoUseLayer = 3;
    auto* otherLayer = new TestCut;
    otherLayer->doAutoUseLayer = true;
    otherLayer->autoUseLayer = 4;
    registry.AddCut(layerCut);
    registry.AddCut(otherLayer);
    registry.AssignShape(s.get(), explicitCut);

    const QList<CutSetting*> with = registry.CutsOf(s.get(), true);
    EXPECT_EQ(with.size(), 2);
    EXPECT_TRUE(with.contains(layerCut));
    EXPECT_TRUE(with.contains(explicitCut));
    EXPECT_EQ(registry.CutsOf(s.get(), false), QList<CutSetting*> { explicitCut });

    std::unique_ptr<PathShape> noLayer(MakeSquare(0, 0, 1));
    EXPECT_TRUE(registry.CutsOf(noLayer.get(), true).isEmpty());
}

TEST_F(CutRegistryTest, CutsOfListsSwitchedOffOperationsFirst)
{
    std::unique_ptr<PathShape> s(MakeSquare(0, 0, 1));
    QList<CutSetting*> cuts;
    for (int i = 0; i < 6; ++i) {
        auto* c = new TestCut;
        c->doOutput = (i % 2) == 0;
        cuts.append(c);
    }
    registry.AssignShape(s.get(), cuts);
    const QList<CutSetting*> got = registry.CutsOf(s.get(), false);
    ASSERT_EQ(got.size(), 6);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(got[i]->doOutput);
    for (int i = 3; i < 6; ++i)
        EXPECT_TRUE(got[i]->doOutput);
}

TEST_F(CutRegistryTest, PlaceCutsAndClear)
{
    auto* a = new TestCut;
    auto* b = new TestCut;
    registry.AddCut(a);
    registry.AddCut(b);
    registry.PlaceCuts({ 0, 1 }, { b, a });
    EXPECT_EQ(registry.Cuts(), (QList<CutSetting*> { b, a }));
    EXPECT_TRUE(registry.IsRegistered(a));
    registry.InvalidateToolpaths();
    EXPECT_EQ(a->clears, 1);
    registry.Clear(); // deletes both; the sanitizer checks the rest
    EXPECT_TRUE(registry.Cuts().isEmpty());
}
