// The shape edits made directly as undo steps, Select All, stepping the
// selection with Tab and the array commands, over a fake window.

#include "DesignCommandsFixture.h"

#include "shapes/ArrayShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QImage>

namespace {

using DesignShapeEdits = DesignCommandsFixture;

TEST_F(DesignShapeEdits, SelectAllLeavesHiddenLayersOutAndNeedsShapes)
{
    host.setDesignToolMode(3);
    commands->SelectAllShapes();
    EXPECT_EQ(host.designToolMode(), 3) << "an empty page changes nothing";
    EXPECT_EQ(host.toolCancels, 0);
    EXPECT_EQ(Steps(), 0);

    Shape* a = Add(Box(0, 0, 10, 10));
    Shape* hidden = Add(Box(20, 0, 10, 10));
    Shape* c = Add(Box(40, 0, 10, 10));
    hidden->SetLayer(theApp.layers.value(5));
    theApp.layers.value(5)->hide = 1;
    commands->SelectAllShapes();
    theApp.layers.value(5)->hide = 0;
    EXPECT_EQ(host.toolCancels, 1);
    EXPECT_EQ(host.designToolMode(), 1);
    EXPECT_EQ(Selected(), QList<Shape*>({ a, c }));
    EXPECT_EQ(Steps(), 1);
}

TEST_F(DesignShapeEdits, TabStepsThroughThePageAndWraps)
{
    Shape* a = Add(Box(0, 0, 10, 10));
    Shape* b = Add(Box(20, 0, 10, 10));
    Shape* c = Add(Box(40, 0, 10, 10));
    struct Row
    {
        const char* name;
        QList<Shape*> before;
        bool next;
        Shape* after;
    };
    const Row rows[] = {
        { "nothing, next", {}, true, a },
        { "nothing, previous", {}, false, c },
        { "first, next", { a }, true, b },
        { "last, next wraps", { c }, true, a },
        { "first, previous wraps", { a }, false, c },
        { "two, next goes past the later", { c, a }, true, a },
        { "two, previous goes before the earlier", { b, c }, false, a },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Select(row.before);
        const int steps = Steps();
        commands->SelectNeighbour(row.next);
        EXPECT_EQ(Selected(), QList<Shape*> { row.after });
        EXPECT_EQ(Steps(), steps + 1);
    }
}

TEST_F(DesignShapeEdits, ClosePathClosesOnlyUnlockedOpenPathsWithinTheTolerance)
{
    PathShape* closed = Add(Box(0, 0, 10, 10));
    PathShape* locked = Add(Polyline({ { 20, 0 }, { 30, 0 }, { 30, 10 }, { 20, 10 }, { 20, 0.3f } }));
    PathShape* wide = Add(Polyline({ { 40, 0 }, { 50, 0 }, { 50, 10 }, { 40, 10 }, { 40, 2.0f } }));
    PathShape* narrow = Add(Polyline({ { 60, 0 }, { 70, 0 }, { 70, 10 }, { 60, 10 }, { 60, 0.3f } }));
    locked->SetFlag(Shape::Locked, true);
    const auto primCounts = [&] {
        return QList<qsizetype> { closed->prims().size(), locked->prims().size(), wide->prims().size(),
            narrow->prims().size() };
    };
    const QList<qsizetype> before = primCounts();

    Select({ closed, locked, wide });
    commands->on_actionClose_Path_triggered();
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(primCounts(), before);

    Select({ closed, narrow, wide });
    commands->on_actionClose_Path_triggered();
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(narrow->prims().size(), before[3] + 1);
    history().Undo();
    EXPECT_EQ(primCounts(), before);
}

TEST_F(DesignShapeEdits, ArrayCommandsFollowTheirSelection)
{
    Shape* a = Add(Box(0, 0, 10, 10));
    Shape* b = Add(Box(20, 0, 10, 10));
    Shape* loose = Add(Box(40, 0, 10, 10));
    auto* array = new ArrayShape;
    array->Params.Columns = 2;
    array->AddSourceShapes({ a, b });
    Add(array);
    Shape* c = Add(Box(60, 0, 10, 10));
    Shape* d = Add(Box(80, 0, 10, 10));
    auto* other = new ArrayShape;
    other->AddSourceShapes({ c, d });
    Add(other);

    // Shapes of two arrays: nothing at all.
    Select({ a, c });
    commands->on_actionAdd_To_Array_triggered();
    commands->on_actionRemove_From_Array_triggered();
    commands->on_actionDuplicate_Array_triggered();
    commands->on_actionExit_Array_triggered();
    EXPECT_EQ(Steps(), 0);

    // Adding needs a shape outside, removing needs none outside.
    Select({ a, loose });
    commands->on_actionRemove_From_Array_triggered();
    EXPECT_EQ(array->Sources.size(), 2);
    commands->on_actionAdd_To_Array_triggered();
    EXPECT_EQ(array->Sources, QList<Shape*>({ a, b, loose }));
    EXPECT_EQ(Steps(), 1);
    Select({ loose });
    commands->on_actionRemove_From_Array_triggered();
    EXPECT_EQ(array->Sources, QList<Shape*>({ a, b }));
    EXPECT_EQ(Steps(), 2);

    // Leaving the array dissolves it and keeps its shapes.
    Select({ b });
    commands->on_actionExit_Array_triggered();
    EXPECT_EQ(b->OwnerArray, nullptr);
    EXPECT_EQ(a->OwnerArray, nullptr);
    history().Undo();
    EXPECT_EQ(b->OwnerArray, array);
}

TEST_F(DesignShapeEdits, AReplacedImageAsksForItsFileAndACancelKeepsIt)
{
    auto* bitmap = new BitmapShape;
    QImage image(8, 8, QImage::Format_Grayscale8);
    image.fill(0);
    ASSERT_TRUE(bitmap->SetImage(image, false, true));
    Add(bitmap);
    Select({ bitmap });
    const QImage kept = bitmap->SourceImage;
    host.imageFile.clear();
    commands->on_actionReplace_Image_triggered();
    commands->on_actionReplace_Image_To_Fit_triggered();
    EXPECT_EQ(bitmap->SourceImage, kept);
}

} // namespace
