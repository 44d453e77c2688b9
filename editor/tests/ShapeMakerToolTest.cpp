// The shape maker: clicks and drags re-make, merge and remove regions as
// shapes in one "Shape Maker" step each; undo and redo restore the tool's
// own state, and only its own steps may be undone while it is active.
#include "editor/tests/ToolTestSupport.h"

#include "editor/shapetools/ShapeMakerTool.h"
#include "shapes/bitmap/BitmapShape.h"
#include "undo/UndoChangeSelection.h"

#include <QDir>

namespace {

// The tool takes its regions from the selection, so the tests select their shapes before they
// construct it.
class ShapeMakerToolTest : public ToolFixture
{
protected:
    // Takes two opposite corners, not a centre and a size, and closes the outline so that it
    // bounds a region.
    PathShape* AddBox(float x0, float y0, float x1, float y1, int layer)
    {
        return AddPolyline({ { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } }, true, layer);
    }
    // Lists the current page's top level in page order; children of a group are not entered. The
    // result is a separate list of pointers, so shapes can be unlinked while a caller loops over
    // it.
    QList<Shape*> TopShapes() const
    {
        QList<Shape*> out;
        for (MinNode* n = project.CurrentPage()->shapes.head; n; n = n->next)
            out.append(static_cast<Shape*>(n));
        return out;
    }
    void Drag(ShapeMakerTool& tool, const Point2& from, const Point2& to, bool right = false)
    {
        if (right)
            tool.RightPress(from);
        else
            tool.MousePress(from);
        // A single move jumps straight to the end point, so what happens between the two points is
        // up to the tool.
        tool.MouseMove(to);
        if (right)
            tool.RightRelease(to);
        else
            tool.MouseRelease(to);
    }
    static float Width(Shape* s) { return s->GetBounds().width; }
};

TEST_F(ShapeMakerToolTest, AClickRemakesTheRegionWithItsSourceLayerOrderAndPower)
{
    PathShape* box = AddBox(60, 60, 100, 90, 2);
    // Values unlike the ones a new shape would probably have, so that the checks below show they
    // were carried over from the source.
    box->CutOrder = 7;
    box->PowerScale = 0.5f;
    Select({ box });
    ShapeMakerTool tool(&view);
    EXPECT_STREQ(tool.ToolName(), "ShapeMaker");
    EXPECT_FALSE(tool.AllowSelectionActions());
    // Pointer moves under 6 pixels still make a click.
    tool.MousePress(Point2(80, 75));
    EXPECT_TRUE(tool.IsBusy());
    tool.MouseMove(view.Offset(Point2(80, 75), 5, 0));
    tool.MouseRelease(view.Offset(Point2(80, 75), 5, 0));
    EXPECT_FALSE(tool.IsBusy());
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Shape Maker"));
    const QList<Shape*> shapes = TopShapes();
    ASSERT_EQ(shapes.size(), 1);
    Shape* made = shapes.first();
    // The region becomes a new shape object even though its outline matches the box.
    EXPECT_NE(made, box);
    EXPECT_EQ(made->GetLayer(), &layers[2]);
    EXPECT_EQ(made->CutOrder, 7);
    EXPECT_FLOAT_EQ(made->PowerScale, 0.5f);
    EXPECT_TRUE(made->IsClosed());
    EXPECT_NEAR(Width(made), 40.0f, 0.01f);
    EXPECT_EQ(window.selection.shapes, QList<Shape*> { made });
}

TEST_F(ShapeMakerToolTest, DragsMergeAdjacentRegionsAndKeepSeparateOnesApart)
{
    struct Case
    {
        const char* what;
        float gap;
        int shapesAfter;
        float widestAfter;
    } cases[] = {
        { "side by side: one shape", 0.0f, 1, 40.0f },
        { "apart: one shape each", 10.0f, 2, 20.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The history goes first, because its steps refer to the shapes deleted below. It also
        // brings the count back to zero for the check on one step per drag.
        UndoManager::Instance().Clear();
        window.selection.shapes.clear();
        for (Shape* s : TopShapes()) {
            // Removing with false only unlinks the shape and leaves it to the caller, hence the
            // delete that follows.
            project.RemoveShape(s, false);
            delete s;
        }
        PathShape* a = AddBox(60, 60, 80, 90, 2);
        PathShape* b = AddBox(80 + c.gap, 60, 100 + c.gap, 90, 2);
        Select({ a, b });
        ShapeMakerTool tool(&view);
        // The end point moves with the gap to stay at the centre of the second box: x = 90 in a
        // box from 80 to 100, or x = 100 in one from 90 to 110.
        Drag(tool, Point2(70, 75), Point2(90 + c.gap, 75));
        ASSERT_EQ(UndoCount(), 1) << "one step for the whole drag";
        const QList<Shape*> shapes = TopShapes();
        ASSERT_EQ(shapes.size(), c.shapesAfter);
        EXPECT_FALSE(shapes.contains(a));
        EXPECT_FALSE(shapes.contains(b));
        float widest = 0.0f;
        for (Shape* s : shapes)
            widest = std::max(widest, Width(s));
        EXPECT_NEAR(widest, c.widestAfter, 0.01f);
        UndoManager::Instance().Undo();
        // The very same objects return, in their old order, so the step must keep the replaced
        // shapes alive while they are off the page.
        EXPECT_EQ(TopShapes(), (QList<Shape*> { a, b }));
    }
}

TEST_F(ShapeMakerToolTest, ARightDragRemovesOneRegionAndItsShape)
{
    PathShape* a = AddBox(60, 60, 80, 90, 2);
    PathShape* b = AddBox(90, 60, 110, 90, 3);
    Select({ a, b });
    ShapeMakerTool tool(&view);
    tool.RightPress(Point2(70, 75));
    EXPECT_TRUE(tool.IsBusy());
    tool.RightRelease(Point2(70, 75));
    EXPECT_EQ(UndoCount(), 1);
    // The other box stays as the same object; a removal does not re-make the regions it leaves
    // alone.
    EXPECT_EQ(TopShapes(), QList<Shape*> { b });
    tool.RightPress(Point2(85, 40));
    tool.RightRelease(Point2(85, 40));
    EXPECT_EQ(UndoCount(), 1) << "outside every face nothing happens";
}

TEST_F(ShapeMakerToolTest, ARightDragOnOnePartOfACutShapeRemovesOnlyThatPart)
{
    PathShape* box = AddBox(60, 60, 100, 90, 2);
    // The line runs from y = 50 to 100, past the box's 60 to 90 at both ends, so it cuts the box
    // into two regions of 20 by 30.
    PathShape* line = AddPolyline({ { 80, 50 }, { 80, 100 } }, false, 3);
    Select({ box, line });
    ShapeMakerTool tool(&view);
    tool.MouseMove(Point2(80.1f, 75));
    EXPECT_FALSE(tool.HighlightedEdges().isEmpty()) << "the line inside the box";
    tool.MouseMove(Point2(70, 75));
    tool.RightPress(Point2(70, 75));
    tool.RightRelease(Point2(70, 75));
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_FALSE(project.HasShape(box));
    Shape* rest = nullptr;
    // Open shapes can be on the page too, so the remaining half is found by being closed.
    for (Shape* s : TopShapes())
        if (s->IsClosed()) rest = s;
    ASSERT_TRUE(rest);
    EXPECT_NEAR(rest->GetBounds().x, 80.0f, 0.01f);
    EXPECT_NEAR(Width(rest), 20.0f, 0.01f);
    // The half takes the layer of the box, 2, and not that of the line which cut it, 3.
    EXPECT_EQ(rest->GetLayer(), &layers[2]);
}

TEST_F(ShapeMakerToolTest, UndoAndRedoRestoreDocumentAndToolAndForeignStepsAreRefused)
{
    PathShape* a = AddBox(60, 60, 80, 90, 2);
    PathShape* b = AddBox(80, 60, 100, 90, 2);
    RectShape* other = AddRect(20, 20, 4, 4);
    // Somebody else's step before the tool.
    Select({ other });
    // Pushing this step also selects a and b, which the tool built next picks up as its regions.
    UndoManager::Instance().Push(new UndoChangeSelection(QList<Shape*> { a, b }));
    // Made on the heap so that it can be deleted halfway through, while its step stays in the
    // history.
    auto* tool = new ShapeMakerTool(&view);
    EXPECT_FALSE(tool->AllowUndo()) << "the newest step is not the tool's";
    // A copy, not a reference, since the drag changes the tool's records and the old faces are
    // compared after the undo.
    const Arrangement::PathRecord before0 = tool->Faces().paths.first();
    Drag(*tool, Point2(70, 75), Point2(90, 75));
    ASSERT_EQ(tool->HistoryPosition(), 1);
    EXPECT_TRUE(tool->AllowUndo());
    EXPECT_FALSE(tool->AllowRedo());
    const int recordsAfter = int(tool->Faces().paths.size());
    UndoManager::Instance().Undo();
    EXPECT_EQ(tool->HistoryPosition(), 0);
    EXPECT_TRUE(project.HasShape(a) && project.HasShape(b));
    // Only the first two entries are compared; they are the shapes the tool started from.
    EXPECT_EQ(tool->RegionShapes().mid(0, 2), (QList<Shape*> { a, b }));
    EXPECT_TRUE(tool->Faces().paths.first().valid);
    EXPECT_EQ(tool->Faces().paths.first().faces, before0.faces);
    EXPECT_FALSE(tool->AllowUndo()) << "below the tool's first step lies a foreign one";
    EXPECT_TRUE(tool->AllowRedo());
    UndoManager::Instance().Redo();
    EXPECT_EQ(tool->HistoryPosition(), 1);
    EXPECT_FALSE(project.HasShape(a));
    EXPECT_EQ(int(tool->Faces().paths.size()), recordsAfter);
    // The first record belongs to a, which the redo has taken off the page again. The record stays
    // in the list and is marked invalid, so the count matches the one after the drag.
    EXPECT_FALSE(tool->Faces().paths.first().valid);
    delete tool;

    // A new shape maker refuses the earlier one's steps.
    Select(TopShapes());
    ShapeMakerTool again(&view);
    EXPECT_FALSE(again.AllowUndo());
    // Goes straight to the manager, past the tool's AllowUndo, and runs a step whose tool is
    // already deleted.
    UndoManager::Instance().Undo();
    EXPECT_EQ(again.HistoryPosition(), 0) << "the old step leaves the new tool alone";
}

TEST_F(ShapeMakerToolTest, ASelectionWithoutOutlinesGivesNothingToPick)
{
    auto* group = new GroupShape;
    PathShape* inner = AddBox(60, 60, 80, 90, 2);
    // AddBox put the box on the page, so it has to be unlinked before it can become the group's
    // child.
    project.RemoveShape(inner, false);
    group->AddChild(inner, true);
    Add(group, 2);
    auto* bitmap = new BitmapShape;
    QImage image(10, 10, QImage::Format_Grayscale8);
    image.fill(0);
    bitmap->SetImage(image, false, true);
    bitmap->HalfWidth = bitmap->HalfHeight = 5;
    // Centres the bitmap on the end point of the drag below, which starts over the box inside the
    // group, so both kinds of shape are tried.
    bitmap->Transform = Matrix2(Point2(100, 75));
    Add(bitmap, 2);
    Select({ group, bitmap });
    ShapeMakerTool tool(&view);
    EXPECT_TRUE(tool.SourceShapes().isEmpty());
    Drag(tool, Point2(70, 75), Point2(100, 75));
    tool.RightPress(Point2(70, 75));
    tool.RightRelease(Point2(70, 75));
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(ShapeMakerToolTest, HoverHighlightsTheEdgeChainUnderThePointer)
{
    PathShape* a = AddBox(60, 55, 100, 85, 4);
    PathShape* b = AddBox(85, 65, 125, 95, 4);
    Select({ a, b });
    ShapeMakerTool tool(&view);
    // Over the left side of the first box, then inside the overlap.
    tool.MouseMove(Point2(60.1f, 70));
    ASSERT_FALSE(tool.HighlightedEdges().isEmpty());
    // The pointer is 0.1 inside the box, yet the nearby edge wins and no face counts as hovered.
    EXPECT_EQ(tool.HoveredFace(), -1);
    const QImage edge = view.Render(&tool, &project);
    const QColor c(edge.pixel(view.MapFromScene(Point2(60, 70)).toPoint()));
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 80);
    // The boxes overlap from x = 85 to 100 and y = 65 to 85, so this point is well away from every
    // edge.
    tool.MouseMove(Point2(92, 75));
    EXPECT_TRUE(tool.HighlightedEdges().isEmpty());
    EXPECT_GE(tool.HoveredFace(), 0);
    tool.MouseMove(Point2(60.1f, 70));
    const QImage picture = view.Render(&tool, &project);
    // The picture is saved only when the variable names a directory; otherwise the test leaves no
    // file behind.
    const QByteArray dir = qgetenv("QM_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        picture.save(QDir(QString::fromLocal8Bit(dir)).filePath("shape-maker-edge-hover.png"));
}

} // namespace
