// The shape commands over a fake window: grouping by nesting, joining,
// conversion to paths, booleans, weld, cut, clean-up, the hull outline,
// bitmaps, crops, arrays, locking and deleting.

#include "DesignCommandsFixture.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "cnc/Cut_Profile.h"
#include "core/CutRegistry.h"
#include "geometry/raster/BitmapRenderSettings.h"
#include "shapes/ArrayShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/text/TextShape.h"
#include "undo/bitmap/UndoApplyCropToImage.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPointer>

namespace {

// Calls the commands directly and judges them by what they leave behind: the page, the selection,
// the undo steps, the host's status text and the recorded message boxes. The builders here put
// their shape on the page at once, while Box and Polyline return one that the test still has to
// add.
class ShapeCommandsTest : public DesignCommandsFixture
{
public:
    EllipseShape* Circle(float cx, float cy, float r)
    {
        auto* e = new EllipseShape;
        // The size lives in the radii and the centre only in the transform. These fields are
        // written directly, so InvalidateAll is called afterwards.
        e->Rx = e->Ry = r;
        e->Transform = Matrix2(Point2(cx, cy));
        e->SetLayer(theApp.layers.value(2));
        e->InvalidateAll();
        return Add(e);
    }
    BitmapShape* Bitmap(float cx, float cy)
    {
        auto* b = new BitmapShape;
        QImage image(20, 20, QImage::Format_Grayscale8);
        image.fill(100);
        // EXPECT rather than ASSERT, because a fatal gtest check can only stand in a function that
        // returns void.
        EXPECT_TRUE(b->SetImage(image, false, true));
        b->SetTransform(Matrix2(Point2(cx, cy)));
        return Add(b);
    }
    // Without a depth map the model has nothing to convert from, which is the case the bitmap test
    // needs refused.
    ModelShape* Model(bool withDepthMap)
    {
        auto* m = new ModelShape;
        if (withDepthMap) {
            QImage depth(8, 8, QImage::Format_Grayscale8);
            depth.fill(128);
            m->SetDepthMap(depth, 4.0f);
        }
        m->SetLayer(theApp.layers.value(2));
        return Add(m);
    }
    QString StatusText() const { return host.status; }
    // The cast is unchecked, so a caller has to make sure first that the shape is a group. The
    // order is that of the child list, which the nesting test compares.
    QList<Shape*> Members(Shape* group) const
    {
        QList<Shape*> list;
        for (MinNode* n = static_cast<GroupShape*>(group)->Children.head; n; n = n->next)
            list << static_cast<Shape*>(n);
        return list;
    }
};

// ---- Auto Group.

TEST_F(ShapeCommandsTest, AutoGroupGathersEachOutlineWithWhatIsNestedInIt)
{
    // A build that returns an empty list runs the command with nothing selected, and the first row
    // shows that the whole page is then considered. Rows that expect no change leave expectedGroup
    // alone, as it is not read for them.
    struct Case
    {
        const char* name;
        // Builds the page and answers the selection to run with.
        std::function<QList<Shape*>(ShapeCommandsTest&, QList<Shape*>& expectedGroup)> build;
        int pageAfter; // top-level shapes after the command; -1 when nothing may change
    };
    const Case cases[] = {
        { "an outline with two holes beside a lone square",
            [](ShapeCommandsTest& t, QList<Shape*>& group) {
                // The holes span x 10 to 30 and 60 to 80, y 10 to 30, all within the 100 by 50
                // outline. These three become one group, and with the square at x 200 that makes 2
                // top-level shapes.
                Shape* outline = t.Add(Box(0, 0, 100, 50));
                Shape* hole1 = t.Add(Box(10, 10, 20, 20));
                Shape* hole2 = t.Add(Box(60, 10, 20, 20));
                t.Add(Box(200, 0, 30, 30));
                group = { outline, hole1, hole2 };
                return QList<Shape*> {};
            },
            2 },
        { "only the holes selected",
            [](ShapeCommandsTest& t, QList<Shape*>&) {
                // The outline round the holes is on the page but not selected, and neither hole
                // lies in the other, so the selection holds no nesting.
                t.Add(Box(0, 0, 100, 50));
                Shape* hole1 = t.Add(Box(10, 10, 20, 20));
                Shape* hole2 = t.Add(Box(60, 10, 20, 20));
                return QList<Shape*> { hole1, hole2 };
            },
            -1 },
        { "a letter with two counters inside a selected frame",
            [](ShapeCommandsTest& t, QList<Shape*>& group) {
                // Drawn letter first: the frame still leads the group.
                Shape* letter = t.Add(Box(20, 20, 40, 60));
                // The counters, at y 55 to 70 and 30 to 45, lie in the letter, which spans y 20 to
                // 80 and itself lies in the frame. The three levels still end up in one flat group
                // of four.
                Shape* upper = t.Add(Box(30, 55, 20, 15));
                Shape* lower = t.Add(Box(30, 30, 20, 15));
                Shape* frame = t.Add(Box(0, 0, 100, 100));
                group = { frame, letter, upper, lower };
                return QList<Shape*> { frame, letter, upper, lower };
            },
            1 },
        { "nothing nested",
            [](ShapeCommandsTest& t, QList<Shape*>&) {
                t.Add(Box(0, 0, 10, 10));
                t.Add(Box(20, 0, 10, 10));
                return QList<Shape*> {};
            },
            -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs an empty page and an empty history, because the steps are compared with 0
        // and 1 and not with an earlier count.
        NewProject();
        QList<Shape*> expected;
        Select(c.build(*this, expected));
        // Taken after the build and before the command, so it holds exactly what the command
        // found.
        const QList<Shape*> before = PageShapes();
        commands->on_actionAuto_Group_triggered();
        if (c.pageAfter < 0) {
            EXPECT_EQ(Steps(), 0);
            EXPECT_EQ(PageShapes(), before);
            continue;
        }
        EXPECT_EQ(Steps(), 1);
        EXPECT_EQ(PageShapes().size(), c.pageAfter);
        // These two checks are fatal because first() needs a non-empty list and Members casts
        // without looking.
        ASSERT_EQ(Selected().size(), 1);
        Shape* group = Selected().first();
        ASSERT_EQ(group->GetType(), ShapeType::Group);
        EXPECT_EQ(Members(group), expected);
        history().Undo();
        EXPECT_EQ(PageShapes().size(), before.size());
    }
}

TEST_F(ShapeCommandsTest, AutoGroupOfTwoNestsMakesOneStepSelectingBothGroups)
{
    // Two pairs, each a 50 wide box round a 10 wide one, with a gap from x 50 to 100 between them.
    // Four shapes become two groups, and both come from a single step.
    Add(Box(0, 0, 50, 50));
    Add(Box(10, 10, 10, 10));
    Add(Box(100, 0, 50, 50));
    Add(Box(110, 10, 10, 10));
    commands->on_actionAuto_Group_triggered();
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(PageShapes().size(), 2);
    ASSERT_EQ(Selected().size(), 2);
    for (Shape* s : Selected())
        EXPECT_EQ(s->GetType(), ShapeType::Group);
}

// ---- Auto Join and Convert to Path.

TEST_F(ShapeCommandsTest, AutoJoinJoinsOnlyEndsWithinFiveHundredthsOfAMillimetre)
{
    // A closed box has no loose ends to join, so the command must not leave an empty step behind.
    Shape* closed = Add(Box(0, 0, 10, 10));
    Select({ closed });
    commands->on_actionAuto_Join_selected_shapes_triggered();
    EXPECT_EQ(Steps(), 0) << "closed shapes only";

    // The gap from a to b is 10.03 - 10 = 0.03, within the limit of 0.05. The gap from b to far is
    // 20.1 - 20 = 0.1, beyond it, so far must stay a shape of its own.
    Shape* a = Add(Polyline({ { 0, 50 }, { 10, 50 } }));
    Shape* b = Add(Polyline({ { 10.03f, 50 }, { 20, 50 } }));
    Shape* far = Add(Polyline({ { 20.1f, 50 }, { 30, 50 } }));
    Select({ a, b, far });
    // An interval above zero together with a cleared flag makes the restart visible: a true flag
    // afterwards comes from the command.
    prefs().AutoSaveSeconds = 120;
    host.autoSaveRunning = false;
    commands->on_actionAuto_Join_selected_shapes_triggered();
    EXPECT_TRUE(host.autoSaveRunning) << "the auto-save check starts again after the join";
    prefs().AutoSaveSeconds = 0;
    host.autoSaveRunning = false;
    EXPECT_EQ(Steps(), 1);
    // One joined path and the piece a tenth of a millimetre away.
    EXPECT_EQ(PageShapes().size(), 3);
    // The closed box from the first part is still on the page and makes up the third shape.
    EXPECT_TRUE(PageShapes().contains(far));
    // The tick must be running again once the command returns, or the host would stay suspended
    // after a join.
    EXPECT_FALSE(host.tickSuspended);
}

TEST_F(ShapeCommandsTest, ConvertToPathLeavesLockedShapesAndNoEmptyStep)
{
    EllipseShape* locked = Circle(0, 0, 10);
    // The flag is set on the shape itself and not through the lock command, so no step is pushed
    // and the count of 0 below speaks for the conversion alone.
    locked->SetFlag(Shape::Locked, true);
    Select({ locked });
    commands->on_actionConvert_to_Path_triggered();
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(PageShapes(), QList<Shape*> { locked });

    EllipseShape* free = Circle(50, 0, 10);
    Select({ locked, free });
    commands->on_actionConvert_to_Path_triggered();
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(PageShapes().contains(locked));
    // Shapes are compared by pointer: conversion puts a new path on the page and takes the ellipse
    // off, rather than changing it in place.
    EXPECT_FALSE(PageShapes().contains(free));
    EXPECT_EQ(PageShapes().last()->GetType(), ShapeType::Path);
}

// ---- Booleans and weld.

TEST_F(ShapeCommandsTest, BooleansThatGiveNothingChangeNothing)
{
    Shape* a = Add(Box(0, 0, 10, 10));
    Shape* b = Add(Box(50, 0, 10, 10));
    Select({ a, b });
    // The boxes span x 0 to 10 and 50 to 60 and share no area. An operation with an empty result
    // has to return false and keep both inputs.
    EXPECT_FALSE(commands->BooleanSelection(1));
    EXPECT_EQ(Steps(), 0);
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(PageShapes(), (QList<Shape*> { a, b }));
    // Subtracting the far box leaves the first as it was, as a new path.
    EXPECT_TRUE(commands->BooleanSelection(7));
    EXPECT_EQ(PageShapes().size(), 1);
    EXPECT_NEAR(PageShapes().first()->GetBounds().width, 10.0f, 0.01f);
}

TEST_F(ShapeCommandsTest, WeldReplacesOnlyTheShapesThatWentIntoTheOutline)
{
    // Nothing to weld: nothing changes.
    Shape* lone = Add(Polyline({ { 100, 100 }, { 110, 110 } }));
    // An open line encloses no area, so there is no outline to build from it.
    Select({ lone });
    commands->on_actionWeld_Shapes_triggered();
    EXPECT_EQ(Steps(), 0);

    BitmapShape* bitmap = Bitmap(200, 200);
    EllipseShape* c1 = Circle(0, 0, 10);
    EllipseShape* c2 = Circle(15, 0, 10);
    Shape* open = Add(Polyline({ { 0, 50 }, { 10, 60 } }));
    // Only the circles can form an outline. The bitmap and the open line are selected along with
    // them to show that a weld does not use up shapes it could not include.
    Select({ bitmap, c1, c2, open });
    commands->on_actionWeld_Shapes_triggered();
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Weld shapes"));
    const QList<Shape*> page = PageShapes();
    EXPECT_TRUE(page.contains(bitmap));
    EXPECT_TRUE(page.contains(open));
    EXPECT_FALSE(page.contains(c1));
    EXPECT_FALSE(page.contains(c2));
    // The bitmap, the open line, the new outline and the lone line from the first part, which is
    // still on the page.
    ASSERT_EQ(page.size(), 4);
    ASSERT_EQ(Selected().size(), 1);
    // Circles of radius 10 centred at x 0 and 15 reach from -10 to 25, which gives the 35.
    EXPECT_NEAR(Selected().first()->GetBounds().width, 35.0f, 0.1f);
}

// ---- Cut Shapes.

TEST_F(ShapeCommandsTest, CutShapesExplainsWhatItNeeds)
{
    // In the rows with two shapes the cutter comes last, after the shape to be cut. The message is
    // the status text expected afterwards, and no row may change the page or the history.
    struct Case
    {
        const char* name;
        std::function<QList<Shape*>(ShapeCommandsTest&)> build;
        const char* message;
    };
    const Case cases[] = {
        { "one shape", [](ShapeCommandsTest& t) { return QList<Shape*> { t.Add(Box(0, 0, 10, 10)) }; },
            "You need to select at least one shape to be cut, and one shape as the cutter" },
        { "a text cutter",
            [](ShapeCommandsTest& t) {
                auto* text = new TextShape;
                text->SetText(QStringLiteral("IO"));
                return QList<Shape*> { t.Add(Box(0, 0, 10, 10)), t.Add(text) };
            },
            "The cutting shape must be a single, closed path, not a group, bitmap, or text" },
        { "an open cutter",
            [](ShapeCommandsTest& t) {
                // The line runs from x -5 to 15 at y 5, right across the box, so it is refused for
                // being open and not for missing its target.
                return QList<Shape*> { t.Add(Box(0, 0, 10, 10)), t.Add(Polyline({ { -5, 5 }, { 15, 5 } })) };
            },
            "The cutting shape must be a single, closed path, not a group, bitmap, or text" },
        { "a bitmap cutter",
            [](ShapeCommandsTest& t) {
                return QList<Shape*> { t.Add(Box(0, 0, 10, 10)), t.Bitmap(5, 5) };
            },
            "The cutting shape must be a single, closed path, not a group, bitmap, or text" },
        { "a cutter without a path ends silently",
            [](ShapeCommandsTest& t) {
                // The source square stays on the page next to the array made from it, but only the
                // box and the array are returned for selection.
                Shape* source = t.Add(Box(0, 0, 4, 4));
                auto* array = new ArrayShape;
                array->Params.Columns = 2;
                array->AddSourceShapes({ source });
                return QList<Shape*> { t.Add(Box(0, 0, 10, 10)), t.Add(array) };
            },
            "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewProject();
        // The last row expects an empty text, which a message left by the row before would spoil.
        host.status.clear();
        Select(c.build(*this));
        const QList<Shape*> before = PageShapes();
        commands->on_actionCut_Shapes_triggered();
        EXPECT_EQ(StatusText(), QLatin1String(c.message));
        EXPECT_EQ(Steps(), 0);
        EXPECT_EQ(PageShapes(), before);
    }
}

TEST_F(ShapeCommandsTest, CutShapesSplitsIntoOutsideAndInside)
{
    Shape* cut = Add(Box(0, 0, 40, 10));
    // The cutter covers x 10 to 20 and y -5 to 15, beyond the full height of the cut shape. What
    // lies outside it therefore falls into two pieces, x 0 to 10 and 20 to 40, with one piece
    // inside.
    Shape* cutter = Add(Box(10, -5, 10, 20));
    Select({ cut, cutter });
    commands->on_actionCut_Shapes_triggered();
    EXPECT_EQ(history().UndoText(), QStringLiteral("Cut Shapes"));
    const QList<Shape*> page = PageShapes();
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(Selected().size(), 1);
    EXPECT_EQ(Selected().first()->GetType(), ShapeType::Group);
}

// ---- Clean-up and the hull.

TEST_F(ShapeCommandsTest, DeleteDuplicatesAsksBeforeDeletingOrSaysNoneWereFound)
{
    // The first two boxes coincide exactly and count as one duplicate, not two: one of them has to
    // survive.
    Shape* a = Add(Box(0, 0, 10, 10));
    Shape* copy = Add(Box(0, 0, 10, 10));
    Shape* other = Add(Box(30, 0, 10, 10));
    answers.reply = 1; // No
    commands->on_actionDelete_Duplicate_Shapes_triggered();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, QStringLiteral("Duplicates found"));
    EXPECT_EQ(answers.requests[0].text,
        QStringLiteral("1 duplicate shapes were found - would you like to delete them?"));
    EXPECT_EQ(answers.requests[0].defaultIndex, 1) << "No is the default";
    EXPECT_EQ(Steps(), 0);

    // The reply is the index of the button, so 0 agrees to the deletion that 1 declined above. The
    // page is unchanged until then, and the same duplicate is found again.
    answers.reply = 0;
    commands->on_actionDelete_Duplicate_Shapes_triggered();
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(PageShapes().size(), 2);
    EXPECT_TRUE(PageShapes().contains(other));
    // On two bools != is an exclusive or: exactly one of the pair stays, and the test leaves open
    // which.
    EXPECT_TRUE(PageShapes().contains(a) != PageShapes().contains(copy));

    // Cleared so that index 0 below is the new request and not the first one.
    answers.requests.clear();
    commands->on_actionDelete_Duplicate_Shapes_triggered();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, QStringLiteral("No duplicates found"));
    EXPECT_EQ(answers.requests[0].text, QStringLiteral("No duplicate shapes found"));
    EXPECT_EQ(Steps(), 1);
}

TEST_F(ShapeCommandsTest, DeleteOverlappingLinesRemovesTheListedSegmentsAsOneStep)
{
    // The right side of the first box and the left side of the second both run along x 10 from y 0
    // to 10. That is the one overlap on the page.
    PathShape* left = Add(Box(0, 0, 10, 10));
    PathShape* right = Add(Box(10, 0, 10, 10));
    Shape* apart = Add(Box(50, 0, 10, 10));
    // No reply is set here, so the responder's initial one applies; the single step below shows
    // that it agrees to the deletion.
    commands->on_actionDelete_Overlapping_Lines_triggered();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, QStringLiteral("Overlaps found"));
    EXPECT_EQ(answers.requests[0].text,
        QStringLiteral("1 overlapping lines were found - would you like to delete them?"));
    EXPECT_EQ(Steps(), 1);
    history().Undo();
    // Undo must bring back the same objects in the same order, as the lists are compared by
    // pointer.
    EXPECT_EQ(PageShapes(), (QList<Shape*> { left, right, apart }));
    // Done again because the count below needs the page with the segment deleted.
    history().Redo();

