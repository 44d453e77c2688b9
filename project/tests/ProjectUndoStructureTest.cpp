/*
 * Checks undo steps that change which shapes a page or group holds: delete, group, ungroup, take
 * single children out and erase into pieces. Each test starts from four shapes on the current page
 * plus one on another page, applies steps and then walks the history back and forth. Page order,
 * parents, transforms, selection and assigned operations must come back exactly. Counts of live
 * shapes show who owns a removed shape: the applied step that took it off, or the project once the
 * step is undone. Several tests therefore depend on whether the history is cleared with a step
 * applied or undone.
 */
#include "core/LaserEventDelivery.h"
#include "core/ShapeSelection.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "undo/ShapesOutsideHistory.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoGroupShapes.h"
#include "undo/UndoManager.h"
#include "undo/UndoMoveShapes.h"
#include "undo/UndoUngroupShapes.h"

#include <algorithm>

namespace {

using Shapes = QList<Shape*>;

bool sameList(const Shapes& a, const Shapes& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Stands in for the window by holding the selection and making itself the current host; unlike a
// real window it gets no events. The destructor only forgets the shapes, which belong to the
// project or to a step.
class TestSelection : public UndoSelectionHost
{
public:
    TestSelection() { UndoSelectionHost::SetCurrent(this); }
    ~TestSelection() override { selection.shapes.clear(); }
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }
    ShapeSelection selection { 0 };
};

// Page 0 holds other work; page 1 (current) holds P, A, B, Q.
class StructureTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        project.AddPage();
        project.MakeCurrent();
        // Page 0 gets its shape first, then page 1 becomes current for the rest; a step that
        // touched the wrong page would change that lone shape.
        project.currentPage = 0;
        project.AddShape(MakePolyline({ { 50, 50 }, { 60, 60 } }, false), true);
        project.currentPage = 1;
        // Loops over the addresses of the members to fill them in page order. The four shapes have
        // equal geometry, so tests tell them apart by pointer only.
        for (Shape** s : { &P, &A, &B, &Q }) {
            *s = MakePolyline({ { 0, 0 }, { 10, 0 } }, false);
            project.AddShape(*s, true);
        }
    }
    void TearDown() override
    {
        // Cleared before the history, whose steps may delete shapes that are still selected.
        selection.selection.shapes.clear();
        history.Clear();
        RegistryFixture::TearDown();
    }
    Shapes page(int index) const
    {
        Shapes out;
        for (MinNode* n = project.Page(index)->shapes.head; n; n = n->next)
            out.append(static_cast<Shape*>(n));
        return out;
    }
    TestSelection selection;
    Project project;
    UndoManager history;
    Shape* P = nullptr;
    Shape* A = nullptr;
    Shape* B = nullptr;
    Shape* Q = nullptr;
};

} // namespace

TEST_F(StructureTest, DeleteRestoresEveryAssignmentPlaceAndSelection)
{
    auto* profile = new TestCut;
    auto* pocket = new TestCut;
    registry.AddCut(profile);
    registry.AddCut(pocket);
    registry.AssignShape(A, profile);
    registry.AssignShape(A, pocket);
    // A is selected and B is not, though both get deleted; this separates restoring the selection
    // from selecting whatever comes back.
    selection.SetSelection({ P, A });
    history.Push(new UndoDeleteShapes({ A, B }, false));
    EXPECT_TRUE(sameList(page(1), { P, Q }));
    // A deleted shape gives up its operations while it is off the page, so the step has to
    // remember them for undo.
    EXPECT_TRUE(registry.CutsOf(A, false).isEmpty());
    EXPECT_TRUE(sameList(selection.selection.shapes, { P })) << "the rest of the selection stays";
    EXPECT_EQ(history.UndoText(), "Delete selection");

    history.Undo();
    EXPECT_TRUE(sameList(page(1), { P, A, B, Q }));
    const QList<CutSetting*> ops = registry.CutsOf(A, false);
    EXPECT_EQ(ops.size(), 2) << "both operations, not only the first";
    EXPECT_TRUE(ops.contains(profile) && ops.contains(pocket));
    EXPECT_TRUE(sameList(selection.selection.shapes, { P, A }));
    EXPECT_FALSE(B->IsSelected());

    history.Redo();
    EXPECT_TRUE(sameList(page(1), { P, Q }));
}

