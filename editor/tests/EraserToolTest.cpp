// The eraser: its size on the wheel, and what a stroke does to open lines,
// outlines, pocketed regions, covered shapes, protected shapes and bitmaps,
// all in one undo step.
#include "editor/tests/ToolTestSupport.h"

#include "editor/shapetools/EraseOperation.h"
#include "editor/shapetools/EraserTool.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <QWheelEvent>

namespace {

// Gives the tests a cut registry with a pocket and a profile operation, and a known eraser size.
// The size is static in EraserTool, so a test that needs another one sets it itself.
class EraserToolTest : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        theApp.cutRegistry = &registry;
        registry.AddCut(pocket);
        registry.AddCut(profile);
        EraserTool::SetEraserSize(2.0f);
    }
    void TearDown() override
    {
        // The undo steps go first, while the registry and the page they refer to still exist. The
        // global pointer is cleared next because the registry dies with the fixture.
        UndoManager::Instance().Clear();
        theApp.cutRegistry = nullptr;
        EraserTool::SetEraserSize(5.0f);
        ToolFixture::TearDown();
    }
    // Plays a whole stroke: press on the first point, move through the rest, release on the last.
    // A single point is a click without a move; an empty list is not allowed, since the first and
    // last points are read unconditionally.
    void Stroke(EraserTool& tool, std::initializer_list<Point2> points)
    {
        auto it = points.begin();
        tool.MousePress(*it);
        for (++it; it != points.end(); ++it)
            tool.MouseMove(*it);
        tool.MouseRelease(*(points.end() - 1));
    }
    QList<Shape*> PageShapes() const
    {
        QList<Shape*> out;
        project.ListCurrentPageShapes(out, false);
        return out;
    }
    void ClearPage()
    {
        // Undo steps and the selection may refer to the shapes deleted below, so both are emptied
        // before any shape goes.
        UndoManager::Instance().Clear();
        window.selection.shapes.clear();
        for (Shape* s : PageShapes())
            registry.RemoveShape(s);
        // The top-level shapes are collected before any is deleted, because the walk reads next
        // from the shape itself.
        QList<Shape*> top;
        for (MinNode* n = project.CurrentPage()->shapes.head; n; n = n->next)
            top.append(static_cast<Shape*>(n));
        for (Shape* s : top) {
            project.RemoveShape(s, false);
            delete s;
        }
    }
    static int Runs(Shape* s)
    {
        QList<PathShape*> runs;
        // SplitSubPaths hands over newly made paths, which are counted and then deleted here.
        s->GetPath()->SplitSubPaths(runs);
        const int n = int(runs.size());
        qDeleteAll(runs);
        return n;
    }

    CutRegistry registry;
    TestCut* pocket = new TestCut(1);
    TestCut* profile = new TestCut(0);
};

