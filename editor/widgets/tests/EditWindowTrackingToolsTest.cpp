// The scissor, measure and start-point tools following the pointer through
// the design view, at a pixel a millimetre: what they show before a click,
// what the measurement window hears, and what a click picks.
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "core/LaserEventType.h"
#include "editor/ToolCursors.h"
#include "editor/ToolMode.h"
#include "editor/shapetools/MeasureTool.h"
#include "editor/shapetools/PagePrimitiveSearch.h"
#include "editor/shapetools/ScissorTool.h"
#include "undo/UndoChangeSelection.h"

namespace {

// Cursor ids of the tool cursor table.
constexpr int PointCursor = 0, Crossing = 1, OnLine = 2, LineCentre = 3, Trim = 13, Arrow = 17;

// Compared word for word with what reaches the hint, so the markers in braces have to arrive
// unreplaced.
const QString TrimHint
    = QStringLiteral("Hold {ctrl} to prevent auto-join, hold {shift} to move trimming to selected layer.");
const QString GroupedHint = QStringLiteral("Indicated shape is grouped - Ungroup first to trim");

// The measurement window: what the tool asked it to show.
class RecordingMeasureDisplay : public MeasureDisplay
{
public:
    // Keeps only the latest line but counts the calls, so a test can tell a repeated line from no
    // call at all.
    void ShowLine(const Point2& start, const Point2& end) override
    {
        lineStart = start;
        lineEnd = end;
        ++lines;
    }
    void ShowSegment(Shape* shape, int primitive) override { segments << qMakePair(shape, primitive); }
    void ShowShape(Shape* shape) override { shapes << shape; }
    void CloseDisplay() override { ++closes; }

    Point2 lineStart {}, lineEnd {};
    int lines = 0;
    QList<QPair<Shape*, int>> segments;
    QList<Shape*> shapes;
    int closes = 0;
};

// Adds to the real tools a recorded measurement window and ways to read back the cursor, redraw
// requests and page outlines. Scene distances equal pixel distances here, so tolerances in pixels
// can be read straight off the coordinates.
class EditWindowTrackingTools : public ViewToolsFixture
{
protected:
    void SetUp() override
    {
        ViewToolsFixture::SetUp();
        // Off by default, so the tools get the points as given; the test of the snap cursors turns
        // it on.
        prefs.ObjSnapEnabled = false;
    }

    void Click(const Point2& at)
    {
        // The move comes first because tools act on what they found under the pointer before the
        // press.
        input.Move(at);
        input.Press(at);
        input.Release(at);
    }
    int CursorId() const
    {
        // The arrow is recognised by its shape, the others by comparison with the cursor table. A
        // cursor outside the list gives -1, which matches no expected id.
        if (edit->cursor().shape() == Qt::ArrowCursor) return Arrow;
        for (const int id : { PointCursor, Crossing, OnLine, LineCentre, Trim }) {
            if (edit->cursor() == ToolCursorFor(id, false)) return id;
        }
        return -1;
    }
    // True for a request since the events were last cleared, so tests clear them before each move.
    bool Redrawn() const { return events.types().contains(LE_REDRAW); }
    // Whether an outline of the page passes within half a millimetre.
    bool OutlineAt(const Point2& p) const
    {
        PrimitiveHit hit;
        return FindNearestPrimitiveOnPage(p, hit, 0.5f, 1.0f, false) < NoPrimitiveHit;
    }
    MeasureTool* StartMeasuring()
    {
        SetMode(ToolMode_Measure);
        auto* tool = dynamic_cast<MeasureTool*>(edit->Tool());
        // The tool reports nothing without a display, so it is connected before any pointer move.
        // Null is returned if the mode gave another tool.
        if (tool) tool->SetDialog(&display);
        return tool;
    }