// A shape that leaves its page without a step (a preview, a new text) may
// be the predecessor a delete remembers: undoing the delete puts the shape
// after the nearest predecessor still there instead of dropping it.
TEST_F(StructureTest, AShapeGoneWithoutAStepLeavesItsPlaceToItsPredecessor)
{
    // P, A, X, Y, B, Q: X and Y have no step; B is deleted after Y.
    Shape* X = MakePolyline({ { 0, 0 }, { 1, 0 } }, false);
    Shape* Y = MakePolyline({ { 0, 0 }, { 1, 0 } }, false);
    project.InsertShapeAfter(X, true, A);
    project.InsertShapeAfter(Y, true, X);
    ASSERT_TRUE(sameList(page(1), { P, A, X, Y, B, Q }));
    history.Push(new UndoDeleteShapes({ B }, false));
    // B remembers Y as its predecessor. Y is gone, and so is X before it, so undo falls back to A.
    DiscardShapesOutsideHistory({ Y, X });
    history.Undo();
    EXPECT_TRUE(sameList(page(1), { P, A, B, Q })) << "back after A, the nearest that stayed";

    // The first of the page gone: the front.
    history.Push(new UndoDeleteShapes({ A }, false));
    // A's only predecessor was P. With nobody left before it, A goes to the head of the page.
    project.RemoveShapeWithoutStep(P);
    history.Undo();
    EXPECT_TRUE(sameList(page(1), { A, B, Q }));

    // Taken and added back by a step of its own: it is there again.
    history.Push(new UndoDeleteShapes({ B }, false));
    // Deleting B leaves A, Q. Taking A off and adding it again gives Q, A, and B returns after A
    // at its new place, giving Q, A, B.
    project.RemoveShapeWithoutStep(A);
    project.AddShape(A, true);
    history.Undo();
    EXPECT_TRUE(sameList(page(1), { Q, A, B }));
    // P is on no page and in no step, so the test frees it itself.
    delete P;

    // An anchor that was never on a page still puts nothing anywhere.
    Shape* stray = MakePolyline({ { 0, 0 }, { 1, 0 } }, false);
    Shape* s = MakePolyline({ { 0, 0 }, { 1, 0 } }, false);
    // Neither insert finds its anchor on a page, so s stays out of the project and the test must
    // delete it along with stray.
    project.InsertShapeAfter(s, true, stray);
    project.InsertShapeOnPage(s, true, 1, false, stray);
    EXPECT_TRUE(sameList(page(1), { Q, A, B }));
    delete s;
    delete stray;
}

TEST_F(StructureTest, DeleteOwnsItsShapesOnlyWhileApplied)
{
    const int live = Shape::LiveShapeCount();
    // Once the history is cleared, A is deleted and the pointer must not be used again.
    history.Push(new UndoDeleteShapes(A));
    history.Clear();
    EXPECT_EQ(Shape::LiveShapeCount(), live - 1) << "applied: deleted with the step";

    history.Push(new UndoDeleteShapes({ B }, true));
    EXPECT_EQ(history.UndoText(), "Cut selection");
    // Undo hands B back to the project, so clearing the history afterwards must not delete it.
    history.Undo();
    history.Clear();
    EXPECT_TRUE(project.HasShape(B)) << "undone: back in the project";
}

TEST_F(StructureTest, DeleteLeavesLockedShapesAlone)
{
    A->SetFlag(Shape::Locked, true);
    UndoDeleteShapes step({ A, B }, false);
    EXPECT_EQ(step.records.size(), 1);
    EXPECT_TRUE(sameList(page(1), { P, A, Q }));
    // Puts B back before the step leaves scope, because a step destroyed while applied deletes its
    // shapes.
    step.Undo();
}

TEST_F(StructureTest, DeletedThenMovedNeighboursStillRoundTrip)
{
    // A later step is undone first, so the earlier one finds its anchors.
    history.Push(new UndoDeleteShapes({ B }, false));
    history.Push(new UndoDeleteShapes({ A }, false));
    // The first step remembers A as the predecessor of B. Undoing the second step first puts A
    // back, so the anchor is there when B returns.
    history.Undo();
    history.Undo();
    EXPECT_TRUE(sameList(page(1), { P, A, B, Q }));
    history.Redo();
    history.Redo();
    EXPECT_TRUE(sameList(page(1), { P, Q }));
}

