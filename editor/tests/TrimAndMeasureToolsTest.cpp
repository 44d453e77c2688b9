// The scissor, measure and two-point rotate tools: what the pointer picks,
// what a click trims, how Shift and Ctrl change a measured line, and the
// live turn that one release commits.
#include "editor/tests/ToolTestSupport.h"

#include "editor/ToolFactory.h"
#include "editor/shapetools/MeasureTool.h"
#include "editor/shapetools/PagePrimitiveSearch.h"
#include "editor/shapetools/ScissorTool.h"
#include "editor/shapetools/TwoPointRotateTool.h"

namespace {

// Copies the page's linked list into an array, so a caller can remove and delete shapes while
// walking the result and never read a link from a deleted node. A group counts as one entry; its
// children hang in the group's own list and do not appear.
QList<Shape*> TopShapes(Project& project)
{
    QList<Shape*> out;
    for (MinNode* n = project.CurrentPage()->shapes.head; n; n = n->next)
        out.append(static_cast<Shape*>(n));
    return out;
}

// The open ends of a single-run path, world coordinates.
std::pair<Point2, Point2> Ends(Shape* s)
{
    // Takes the first primitive's start and the last primitive's end, so the primitives must be
    // stored in order along the path and there must be at least one. Both points go through the
    // world transform, which lets a test compare them with plain page coordinates.
    PathShape* p = s->GetPath();
    const Matrix2 w = s->GetWorldTransform();
    return { w.Map(p->verts()[p->prims().first().p0].pos), w.Map(p->verts()[p->prims().last().p1].pos) };
}

// Compares the straight distance between the points, not each coordinate by itself. A distance
// equal to the tolerance does not count as near.
bool Near(const Point2& a, const Point2& b, float tolerance = 0.01f)
{
    return (a - b).Length() < tolerance;
}

class ScissorToolTest : public ToolFixture
{
protected:
    // Moves before pressing so that the tool has a hovered shape for the press to act on. The
    // mouse calls take only a point, so the modifier travels through the view; it is cleared again
    // so that it cannot leak into the next event.
    void Click(ScissorTool& tool, const Point2& p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        tool.MouseMove(p);
        view.modifiers = modifiers;
        tool.MousePress(p);
        tool.MouseRelease(p);
        view.modifiers = Qt::NoModifier;
    }
};

TEST_F(ScissorToolTest, ALineBetweenTwoCrossingsLosesOnlyThatPart)
{
    // Layer 4 draws in cyan, far from the highlight's red.
    PathShape* line = AddPolyline({ { 60, 75 }, { 140, 75 } }, false, 4);
    AddPolyline({ { 90, 60 }, { 90, 90 } }, false, 4);
    AddPolyline({ { 110, 60 }, { 110, 90 } }, false, 4);
    ScissorTool tool(&view);
    EXPECT_STREQ(tool.ToolName(), "Scissor");
    EXPECT_EQ(window.hint,
        QStringLiteral("Hold {ctrl} to prevent auto-join, hold {shift} to move trimming to selected layer."));
    // x = 100 lies between the crossings at 90 and 110, and the pointer is 0.1 off the line, so
    // the pick has to work within a distance and not by an exact hit.
    tool.MouseMove(Point2(100, 75.1f));
    ASSERT_EQ(tool.HoveredShape(), line);
    ASSERT_TRUE(tool.PartialTrim());
    // Either crossing may be the start, because the direction in which the stretch is reported is
    // left open.
    EXPECT_TRUE(
        Near(tool.Segment().startPoint, Point2(90, 75)) || Near(tool.Segment().startPoint, Point2(110, 75)));
    {
        // Only the stretch is red: the middle, not the ends.
        const QImage image = view.Render(&tool, &project);
        // Red minus green is 0 for white and every grey and strongly negative for cyan. The checks
        // below compare the middle with the two ends, so they do not depend on the exact shade
        // that blending gives.
        auto redness = [&](const Point2& p) {
            const QColor c(image.pixel(view.MapFromScene(p).toPoint()));
            return c.red() - c.green();
        };
        EXPECT_GT(redness(Point2(100, 75)) - redness(Point2(70, 75)), 40);
        EXPECT_GT(redness(Point2(100, 75)) - redness(Point2(130, 75)), 40);
    }
    Click(tool, Point2(100, 75.1f), Qt::ControlModifier);
    EXPECT_EQ(UndoText(), QStringLiteral("Trim Path"));
    // The trimmed line itself leaves the project and new shapes take the place of what is left, so
    // the pointer is good only for this check and the pieces must be looked up on the page.
    EXPECT_FALSE(project.HasShape(line));
    QList<std::pair<float, float>> spans;
    for (Shape* s : TopShapes(project)) {
        const Rect2 b = s->GetBounds();
        // The height tells the pieces from the two cutting lines: the pieces are flat, while the
        // cutting lines are 30 high.
        if (b.height < 1.0f) spans.append({ b.x, b.Right() });
    }
    // The order of the pieces on the page is not part of the test, so they are sorted by their
    // left end: 60 to 90 comes first, then 110 to 140.
    std::sort(spans.begin(), spans.end());
    ASSERT_EQ(spans.size(), 2);
    EXPECT_NEAR(spans[0].first, 60, 0.01);
    EXPECT_NEAR(spans[0].second, 90, 0.01);
    EXPECT_NEAR(spans[1].first, 110, 0.01);
    EXPECT_NEAR(spans[1].second, 140, 0.01);
}

TEST_F(ScissorToolTest, AutoJoinUnlessCtrl)
{
    for (const bool ctrl : { false, true }) {
        SCOPED_TRACE(ctrl ? "Ctrl keeps the pieces apart" : "the rest joins the line ending on the cut");
        // Each round needs an empty page and a count that starts at 0. The history and the
        // selection are emptied before the shapes are deleted, since both can hold pointers to
        // them.
        UndoManager::Instance().Clear();
        window.selection.shapes.clear();
        for (Shape* s : TopShapes(project)) {
            project.RemoveShape(s, false);
            delete s;
        }
        AddPolyline({ { 60, 75 }, { 140, 75 } });
        AddPolyline({ { 100, 75 }, { 100, 100 } });
        ScissorTool tool(&view);
        // The click at x = 120 removes the stretch from 100 to 140. What is left ends at (100,
        // 75), exactly where the upright line starts, which is the condition for a join.
        Click(tool, Point2(120, 75.1f), ctrl ? Qt::ControlModifier : Qt::NoModifier);
        // The trim and the join that follows it must share a single undo step.
        EXPECT_EQ(UndoCount(), 1);
        EXPECT_EQ(PageShapeCount(), ctrl ? 2 : 1);
        float right = 0.0f;
        for (Shape* s : TopShapes(project))
            right = std::max(right, s->GetBounds().Right());
        // The upright line also lies at x = 100, so the right edge is the same whether or not the
        // pieces were joined.
        EXPECT_NEAR(right, 100.0f, 0.01f) << "the stretch to the right end is gone";
    }
}

TEST_F(ScissorToolTest, ARectangleCrossedOnceWrapsThroughItsStartCorner)
{
    // Starts at (60, 60); the line cuts its left side at y = 80 and its
    // bottom at x = 80.
    PathShape* rect = AddPolyline({ { 60, 60 }, { 140, 60 }, { 140, 90 }, { 60, 90 } }, true);
    AddPolyline({ { 50, 90 }, { 90, 50 } });
    ScissorTool tool(&view);
    // Just right of the left side, between the corner (60, 60) and the cut at (60, 80). The
    // stretch to remove runs from (60, 80) through the corner to (80, 60), so it spans the place
    // where the closed path starts and ends.
    tool.MouseMove(Point2(60.1f, 65));
    ASSERT_EQ(tool.HoveredShape(), rect);
    ASSERT_TRUE(tool.PartialTrim());
    Click(tool, Point2(60.1f, 65), Qt::ControlModifier);
    ASSERT_FALSE(project.HasShape(rect));
    Shape* rest = nullptr;
    // The cutting line is 40 wide and the rest of the rectangle 80, so a limit of 50 picks the
    // rest.
    for (Shape* s : TopShapes(project))
        if (s->GetBounds().width > 50) rest = s;
    ASSERT_TRUE(rest);
    const auto [a, b] = Ends(rest);
    // The rest runs (80, 60), (140, 60), (140, 90), (60, 90), (60, 80), and may be stored in
    // either direction. Had the cut stopped at the start corner, one of the ends would be (60,
    // 60).
    EXPECT_TRUE((Near(a, { 80, 60 }) && Near(b, { 60, 80 })) || (Near(a, { 60, 80 }) && Near(b, { 80, 60 })))
        << a.x << "," << a.y << " " << b.x << "," << b.y;
    EXPECT_NEAR(rest->GetBounds().y, 60.0f, 0.01f) << "the bottom beyond the crossing stays";
}

TEST_F(ScissorToolTest, AnUncrossedShapeIsDeletedOrMovedToTheSelectedLayer)
{
    PathShape* line = AddPolyline({ { 60, 75 }, { 140, 75 } }, false, 2);
    ScissorTool tool(&view);
    tool.MouseMove(Point2(100, 75.1f));
    EXPECT_EQ(tool.HoveredShape(), line);
    EXPECT_FALSE(tool.PartialTrim()) << "nothing crosses it: the whole line";
    // The line is on layer 2, so a current layer of 5 makes Shift a move. The shape is kept as the
    // same object and only its layer changes.
    theApp.currentLayerIndex = 5;
    Click(tool, Point2(100, 75.1f), Qt::ShiftModifier);
    EXPECT_TRUE(project.HasShape(line));
    EXPECT_EQ(line->GetLayer(), &layers[5]);
    UndoManager::Instance().Undo();
    EXPECT_EQ(line->GetLayer(), &layers[2]);
    // With the shape's own layer current there is nowhere to move it, and the same Shift click
    // takes the other branch.
    theApp.currentLayerIndex = 2;
    Click(tool, Point2(100, 75.1f), Qt::ShiftModifier);
    EXPECT_FALSE(project.HasShape(line)) << "Shift onto its own layer deletes it";
    UndoManager::Instance().Undo();
    // The same pointer is back in the project, so the undo step has to keep a removed shape alive
    // for as long as it can be undone.
    EXPECT_TRUE(project.HasShape(line));
}

TEST_F(ScissorToolTest, AGroupedShapeAsksForAnUngroupAndStays)
{
    PathShape* line = AddPolyline({ { 60, 75 }, { 140, 75 } });
    AddPolyline({ { 100, 60 }, { 100, 90 } });
    auto* group = new GroupShape;
    // Shapes carry their own list links, so one can be in only one list at a time. It must leave
    // the page before the group takes it.
    project.RemoveShape(line, false);
    group->AddChild(line, true);
    Add(group);
    ScissorTool tool(&view);
    // The upright line is 20 away, so the grouped line is the only one within reach. It must yield
    // a hint and no hovered shape, which is what makes the click below do nothing.
    tool.MouseMove(Point2(80, 75.1f));
    EXPECT_EQ(window.hint, QStringLiteral("Indicated shape is grouped - Ungroup first to trim"));
    EXPECT_EQ(tool.HoveredShape(), nullptr);
    Click(tool, Point2(80, 75.1f));
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(group->Children.head, line);
    tool.MouseMove(Point2(80, 40));
    EXPECT_TRUE(window.hint.isEmpty()) << "away from every shape the hint goes";
}

// Stores the calls in the order they come, so a test can check how often something was reported as
// well as what. The shape pointers are only borrowed and must not be followed after the shape is
// deleted.
class RecordingMeasureDisplay : public MeasureDisplay
{
public:
    void ShowLine(const Point2& start, const Point2& end) override { lines.append({ start, end }); }
    void ShowSegment(Shape* shape, int primitive) override { segments.append({ shape, primitive }); }
    void ShowShape(Shape* shape) override { shapes.append(shape); }
    void CloseDisplay() override { ++closes; }