    RecordingMeasureDisplay display;
};

TEST_F(EditWindowTrackingTools, TheScissorShowsThePieceUnderThePointer)
{
    // The first two lines cross at (20, 20), which splits each of them into two pieces; the third
    // meets nothing.
    PathShape* across = AddPolyline({ { 0, 20 }, { 40, 20 } });
    AddPolyline({ { 20, 0 }, { 20, 40 } });
    PathShape* lone = AddPolyline({ { 60, 20 }, { 100, 20 } });
    PathShape* inGroup = AddPolyline({ { 120, 20 }, { 160, 20 } });
    // Taken off the page before it joins the group, so that it is not found there a second time as
    // a loose line.
    project.RemoveShape(inGroup, false);
    auto* group = new GroupShape;
    group->AddChild(inGroup, true);
    Add(group);
    SetMode(ToolMode_Scissor);
    auto* scissor = dynamic_cast<ScissorTool*>(edit->Tool());
    ASSERT_NE(scissor, nullptr);
    struct Row
    {
        const char* what;
        Point2 at;
        int cursor;
        Shape* hovered;
        bool piece;
        QString hint;
        int style;
        bool redraw;
    };
    // The order of the rows matters, as a redraw is expected only when the picture changes from
    // the row before. Leaving the grouped line for empty space needs none, since nothing was
    // hovered, while leaving the crossing line does. The lone line has no crossing, so it would go
    // as a whole and is no partial trim.
    const Row rows[] = {
        { "a line crossing another", { 10, 20 }, Trim, across, true, TrimHint, 0, true },
        { "a line crossing nothing", { 80, 21 }, Trim, lone, false, TrimHint, 0, true },
        { "a grouped line", { 140, 20 }, Arrow, nullptr, false, GroupedHint, 1, true },
        { "the grouped line again", { 141, 20 }, Arrow, nullptr, false, GroupedHint, 1, false },
        { "nothing near", { 100, 80 }, Arrow, nullptr, false, {}, -1, false },
        { "the crossing line", { 30, 21 }, Trim, across, true, TrimHint, 0, true },
        // ClickSelTolerance is 3 pixels; the search reaches the node size.
        { "4 pixels off", { 30, 24 }, Arrow, nullptr, false, {}, -1, true },
        { "still off", { 30, 25 }, Arrow, nullptr, false, {}, -1, false },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        events.received.clear();
        // Reset before each move, so the style check proves that the hint was sent again, even on
        // the second move along the grouped line, where no redraw follows.
        window.hintStyle = -1;
        input.Move(r.at);
        EXPECT_EQ(CursorId(), r.cursor);
        EXPECT_EQ(scissor->HoveredShape(), r.hovered);
        EXPECT_EQ(scissor->PartialTrim(), r.piece);
        EXPECT_EQ(window.hint.toStdString(), r.hint.toStdString());
        if (!r.hint.isEmpty()) {
            EXPECT_EQ(window.hintStyle, r.style);
        }
        EXPECT_EQ(Redrawn(), r.redraw);
    }
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(EditWindowTrackingTools, AScissorClickTrimsThePieceUnderThePointer)
{
    AddPolyline({ { 0, 20 }, { 40, 20 } });
    AddPolyline({ { 20, 0 }, { 20, 40 } });
    SetMode(ToolMode_Scissor);
    // Held before the click, since the tool reads the modifier when it trims.
    input.Hold(Qt::ControlModifier); // no joining of the pieces left
    Click({ 10, 20 });
    input.Hold(Qt::NoModifier);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_FALSE(OutlineAt({ 10, 20 })) << "the piece up to the crossing is gone";
    // A point near the far end shows that the whole stretch from x = 0 to the crossing went, not
    // just the part near the click.
    EXPECT_FALSE(OutlineAt({ 1, 20 }));
    // What has to remain: the other half of the cut line and both halves of the upright one.
    for (const Point2& kept : { Point2(30, 20), Point2(20, 5), Point2(20, 35) })
        EXPECT_TRUE(OutlineAt(kept)) << kept.x << "," << kept.y;
    UndoManager::Instance().Undo();
    // The undo ran outside the view, which has to be told so that it does not go on with outdated
    // state.
    edit->NotifyUndoApplied();
    EXPECT_TRUE(OutlineAt({ 10, 20 }));
}

TEST_F(EditWindowTrackingTools, MeasuringWithShiftAndTheSnap)
{
    const RecordingMeasureDisplay* shown = &display;
    ASSERT_NE(StartMeasuring(), nullptr);
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    struct Case
    {
        const char* what;
        Qt::KeyboardModifiers held;
        bool grid;
        Point2 to;
        Point2 end;
    };
    // With Shift the line turns to the nearest of the directions shown and keeps the longer of its
    // two extents: (43, 25) is at about 30 degrees, goes to 45 and ends at (43, 43), while (49, 9)
    // is at about 10 degrees and goes flat to (49, 0). The grid comes first: (43, 25) becomes (40,
    // 30), and Shift then makes it (40, 40).
    const Case cases[] = {
        { "free", none, false, { 43, 25 }, { 43, 25 } },
        { "30 degrees with Shift", shift, false, { 43, 25 }, { 43, 43 } },
        { "10 degrees with Shift", shift, false, { 49, 9 }, { 49, 0 } },
        { "80 degrees with Shift", shift, false, { 9, 49 }, { 0, 49 } },
        { "150 degrees with Shift", shift, false, { -43, 25 }, { -43, 43 } },
        { "-30 degrees with Shift", shift, false, { 43, -25 }, { 43, -43 } },
        { "onto the grid", none, true, { 43, 25 }, { 40, 30 } },
        { "Ctrl measures the raw point", ctrl, true, { 43, 25 }, { 43, 25 } },
        { "the grid point, then Shift", shift, true, { 43, 25 }, { 40, 40 } },
    };
    prefs.GridSnap = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.GridSnapEnabled = c.grid;
        input.Hold(c.held);
        input.Move({ 0, 0 });
        // The start lies on a grid point, so it is (0, 0) in the cases with the grid too.
        input.Press({ 0, 0 });
        const int lines = shown->lines;
        input.Move(Point2::Lerp(Point2(0, 0), c.to, 0.5f));
        input.Move(c.to);
        // Two moves, halfway and to the end, so the window has to hear of each exactly once.
        EXPECT_EQ(shown->lines, lines + 2);
        EXPECT_TRUE(shown->lineStart == Point2(0, 0));
        EXPECT_NEAR(shown->lineEnd.x, c.end.x, 1e-4f);
        EXPECT_NEAR(shown->lineEnd.y, c.end.y, 1e-4f);
        input.Release(c.to);
        input.Hold(none);
    }
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(EditWindowTrackingTools, TheMeasureCursorShowsWhatTheSnapCaught)
{
    prefs.ObjSnapEnabled = true;
    // An L, so that its first line's middle is not the shape's centre.
    AddPolyline({ { 0, 60 }, { 80, 60 }, { 80, 90 } });
    // Crosses the L's first line at (60, 60), well away from that line's middle at (40, 60).
    AddPolyline({ { 60, 45 }, { 60, 85 } });
    ASSERT_NE(StartMeasuring(), nullptr);
    // Each point is a few pixels off its target, so the cursor shows a catch and not an exact hit.
    // The L's bounds run from (0, 60) to (80, 90), which puts its centre at (40, 75), next to (41,
    // 74).
    struct Case
    {
        const char* what;
        Point2 at;
        int cursor;
    } cases[] = {
        { "by a line's end", { 1, 61 }, PointCursor },
        { "along a line", { 20, 62 }, OnLine },
        { "by the crossing", { 61, 61 }, Crossing },
        { "by a line's middle", { 41, 63 }, LineCentre },
        { "by a shape's centre", { 41, 74 }, Crossing },
        { "away from everything", { 100, 20 }, Arrow },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input.Move(c.at);
        EXPECT_EQ(CursorId(), c.cursor);
    }
    // Ctrl measures raw points: nothing is caught.
    input.Hold(Qt::ControlModifier);
    // The same point as in the first case, which there caught the line's end.
    input.Move({ 1, 61 });
    EXPECT_EQ(CursorId(), Arrow);
}

TEST_F(EditWindowTrackingTools, TheMeasureToolNamesEachSegmentOnce)
{
    PathShape* first = AddPolyline({ { 0, 60 }, { 80, 60 }, { 80, 90 } });
    PathShape* second = AddPolyline({ { 0, 20 }, { 80, 20 } });
    ASSERT_NE(StartMeasuring(), nullptr);
    using Segment = QPair<Shape*, int>;
    // The list grows from step to step: a step that repeats the list before it expects no new
    // call.
    struct Step
    {
        const char* what;
        Point2 at;
        QList<Segment> segments; // all shown so far
        bool redraw;
    };
    // Moving off a segment sends nothing and leaves the last one remembered, so coming back to it
    // at (80, 76) is silent as well. Only a segment other than the last one shown is named and
    // redrawn.
    const Step steps[] = {
        { "onto a segment", { 20, 60 }, { { first, 0 } }, true },
        { "along it", { 40, 61 }, { { first, 0 } }, false },
        { "further along", { 60, 59 }, { { first, 0 } }, false },
        { "onto the next segment", { 81, 75 }, { { first, 0 }, { first, 1 } }, true },
        { "away from everything", { 40, 40 }, { { first, 0 }, { first, 1 } }, false },
        { "back where it was", { 80, 76 }, { { first, 0 }, { first, 1 } }, false },
        { "another shape", { 40, 20 }, { { first, 0 }, { first, 1 }, { second, 0 } }, true },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        events.received.clear();
        input.Move(s.at);
        EXPECT_EQ(display.segments, s.segments);
        EXPECT_EQ(Redrawn(), s.redraw);
    }
    // Without its window the tool follows nothing.
    static_cast<MeasureTool*>(edit->Tool())->SetDialog(nullptr);
    events.received.clear();
    // This segment differs from the last one shown, so with a window it would have been named.
    input.Move({ 20, 60 });
    EXPECT_EQ(display.segments.size(), 3);
    EXPECT_FALSE(Redrawn());
}

TEST_F(EditWindowTrackingTools, TheStartPointCursorFollowsOnlyAfterAPress)
{
    PathShape* square = AddPolyline({ { 0, 0 }, { 40, 0 }, { 40, 40 }, { 0, 40 } }, true);
    AddPolyline({ { 100, 0 }, { 140, 0 }, { 140, 40 } });
    Select({ square });
    // The path is selected before the tool starts, as only selected paths offer their vertices.
    SetMode(ToolMode_StartPoints);
    input.Move({ 40, 40 });
    EXPECT_NE(CursorId(), PointCursor) << "the pointer is followed from the first press";
    // Far from both paths, so the press does nothing but start the following of the pointer.
    Click({ 70, 80 });
    EXPECT_EQ(window.Selection().shapes, QList<Shape*>({ square }))
        << "a click on nothing keeps the selection";
    // The reach is a circle, not a square: 7 and 7 pixels are 9.9 away and still catch, 8 and 8
    // are 11.3 away and do not, in line with 9 and 11 along one axis.
    struct Case
    {
        const char* what;
        Point2 at;
        int cursor;
    } cases[] = {
        { "on a vertex", { 40, 40 }, PointCursor },
        { "9 pixels off", { 49, 40 }, PointCursor },
        { "7 and 7 pixels off", { 33, 33 }, PointCursor },
        { "11 pixels off", { 51, 40 }, Arrow },
        { "8 and 8 pixels off", { 32, 32 }, Arrow },
        { "on a vertex of an unselected path", { 140, 40 }, Arrow },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input.Move(c.at);
        EXPECT_EQ(CursorId(), c.cursor);
    }
}

TEST_F(EditWindowTrackingTools, AStartPointPickIsNoUndoStep)
{
    // Two triangles in one path; they touch at (20, 0), vertices 1 and 3.
    auto* path = new PathShape;
    for (const Point2& p :
        { Point2(0, 0), Point2(20, 0), Point2(10, 20), Point2(20, 0), Point2(40, 0), Point2(30, 20) })
        path->AddVert(p);
    for (int base : { 0, 3 }) {
        // Each triangle closes on itself: base 0 gives 0-1, 1-2, 2-0 and base 3 gives 3-4, 4-5,
        // 5-3, so the two share a place but no vertex.
        for (int i = 0; i < 3; ++i)
            path->AddPrim(Prim::Line, base + i, base + (i + 1) % 3);
    }
    Add(path);
    PathShape* other = AddPolyline({ { 100, 0 }, { 140, 0 } });
    // A known step on the stack, so that the count and the undo below can show whether the pick
    // added one of its own.
    UndoManager::Instance().Push(new UndoChangeSelection(QList<Shape*>({ other })));
    Select({ path });
    SetMode(ToolMode_StartPoints);
    Click({ 20, 0 });
    EXPECT_EQ(path->StartV, 1) << "of two vertices at one place the first";
    EXPECT_EQ(UndoCount(), 1);
    UndoManager::Instance().Undo();
    edit->NotifyUndoApplied();
    EXPECT_EQ(path->StartV, 1) << "undo takes back the step before, not the start";
    // The undo changed the selection, and the tool picks only on selected paths.
    Select({ path });
    Click({ 40, 0 });
    // (40, 0) is the fifth vertex added, index 4, and belongs to the second triangle.
    EXPECT_EQ(path->StartV, 4);
}

} // namespace
