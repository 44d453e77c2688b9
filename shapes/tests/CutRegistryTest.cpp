#include "ShapeTestSupport.h"

#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/ShapeRefCounts.h"

#include <functional>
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

TEST_F(CutRegistryTest, TheFirstOperationIsTheListsFirstInEveryMix)
{
    Layer three;
    three.index = 3;
    auto* own = new TestCut;
    auto* ownOff = new TestCut;
    ownOff->doOutput = false;
    auto* layerCut = new TestCut;
    layerCut->doAutoUseLayer = true;
    layerCut->autoUseLayer = 3;
    auto* layerOff = new TestCut;
    layerOff->doAutoUseLayer = true;
    layerOff->autoUseLayer = 3;
    layerOff->doOutput = false;
    auto* otherLayer = new TestCut;
    otherLayer->doAutoUseLayer = true;
    otherLayer->autoUseLayer = 4;
    for (CutSetting* c : { own, ownOff, otherLayer, layerCut })
        registry.AddCut(c);
    struct Mix
    {
        const char* label;
        QList<CutSetting*> assigned;
        bool onLayer;
        bool secondLayerCut;
    };
    const Mix mixes[] = {
        { "nothing", {}, false, false },
        { "one of its own", { own }, false, false },
        { "the layer's only", {}, true, false },
        { "its own that is the layer's too", { layerCut }, true, false },
        { "its own and the layer's", { own }, true, false },
        { "two of its own, one switched off", { own, ownOff }, false, false },
        { "the layer's two, one switched off", {}, true, true },
        { "its own and the layer's two", { own }, true, true },
    };
    for (const Mix& mix : mixes) {
        SCOPED_TRACE(mix.label);
        if (mix.secondLayerCut) registry.AddCut(layerOff);
        std::unique_ptr<PathShape> s(MakeSquare(0, 0, 1));
        if (mix.onLayer) s->SetLayer(&three);
        if (!mix.assigned.isEmpty()) registry.AssignShape(s.get(), mix.assigned);
        const QList<CutSetting*> all = registry.CutsOf(s.get());
        EXPECT_EQ(registry.FirstCutOf(s.get()), all.isEmpty() ? nullptr : all.first());
        EXPECT_EQ(s->GetFirstOperation(), all.isEmpty() ? nullptr : all.first());
        registry.RemoveShape(s.get());
        if (mix.secondLayerCut) registry.RemoveCut(layerOff);
    }
    delete layerOff;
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

// ---- Use counts: an operation counts every shape the project counts that is
// assigned to it, however the two came together.
namespace {

class CutUseCountTest : public CutRegistryTest
{
protected:
    // What the counts must be: for each operation, how often the project
    // counts each shape assigned to it.
    void ExpectCountsMatchAssignments()
    {
        for (CutSetting* c : registry.Cuts()) {
            int expected = 0;
            for (Shape* s : registry.ShapesOf(c))
                expected += s->ProjectUses;
            EXPECT_EQ(c->useCount, expected);
        }
    }
    CapturedMessages log;
};

} // namespace

TEST_F(CutUseCountTest, ShapesCountOnceWhetherTheyCameToThePageOrToTheOperationFirst)
{
    std::unique_ptr<PathShape> drawnFirst(MakeSquare(0, 0, 1)), assignedFirst(MakeSquare(2, 0, 1));
    std::unique_ptr<PathShape> offPage(MakeSquare(4, 0, 1));
    GroupShape group;
    group.AddChild(MakeSquare(6, 0, 1), false);
    group.AddChild(MakeSquare(8, 0, 1), false);
    auto* cut = new TestCut;
    cut->buildIndex = 2;

    // As a new operation takes the selection: the shapes are on the page already.
    ChangeShapeRefCounts(drawnFirst.get(), 1);
    ChangeShapeRefCounts(&group, 1);
    registry.AssignShapes({ drawnFirst.get(), &group, offPage.get() }, cut);
    // As a file is read or a deletion undone: assigned, then put on the page.
    registry.AssignShape(assignedFirst.get(), cut);
    ChangeShapeRefCounts(assignedFirst.get(), 1);
    EXPECT_EQ(cut->useCount, 4)
        << "two shapes and the group's two leaves; the one off the page does not count";
    registry.AssignShapes({ drawnFirst.get(), &group }, cut); // again: nothing new
    EXPECT_EQ(cut->useCount, 4);

    for (Shape* s : { static_cast<Shape*>(drawnFirst.get()), static_cast<Shape*>(&group) }) {
        ChangeShapeRefCounts(s, -1);
        EXPECT_EQ(cut->buildIndex, 2) << "shapes still use it";
    }
    ChangeShapeRefCounts(assignedFirst.get(), -1);
    EXPECT_EQ(cut->useCount, 0);
    EXPECT_EQ(cut->buildIndex, -1) << "the last shape went";
    ExpectCountsMatchAssignments();
    EXPECT_FALSE(log.Contains("RefCount < 0")) << log.Text().toStdString();
}

TEST_F(CutUseCountTest, EveryEditOfTheAssignmentsKeepsTheCounts)
{
    auto* a = new TestCut;
    auto* b = new TestCut;
    registry.AddCut(a);
    registry.AddCut(b);
    // s and t lie on the page; the copy does not.
    std::unique_ptr<PathShape> s(MakeSquare(0, 0, 1)), t(MakeSquare(2, 0, 1)), copy(MakeSquare(0, 0, 1));
    ChangeShapeRefCounts(s.get(), 1);
    ChangeShapeRefCounts(t.get(), 1);

    struct Step
    {
        const char* what;
        std::function<void()> apply;
        int a, b;
    };
    const Step steps[] = {
        { "both operations take s",
            [&] {
                registry.AssignShape(s.get(), QList<CutSetting*> { a, b });
            },
            1, 1 },
        { "a takes t and the copy",
            [&] {
                registry.AssignShapes({ t.get(), copy.get() }, a);
            },
            2, 1 },
        { "s leaves a", [&] { registry.UnassignShape(s.get(), a); }, 1, 1 },
        { "s leaves every operation", [&] { registry.UnassignShape(s.get(), nullptr); }, 1, 0 },
        { "b takes s and t",
            [&] {
                registry.AssignShapes({ s.get(), t.get() }, b);
            },
            1, 2 },
        { "b lets t go", [&] { registry.RemoveShapeFromCut(b, t.get()); }, 1, 1 },
        { "the copy takes t's place", [&] { registry.ReplaceShape(t.get(), copy.get()); }, 0, 1 },
        { "t takes the copy's place", [&] { registry.ReplaceShape(copy.get(), t.get()); }, 1, 1 },
        { "s goes from the registry", [&] { registry.RemoveShape(s.get()); }, 1, 0 },
        { "a lets every shape go", [&] { registry.RemoveShapeFromCut(a, nullptr); }, 0, 0 },
        { "both take s and t again",
            [&] {
                registry.Assign({ s.get(), t.get() }, { a, b });
            },
            2, 2 },
        { "b is taken out of the job", [&] { registry.RemoveCut(b); }, 2, 0 },
        { "s is destroyed on its page", [&] { s.reset(); }, 1, 0 },
        { "t leaves the page", [&] { ChangeShapeRefCounts(t.get(), -1); }, 0, 0 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        EXPECT_EQ(a->useCount, step.a);
        EXPECT_EQ(b->useCount, step.b);
        ExpectCountsMatchAssignments();
    }
    delete b;
    EXPECT_FALSE(log.Contains("RefCount < 0")) << log.Text().toStdString();
}

TEST_F(CutUseCountTest, SwitchingAnOperationOffDoesNotMoveTheCountToAnother)
{
    // The shape's first operation changes with the output switches: a count
    // kept on the first operation alone would be raised on one and released
    // on the other.
    auto* a = new TestCut;
    auto* b = new TestCut;
    std::unique_ptr<PathShape> s(MakeSquare(0, 0, 1));
    registry.AssignShape(s.get(), QList<CutSetting*> { a, b });
    ChangeShapeRefCounts(s.get(), 1);
    CutSetting* first = s->GetFirstOperation();
    ASSERT_NE(first, nullptr);
    (first == a ? b : a)->doOutput = false;
    ASSERT_NE(s->GetFirstOperation(), first);
    ChangeShapeRefCounts(s.get(), -1);
    EXPECT_EQ(a->useCount, 0);
    EXPECT_EQ(b->useCount, 0);
    EXPECT_FALSE(log.Contains("RefCount < 0")) << log.Text().toStdString();
}

TEST_F(CutUseCountTest, AJobsWorkingCopyLeavesTheCountsAlone)
{
    auto* cut = new TestCut;
    std::unique_ptr<PathShape> s(MakeSquare(0, 0, 1));
    registry.AssignShape(s.get(), cut);
    ChangeShapeRefCounts(s.get(), 1);
    {
        std::unique_ptr<CutRegistry> working = CutRegistry::WorkingCopy(registry);
        working->RemoveShape(s.get()); // left out of one job
        EXPECT_TRUE(working->ShapesOf(cut).isEmpty());
        EXPECT_EQ(cut->useCount, 1);
    }
    EXPECT_EQ(cut->useCount, 1);
    EXPECT_EQ(registry.ShapesOf(cut), QList<Shape*> { s.get() });
}
