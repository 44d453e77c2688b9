// Docking on a current project: walls, obstacles, shapes that stack up,
// moving as a group, inner shapes, cancelling and arrays.
#include "ArrangeFixture.h"

#include "geometry/ProgressSource.h"
#include "mainwindow/commands/DockShapes.h"
#include "shapes/ArrayShape.h"
#include "shapes/parametric/EllipseShape.h"

namespace {

using Shapes = QList<Shape*>;

// Records the dialogs a run opens and cancels one of them at a value.
class ScriptedProgress : public ProgressSource
{
public:
    struct Opened
    {
        QString label;
        int maximum;
    };
    class Task : public ProgressTask
    {
    public:
        Task(ScriptedProgress& owner, int index)
            : owner(owner)
            , index(index)
        {
        }
        void SetValue(int value) override { last = value; }
        // Polls the owner's settings live. The value starts at 0, so a cancelAt of 0 cancels at
        // the first poll, even before any value is set. The default cancelTask of -1 matches no
        // dialog.
        bool WasCanceled() override { return index == owner.cancelTask && last >= owner.cancelAt; }
        void SetMaximum(int) override { }
        ScriptedProgress& owner;
        int index;
        int last = 0;
    };
    std::unique_ptr<ProgressTask> Begin(const QString& label, int maximum, int, bool cancellable) override
    {
        EXPECT_TRUE(cancellable);
        opened.append({ label, maximum });
        // The entry has just been appended, so size - 1 is this dialog's own index. The list is
        // not emptied between runs, so a second run in the same test goes on counting.
        return std::make_unique<Task>(*this, int(opened.size()) - 1);
    }
    QList<Opened> opened;
    int cancelTask = -1;
    int cancelAt = 0;
};

class DockFixture : public ArrangeFixture
{
protected:
    void SetUp() override
    {
        ArrangeFixture::SetUp();
        // The same size as the page of the base fixture, which puts the walls at 0 and 200 in x
        // and at 0 and 100 in y.
        settings.stockWidth = 200;
        settings.stockHeight = 100;
        reporting.progress = &progress;
        reporting.post = [this](const QString& text) { posted << text; };
    }
    void Dock(const Shapes& shapes, int direction)
    {
        Select(shapes);
        DockShapes(sel().shapes, direction, settings, reporting);
    }