TEST_F(EraserToolTest, ShiftWheelScalesTheSizeWithinItsLimits)
{
    EraserTool tool(&view);
    EXPECT_STREQ(tool.ToolName(), "Eraser");
    EXPECT_EQ(
        window.hint, QStringLiteral("Hold {shift} and scroll the mouse wheel to change the eraser size."));
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers, bool horizontal = false) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(),
            horizontal ? QPoint(delta, 0) : QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase,
            false);
        return tool.Wheel(&event);
    };
    EraserTool::SetEraserSize(10.0f);
    EXPECT_TRUE(wheel(120, Qt::ShiftModifier));
    // One notch of 120 multiplies the size by 1.05, and a notch back divides by it: 10 becomes
    // 10.5 and then 10 again.
    EXPECT_NEAR(EraserTool::EraserSize(), 10.5f, 1e-4f);
    EXPECT_TRUE(wheel(-120, Qt::ShiftModifier, true))
        << "Shift and the wheel may arrive as a horizontal scroll";
    EXPECT_NEAR(EraserTool::EraserSize(), 10.0f, 1e-4f);
    EXPECT_FALSE(wheel(120, Qt::NoModifier)) << "without Shift the view zooms";
    EXPECT_NEAR(EraserTool::EraserSize(), 10.0f, 1e-4f);
    // Two notches would already give 48 * 1.05 * 1.05 = 52.9, so the size has to stop at 50. Going
    // down, about 142 notches lead from 50 to 0.05; 300 make sure that the lower limit is what
    // holds it.
    EraserTool::SetEraserSize(48.0f);
    for (int i = 0; i < 5; ++i)
        wheel(120, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(EraserTool::EraserSize(), 50.0f);
    for (int i = 0; i < 300; ++i)
        wheel(-120, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(EraserTool::EraserSize(), 0.05f);
    {
        EraserTool other(&view);
        EXPECT_FLOAT_EQ(EraserTool::EraserSize(), 0.05f) << "one size for every eraser";
    }
    // This runs after the inner block has destroyed the second eraser, while the first one is
    // still alive.
    EXPECT_TRUE(window.hint.isEmpty()) << "the hint goes with the tool";
}

TEST_F(EraserToolTest, AClickErasesARoundDotOfTheEraserRadius)
{
    EraserTool tool(&view);
    EraserTool::SetEraserSize(3.0f);
    // Without a release the stroke stays open, so its outline can be examined before anything is
    // erased.
    tool.MousePress(Point2(100, 75));
    ASSERT_TRUE(tool.IsBusy());
    EXPECT_FALSE(tool.AllowSelectionActions());
    const QRectF box = tool.StrokeOutline().boundingRect();
    EXPECT_NEAR(box.width(), 6.0, 0.05);
    EXPECT_NEAR(box.height(), 6.0, 0.05);
    EXPECT_TRUE(tool.StrokeOutline().contains(QPointF(102.5, 75)));
    // The offset (2.2, 2.2) is 3.11 long, outside the radius of 3 but inside the 6 x 6 box around
    // the dot.
    EXPECT_FALSE(tool.StrokeOutline().contains(QPointF(102.2, 77.2))) << "round, not square";
    EXPECT_TRUE(tool.Cancel()) << "Escape drops the stroke and keeps the tool";
    EXPECT_FALSE(tool.IsBusy());
    EXPECT_TRUE(tool.StrokeOutline().isEmpty());
    EXPECT_FALSE(tool.Cancel()) << "a second Escape leaves the tool";
}

TEST_F(EraserToolTest, AStrokeAcrossAnOpenLineLeavesTwoLinesWithItsLayerOperationsAndParent)
{
    PathShape* line = AddPolyline({ { 60, 75 }, { 140, 75 } }, false, 3);
    registry.AssignShape(line, profile);
    auto* group = new GroupShape;
    // The line leaves the page before it joins the group, because a shape is itself the list node
    // and its links serve one list at a time.
    project.RemoveShape(line, false);
    group->AddChild(line, true);
    Add(group, 3);
    EraserTool tool(&view);
    Stroke(tool, { { 100, 85 }, { 100, 65 } });
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Erase"));
    QList<Shape*> pieces;
    for (MinNode* n = group->Children.head; n; n = n->next)
        pieces.append(static_cast<Shape*>(n));
    ASSERT_EQ(pieces.size(), 2);
    for (Shape* piece : pieces) {
        EXPECT_EQ(piece->GetLayer(), &layers[3]);
        EXPECT_EQ(registry.CutsOf(piece, false), QList<CutSetting*> { profile });
        EXPECT_EQ(piece->Parent, group);
        const Rect2 b = piece->GetBounds();
        // The stroke runs along x = 100 with radius 2 and removes x 98..102. One piece must end
        // near 98 and the other begin near 102, with 0.1 allowed for the rounded edge.
        EXPECT_TRUE(b.Right() < 98.1f || b.x > 101.9f) << b.x << " " << b.Right();
    }
    UndoManager::Instance().Undo();
    ASSERT_EQ(group->Children.count, 1);
    // Comparing pointers shows that undo brings back the original line object, not a copy, so
    // references to it remain valid.
    EXPECT_EQ(group->Children.head, line);
    EXPECT_EQ(registry.CutsOf(line, false), QList<CutSetting*> { profile });
}

TEST_F(EraserToolTest, ClosedOutlinesAndRegions)
{
    // A shape without a pocket is erased along its outline, while a pocketed one loses area. The
    // first stroke reaches up to y = 67 and cuts the lower side alone; the second runs from 95 to
    // 55 and cuts both y = 90 and y = 60. In the ring, the stroke covers x 96..104 and y 73..77,
    // wholly within the hole at 90..110 by 70..80.
    struct Case
    {
        const char* what;
        bool pocketed;
        bool ring;
        Point2 from, to;
        int shapesAfter;
        int runsAfter; // of the first remaining shape; -1 when nothing changes
        bool closedAfter;
    } cases[] = {
        { "a notch in an outline leaves one open path joined round its old start", false, false, { 100, 65 },
            { 100, 55 }, 1, 1, false },
        { "a stroke right across an outline leaves two open paths", false, false, { 100, 95 }, { 100, 55 }, 2,
            1, false },
        { "a pocket gets a hole inside", true, false, { 95, 75 }, { 105, 75 }, 1, 2, true },
        { "inside the hole of a pocketed ring nothing happens", true, true, { 98, 75 }, { 102, 75 }, 2, -1,
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The undo at the end of a case puts its shapes back, so the page must be emptied for the
        // next one.
        ClearPage();
        // Starts at its lower left corner (60, 60), 80 x 30.
        PathShape* outer = AddPolyline({ { 60, 60 }, { 140, 60 }, { 140, 90 }, { 60, 90 } }, true, 2);
        if (c.pocketed) registry.AssignShape(outer, pocket);
        if (c.ring) {
            PathShape* inner = AddPolyline({ { 90, 70 }, { 110, 70 }, { 110, 80 }, { 90, 80 } }, true, 2);
            registry.AssignShape(inner, pocket);
        }
        EraserTool tool(&view);
        Stroke(tool, { c.from, c.to });
        const QList<Shape*> shapes = PageShapes();
        ASSERT_EQ(shapes.size(), c.shapesAfter);
        if (c.runsAfter < 0) {
            EXPECT_EQ(UndoCount(), 0) << "no step when nothing changed";
            continue;
        }
        ASSERT_EQ(UndoCount(), 1);
        // A hole counts as a second run of the same shape, which is why the pocket case expects
        // one shape with two runs.
        EXPECT_EQ(Runs(shapes.first()), c.runsAfter);
        EXPECT_EQ(shapes.first()->IsClosed(), c.closedAfter);
        EXPECT_EQ(shapes.first()->GetLayer(), &layers[2]);
        if (c.pocketed) {
            EXPECT_EQ(registry.CutsOf(shapes.first(), false), QList<CutSetting*> { pocket });
        }
        UndoManager::Instance().Undo();
        // The list holds the outer shape alone: the ring case, which has an inner one too, has
        // already left the loop body through continue.
        EXPECT_EQ(PageShapes(), QList<Shape*> { outer });
    }
}

TEST_F(EraserToolTest, ACoveredShapeIsDeletedAndUndoGivesItBackWithItsOperations)
{
    // The farthest corners are 1.41 mm from the click at (100, 75), well within the radius of 5,
    // so nothing of the triangle remains.
    PathShape* small = AddPolyline({ { 99, 74 }, { 101, 74 }, { 101, 76 } }, true, 1);
    registry.AssignShape(small, pocket);
    EraserTool::SetEraserSize(5.0f);
    EraserTool tool(&view);
    Stroke(tool, { { 100, 75 } });
    EXPECT_EQ(PageShapeCount(), 0);
    EXPECT_EQ(UndoText(), QStringLiteral("Erase"));
    UndoManager::Instance().Undo();
    EXPECT_EQ(PageShapes(), QList<Shape*> { small });
    EXPECT_EQ(registry.CutsOf(small, false), QList<CutSetting*> { pocket });
}

TEST_F(EraserToolTest, ProtectedShapesStay)
{
    struct Case
    {
        const char* what;
        std::function<void(PathShape*, GroupShape*)> protect;
    } cases[] = {
        { "locked", [](PathShape* line, GroupShape*) { line->SetFlag(Shape::Locked, true); } },
        { "in a locked group", [](PathShape*, GroupShape* group) { group->SetFlag(Shape::Locked, true); } },
        { "on a hidden layer", [this](PathShape*, GroupShape*) { layers[4].hide = 1; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearPage();
        // The hidden layer case leaves its flag set on the shared layer, so it is reset here; the
        // locks go with the shapes, which are made anew.
        layers[4].hide = 0;
        PathShape* line = AddPolyline({ { 60, 75 }, { 140, 75 } }, false, 4);
        auto* group = new GroupShape;
        project.RemoveShape(line, false);
        group->AddChild(line, true);
        Add(group, 4);
        // Protection is applied once the line sits in its group on the page, so a lock on the
        // group has to be found through the line's parent.
        c.protect(line, group);
        EraserTool tool(&view);
        Stroke(tool, { { 100, 85 }, { 100, 65 } });
        EXPECT_EQ(UndoCount(), 0);
        EXPECT_EQ(group->Children.count, 1);
        // One remaining segment shows that the line was not cut in place either, which the undo
        // and child counts alone would not reveal.
        EXPECT_EQ(line->prims().size(), 1);
    }
    layers[4].hide = 0;
}

TEST_F(EraserToolTest, OneStepErasesPathsShapesAndBitmapPixels)
{
    QImage image(40, 20, QImage::Format_Grayscale8);
    image.fill(128);
    auto* bitmap = new BitmapShape;
    ASSERT_TRUE(bitmap->SetImage(image, false, true));
    // The 40 x 20 pixels cover 40 x 20 mm, one pixel per millimetre. Centred on (100, 75), the
    // picture spans x 80..120 and y 65..85.
    bitmap->HalfWidth = 20.0f;
    bitmap->HalfHeight = 10.0f;
    bitmap->Transform = Matrix2(Point2(100, 75));
    Add(bitmap, 5);
    PathShape* line = AddPolyline({ { 60, 75 }, { 140, 75 } }, false, 1);
    PathShape* dot = AddPolyline({ { 99.5f, 80 }, { 100.5f, 80 }, { 100.5f, 81 } }, true, 1);
    EraserTool tool(&view);
    Stroke(tool, { { 100, 85 }, { 100, 65 } });
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Erase"));
    const QImage& erased = bitmap->SourceImage;
    // Pixel (20, 10) lies under the stroke at (100, 75); (2, 10) at x = 82 does not.
    EXPECT_EQ(qAlpha(erased.pixel(20, 10)), 0);
    EXPECT_EQ(qAlpha(erased.pixel(2, 10)), 255);
    // The line and the dot leave the project, the line because its pieces are new shapes. The
    // bitmap stays the same object and has its pixels changed.
    EXPECT_FALSE(project.HasShape(line));
    EXPECT_FALSE(project.HasShape(dot));
    UndoManager::Instance().Undo();
    EXPECT_TRUE(project.HasShape(line));
    EXPECT_TRUE(project.HasShape(dot));
    EXPECT_EQ(qGray(bitmap->SourceImage.pixel(20, 10)), 128);
    EXPECT_EQ(qAlpha(bitmap->SourceImage.pixel(20, 10)), 255);
    UndoManager::Instance().Redo();
    EXPECT_EQ(qAlpha(bitmap->SourceImage.pixel(20, 10)), 0);
}

TEST(EraseOperation, PainterPathRunsBecomeClosedPolygonsUnlessTooShort)
{
    QPainterPath area;
    area.addRect(0, 0, 10, 5);
    area.moveTo(20, 0);
    area.lineTo(30, 0);
    std::unique_ptr<PathShape> shape(PathShapeFromPainterPath(area));
    // The rectangle contributes four vertices once its repeated corner is dropped, and the short
    // run two more.
    ASSERT_EQ(shape->verts().size(), 6);
    ASSERT_EQ(shape->prims().size(), 5) << "four sides, the two-point run stays one open line";
    EXPECT_EQ(shape->prims()[3].p1, 0) << "the repeated first point is dropped, the run closes on vertex 0";
    QPainterPath curve;
    curve.moveTo(0, 0);
    curve.cubicTo(0, 10, 10, 10, 10, 0);
    const QPainterPath flat = FlattenPainterPath(curve, 0.01f);
    for (int i = 0; i < flat.elementCount(); ++i)
        EXPECT_FALSE(flat.elementAt(i).isCurveTo());
    EXPECT_GT(flat.elementCount(), 8);
    // The curve is symmetric, so half its length falls at t = 0.5, where y = 0.375 * 10 + 0.375 *
    // 10 = 7.5. The flattened path must keep that height.
    EXPECT_NEAR(flat.pointAtPercent(0.5).y(), 7.5, 0.05);
}

} // namespace