    QList<std::pair<Point2, Point2>> lines;
    QList<std::pair<Shape*, int>> segments;
    QList<Shape*> shapes;
    int closes = 0;
};

TEST_F(ToolFixture, MeasureToolSnapsUnlessCtrlAndConstrainsWithShift)
{
    prefs.SetObjSnapEnabled(true);
    AddPolyline({ { 50, 50 }, { 60, 50 } });
    MeasureTool tool(&view);
    EXPECT_STREQ(tool.ToolName(), "Measure");
    RecordingMeasureDisplay display;
    // The pointer is about 0.36 from the node at (50, 50): near enough to snap, yet far enough for
    // the 0.01 tolerance to tell a snapped point from a raw one.
    tool.MouseMove(Point2(50.3f, 50.2f));
    EXPECT_TRUE(display.lines.isEmpty() && display.segments.isEmpty()) << "no window, no hover";
    tool.SetDialog(&display);
    tool.MousePress(Point2(50.3f, 50.2f));
    EXPECT_TRUE(Near(tool.StartPoint(), Point2(50, 50))) << "snapped to the node";
    tool.MouseRelease(Point2(50.3f, 50.2f));
    view.modifiers = Qt::ControlModifier;
    tool.MousePress(Point2(50.3f, 50.2f));
    EXPECT_TRUE(Near(tool.StartPoint(), Point2(50.3f, 50.2f))) << "Ctrl ignores every snap";
    tool.MouseRelease(Point2(50.3f, 50.2f));

    // With object snap off, the Shift rule alone decides the end point in the cases below.
    prefs.SetObjSnapEnabled(false);
    view.modifiers = Qt::NoModifier;
    // Offsets from the origin. Shift turns the line to the nearest multiple of 45 degrees and
    // keeps the longer coordinate: (7, 6) lies at about 41 degrees and becomes (7, 7). The length
    // is not kept, for (-8.66, 5) is 10 long and its result about 12.2.
    const struct
    {
        Point2 to, expected;
    } cases[] = {
        { { 10, 1 }, { 10, 0 } }, { { 7, 6 }, { 7, 7 } }, { { 1, -10 }, { 0, -10 } },
        { { -8.66f, 5 }, { -8.66f, 8.66f } }, // 30 degrees off the axis gives 45
    };
    const Point2 origin(100, 100);
    for (const auto& c : cases) {
        tool.MousePress(origin);
        // Shift goes down after the press, so the start stays at the origin and only the moving
        // end is constrained.
        view.modifiers = Qt::ShiftModifier;
        tool.MouseMove(origin + c.to);
        ASSERT_FALSE(display.lines.isEmpty());
        // The list grows through all the cases, so only its last entry belongs to this move.
        const Point2 d = display.lines.last().second - origin;
        EXPECT_TRUE(Near(d, c.expected, 1e-3f)) << c.to.x << "," << c.to.y << " -> " << d.x << "," << d.y;
        EXPECT_TRUE(Near(display.lines.last().first, origin));
        view.modifiers = Qt::NoModifier;
        tool.MouseRelease(origin + c.expected);
    }
}

TEST_F(ToolFixture, MeasureToolHoverReportsEachNewSegmentOnceAndEscapeClosesTheWindow)
{
    prefs.SetObjSnapEnabled(false);
    PathShape* path = AddPolyline({ { 50, 50 }, { 70, 50 }, { 70, 60 } });
    MeasureTool tool(&view);
    RecordingMeasureDisplay display;
    tool.SetDialog(&display);
    // The first two moves stay on primitive 0 and give one report, the third reaches primitive 1,
    // and the last is away from the path and reports nothing.
    tool.MouseMove(Point2(60, 50.1f));
    tool.MouseMove(Point2(61, 50.1f));
    tool.MouseMove(Point2(70.1f, 55));
    tool.MouseMove(Point2(90, 90));
    const QList<std::pair<Shape*, int>> expected { { path, 0 }, { path, 1 } };
    EXPECT_EQ(display.segments, expected);
    tool.MousePress(Point2(70.1f, 55));
    // No move comes between press and release. The path is reported once as a whole shape, and the
    // list of segments is not used for it.
    tool.MouseRelease(Point2(72, 55));
    EXPECT_EQ(display.shapes, QList<Shape*> { path });
    // The first Escape is used up by closing the window and dropping the pointer to it, so the
    // second finds nothing to close and returns false.
    EXPECT_TRUE(tool.Cancel());
    EXPECT_EQ(display.closes, 1);
    EXPECT_EQ(tool.Dialog(), nullptr);
    EXPECT_FALSE(tool.Cancel()) << "without a window Escape leaves the tool";
}

class TwoPointRotateTest : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        prefs.SetObjSnapEnabled(false);
        rect = AddRect(10, 0, 4, 2);
        Select({ rect });
    }
    // Picks (0, 0) as the centre, then drags the reference point from (10, 0) to (0, 10), a
    // quarter turn at an unchanged radius of 10. It returns in mid-drag with the modifiers still
    // set, so the caller must release, cancel or delete the tool.
    void PickCentreAndDrag(TwoPointRotateTool& tool, Qt::KeyboardModifiers modifiers)
    {
        tool.MousePress(Point2(0, 0));
        tool.MouseRelease(Point2(0, 0));
        tool.MousePress(Point2(10, 0));
        view.modifiers = modifiers;
        tool.MouseMove(Point2(0, 10));
    }
    RectShape* rect = nullptr;
};