TEST_F(StructureTest, GroupAndUngroupRoundTrip)
{
    B->SetFlag(Shape::Locked, true);
    history.Push(new UndoGroupShapes({ A, B, P }));
    // The new group is placed at the end of the page. The cast is confirmed by the type check
    // below before any group member is read.
    auto* group = static_cast<GroupShape*>(page(1).last());
    ASSERT_EQ(group->GetType(), ShapeType::Group);
    EXPECT_TRUE(sameList(page(1), { B, Q, group }));
    EXPECT_EQ(group->Children.count, 2) << "the locked shape is not grouped";
    // Children follow the order of the list given to the step, A then P, not the page order, where
    // P comes first.
    EXPECT_EQ(group->Children.head, A);
    EXPECT_TRUE(sameList(selection.selection.shapes, { group }));

    history.Undo();
    EXPECT_TRUE(sameList(page(1), { P, A, B, Q }));
    EXPECT_TRUE(sameList(selection.selection.shapes, { P, A })) << "the members, last first";
    EXPECT_EQ(A->Parent, nullptr);
    history.Redo();
    EXPECT_EQ(A->Parent, group);

    // Moves the group, not its children: the group's dx becomes 10 while A's own stays 0.
    // Ungrouping must then fold the 10 into A.
    history.Push(new UndoMoveShapes(group, Point2(10, 0)));
    history.Push(new UndoUngroupShapes({ group }, true));
    EXPECT_TRUE(sameList(page(1), { B, Q, A, P }));
    EXPECT_FLOAT_EQ(A->Transform.dx, 10) << "the move of the group is kept";
    EXPECT_EQ(A->Parent, nullptr);
    EXPECT_TRUE(sameList(selection.selection.shapes, { A, P }));

    // Undoes only the ungrouping, so the group still carries its move and A is relative to it
    // again.
    history.Undo();
    EXPECT_TRUE(sameList(page(1), { B, Q, group }));
    EXPECT_EQ(group->Children.head, A) << "child order kept";
    EXPECT_FLOAT_EQ(A->Transform.dx, 0);
    EXPECT_FLOAT_EQ(group->Transform.dx, 10);
    while (history.CanUndo())
        history.Undo();
    EXPECT_TRUE(sameList(page(1), { P, A, B, Q }));
    // Comparing the page with its own first shape checks that it still holds exactly one.
    EXPECT_TRUE(sameList(page(0), { page(0).first() })) << "the other page untouched";
}

TEST_F(StructureTest, UsedShapeJoinsTheGroupFirst)
{
    A->SetFlag(Shape::IsUsedBy, true);
    A->UsedBy = Q;
    // Only A is given, but the shape linked to it is pulled in, ahead of A, giving two members.
    UndoGroupShapes step({ A });
    ASSERT_EQ(step.members.size(), 2);
    EXPECT_EQ(step.members.at(0).shape, Q);
    step.Undo();
    EXPECT_TRUE(sameList(page(1), { P, A, B, Q }));
}

#include "undo/UndoDeleteListOfShapes.h"

TEST_F(StructureTest, DeleteListRemovesGroupsLeftEmptyAndRestoresThem)
{
    auto* outer = new GroupShape;
    auto* inner = new GroupShape;
    PathShape* child = MakePolyline({ { 0, 0 }, { 1, 1 } }, false);
    // The child is the only leaf, so removing it empties inner, which in turn empties outer; both
    // groups have to go.
    inner->AddChild(child, false);
    outer->AddChild(inner, false);
    project.InsertShapeAfter(outer, true, A); // P, A, outer, B, Q
    auto* profile = new TestCut;
    auto* pocket = new TestCut;
    registry.AddCut(profile);
    registry.AddCut(pocket);
    registry.AssignShape(child, profile);
    registry.AssignShape(child, pocket);
    selection.SetSelection({ outer, B });

    // Taken after every shape of the test exists, so the later difference counts deletions only.
    const int live = Shape::LiveShapeCount();
    auto* step = new UndoDeleteListOfShapes({ child, B }, true);
    // Read before the push, while the test still holds the step.
    EXPECT_EQ(step->page, 1);
    history.Push(step);
    EXPECT_TRUE(sameList(page(1), { P, A, Q })) << "the outer group went with its last leaf";
    EXPECT_TRUE(selection.selection.shapes.isEmpty());
    EXPECT_TRUE(registry.CutsOf(child, false).isEmpty());

    history.Undo();
    EXPECT_TRUE(sameList(page(1), { P, A, outer, B, Q }));
    EXPECT_EQ(child->Parent, inner);
    EXPECT_EQ(inner->Parent, outer);
    EXPECT_EQ(registry.CutsOf(child, false).size(), 2) << "every operation comes back";
    EXPECT_TRUE(selection.selection.Contains(outer));
    EXPECT_TRUE(selection.selection.Contains(B));

    // The step must be applied again before clearing, or the four shapes would belong to the
    // project and survive.
    history.Redo();
    history.Clear();
    EXPECT_EQ(Shape::LiveShapeCount(), live - 4) << "child, inner, outer and B";
    EXPECT_EQ(history.UndoText(), "");
}

#include "undo/UndoUngroupSingleShapes.h"