    // One of the two boxes lost the shared side; everything else is as drawn.
    int prims = 0;
    for (Shape* s : PageShapes())
        prims += int(s->GetPath()->prims().size());
    // Three boxes of 4 lines are 12, less the one removed.
    EXPECT_EQ(prims, 11);
    EXPECT_TRUE(PageShapes().contains(apart));

    answers.requests.clear();
    NewProject();
    Add(Box(0, 0, 10, 10));
    commands->on_actionDelete_Overlapping_Lines_triggered();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, QStringLiteral("No overlaps found"));
    EXPECT_EQ(answers.requests[0].text, QStringLiteral("No overlapping lines found"));
}

TEST_F(ShapeCommandsTest, TheRubberBandOutlineIsAClosedHullPathSelected)
{
    // With nothing selected there are no points to wrap, and no step may be pushed.
    commands->on_actionRubber_band_outline_from_selection_triggered();
    EXPECT_EQ(Steps(), 0);
    Shape* a = Add(Box(0, 0, 10, 10));
    Shape* b = Add(Box(40, 30, 10, 10));
    Select({ a, b });
    commands->on_actionRubber_band_outline_from_selection_triggered();
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Commputed Hull"));
    ASSERT_EQ(Selected().size(), 1);
    Shape* hull = Selected().first();
    EXPECT_EQ(hull->GetType(), ShapeType::Path);
    // A closed path of lines has as many lines as points, so the count below also counts the
    // hull's corners: (0,0), (10,0), (50,30), (50,40), (40,40) and (0,10). The corners (10,10) and
    // (40,30) drop out.
    EXPECT_TRUE(hull->IsClosed());
    const Rect2 r = hull->GetBounds();
    // The boxes together span x 0 to 50 and y 0 to 40, and a hull has the same bounds as the
    // shapes it wraps.
    EXPECT_NEAR(r.width, 50.0f, 1e-3f);
    EXPECT_NEAR(r.height, 40.0f, 1e-3f);
    // Two corners of each box lie inside the hull: six points remain.
    EXPECT_EQ(hull->GetPath()->prims().size(), 6);
}

