// The node tool on the offscreen test view: picking nodes and segments,
// the node selection, drags, joins, the mode actions and the keys.
#include "editor/tests/ToolTestSupport.h"

#include "editor/shapetools/NodeEditTool.h"
#include "undo/UndoChangeSelection.h"

#include <QAction>
#include <QKeyEvent>

#include <cmath>

namespace {

// 4 pixels per millimetre; the node tolerance T is 6 pixels (1.5 mm).
class NodeEditToolTest : public ToolFixture
{
protected:
    void Click(NodeEditTool& tool, const Point2& p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The press comes without a move before it, so picking has to work from the press
        // position. The modifiers stay on the view until after the release.
        view.modifiers = m;
        tool.MousePress(p);
        tool.MouseRelease(p);
        view.modifiers = Qt::NoModifier;
    }
    void Drag(
        NodeEditTool& tool, const Point2& from, const Point2& to, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        view.modifiers = m;
        tool.MousePress(from);
        // Four even steps, the last of them at the target, so the release happens where the
        // pointer already is.
        for (int i = 1; i <= 4; ++i)
            tool.MouseMove(Point2::Lerp(from, to, i / 4.0f));
        tool.MouseRelease(to);
        view.modifiers = Qt::NoModifier;
    }
    bool Key(NodeEditTool& tool, int key, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The modifiers go both on the view and into the event, so the two agree wherever the tool
        // reads them.
        view.modifiers = m;
        QKeyEvent event(QEvent::KeyPress, key, m);
        const bool consumed = tool.KeyPress(&event);
        view.modifiers = Qt::NoModifier;
        return consumed;
    }
    // A reference to the window's live selection: clearing it in a test changes what the tool
    // sees.
    NodeSelection& Nodes() { return window.selection.nodeSelections; }
    // The scene point a number of pixels to the right of another.
    Point2 Right(const Point2& p, float pixels) const { return view.Offset(p, pixels, 0); }
};

TEST_F(NodeEditToolTest, PressPicksNodeBandOrSegmentByPixelDistance)
{
    struct Case
    {
        // Converted by Right at 4 pixels per millimetre: 6.5 pixels put the press at x = 101.625,
        // 10 pixels at 102.5.
        float pixels; // along the path from its middle node
        NodeEditTool::DragKind drag;
        int nodes;
    };
    // T = 6: a node within T, a band up to 1.5 T even on the segment, a bend
    // beyond.
    const Case cases[] = {
        { 0.0f, NodeEditTool::DragNodes, 1 },
        { 3.0f, NodeEditTool::DragNodes, 1 },
        { 5.9f, NodeEditTool::DragNodes, 1 },
        { 6.5f, NodeEditTool::DragBand, 0 },
        { 8.9f, NodeEditTool::DragBand, 0 },
        { 10.0f, NodeEditTool::DragBend, 0 },
    };
    PathShape* path = AddPolyline({ { 50, 50 }, { 100, 50 }, { 150, 50 } });
    Select({ path });
    for (const Case& c : cases) {
        // A new tool for each case, so no drag state carries over. The node selection belongs to
        // the window and outlives the tool, which is why it is cleared at the end of the loop.
        NodeEditTool tool(&view);
        tool.MousePress(Right(Point2(100, 50), c.pixels));
        EXPECT_EQ(tool.Drag(), c.drag) << c.pixels;
        EXPECT_EQ(Nodes().size(), c.nodes) << c.pixels;
        if (c.nodes) {
            // Vertex 1 is the middle node at (100, 50), from which the distances are measured.
            EXPECT_EQ(Nodes().first().vertex, 1);
        }
        tool.MouseRelease(Right(Point2(100, 50), c.pixels));
        Nodes().clear();
    }
    EXPECT_EQ(UndoCount(), 0) << "clicks change nothing";
}

TEST_F(NodeEditToolTest, ShiftMakesPrimaryCtrlRemovesEmptyClickClearsNodesOnly)
{
    PathShape* path = AddPolyline({ { 50, 50 }, { 100, 50 }, { 150, 50 } });
    Select({ path });
    NodeEditTool tool(&view);
    Click(tool, Point2(50, 50));
    Click(tool, Point2(100, 50), Qt::ShiftModifier);
    ASSERT_EQ(Nodes().size(), 2);
    // The last entry is the primary node, so the order of the list carries meaning.
    EXPECT_EQ(Nodes().last().vertex, 1);
    // The node is selected already. The click moves it to the end of the list and does not add a
    // second entry, so the size stays 2.
    Click(tool, Point2(50, 50), Qt::ShiftModifier);
    ASSERT_EQ(Nodes().size(), 2);
    EXPECT_EQ(Nodes().last().vertex, 0) << "a shift-click makes a selected node the primary";
    EXPECT_TRUE(window.selection.nodeSelectionValid);
    Click(tool, Point2(100, 50), Qt::ControlModifier);
    ASSERT_EQ(Nodes().size(), 1);
    EXPECT_EQ(Nodes().first().vertex, 0);
    EXPECT_FALSE(window.selection.nodeSelectionValid) << "a removing click clears the mark";

    // The point is 70 mm from the path, far beyond the tolerances for a node or a segment.
    Click(tool, Point2(120, 120));
    EXPECT_TRUE(Nodes().isEmpty());
    EXPECT_EQ(window.selection.shapes, QList<Shape*> { path }) << "an empty click keeps the shape selection";
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(NodeEditToolTest, RubberBandSelectsTheNodesInside)
{
    PathShape* path = AddPolyline({ { 50, 50 }, { 100, 50 }, { 150, 50 }, { 150, 100 } });
    Select({ path });
    NodeEditTool tool(&view);
    // The start is 10 mm, or 40 pixels, from the path, so the press begins a band and grabs
    // nothing. The band holds (100, 50) and (150, 50). The segments that run out of it do not
    // bring in their other ends.
    Drag(tool, Point2(90, 40), Point2(160, 60));
    ASSERT_EQ(Nodes().size(), 2);
    EXPECT_EQ(Nodes()[0].vertex, 1);
    EXPECT_EQ(Nodes()[1].vertex, 2);
    // This band holds only (150, 100). The two nodes from the first band stay selected because of
    // Shift.
    Drag(tool, Point2(140, 90), Point2(160, 110), Qt::ShiftModifier);
    EXPECT_EQ(Nodes().size(), 3) << "Shift adds";
}

TEST_F(NodeEditToolTest, DeleteNodeActionDeletesTwoOrMoreAtOnce)
{
    PathShape* path = AddPolyline({ { 50, 50 }, { 70, 50 }, { 90, 50 }, { 110, 50 }, { 130, 50 } });
    Select({ path });
    NodeEditTool tool(&view);
    Click(tool, Point2(70, 50));
    // The action has two effects: with fewer than two nodes selected it just enters the mode, with
    // two or more it deletes them straight away.
    tool.Action(NodeEditTool::ModeDeleteNode)->trigger();
    EXPECT_EQ(tool.CurrentMode(), NodeEditTool::ModeDeleteNode);
    EXPECT_TRUE(tool.Action(NodeEditTool::ModeDeleteNode)->isChecked());
    EXPECT_FALSE(tool.Action(NodeEditTool::ModeSelect)->isChecked());
    EXPECT_EQ(path->verts().size(), 5) << "one selected node only switches the mode";
    EXPECT_EQ(UndoCount(), 0);

    // Back to the select mode, so the next click selects a node. The node at (70, 50) is still
    // selected, and Shift adds the second.
    tool.Action(NodeEditTool::ModeSelect)->trigger();
    Click(tool, Point2(90, 50), Qt::ShiftModifier);
    ASSERT_EQ(Nodes().size(), 2);
    tool.Action(NodeEditTool::ModeDeleteNode)->trigger();
    EXPECT_EQ(path->verts().size(), 3);
    // Both vertices go in one step, so the single undo below restores all five.
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Delete Vertex"));
    EXPECT_TRUE(Nodes().isEmpty());
    UndoManager::Instance().Undo();
    EXPECT_EQ(path->verts().size(), 5);
}

TEST_F(NodeEditToolTest, CtrlClickOnSegmentInsertsANodeAndDragsIt)
{
    PathShape* path = AddPolyline({ { 50, 50 }, { 150, 50 } });
    Select({ path });
    NodeEditTool tool(&view);
    // Set by hand and not through Click or Drag, because the checks come between press and release
    // while Ctrl is still held.
    view.modifiers = Qt::ControlModifier;
    // The press is 0.2 mm, or 0.8 pixels, off the segment, and 30 mm from the nearer end, so it
    // hits the segment and no node.
    tool.MousePress(Point2(80, 50.2f));
    EXPECT_EQ(path->verts().size(), 3);
    EXPECT_EQ(UndoText(), QStringLiteral("Insert shape vertex"));
    EXPECT_EQ(tool.Drag(), NodeEditTool::DragNodes);
    ASSERT_EQ(Nodes().size(), 1);
    // The index is read from the selection, so the test does not assume where in the vertex list
    // the new node was put.
    const int inserted = Nodes().first().vertex;
    EXPECT_NEAR(path->verts()[inserted].pos.x, 80.0f, 0.3f);
    for (int i = 1; i <= 4; ++i)
        tool.MouseMove(Point2(80, 50 + 2.5f * i));
    tool.MouseRelease(Point2(80, 60));
    view.modifiers = Qt::NoModifier;
    // The pointer moves 9.8 mm, from 50.2 to 60, and the node moves by that amount from y = 50.
    EXPECT_NEAR(path->verts()[inserted].pos.y, 59.8f, 0.3f);
    // Inserting and dragging are separate steps, even though they belong to one press.
    EXPECT_EQ(UndoCount(), 2);

    // A shape inside a group gets no node.
    auto* grouped = new PathShape;
    grouped->AddVert(Point2(50, 100));
    grouped->AddVert(Point2(150, 100));
    grouped->AddPrim(Prim::Line, 0, 1);
    auto* group = new GroupShape;
    group->AddChild(grouped, true);
    Add(group);
    // The selection holds the group and not the path inside it. The press lies exactly on the
    // inner segment, so a miss cannot explain the unchanged vertex count.
    Select({ group });
    view.modifiers = Qt::ControlModifier;
    tool.MousePress(Point2(80, 100));
    tool.MouseRelease(Point2(80, 100));
    view.modifiers = Qt::NoModifier;
    EXPECT_EQ(grouped->verts().size(), 2);
}

TEST_F(NodeEditToolTest, DraggedEndClosesItsPathOrJoinsAnotherPath)
{
    PathShape* open = AddPolyline({ { 50, 50 }, { 100, 50 }, { 100, 100 } });
    Select({ open });
    {
        NodeEditTool tool(&view);
        // The last node is dropped exactly on the first one, which closes the path.
        Drag(tool, Point2(100, 100), Point2(50, 50));
    }
    EXPECT_TRUE(open->IsClosed());
    // The drag and the closing share one step.
    EXPECT_EQ(UndoCount(), 1);

    PathShape* a = AddPolyline({ { 20, 120 }, { 40, 120 } });
    PathShape* b = AddPolyline({ { 60, 120 }, { 80, 130 } });
    Select({ a, b });
    const int before = PageShapeCount();
    {
        NodeEditTool tool(&view);
        // The end of the first path is dropped on the start of the second.
        Drag(tool, Point2(40, 120), Point2(60, 120));
    }
    EXPECT_FALSE(project.HasShape(a));
    EXPECT_FALSE(project.HasShape(b));
    // Two shapes leave the page and one joined shape comes in.
    EXPECT_EQ(PageShapeCount(), before - 1);
    ASSERT_EQ(window.selection.Count(), 1);
    PathShape* joined = window.selection.shapes.first()->GetPath();
    ASSERT_TRUE(joined);
    // The four vertices become three because the two ends that meet are merged. Both segments
    // remain.
    EXPECT_EQ(joined->verts().size(), 3);
    EXPECT_EQ(joined->prims().size(), 2);
    EXPECT_EQ(UndoText(), QStringLiteral("Edit Vertices"));
    // One undo takes back the join and the drag together, so the dragged end is at 40 again and
    // not at the drop point.
    UndoManager::Instance().Undo();
    EXPECT_TRUE(project.HasShape(a));
    EXPECT_TRUE(project.HasShape(b));
    EXPECT_NEAR(a->verts()[1].pos.x, 40.0f, 1e-4f);
}

TEST_F(NodeEditToolTest, DoubleClickOnARectangleOutlineConvertsItThenPresses)
{
    RectShape* rect = AddRect(100, 75, 40, 20);
    Select({ rect });
    NodeEditTool tool(&view);
    // The rectangle is centred on (100, 75) and 20 mm high, so its top edge is at y = 85 and the
    // double click hits the middle of that edge.
    EXPECT_TRUE(tool.DoubleClick(Point2(100, 85)));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Convert to Path"));
    ASSERT_EQ(window.selection.Count(), 1);
    EXPECT_EQ(window.selection.shapes.first()->GetType(), ShapeType::Path);
    // The drag kind is set without a separate press, because DoubleClick goes on to press at the
    // same point on the new path.
    EXPECT_EQ(tool.Drag(), NodeEditTool::DragBend) << "the press after the conversion grabs the segment";
    tool.MouseRelease(Point2(100, 85));
    // The release without a move bends nothing, so the conversion stays the only step.
    EXPECT_EQ(UndoCount(), 1);
}

// A rectangle just drawn has nodes but no path to edit: hovering its
// outline says that it must be converted, with or without snapping.
TEST_F(NodeEditToolTest, HoverOverAShapeThatIsNoPathSaysItMustBeConverted)
{
    const QString doubleClick = QStringLiteral(
        "This is an object, like a rectangle or text.\nDouble-click it to convert to an editable path.");
    const QString convert = QStringLiteral(
        "This is an object, like a rectangle or text.\nIt needs to be converted to a path to edit.");
    // Centred on (100, 75), the rectangle spans x from 80 to 120 and y from 65 to 85. So (80, 80)
    // is on its left edge, (80, 85) is a corner, and (100, 50) is 15 mm below it.
    RectShape* rect = AddRect(100, 75, 40, 20);
    PathShape* path = AddPolyline({ { 50, 20 }, { 150, 20 } });
    Select({ rect, path });
    const struct
    {
        const char* name;
        Point2 at;
        Qt::KeyboardModifiers modifiers;
        bool simple;
        QString hint;
    } cases[] = {
        { "on the rectangle's outline", Point2(80, 80), Qt::NoModifier, false, doubleClick },
        { "on one of its corners", Point2(80, 85), Qt::NoModifier, false, doubleClick },
        { "with Ctrl, which snaps nothing", Point2(80, 80), Qt::ControlModifier, false, doubleClick },
        { "in simple mode", Point2(80, 80), Qt::NoModifier, true, convert },
        { "on the path", Point2(100, 20), Qt::NoModifier, false, QString() },
        { "over nothing", Point2(100, 50), Qt::NoModifier, false, QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs.SimpleMode = c.simple;
        view.modifiers = c.modifiers;
        // A leftover text shows that the move really sets the tip: the cases without a hint must
        // clear it, not merely leave it alone.
        view.toolTip = QStringLiteral("stale");
        NodeEditTool tool(&view);
        tool.MouseMove(c.at);
        EXPECT_EQ(view.toolTip, c.hint);
        view.modifiers = Qt::NoModifier;
    }
    // Puts the preference back after the loop, in which each case sets its own value.
    prefs.SimpleMode = false;
}

TEST_F(NodeEditToolTest, UndoOfANodeDragKeepsTheNodeSelection)
{
    PathShape* path = AddPolyline({ { 50, 50 }, { 100, 50 }, { 150, 50 } });
    Select({ path });
    NodeEditTool tool(&view);
    // Ctrl turns snapping off for the drag, so the node ends at the pointer's y of 70 within the
    // small tolerance.
    Drag(tool, Point2(100, 50), Point2(100, 70), Qt::ControlModifier);
    EXPECT_NEAR(path->verts()[1].pos.y, 70.0f, 1e-3f);
    ASSERT_EQ(Nodes().size(), 1);
    UndoManager::Instance().Undo();
    // The undo manager does not tell the tool here, so the test makes the call itself after each
    // undo. The tool then decides whether the node selection can stay.
    tool.UndoApplied();
    EXPECT_NEAR(path->verts()[1].pos.y, 50.0f, 1e-3f);
    EXPECT_EQ(Nodes().size(), 1);

    EXPECT_TRUE(Key(tool, Qt::Key_S)); // smooths the node under the pointer: not a pure vertex edit
    // The drag left the pointer at (100, 70), while undo put the node back at (100, 50). The
    // pointer has to return to the node before S can smooth it.
    tool.MouseMove(Point2(100, 50));
    EXPECT_TRUE(Key(tool, Qt::Key_S));
    EXPECT_EQ(UndoText(), QStringLiteral("Smooth Point"));
    UndoManager::Instance().Undo();
    tool.UndoApplied();
    // Smoothing changes segment types as well as vertices, so its undo drops the node selection,
    // unlike the undo of the plain drag above.
    EXPECT_TRUE(Nodes().isEmpty());
}

TEST_F(NodeEditToolTest, SegmentDragBendsALineIntoACurveInOneStep)
{
    PathShape* path = AddPolyline({ { 50, 50 }, { 150, 50 } });
    Select({ path });
    NodeEditTool tool(&view);
    // The grab is at x = 100, halfway along the segment and 50 mm from either end, so it bends the
    // segment and moves no node.
    Drag(tool, Point2(100, 50), Point2(100, 70));
    EXPECT_EQ(path->prims()[0].type, Prim::Bezier);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Edit Line"));
    // The curve passes through the pointer at the grab parameter.
    Point2 c[4];
    ASSERT_TRUE(path->GetBezierControls(0, c));
    // These are the weights of a cubic curve at t = 0.5: 1/8, 3/8, 3/8 and 1/8. Both ends are at y
    // = 50, so the inner controls have to lift the middle to 70.
    const float mid = 0.125f * c[0].y + 0.375f * c[1].y + 0.375f * c[2].y + 0.125f * c[3].y;
    EXPECT_NEAR(mid, 70.0f, 0.05f);
    UndoManager::Instance().Undo();
    // The change to a curve and the bend share one step, so one undo gives the straight line back.
    EXPECT_EQ(path->prims()[0].type, Prim::Line);
}

TEST_F(NodeEditToolTest, SmoothNodeControlDragKeepsTheOppositeControlInLine)
{
    auto* path = new PathShape;
    path->AddVert(Vert(Point2(50, 50), Point2(60, 60), Point2(40, 40)));
    // The last argument marks this vertex as smooth. Its controls are 10 mm to either side and in
    // line with it.
    path->AddVert(Vert(Point2(100, 50), Point2(110, 50), Point2(90, 50), 1));
    path->AddVert(Vert(Point2(150, 50), Point2(160, 50), Point2(140, 60)));
    path->AddPrim(Prim::Bezier, 0, 1);
    path->AddPrim(Prim::Bezier, 1, 2);
    Add(path);
    Select({ path });
    NodeEditTool tool(&view);
    // Moves c0 from straight right of the node to 45 degrees above. To stay in line, c1 has to
    // turn from (90, 50) to about (92.93, 42.93), still 10 mm from the node.
    Drag(tool, Point2(110, 50), Point2(110, 60), Qt::ControlModifier);
    const Vert& v = path->verts()[1];
    EXPECT_NEAR(v.c0.y, 60.0f, 1e-3f);
    const Point2 out = (v.c0 - v.pos).Normalized();
    const Point2 in = (v.c1 - v.pos).Normalized();
    // Opposite unit vectors add up to zero, which checks the direction apart from the length.
    EXPECT_NEAR(out.x + in.x, 0.0f, 1e-4f);
    EXPECT_NEAR(out.y + in.y, 0.0f, 1e-4f);
    EXPECT_NEAR((v.c1 - v.pos).Length(), 10.0f, 1e-3f) << "the opposite control keeps its length";
}

TEST_F(NodeEditToolTest, KeysActAtThePointer)
{
    struct Case
    {
        int key;
        float pixels; // from the middle node along the path
        // The expected vertices and segments are totals over the selected paths. Breaking at the
        // middle node gives two paths of two vertices each, so B expects 4 vertices but still 2
        // segments.
        int verts;
        int prims;
        int steps;
    };
    // T = 6 pixels; C wants 4 or less, B less than T.
    const Case cases[] = {
        { Qt::Key_B, 5.9f, 4, 2, 1 },
        { Qt::Key_B, 6.1f, 3, 2, 0 },
        { Qt::Key_C, 3.0f, 3, 2, 0 }, // a corner already
        { Qt::Key_D, 2.0f, 2, 1, 1 },
        { Qt::Key_I, 40.0f, 4, 3, 1 },
        { Qt::Key_M, 40.0f, 4, 3, 1 },
        { Qt::Key_Q, 0.0f, 3, 2, 0 },
    };
    for (const Case& c : cases) {
        // Starts each case with an empty history, so the expected steps count that one key alone.
        UndoManager::Instance().Clear();
        PathShape* path = AddPolyline({ { 50, 50 }, { 100, 50 }, { 150, 50 } });
        Select({ path });
        NodeEditTool tool(&view);
        tool.MouseMove(Right(Point2(100, 50), c.pixels));
        const bool consumed = Key(tool, c.key);
        // A known key is consumed even when it finds nothing to change, as with B at 6.1 pixels. Q
        // stands for a key the tool does not handle.
        EXPECT_EQ(consumed, c.key != Qt::Key_Q) << c.key;
        Shape* now = window.selection.shapes.isEmpty() ? nullptr : window.selection.shapes.first();
        int verts = 0, prims = 0;
        // Goes through the selection and not through path, because a break replaces the path with
        // two selected pieces.
        for (Shape* s : window.selection.shapes) {
            verts += int(s->GetPath()->verts().size());
            prims += int(s->GetPath()->prims().size());
        }
        EXPECT_TRUE(now) << c.key;
        EXPECT_EQ(verts, c.verts) << c.key << " at " << c.pixels;
        EXPECT_EQ(prims, c.prims) << c.key << " at " << c.pixels;
        EXPECT_EQ(UndoCount(), c.steps) << c.key << " at " << c.pixels;
    }
}

TEST_F(NodeEditToolTest, MiddleInsertIsAtHalfAndArrowsNudgeSelectedNodes)
{
    PathShape* path = AddPolyline({ { 50, 50 }, { 150, 50 } });
    Select({ path });
    NodeEditTool tool(&view);
    // The pointer is 10 mm from the left end, far from the middle, so a node at x = 100 cannot
    // come from the pointer position.
    tool.MouseMove(Point2(60, 50));
    Key(tool, Qt::Key_M);
    ASSERT_EQ(path->verts().size(), 3);
    // Searches every vertex, since the index given to the new node is not assumed.
    bool atMiddle = false;
    for (const Vert& v : path->verts())
        atMiddle = atMiddle || std::fabs(v.pos.x - 100.0f) < 1e-3f;
    EXPECT_TRUE(atMiddle);

    EXPECT_TRUE(Key(tool, Qt::Key_Right)) << "consumed with nothing selected";
    // Still just the insertion: an arrow key without selected nodes adds no step.
    EXPECT_EQ(UndoCount(), 1);
    Click(tool, Point2(50, 50));
    ASSERT_EQ(Nodes().size(), 1);
    struct Case
    {
        Qt::KeyboardModifiers modifiers;
        int key;
        Point2 move;
    };
    // Normal 5, Ctrl 1, Shift 20, Ctrl and Shift 0.1 millimetres.
    const Case cases[] = {
        { Qt::NoModifier, Qt::Key_Right, { 5, 0 } },
        { Qt::ControlModifier, Qt::Key_Up, { 0, 1 } },
        { Qt::ShiftModifier, Qt::Key_Left, { -20, 0 } },
        { Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Down, { 0, -0.1f } },
    };
    for (const Case& c : cases) {
        // Each move is measured from the position before it, because the nudges add up. After the
        // four keys the node is at (35, 50.9).
        const Point2 before = path->verts()[0].pos;
        Key(tool, c.key, c.modifiers);
        EXPECT_NEAR(path->verts()[0].pos.x - before.x, c.move.x, 1e-4f);
        EXPECT_NEAR(path->verts()[0].pos.y - before.y, c.move.y, 1e-4f);
    }
    // Runs until the insertion alone is left, so the test does not depend on how many steps the
    // nudges make.
    while (UndoCount() > 1)
        UndoManager::Instance().Undo();
    EXPECT_NEAR(path->verts()[0].pos.x, 50.0f, 1e-4f);
    EXPECT_NEAR(path->verts()[0].pos.y, 50.0f, 1e-4f);
}

TEST_F(NodeEditToolTest, ExtendMovesALineEndToTheNextCrossing)
{
    struct Case
    {
        // The pointer's place along the line, which decides what is extended: at 0.5 both ends
        // move, at 0.2 only the start, and at 0.8 only the end.
        float t;
        bool start;
        bool end;
    };
    const Case cases[] = { { 0.5f, true, true }, { 0.2f, true, false }, { 0.8f, false, true } };
    for (const Case& c : cases) {
        UndoManager::Instance().Clear();
        PathShape* wallLeft = AddPolyline({ { 20, 0 }, { 20, 150 } });
        PathShape* wallRight = AddPolyline({ { 180, 0 }, { 180, 150 } });
        PathShape* path = AddPolyline({ { 50, 75 }, { 150, 75 } });
        // Only the line is selected. The walls still stop it, so crossings with unselected shapes
        // count.
        Select({ path });
        NodeEditTool tool(&view);
        tool.MouseMove(Point2(50 + 100 * c.t, 75));
        EXPECT_TRUE(Key(tool, Qt::Key_E));
        // An end that is not extended must keep its old x of 50 or 150, and one that is extends to
        // its wall at 20 or 180.
        EXPECT_NEAR(path->verts()[0].pos.x, c.start ? 20.0f : 50.0f, 0.01f) << c.t;
        EXPECT_NEAR(path->verts()[1].pos.x, c.end ? 180.0f : 150.0f, 0.01f) << c.t;
        EXPECT_EQ(UndoText(), QStringLiteral("Extend Path"));
        EXPECT_EQ(UndoCount(), 1);
        (void)wallLeft;
        (void)wallRight;
    }
}

TEST_F(NodeEditToolTest, ExtendingACurveEndAddsALineInAReplacement)
{
    AddPolyline({ { 180, 0 }, { 180, 150 } });
    auto* curve = new PathShape;
    curve->AddVert(Vert(Point2(50, 75), Point2(80, 100), Point2(50, 75)));
    // The incoming control is level with the end point, so the curve arrives horizontally and its
    // straight continuation meets the wall at (180, 75).
    curve->AddVert(Vert(Point2(150, 75), Point2(150, 75), Point2(140, 75)));
    curve->AddPrim(Prim::Bezier, 0, 1);
    Add(curve);
    Select({ curve });
    NodeEditTool tool(&view);
    tool.MouseMove(Point2(150, 75));
    EXPECT_TRUE(Key(tool, Qt::Key_E));
    // A straight line is extended by moving its end vertex. A curve cannot be lengthened that way
    // without changing its form, so a new path with an added line takes its place.
    EXPECT_FALSE(project.HasShape(curve));
    ASSERT_EQ(window.selection.Count(), 1);
    PathShape* longer = window.selection.shapes.first()->GetPath();
    ASSERT_EQ(longer->prims().size(), 2);
    EXPECT_EQ(longer->prims()[1].type, Prim::Line);
    // The far end is looked up through the added segment's p1, without assuming where its vertex
    // is in the list.
    EXPECT_NEAR(longer->verts()[longer->prims()[1].p1].pos.x, 180.0f, 0.01f);
    EXPECT_EQ(UndoText(), QStringLiteral("Extend Path"));
    // One undo takes the replacement away and puts the original shape back on the page.
    UndoManager::Instance().Undo();
    EXPECT_TRUE(project.HasShape(curve));
}

TEST_F(NodeEditToolTest, TrimCutsTheSegmentBetweenItsCrossings)
{
    AddPolyline({ { 60, 0 }, { 60, 150 } });
    AddPolyline({ { 140, 0 }, { 140, 150 } });
    PathShape* line = AddPolyline({ { 20, 75 }, { 180, 75 } });
    Select({ line });
    NodeEditTool tool(&view);
    // The pointer is between the crossings at x = 60 and x = 140, so that stretch goes, and the
    // parts from 20 to 60 and from 140 to 180 stay as separate paths.
    tool.MouseMove(Point2(100, 75));
    EXPECT_TRUE(Key(tool, Qt::Key_T));
    EXPECT_FALSE(project.HasShape(line));
    EXPECT_EQ(UndoText(), QStringLiteral("Trim Path"));
    EXPECT_EQ(PageShapeCount(), 4) << "the two walls and the two outer pieces";
}

TEST_F(NodeEditToolTest, HandlesOfSeveralNodesScaleThem)
{
    PathShape* path = AddPolyline({ { 80, 60 }, { 100, 60 }, { 120, 60 }, { 120, 90 } });
    Select({ path });
    NodeEditTool tool(&view);
    // The band starts outside the path and encloses all four nodes, so the scale handles belong to
    // their common bounds.
    Drag(tool, Point2(70, 50), Point2(130, 100));
    ASSERT_EQ(Nodes().size(), 4);
    // The handles are rebuilt by hand, so the list read below matches the new node selection.
    tool.RebuildHandles();
    ASSERT_FALSE(tool.Handles().isEmpty());
    // Holds a copy of the marker, so its position stays valid while the drag changes the tool's
    // handles.
    HandleMarker right;
    for (const HandleMarker& h : tool.Handles())
        if (h.kind == HandleMarker::Scale && h.corner == HandleMarker::MaxX) right = h;
    ASSERT_EQ(right.kind, HandleMarker::Scale);
    // The nodes span x from 80 to 120. Pulling the right handle by 40 mm makes that 80 to 160, a
    // factor of 2 with the left edge fixed, so the node at 120 goes to 160.
    Drag(tool, right.position, right.position + Point2(40, 0));
    EXPECT_NEAR(path->verts()[0].pos.x, 80.0f, 1e-3f);
    EXPECT_NEAR(path->verts()[2].pos.x, 160.0f, 1e-3f) << "the nodes' span doubles from the left edge";
    // Four nodes are scaled in a single step, and the band selection before it added none.
    EXPECT_EQ(UndoCount(), 1);
}

} // namespace