TEST_F(StructureTest, TakingTheOnlyChildOutRemovesTheGroupAndUndoPutsItBack)
{
    auto* group = new GroupShape;
    PathShape* first = MakePolyline({ { 0, 0 }, { 1, 1 } }, false);
    PathShape* second = MakePolyline({ { 0, 0 }, { 2, 2 } }, false);
    group->AddChild(first, false);
    group->AddChild(second, false);
    // Shifts the group by 10 in x while the children keep their own transforms, so a child taken
    // out needs dx 10 to stay where it is.
    group->SetTransform(Matrix2(1, 0, 0, 1, 10, 0));
    project.InsertShapeAfter(group, true, A); // P, A, group, B, Q

    history.Push(new UndoUngroupSingleShapes({ second }));
    EXPECT_EQ(group->Children.count, 1);
    EXPECT_EQ(page(1).last(), second);
    EXPECT_FLOAT_EQ(second->Transform.dx, 10) << "keeps its place in the world";
    // Takes the last child, which leaves the group empty; the step then removes the group from the
    // page and keeps it for undo.
    history.Push(new UndoUngroupSingleShapes({ first }));
    EXPECT_TRUE(sameList(page(1), { P, A, B, Q, second, first })) << "the empty group left the page";

    history.Undo();
    EXPECT_TRUE(sameList(page(1), { P, A, group, B, Q, second }));
    EXPECT_EQ(first->Parent, group);
    // Back inside the group, the shift comes from the parent, so the child's own dx returns to 0.
    EXPECT_FLOAT_EQ(first->Transform.dx, 0);
    history.Undo();
    EXPECT_EQ(group->Children.head, first);
    EXPECT_EQ(group->Children.tail, second) << "old position in the group";
    history.Redo();
    history.Redo();
    // Counted with both steps applied. The two children are on the page and belong to the project,
    // so only the emptied group is deleted.
    const int live = Shape::LiveShapeCount();
    history.Clear();
    EXPECT_EQ(Shape::LiveShapeCount(), live - 1) << "the removed group goes with the step";
}

#include "undo/UndoEraseShapes.h"

TEST_F(StructureTest, ErasingReplacesAShapeByItsPiecesInPlace)
{
    auto* cut = new TestCut;
    registry.AddCut(cut);
    registry.AssignShape(A, cut);
    selection.SetSelection({ A });
    // The line from 0 to 10 loses the stretch between 4 and 6; the pieces are listed in the order
    // they take on the page.
    PathShape* left = MakePolyline({ { 0, 0 }, { 4, 0 } }, false);
    PathShape* right = MakePolyline({ { 6, 0 }, { 10, 0 } }, false);
    UndoEraseShapes::Record record;
    record.shape = A;
    record.pieces = { left, right };
    history.Push(new UndoEraseShapes({ record }));
    EXPECT_TRUE(sameList(page(1), { P, left, right, B, Q }));
    EXPECT_TRUE(sameList(selection.selection.shapes, { left, right }));
    // The registry's order of shapes is not part of the check, so either order passes.
    EXPECT_TRUE(sameList(registry.ShapesOf(cut), { left, right })
        || sameList(registry.ShapesOf(cut), { right, left }));

    history.Undo();
    EXPECT_TRUE(sameList(page(1), { P, A, B, Q }));
    EXPECT_TRUE(sameList(selection.selection.shapes, { A }));
    EXPECT_TRUE(sameList(registry.ShapesOf(cut), { A }));
    const int live = Shape::LiveShapeCount();
    // The step is undone here, so it owns the two pieces and not A.
    history.ClearRedo();
    EXPECT_EQ(Shape::LiveShapeCount(), live - 2) << "the undone pieces go with the step";
}

// The project counts a shape's operation as the shape leaves and comes back;
// any number of delete and undo rounds leave the count where it was.
TEST_F(StructureTest, DeleteAndUndoKeepTheOperationsUseCount)
{
    auto* profile = new TestCut;
    registry.AddCut(profile);
    // Assigned while off the page, the shape is counted when it is inserted again. It goes back
    // after P so the page keeps its starting order.
    project.RemoveShape(A, true);
    registry.AssignShape(A, profile);
    project.InsertShapeAfter(A, true, P);
    ASSERT_EQ(profile->useCount, 1);

    for (int round = 0; round < 3; ++round) {
        history.Push(new UndoDeleteShapes(A));
        EXPECT_EQ(profile->useCount, 0);
        history.Undo();
        EXPECT_EQ(profile->useCount, 1) << "round " << round;
        history.Redo();
        EXPECT_EQ(profile->useCount, 0);
        history.Undo();
        // Cleared while undone, so A stays in the project for the next round.
        history.Clear();
    }
    for (int round = 0; round < 3; ++round) {
        history.Push(new UndoDeleteListOfShapes({ A }, true));
        EXPECT_EQ(profile->useCount, 0);
        history.Undo();
        EXPECT_EQ(profile->useCount, 1) << "round " << round;
        history.Clear();
    }
    EXPECT_TRUE(sameList(page(1), { P, A, B, Q }));
}