// ---- Bitmaps, crops and arrays.

TEST_F(ShapeCommandsTest, ConvertToBitmapTakesModelsThroughTheirDepthMapsAndTheRestThroughTheDialog)
{
    int dialogRuns = 0;
    DialogFactory& dialogs = DialogFactory::instance();
    // The factory is shared by the whole process, while the builder captures a local by reference.
    // The registration must therefore be removed before this test returns, as the end of the body
    // does.
    dialogs.addDialog<QList<Shape*>, BitmapRenderSettings*>(QLatin1String(DialogNames::ConvertToBitmap),
        [&](QWidget* parent, QList<Shape*>, BitmapRenderSettings* settings) {
            ++dialogRuns;
            // Read when the dialog is built, before anything could alter them, so these are the
            // settings the command itself starts from.
            EXPECT_EQ(settings->renderMode, BitmapRenderSettings::RenderOutlines);
            EXPECT_EQ(settings->dpi, 254);
            return new QDialog(parent);
        });
    // Accepts at once in place of a real modal loop, which would wait for a user.
    dialogs.runModal = [](QDialog&) { return int(QDialog::Accepted); };

    // Two models, the second without a depth map: nothing at all.
    ModelShape* m1 = Model(true);
    ModelShape* m2 = Model(false);
    Select({ m1, m2 });
    commands->on_actionConvert_to_Bitmap_triggered();
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_EQ(PageShapes(), (QList<Shape*> { m1, m2 }));

    // One model alone becomes its depth map, on the model's layer and operation.
    auto* profile = new Cut_Profile;
    // The operation is registered before the model is assigned to it, and the check on CutsOf
    // below expects the bitmap to carry that very object.
    theApp.cutRegistry->AddCut(profile);
    theApp.cutRegistry->AssignShape(m1, profile);
    Select({ m1 });
    commands->on_actionConvert_to_Bitmap_triggered();
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Convert to Bitmap"));
    ASSERT_EQ(Selected().size(), 1);
    EXPECT_EQ(Selected().first()->GetType(), ShapeType::Bitmap);
    // The model is read here although the bitmap has taken its place. The step has to keep it
    // alive, since Undo puts the same object back for the next part.
    EXPECT_EQ(Selected().first()->GetLayer(), m1->GetLayer());
    EXPECT_EQ(theApp.cutRegistry->CutsOf(Selected().first(), false), QList<CutSetting*> { profile });
    history().Undo();

    // A model with a rectangle is rendered.
    Shape* box = Add(Box(0, 0, 10, 10));
    Select({ m1, box });
    commands->on_actionConvert_to_Bitmap_triggered();
    // The count goes from 0 to 1: the model has a depth map, but one other shape in the selection
    // is enough to send both through the dialog.
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Convert shapes to bitmap"));
    EXPECT_FALSE(PageShapes().contains(box));
    EXPECT_FALSE(PageShapes().contains(m1));
    history().Undo();

    // A locked shape is unlocked in the same step and comes back locked.
    box->SetFlag(Shape::Locked, true);
    Select({ box });
    // Counted afresh because earlier parts have pushed and undone steps. Unlocking and converting
    // as two steps would give steps + 2, and the single Undo below would not restore both the
    // shape and its lock.
    const int steps = Steps();
    commands->on_actionConvert_to_Bitmap_triggered();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_FALSE(PageShapes().contains(box));
    history().Undo();
    EXPECT_TRUE(PageShapes().contains(box));
    EXPECT_TRUE(box->IsLocked());
    dialogs.remove(QLatin1String(DialogNames::ConvertToBitmap));
    // Puts a real modal loop back, or later tests in the process would have their dialogs accepted
    // unseen.
    dialogs.runModal = [](QDialog& dialog) { return dialog.exec(); };
}