TEST_F(TwoPointRotateTest, TheReferencePointFollowsThePointer)
{
    for (const bool shift : { false, true }) {
        SCOPED_TRACE(shift ? "with Shift the scale stays 1" : "a quarter turn");
        UndoManager::Instance().Clear();
        // Puts the rectangle back exactly, so that rounding left by the previous round's undo does
        // not add up.
        rect->SetTransform(Matrix2(Point2(10, 0)));
        TwoPointRotateTool tool(&view);
        EXPECT_EQ(window.hint, QStringLiteral("Select the first point - the center of rotation"));
        PickCentreAndDrag(tool, shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_TRUE(tool.IsBusy());
        // The shape has already turned before the release; the release only turns the live change
        // into a step.
        EXPECT_TRUE(Near(rect->GetWorldTransform().Map(Point2(0, 0)), Point2(0, 10), 1e-3f)) << "live";
        tool.MouseRelease(Point2(0, 10));
        view.modifiers = Qt::NoModifier;
        EXPECT_EQ(UndoCount(), 1) << "one step, the scale inside it";
        // Back at step 0, the tool waits for a new centre.
        EXPECT_EQ(tool.Step(), 0);
        const Rect2 b = rect->GetBounds();
        EXPECT_NEAR(b.width, 2.0f, 1e-3f) << "the 4 x 2 rectangle stands upright";
        EXPECT_NEAR(b.height, 4.0f, 1e-3f);
        EXPECT_TRUE(Near(rect->GetWorldTransform().Map(Point2(0, 0)), Point2(0, 10), 1e-3f));
        UndoManager::Instance().Undo();
        EXPECT_TRUE(Near(rect->GetWorldTransform().Map(Point2(0, 0)), Point2(10, 0), 1e-3f));
    }
}

TEST_F(TwoPointRotateTest, EscapeLeavesNoStepAndAReferenceOnTheCentreDoesNotScale)
{
    {
        TwoPointRotateTool tool(&view);
        PickCentreAndDrag(tool, Qt::ShiftModifier);
        // Cancelling in mid-drag takes back the turn and drops the live steps from the history,
        // but goes back one stage only.
        EXPECT_TRUE(tool.Cancel());
        EXPECT_EQ(UndoCount(), 0);
        EXPECT_TRUE(Near(rect->GetWorldTransform().Map(Point2(0, 0)), Point2(10, 0), 1e-4f));
        EXPECT_NEAR(rect->GetBounds().width, 4.0f, 1e-4f);
        EXPECT_EQ(tool.Step(), 1) << "the centre stays picked";
        EXPECT_FALSE(tool.Cancel()) << "a second Escape leaves the tool";
    }
    {
        TwoPointRotateTool tool(&view);
        tool.MousePress(Point2(5, 5));
        tool.MouseRelease(Point2(5, 5));
        // Centre and reference coincide, so the starting radius is 0 and no scale ratio can be
        // formed from it, even with Shift held. The drag to (8, 9) is (3, 4) from the centre,
        // about 53 degrees from the x axis.
        tool.MousePress(Point2(5, 5));
        view.modifiers = Qt::ShiftModifier;
        tool.MouseMove(Point2(8, 9));
        tool.MouseRelease(Point2(8, 9));
        view.modifiers = Qt::NoModifier;
        // A reference point on the centre turns from the x axis and gives no
        // scale step.
        EXPECT_EQ(UndoCount(), 1);
        EXPECT_EQ(UndoText(), QStringLiteral("Rotate Selection"));
        const Matrix2 w = rect->GetWorldTransform();
        // The distance to the centre, about 7.07, holds for any angle, so this rules out scaling
        // of the position. The next check rules out scaling of the shape itself.
        EXPECT_NEAR(
            (w.Map(Point2(0, 0)) - Point2(5, 5)).Length(), (Point2(10, 0) - Point2(5, 5)).Length(), 1e-4f);
        EXPECT_NEAR((w.Map(Point2(1, 0)) - w.Map(Point2(0, 0))).Length(), 1.0f, 1e-4f) << "not scaled";
        UndoManager::Instance().Undo();
        EXPECT_TRUE(Near(rect->GetWorldTransform().Map(Point2(0, 0)), Point2(10, 0), 1e-4f));
    }
    {
        // The tool going away mid-drag reverts the live steps.
        auto* tool = new TwoPointRotateTool(&view);
        PickCentreAndDrag(*tool, Qt::NoModifier);
        delete tool;
        view.modifiers = Qt::NoModifier;
        EXPECT_TRUE(Near(rect->GetWorldTransform().Map(Point2(0, 0)), Point2(10, 0), 1e-4f));
        EXPECT_TRUE(window.hint.isEmpty());
    }
}

} // namespace