    DockSettings settings;
    ScriptedProgress progress;
    DockReporting reporting;
    QStringList posted;
};

// With nothing to dock the run ends before a dialog opens, and not even a count of zero is posted.
TEST_F(DockFixture, AnEmptySelectionDoesNothing)
{
    DockShapes({}, 1, settings, reporting);
    EXPECT_TRUE(progress.opened.isEmpty());
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(DockFixture, ARectangleDocksAgainstTheWallAtTheEdgeBuffer)
{
    settings.edgeBuffer = 3;
    settings.padding = 1;
    PathShape* a = AddBox(50, 20, 10, 10);
    Dock({ a }, 1);
    // At a wall the padding is not added to the edge buffer: the box stops at 3, not at 4.
    EXPECT_TRUE(BoundsAre(a, 3, 20, 10, 10));
    EXPECT_EQ(posted, QStringList({ "Docking 1 objects", "1 shapes docked" }));
    // Each phase opens its own dialog, analysis first. The cancelling tests pick a phase by this
    // position.
    ASSERT_EQ(progress.opened.size(), 2);
    EXPECT_EQ(progress.opened[0].label, "Analyzing objects...");
    EXPECT_EQ(progress.opened[0].maximum, 1);
    EXPECT_EQ(progress.opened[1].label, "Docking objects...");
    EXPECT_EQ(progress.opened[1].maximum, 1);
    EXPECT_EQ(Steps(), 1);
    history().Undo();
    EXPECT_TRUE(BoundsAre(a, 50, 20, 10, 10));
}

TEST_F(DockFixture, EveryDirectionStopsAtItsWall)
{
    struct Case
    {
        int direction;
        Point2 at;
    };
    // With a buffer of 2 the 10 wide box ends at 200 - 2 - 10 = 188 or 100 - 2 - 10 = 88 on the
    // far sides and at 2 on the near ones. The coordinate across the travel stays.
    const Case cases[] = { { 0, { 188, 20 } }, { 1, { 2, 20 } }, { 2, { 50, 88 } }, { 3, { 50, 2 } } };
    settings.edgeBuffer = 2;
    for (const Case& c : cases) {
        PathShape* a = AddBox(50, 20, 10, 10);
        Dock({ a }, c.direction);
        EXPECT_TRUE(BoundsAre(a, c.at.x, c.at.y, 10, 10)) << c.direction;
        // The project lives on through the loop, so a box left behind could stand in the way of
        // the next one. History and selection drop their pointers first, then the project gives
        // the box up, and only then is it deleted.
        history().Clear();
        sel().shapes.clear();
        project->RemoveShape(a, true);
        delete a;
    }
}

TEST_F(DockFixture, ShapesInARowStackUpPaddingApart)
{
    settings.edgeBuffer = 5;
    settings.padding = 2;
    settings.moveAsGroup = false;
    PathShape* left = AddBox(20, 20, 10, 10);
    PathShape* right = AddBox(60, 25, 10, 10);
    // The shape nearest to the wall settles first, although it is listed second: 200 - 5 - 10 =
    // 185. The other then meets it, as their y ranges 20 to 30 and 25 to 35 overlap, and stops at
    // 185 - 2 - 10 = 173.
    Dock({ left, right }, 0);
    EXPECT_TRUE(BoundsAre(right, 185, 25, 10, 10));
    EXPECT_TRUE(BoundsAre(left, 173, 20, 10, 10));
    EXPECT_EQ(posted.last(), "2 shapes docked");
    EXPECT_EQ(NewestStep(), "Dock Shapes");
}

TEST_F(DockFixture, ObstaclesOfThePageStopTheShapesAndOtherPagesDoNot)
{
    PathShape* wall = AddBox(0, 0, 10, 100);
    PathShape* a = AddBox(50, 40, 10, 10);
    PathShape* beside = AddBox(20, 60, 10, 10); // above a's band: no obstacle
    project->AddPage();
    const int first = project->currentPage;
    // The box on this page stands right in the path, at x 30 to 35 and y 40 to 45. If it counted,
    // the moving shape would stop at 35 instead of 10.
    project->currentPage = 1;
    PathShape* elsewhere = Add(Box(30, 40, 5, 5));
    project->currentPage = first;
    Dock({ a }, 1);
    EXPECT_TRUE(BoundsAre(a, 10, 40, 10, 10));
    EXPECT_TRUE(BoundsAre(wall, 0, 0, 10, 100));
    EXPECT_TRUE(BoundsAre(beside, 20, 60, 10, 10));
    EXPECT_TRUE(BoundsAre(elsewhere, 30, 40, 5, 5));
}

TEST_F(DockFixture, AShapeAlreadyTouchingCountsAsDockedAndStays)
{
    settings.padding = 1;
    AddBox(0, 0, 10, 100);
    // The gap of 0.5 is less than the padding of 1. The shape is not pushed back to make up the
    // difference, so no step is recorded, but it still counts as docked.
    PathShape* a = AddBox(10.5f, 40, 10, 10);
    Dock({ a }, 1);
    EXPECT_TRUE(BoundsAre(a, 10.5f, 40, 10, 10));
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(posted.last(), "1 shapes docked");
}

TEST_F(DockFixture, MovingAsAGroupTakesTheSmallestGap)
{
    // The gaps to the stock edge are 50 and 30, and the shapes do not overlap in y, so one by one
    // both would reach x = 0. As a group both move by 30, which keeps their distance.
    settings.moveAsGroup = true;
    settings.padding = 1;
    PathShape* a = AddBox(50, 10, 10, 10);
    PathShape* b = AddBox(30, 50, 10, 10);
    Dock({ a, b }, 1);
    // b is nearest to the wall, which stands the padding short of the
    // stock edge (no edge buffer): both move by b's gap.
    EXPECT_TRUE(BoundsAre(a, 20, 10, 10, 10));
    EXPECT_TRUE(BoundsAre(b, 0, 50, 10, 10));
    EXPECT_EQ(Steps(), 1);
}

TEST_F(DockFixture, InnerShapesRideWithTheirContainer)
{
    // The circle lies inside the square, so it is not docked on its own: two shapes are selected
    // but one is announced. It takes over the square's move of 100 - 10 = 90, in the same undo
    // step.
    settings.lockInner = true;
    PathShape* square = AddBox(100, 20, 40, 40);
    auto* circle = Add(new EllipseShape);
    circle->SetSize(Point2(5, 5));
    circle->Transform = Matrix2(Point2(120, 40));
    circle->InvalidateAll();
    // Measured after the invalidation, so that the new size and transform are in the bounds the
    // later checks refer to.
    const Rect2 before = circle->GetBounds();
    AddBox(0, 0, 10, 100);
    Dock({ square, circle }, 1);
    EXPECT_TRUE(BoundsAre(square, 10, 20, 40, 40));
    EXPECT_TRUE(BoundsAre(circle, before.x - 90, before.y, before.width, before.height));
    EXPECT_EQ(posted.first(), "Docking 1 objects");
    EXPECT_EQ(Steps(), 1);
    history().Undo();
    EXPECT_TRUE(BoundsAre(circle, before.x, before.y, before.width, before.height));
}

TEST_F(DockFixture, MirroredViewsAreTheCallersTurn)
{
    // The command docks the way it is told; the slots turn Dock Left into +x
    // under MirrorX.
    PathShape* a = AddBox(50, 20, 10, 10);
    Dock({ a }, 0);
    // The default settings keep nothing free at the edge: 200 - 10 = 190.
    EXPECT_TRUE(BoundsAre(a, 190, 20, 10, 10));
}

TEST_F(DockFixture, CancellingWhileDockingUndoesTheRunInOneStep)
{
    // This earlier step shows whether a cancelled run takes back too much: it must stay at 195, 95
    // while the run alone moves to the redo list.
    PathShape* earlier = AddBox(150, 80, 5, 5);
    Select({ earlier });
    MoveToAnchor(sel(), 1, 1, false, context);
    ASSERT_EQ(Steps(), 1);
    PathShape* a = AddBox(50, 10, 10, 10);
    PathShape* b = AddBox(30, 50, 10, 10);
    // Task 1 is the docking dialog, cancelled at its first poll.
    progress.cancelTask = 1;
    progress.cancelAt = 0;
    Dock({ a, b }, 1);
    EXPECT_TRUE(BoundsAre(a, 50, 10, 10, 10));
    EXPECT_TRUE(BoundsAre(b, 30, 50, 10, 10));
    EXPECT_EQ(posted.last(), "Docking operation cancelled");
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(history().redoList.count, 1);
    EXPECT_TRUE(BoundsAre(earlier, 195, 95, 5, 5));
}

// Both steps move the same single shape, so they could be taken for one continued move and merged.
// Two steps in the history show that they are kept apart.
TEST_F(DockFixture, ARunOfOneMoveStaysItsOwnStepAfterAMoveOfTheSameShape)
{
    PathShape* a = AddBox(50, 10, 10, 10);
    Select({ a });
    MoveToAnchor(sel(), 0, 0, false, context);
    ASSERT_TRUE(BoundsAre(a, 95, 45, 10, 10));
    Dock({ a }, 1);
    EXPECT_TRUE(BoundsAre(a, 0, 45, 10, 10));
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(NewestStep(), "Dock Shapes");

    // Cancelled, the run goes back alone: the earlier move stays.
    progress.cancelTask = 3;
    // The first run opened dialogs 0 and 1, so this one opens 2 and 3, and the cancel hits its
    // docking phase.
    Dock({ a }, 0);
    EXPECT_TRUE(BoundsAre(a, 0, 45, 10, 10));
    EXPECT_EQ(Steps(), 2);
    history().Undo();
    EXPECT_TRUE(BoundsAre(a, 95, 45, 10, 10));
}

TEST_F(DockFixture, CancellingWhileAnalysingLeavesTheHistoryAlone)
{
    PathShape* earlier = AddBox(150, 80, 5, 5);
    Select({ earlier });
    MoveToAnchor(sel(), 1, 1, false, context);
    PathShape* a = AddBox(50, 10, 10, 10);
    AddBox(0, 0, 5, 5);
    // Task 0 is the analysis dialog, cancelled once its value reaches 1. Nothing has moved by
    // then, so there is nothing to undo: the redo list stays empty, no message is posted and the
    // docking dialog never opens.
    progress.cancelTask = 0;
    progress.cancelAt = 1;
    Dock({ a }, 1);
    EXPECT_TRUE(BoundsAre(a, 50, 10, 10, 10));
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(history().redoList.count, 0);
    EXPECT_EQ(progress.opened.size(), 1);
}

// The column step is the width of the box plus the spacing, 10 + 10 = 20, so the array spans 50 in
// all. The caller has to add the array to the project.
ArrayShape* AddArray(PathShape* source)
{
    // Three columns 10 apart: copies 20 and 40 to the right of the source.
    auto* array = new ArrayShape;
    array->Params.Columns = 3;
    array->Params.Rows = 1;
    array->Params.ColumnSpacing = 10;
    array->AddSourceShape(source, true, false);
    // Makes the copies from the parameters and the source, so it comes after both are set.
    array->Rebuild(true);
    return array;
}

TEST_F(DockFixture, AnArrayMemberDocksWithItsArrayAndArraysBlockThroughTheirCopies)
{
    PathShape* source = AddBox(60, 40, 10, 10);
    Add(AddArray(source));
    // The whole array meets the wall: its last copy ends at the stock edge.
    Dock({ source }, 0);
    // The array covers x 60 to 110 and moves by 200 - 110 = 90. Docked alone, the source would
    // have gone on to 190.
    EXPECT_TRUE(BoundsAre(source, 150, 40, 10, 10));

    // An unselected array is an obstacle through its copies.
    PathShape* other = AddBox(10, 70, 10, 10);
    Add(AddArray(other));
    PathShape* mover = AddBox(150, 70, 10, 10);
    Dock({ mover }, 1);
    // The copies stand at x 30 and 50, so the mover stops at 60, where the last one ends. If only
    // the source blocked, it would go on to 20.
    EXPECT_TRUE(BoundsAre(mover, 60, 70, 10, 10));
    EXPECT_TRUE(BoundsAre(other, 10, 70, 10, 10));
}

} // namespace