TEST_F(ShapeCommandsTest, ConvertToDepthMapReplacesTheModelByWhatTheWizardBuilt)
{
    ModelShape* model = Model(true);
    Select({ model });
    // The wizard is a replaceable function and may be empty; the command then has to leave the
    // model alone.
    commands->runDepthMapWizard = nullptr;
    commands->on_actionEdit_Model_DepthMap_triggered();
    EXPECT_EQ(Steps(), 0) << "no wizard";

    bool separate = false;
    // Stands in for the wizard: it receives a clone, hands back a new group through built and
    // returns true to accept. It reads separate by reference, so changing that variable later
    // alters the answer without installing another function.
    commands->runDepthMapWizard = [&](ModelShape* clone, Shape*& built, bool& separateObjects) {
        EXPECT_NE(clone, model);
        auto* group = new GroupShape;
        group->AddChild(Box(0, 0, 5, 5), false);
        group->AddChild(Box(10, 0, 5, 5), false);
        // The children go in first and the bounds are refreshed once after the last.
        group->RefreshBounds();
        built = group;
        separateObjects = separate;
        return true;
    };
    commands->on_actionEdit_Model_DepthMap_triggered();
    EXPECT_EQ(history().UndoText(), QStringLiteral("Convert to Depth Map"));
    EXPECT_FALSE(PageShapes().contains(model));
    ASSERT_EQ(Selected().size(), 1);
    EXPECT_EQ(Selected().first()->GetType(), ShapeType::Group);
    history().Undo();
    EXPECT_EQ(PageShapes(), QList<Shape*> { model });

    separate = true;
    // The selection was the built group, which Undo has taken off the page, so the model is
    // selected again.
    Select({ model });
    commands->on_actionEdit_Model_DepthMap_triggered();
    EXPECT_EQ(PageShapes().size(), 2) << "the built group dissolved";
    EXPECT_EQ(Selected().size(), 2);
    // The function captures locals of this test, while commands belongs to the fixture and
    // outlives the body, so it is dropped here.
    commands->runDepthMapWizard = nullptr;
}