namespace {

TEST_F(ToolFixture, TheAreaTrimAndTransformModesMakeTheirTools)
{
    AddPolyline({ { 60, 60 }, { 100, 60 }, { 100, 90 } }, true);
    // The polygon is the only shape on the page, so the head of the list is that shape. Selecting
    // it gives the tools that work on a selection something to start with.
    Select({ static_cast<Shape*>(project.CurrentPage()->shapes.head) });
    const struct
    {
        int mode;
        const char* name;
    } cases[] = {
        { 35, "Eraser" },
        { 26, "Scissor" },
        { 25, "ShapeMaker" },
        { 34, "RefitShapes" },
        { 23, "Warp" },
        { 24, "Deform" },
        { 30, "Measure" },
        { 22, "Two Point Rotate" },
    };
    for (const auto& c : cases) {
        // The pointer owns the tool, so each one is destroyed before the next is made, and the
        // count after the loop covers leaving the tools as well as making them.
        std::unique_ptr<UITool> tool(CreateToolForMode(c.mode, &view));
        ASSERT_TRUE(tool) << c.mode;
        EXPECT_STREQ(tool->ToolName(), c.name) << c.mode;
    }
    EXPECT_EQ(UndoCount(), 0) << "making and dropping a tool leaves no step";
}

} // namespace