TEST_F(ShapeCommandsTest, CropAndArrayCommandsWithoutTheirSubjectDoNothing)
{
    BitmapShape* bitmap = Bitmap(0, 0);
    Select({ bitmap });
    // The bitmap has no crop yet, so neither command has anything to work on.
    commands->on_actionFlatten_Image_Crop_triggered();
    commands->on_actionRemove_Crop_from_Image_triggered();
    EXPECT_EQ(Steps(), 0);

    // A selected crop boundary finds its bitmap.
    Shape* crop = Add(Box(-5, -5, 10, 10));
    // The crop is set up by this pushed step, so the count is taken after it and the removal must
    // add exactly one more.
    history().Push(new UndoApplyCropToImage(bitmap, crop));
    Select({ crop });
    const int steps = Steps();
    commands->on_actionRemove_Crop_from_Image_triggered();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(bitmap->CropShape, nullptr);

    Shape* a = Add(Box(0, 50, 10, 10));
    Shape* b = Add(Box(0, 80, 10, 10));
    auto* first = new ArrayShape;
    first->Params.Columns = 2;
    first->AddSourceShapes({ a });
    Add(first);
    auto* second = new ArrayShape;
    second->Params.Columns = 2;
    second->AddSourceShapes({ b });
    Add(second);
    // The two shapes are sources of different arrays, and the command does not choose between
    // them.
    Select({ a, b });
    const QList<Shape*> before = PageShapes();
    commands->on_actionFlatten_Array_triggered();
    // Still the count from the crop removal: flattening has added nothing.
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(PageShapes(), before);

    Select({ a });
    commands->on_actionFlatten_Array_triggered();
    EXPECT_EQ(history().UndoText(), QStringLiteral("Flatten Virtual Grid Array"));
    EXPECT_FALSE(PageShapes().contains(first));
    // The source stays on the page but must let go of the array, which is no longer there. With 2
    // columns the array showed one copy besides the source; that copy becomes a shape while the
    // array leaves, so the total is unchanged.
    EXPECT_EQ(a->OwnerArray, nullptr);
    EXPECT_EQ(PageShapes().size(), before.size()) << "the array gave way to its one copy";
}

// ---- Locking and deleting.

TEST_F(ShapeCommandsTest, DeleteKeepsLockedShapesAndWarnsOnce)
{
    // Switched on explicitly, since the second half depends on the command not asking again after
    // the first warning.
    prefs().ShowLockedShapesWarning = true;
    Shape* locked = Add(Box(0, 0, 10, 10));
    locked->SetFlag(Shape::Locked, true);
    Shape* free = Add(Box(20, 0, 10, 10));
    Select({ locked, free });
    commands->on_actionDelete_triggered();
    EXPECT_EQ(PageShapes(), QList<Shape*> { locked });
    EXPECT_EQ(AskedTitles(), QStringList { QStringLiteral("Locked shapes") });
    EXPECT_EQ(NewestStep(), QStringLiteral("Delete selection"));

    Shape* another = Add(Box(40, 0, 10, 10));
    // The locked shape is selected again, so there is a second occasion for the warning and its
    // absence means something.
    Select({ locked, another });
    commands->on_actionDelete_triggered();
    EXPECT_EQ(PageShapes(), QList<Shape*> { locked });
    EXPECT_EQ(answers.requests.size(), 1) << "the warning shows once";
}

TEST_F(ShapeCommandsTest, CutOfLockedShapesOnlyLeavesThePageAsItIs)
{
    // Switched off so that a request recorded below could not be the locked shapes warning.
    prefs().ShowLockedShapesWarning = false;
    Shape* locked = Add(Box(0, 0, 10, 10));
    locked->SetFlag(Shape::Locked, true);
    Select({ locked });
    commands->on_actionCut_triggered();
    EXPECT_EQ(PageShapes(), QList<Shape*> { locked });
    // The page is unchanged, yet a step is pushed and becomes the newest one.
    EXPECT_EQ(NewestStep(), QStringLiteral("Cut selection"));
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(ShapeCommandsTest, LockAndUnlockPushOnlyWhenSomethingChanges)
{
    Shape* a = Add(Box(0, 0, 10, 10));
    Shape* b = Add(Box(20, 0, 10, 10));
    Select({ a, b });
    // Neither shape is locked yet, so unlocking changes no flag. The count then goes 0, 1, 1, 2
    // through the four calls, as the repeated lock finds both shapes locked already.
    commands->on_actionUnlock_Selected_Shapes_triggered();
    EXPECT_EQ(Steps(), 0);
    commands->on_actionLock_Selected_Shapes_triggered();
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(a->IsLocked() && b->IsLocked());
    commands->on_actionLock_Selected_Shapes_triggered();
    EXPECT_EQ(Steps(), 1);
    commands->on_actionUnlock_Selected_Shapes_triggered();
    EXPECT_EQ(Steps(), 2);
    EXPECT_FALSE(a->IsLocked() || b->IsLocked());
}

TEST_F(ShapeCommandsTest, UnlockingAGroupUnlocksItsMembersInOneNamedStep)
{
    auto* group = new GroupShape;
    Shape* inner = Box(0, 0, 10, 10);
    // Only the member carries the flag, not the group, so the command has to look inside the group
    // to find something to unlock.
    inner->SetFlag(Shape::Locked, true);
    group->AddChild(inner, false);
    group->RefreshBounds();
    Add(group);
    Shape* loose = Add(Box(30, 0, 10, 10));
    loose->SetFlag(Shape::Locked, true);
    // The shapes are passed directly and no selection is made, so the result depends on this list
    // alone.
    commands->UnlockShapes({ group, loose }, true);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Unlock Shapes"));
    EXPECT_FALSE(inner->IsLocked());
    EXPECT_FALSE(loose->IsLocked());
    // One Undo has to lock both again, the nested member as well as the loose shape.
    history().Undo();
    EXPECT_TRUE(inner->IsLocked());
    EXPECT_TRUE(loose->IsLocked());
}

} // namespace
