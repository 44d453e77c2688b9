// The node, pen and text tools driven through the design view with the
// window system's kind of events and modifiers, at a pixel a millimetre
// unless a test zooms.
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "editor/ToolCursors.h"
#include "editor/ToolMode.h"
#include "editor/shapetools/LineTool.h"
#include "editor/shapetools/NodeEditTool.h"
#include "editor/shapetools/TextTool.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoMoveShapes.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

namespace {

// Shared by the node and pen tests, and the base of the text fixture further down. History steps
// are read from the single UndoManager instance, so a test that counts them depends on what was
// pushed before; NodeToolAt() empties it for that reason.
class EditWindowPathTools : public ViewToolsFixture
{
protected:
    // The base runs first, so its own setup cannot overwrite the preference set here.
    void SetUp() override
    {
        ViewToolsFixture::SetUp();
        prefs.NodeCursorSize = 1; // node markers and their reach: 8 pixels
    }

    // Returned by reference, so a test sees at once what clicks, keys and undo do to the selected
    // nodes.
    NodeSelection& Nodes() { return window.selection.nodeSelections; }
    // The main window's undo command: the history steps back and the view
    // tells its tool.
    void Undo()
    {
        // The view is told after the history has stepped back, so the tool looks at shapes that
        // are already restored. Stepping the manager alone would leave the tool uninformed, and
        // the test of what an undo leaves of the node selection depends on that call.
        UndoManager::Instance().Undo();
        edit->NotifyUndoApplied();
    }
    // Takes the last shape of the current page, so it finds a new path just where that was added
    // behind the others in the list. Null on an empty page, which callers have to assert.
    PathShape* NewestPath() const
    {
        Shape* last = project.LastShapeOfCurrentPage();
        return last ? last->GetPath() : nullptr;
    }
    // A fresh node tool over the given selection, the pointer resting at.
    void NodeToolAt(const QList<Shape*>& shapes, const Point2& at)
    {
        // Steps left by earlier rounds go first, so that UndoCount() afterwards counts what the
        // tool did to these shapes alone.
        UndoManager::Instance().Clear();
        Select(shapes);
        // The selection is made before the mode changes, so the tool starts with the shapes
        // already selected; the move comes last because the keys act at the resting pointer.
        SetMode(ToolMode_NodeEdit);
        input.Move(at);
    }
};

// Each row puts one node beside a fixed pointer and checks the reach of one key. B takes a node at
// 7.9 pixels but not at exactly 8.0, while C still takes one at exactly 4.0 and refuses 4.1. The
// key counts as handled in every row, also where no undo step results.
TEST_F(EditWindowPathTools, NodeKeysFindNodesByPixelsAndConsumeTheirKeyAnyway)
{
    // No snapping: the pointer rests where it is put.
    prefs.ObjSnapEnabled = false;
    const struct
    {
        int key;
        float node; // x of the middle node; the pointer rests at (100, 50)
        bool smooth;
        int verts;
        int steps;
    } cases[] = {
        { Qt::Key_B, 107.9f, false, 4, 1 }, // within the 8 pixels: broken
        { Qt::Key_B, 108.0f, false, 3, 0 },
        { Qt::Key_C, 104.0f, true, 3, 1 }, // a smooth node 4 pixels away becomes a corner
        { Qt::Key_C, 104.1f, true, 3, 0 },
        { Qt::Key_D, 110.0f, false, 3, 0 }, // nothing within reach, the segments neither
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QChar(c.key)).arg(c.node).toStdString());
        auto* path = new PathShape;
        // The ends lie 50 below the pointer's height, which leaves the middle node as the nearest
        // one. In the D row, with the node at x 110, the left segment passes about 9.8 pixels from
        // the pointer and so is out of reach too.
        path->AddVert(Point2(c.node - 10, 100));
        // The handles sit at (5, 10) and (-5, -10) from the node, opposite each other as a smooth
        // node has them. The last argument is the smooth flag, which C clears.
        path->AddVert(
            Vert(Point2(c.node, 50), Point2(c.node + 5, 60), Point2(c.node - 5, 40), c.smooth ? 1 : 0));
        path->AddVert(Point2(c.node + 10, 100));
        path->AddPrim(Prim::Line, 0, 1);
        path->AddPrim(Prim::Line, 1, 2);
        Add(path);
        NodeToolAt({ path }, Point2(100, 50));
        EXPECT_TRUE(input.Key(c.key, QString(QChar(c.key).toLower())));
        // Summed over whatever is selected after the key, so the total holds whether a break
        // leaves one path or several: three vertices become four because the broken node is there
        // twice.
        int verts = 0;
        for (Shape* s : window.selection.shapes)
            verts += int(s->GetPath()->verts().size());
        EXPECT_EQ(verts, c.verts);
        EXPECT_EQ(UndoCount(), c.steps);
        if (c.key == Qt::Key_C) {
            // Flags of 0 mean a corner. The node has to be one exactly when the key made a step,
            // so a smooth node out of reach must keep its flag.
            EXPECT_EQ(path->verts()[1].flags == 0, c.steps == 1);
        }
    }
}

// Two upright lines at x 20 and x 180 are what the level path from 50 to 150 can run into. With
// the pointer in the middle both ends grow, giving 20 to 180; at 70 just the start moves and at
// 130 just the end.
TEST_F(EditWindowPathTools, ExtendReachesTheNextCrossingFromTheEndsNearThePointer)
{
    AddPolyline({ { 20, 0 }, { 20, 100 } });
    AddPolyline({ { 180, 0 }, { 180, 100 } });
    const struct
    {
        float pointerX; // on the segment from (50, y) to (150, y)
        float start;
        float end;
    } cases[] = { { 100, 20, 180 }, { 70, 20, 150 }, { 130, 50, 180 } };
    float y = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointerX);
        // Rounds get rows of their own at y 40, 50 and 60. The paths of earlier rounds stay on the
        // page, but being parallel they cannot become the next crossing.
        y += 10;
        PathShape* path = AddPolyline({ { 50, y }, { 150, y } });
        NodeToolAt({ path }, Point2(c.pointerX, y));
        EXPECT_TRUE(input.Key(Qt::Key_E, QStringLiteral("e")));
        EXPECT_NEAR(path->verts()[0].pos.x, c.start, 1e-3f);
        EXPECT_NEAR(path->verts()[1].pos.x, c.end, 1e-3f);
        EXPECT_EQ(UndoCount(), 1);
        EXPECT_EQ(UndoText(), QStringLiteral("Extend Path"));
        // Takes back the one step, and with it both ends in the round where both had moved.
        Undo();
        EXPECT_NEAR(path->verts()[0].pos.x, 50, 1e-3f);
        EXPECT_NEAR(path->verts()[1].pos.x, 150, 1e-3f);
    }

    // At a curve's end the line goes into a replacement that is selected.
    auto* curve = new PathShape;
    curve->AddVert(Vert(Point2(50, 60), Point2(80, 80), Point2(50, 60)));
    // The incoming handle at (120, 60) is level with the end at (150, 60), so the curve arrives
    // horizontally and its straight extension meets the upright line at x 180.
    curve->AddVert(Vert(Point2(150, 60), Point2(150, 60), Point2(120, 60)));
    curve->AddPrim(Prim::Bezier, 0, 1);
    Add(curve);
    NodeToolAt({ curve }, Point2(148, 60));
    EXPECT_TRUE(input.Key(Qt::Key_E, QStringLiteral("e")));
    ASSERT_EQ(window.selection.shapes.size(), 1);
    PathShape* replacement = window.selection.shapes.first()->GetPath();
    // The shape that was extended is no longer the selected one, so everything after this has to
    // go through the selection rather than through the old pointer.
    ASSERT_NE(replacement, curve);
    ASSERT_EQ(replacement->prims().size(), 2);
    EXPECT_EQ(replacement->prims()[1].type, Prim::Line);
    // The second primitive is the added line; its p1 is the far end, the one that reached the
    // crossing.
    EXPECT_NEAR(replacement->verts()[replacement->prims()[1].p1].pos.x, 180, 1e-3f);
    EXPECT_FALSE(project.HasShape(curve));
    EXPECT_EQ(UndoCount(), 1);
    Undo();
    // Undo brings back the same object and not a copy, which is why the pointer from before still
    // identifies it.
    EXPECT_TRUE(project.HasShape(curve));
}

TEST_F(EditWindowPathTools, InsertAtTheNearestPointOrTheMiddle)
{
    float y = 40;
    for (int key : { Qt::Key_I, Qt::Key_M }) {
        SCOPED_TRACE(key);
        y += 20;
        PathShape* path = AddPolyline({ { 50, y }, { 150, y } });
        NodeToolAt({ path }, Point2(120, y + 3));
        EXPECT_TRUE(input.Key(key));
        ASSERT_EQ(path->verts().size(), 3);
        float inserted = 0;
        // Searches by position instead of by index, so the test does not depend on where in the
        // vertex list the new node is stored. The limits 51 and 149 leave out the two ends.
        for (const Vert& v : path->verts())
            if (v.pos.x > 51 && v.pos.x < 149) inserted = v.pos.x;
        EXPECT_NEAR(inserted, key == Qt::Key_I ? 120.0f : 100.0f, 1e-3f);
    }
    // Beyond the 4 pixels (nothing snapping) nothing is inserted, and I is
    // still taken.
    prefs.ObjSnapEnabled = false;
    PathShape* path = AddPolyline({ { 50, 20 }, { 150, 20 } });
    // Five pixels from the line, one more than the reach.
    NodeToolAt({ path }, Point2(120, 25));
    EXPECT_TRUE(input.Key(Qt::Key_I));
    EXPECT_EQ(path->verts().size(), 2);
}

TEST_F(EditWindowPathTools, ControlAndSegmentDrags)
{
    // Dragging the outgoing control of a smooth node swings the incoming one
    // opposite with its length kept; Ctrl keeps the drag from snapping.
    auto* path = new PathShape;
    path->AddVert(Vert(Point2(50, 50), Point2(60, 60), Point2(40, 40)));
    // In a Vert the position is followed by the outgoing handle c0, the incoming handle c1 and the
    // smooth flag. Here both handles are 10 long and level, so a swing shows in both coordinates.
    path->AddVert(Vert(Point2(100, 50), Point2(110, 50), Point2(90, 50), 1));
    path->AddVert(Vert(Point2(150, 50), Point2(160, 50), Point2(140, 60)));
    path->AddPrim(Prim::Bezier, 0, 1);
    path->AddPrim(Prim::Bezier, 1, 2);
    Add(path);
    NodeToolAt({ path }, Point2(110, 50));
    input.Hold(Qt::ControlModifier);
    input.Drag(Point2(110, 50), Point2(110, 60));
    input.Hold(Qt::NoModifier);
    const Vert& v = path->verts()[1];
    EXPECT_NEAR(v.c0.y, 60.0f, 1e-3f);
    // Unit vectors of opposite directions add up to zero. The outgoing handle ends at (10, 10)
    // from the node, about 14.1 long, so the incoming one should point along (-1, -1) and still
    // measure 10: direction and length are therefore checked separately.
    const Point2 out = (v.c0 - v.pos).Normalized(), in = (v.c1 - v.pos).Normalized();
    EXPECT_NEAR(out.x + in.x, 0.0f, 1e-4f);
    EXPECT_NEAR(out.y + in.y, 0.0f, 1e-4f);
    EXPECT_NEAR((v.c1 - v.pos).Length(), 10.0f, 1e-3f);

    // A line grabbed in its middle bends into a curve in one step.
    PathShape* line = AddPolyline({ { 50, 20 }, { 150, 20 } });
    NodeToolAt({ line }, Point2(100, 20));
    // The grab is at x 100, 50 pixels from either end, so it takes the segment and not a node.
    input.Drag(Point2(100, 20), Point2(100, 40));
    EXPECT_EQ(line->prims()[0].type, Prim::Bezier);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Edit Line"));
    Undo();
    EXPECT_EQ(line->prims()[0].type, Prim::Line);
    // NodeToolAt() had emptied the history, so nothing is left once the single edit is undone.
    EXPECT_EQ(UndoCount(), 0);
}

// Follows one node through a click, a nudge and two undos. The arrow keys belong to the tool in
// both states, but they move something just when a node is selected.
TEST_F(EditWindowPathTools, NudgesAndWhatAnUndoLeavesOfTheNodeSelection)
{
    prefs.ControlMoveIncrement = 2.0f;
    PathShape* path = AddPolyline({ { 50, 50 }, { 100, 50 }, { 150, 50 } });
    NodeToolAt({ path }, Point2(100, 50));
    // Arrows are the tool's even with no node selected: the shape stays.
    EXPECT_TRUE(input.Key(Qt::Key_Right));
    EXPECT_NEAR(path->verts()[0].pos.x, 50.0f, 1e-4f);
    EXPECT_EQ(UndoCount(), 0);

    // A press and release on the spot selects the node without moving it.
    input.Press(Point2(100, 50));
    input.Release(Point2(100, 50));
    ASSERT_EQ(Nodes().size(), 1);
    // Ctrl with Shift moves by a tenth of ControlMoveIncrement: 2.0 gives 0.2, so x goes from 100
    // to 100.2 while the unselected neighbour stays at 50.
    input.Hold(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(input.Key(Qt::Key_Right));
    input.Hold(Qt::NoModifier);
    EXPECT_NEAR(path->verts()[1].pos.x, 100.2f, 1e-4f) << "a tenth of the Ctrl step";
    EXPECT_NEAR(path->verts()[0].pos.x, 50.0f, 1e-4f);

    // Undoing the vertex edit keeps the node; undoing anything else drops it.
    Undo();
    EXPECT_NEAR(path->verts()[1].pos.x, 100.0f, 1e-4f);
    EXPECT_EQ(Nodes().size(), 1);
    // S works on the node under the pointer, so the pointer is put there again before the key.
    input.Move(Point2(100, 50));
    EXPECT_TRUE(input.Key(Qt::Key_S));
    ASSERT_EQ(UndoText(), QStringLiteral("Smooth Point"));
    Undo();
    // This was the same node and the same kind of undo call as before; the difference is the step
    // undone, a change of the node's kind instead of a move of the vertex.
    EXPECT_TRUE(Nodes().isEmpty());
}

// Places three points and looks at the middle one. Eleven pixels of drag still count as a click,
// twelve pull out handles; S makes the click smooth as well, with handles worked out from the
// neighbours instead of from the drag.
TEST_F(EditWindowPathTools, PenPointsByTheTwelvePixelDragAndTheSmoothToggle)
{
    prefs.ObjSnapEnabled = false;
    const struct
    {
        bool toggleS;
        int dragPixels;
        bool smooth;
        bool mirrored;
    } cases[] = {
        { false, 11, false, false },
        { true, 11, true, false }, // a smooth click: automatic handles
        { false, 12, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dragPixels);
        SetMode(ToolMode_Line);
        // Fetched again in every round, because each change of mode gives the view another tool.
        auto* tool = static_cast<LineTool*>(edit->Tool());
        if (c.toggleS) {
            EXPECT_TRUE(input.Key(Qt::Key_S, QStringLiteral("s")));
        }
        input.Move(Point2(20, 20));
        // A drag from a point to itself stands for a click.
        input.Drag(Point2(20, 20), Point2(20, 20), 1);
        input.Move(Point2(60, 20));
        input.Drag(Point2(60, 20), Point2(60, 20 + float(c.dragPixels)), 4);
        input.Move(Point2(100, 60));
        // The third point gives the middle one a neighbour on both sides, (20, 20) and (100, 60),
        // from which the automatic handles take their direction.
        input.Drag(Point2(100, 60), Point2(100, 60), 1);
        PathShape* path = tool->Path();
        ASSERT_TRUE(path);
        const Vert& v = path->verts()[1];
        EXPECT_EQ(v.flags != 0, c.smooth);
        EXPECT_NEAR(v.pos.x, 60.0f, 1e-4f);
        EXPECT_NEAR(v.pos.y, 20.0f, 1e-4f);
        if (c.mirrored) {
            // The drag ends 12 below the point, so c0 lies at y 32 and its mirror image c1 at y 8;
            // the point itself stays at y 20, where the button went down.
            EXPECT_NEAR(v.c0.y - v.pos.y, 12.0f, 1e-3f);
            EXPECT_NEAR(v.c1.y - v.pos.y, -12.0f, 1e-3f);
        } else if (c.smooth) {
            EXPECT_GT((v.c0 - v.pos).Length(), 1.0f) << "handles along the neighbours";
            EXPECT_NEAR((v.c0 - v.pos).Normalized().x + (v.c1 - v.pos).Normalized().x, 0.0f, 1e-4f);
        }
        // Ends the unfinished line before the mode changes, so that the next round starts without
        // one.
        edit->CancelTool();
        SetMode(ToolMode_Select);
    }
}

TEST_F(EditWindowPathTools, PenKeysAndTheLinesOfAFinishedPath)
{
    prefs.ObjSnapEnabled = false;
    SetMode(ToolMode_Line);
    auto* tool = static_cast<LineTool*>(edit->Tool());
    // C with one point closes nothing but is taken.
    input.Move(Point2(20, 20));
    input.Drag(Point2(20, 20), Point2(20, 20), 1);
    // Compared with itself after the key, so the check does not depend on how many steps a first
    // point makes.
    const int steps = UndoCount();
    EXPECT_TRUE(input.Key(Qt::Key_C, QStringLiteral("c")));
    EXPECT_NE(tool->CurrentState(), LineTool::Idle);
    EXPECT_EQ(UndoCount(), steps);
    for (const Point2& p : { Point2(60, 20), Point2(60, 60) }) {
        input.Move(p);
        input.Drag(p, p, 1);
    }
    PathShape* drawn = tool->Path();
    ASSERT_TRUE(drawn);
    // The pointer rests away from all three points. C must not turn this place into a fourth
    // point: two drawn lines and the closing one make three primitives.
    input.Move(Point2(30, 70));
    EXPECT_TRUE(input.Key(Qt::Key_C, QStringLiteral("c")));
    EXPECT_EQ(tool->CurrentState(), LineTool::Idle);
    ASSERT_TRUE(project.HasShape(drawn));
    EXPECT_EQ(drawn->prims().size(), 3) << "closed on its first point";
    // Left with retracted handles, the path is lines whose handles read (1, 0).
    for (const Prim& p : drawn->prims()) {
        EXPECT_EQ(p.type, Prim::Line);
        // Each line is asked for its own two handles, the outgoing one at its start and the
        // incoming one at its end.
        EXPECT_EQ(drawn->verts()[p.p0].c0, Point2(1.0f, 0.0f));
        EXPECT_EQ(drawn->verts()[p.p1].c1, Point2(1.0f, 0.0f));
    }

    // H flips the node markers for the rest of the run, across tools.
    const bool markers = LineTool::ShowLineNodes;
    EXPECT_TRUE(input.Key(Qt::Key_H, QStringLiteral("h")));
    SetMode(ToolMode_Select);
    SetMode(ToolMode_Line);
    EXPECT_EQ(LineTool::ShowLineNodes, !markers);
    EXPECT_TRUE(input.Key(Qt::Key_H, QStringLiteral("h")));
    EXPECT_EQ(LineTool::ShowLineNodes, markers);
    EXPECT_FALSE(input.Key(Qt::Key_Q, QStringLiteral("q"))) << "other keys are the view's";
}

TEST_F(EditWindowPathTools, PenJoinsOntoAnotherOpenPathInOneStep)
{
    // Snapping is not turned off here as in the other pen tests, since the join needs the click at
    // (101, 21) to land on the end at (100, 20).
    PathShape* target = AddPolyline({ { 100, 20 }, { 100, 60 } });
    SetMode(ToolMode_Line);
    for (const Point2& p : { Point2(20, 20), Point2(60, 20) }) {
        input.Move(p);
        input.Drag(p, p, 1);
    }
    input.Move(Point2(101, 21)); // snaps onto the end
    input.Drag(Point2(101, 21), Point2(101, 21), 1);
    EXPECT_EQ(static_cast<LineTool*>(edit->Tool())->CurrentState(), LineTool::Idle);
    EXPECT_FALSE(project.HasShape(target));
    PathShape* joined = NewestPath();
    ASSERT_TRUE(joined);
    // Two lines from the pen, the second ending on the target, and the target's own line.
    EXPECT_EQ(joined->prims().size(), 3);
    EXPECT_EQ(UndoCount(), 2) << "the new line, then the join";
    EXPECT_EQ(UndoText(), QStringLiteral("Add line"));
    // The join goes back as a whole: the target returns as the same object and the pen's first
    // line remains the newest step.
    Undo();
    EXPECT_TRUE(project.HasShape(target));
    EXPECT_EQ(UndoText(), QStringLiteral("New Line"));
}

// The pen refreshes its preview through the history as the pointer moves. With a foreign step on
// top, taking back the newest step blindly would undo that one, and the square would jump from x
// 155 back to 150.
TEST_F(EditWindowPathTools, PenDropsOnlyItsOwnNewestPreview)
{
    prefs.ObjSnapEnabled = false;
    PathShape* other = Square(150, 10, 20);
    SetMode(ToolMode_Line);
    for (const Point2& p : { Point2(20, 20), Point2(60, 20) }) {
        input.Move(p);
        input.Drag(p, p, 1);
    }
    input.Move(Point2(60, 60));
    // Something else puts a step on top of the preview.
    UndoManager::Instance().Push(new UndoMoveShapes({ other }, Point2(5, 0)));
    const int steps = UndoCount();
    input.Move(Point2(70, 70));
    input.Move(Point2(80, 60));
    EXPECT_NEAR(other->GetBounds().x, 155.0f, 1e-4f) << "the other step stays done";
    // Not an exact count, as the pen may add a preview of its own above the foreign step.
    EXPECT_GE(UndoCount(), steps);
}

// Loads the font on the first call and keeps the family name for the rest of the process. If the
// file cannot be loaded the family list is empty and so is the result, which SetUp() below turns
// into a failure.
QString SansFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

// Starts the text tool with a known font, so that caret and bounds do not depend on the fonts a
// machine has by default.
class EditWindowTextTyping : public EditWindowPathTools
{
protected:
    void SetUp() override
    {
        EditWindowPathTools::SetUp();
        // A fatal failure in SetUp() keeps the test body from running, so no test types with a
        // font that was not found.
        ASSERT_FALSE(SansFamily().isEmpty());
        // Font and height are set before the mode, so they are in place when the tool starts and
        // when the first text is made.
        prefs.DefaultFontName = SansFamily();
        prefs.DefaultFontHeight = 10;
        SetMode(ToolMode_Text);
    }
    TextTool* Tool() const { return static_cast<TextTool*>(edit->Tool()); }
    void Click(const Point2& p)
    {
        input.Move(p);
        input.Press(p);
        input.Release(p);
    }
    // Derives the key code from the character: 'b' is one past 'A' and gives Key_B. A space works
    // too, as 32 - 65 added to Key_A (65) is 32, which is Key_Space. The text passed along keeps
    // the character's own case.
    void Type(const QString& s)
    {
        for (QChar c : s)
            input.Key(Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
    }
};

// The rows build on each other: every one starts from the string and caret the row before left
// behind, so a row cannot be moved or dropped without correcting those after it.
TEST_F(EditWindowTextTyping, KeysOfANewTextAndItsOneCreateStep)
{
    Click(Point2(50, 50));
    TextShape* text = Tool()->EditedText();
    ASSERT_TRUE(text);
    EXPECT_TRUE(edit->TextEntryActive() || window.textEditing);
    Type(QStringLiteral("ab"));
    // Has to be there before the Ctrl+V row, which inserts these two characters and moves the
    // caret from 3 to 5.
    QGuiApplication::clipboard()->setText(QStringLiteral("XY"));
    const struct
    {
        Qt::KeyboardModifiers held;
        int key;
        QString keyText;
        bool taken;
        QString string;
        int caret;
    } steps[] = {
        { Qt::NoModifier, Qt::Key_Home, {}, true, QStringLiteral("ab"), 0 },
        { Qt::NoModifier, Qt::Key_Backspace, QStringLiteral("\b"), true, QStringLiteral("ab"), 0 },
        { Qt::NoModifier, Qt::Key_End, {}, true, QStringLiteral("ab"), 2 },
        { Qt::NoModifier, Qt::Key_Delete, QStringLiteral("\x7f"), true, QStringLiteral("ab"), 2 },
        { Qt::NoModifier, Qt::Key_Return, QStringLiteral("\r"), true, QStringLiteral("ab\n"), 3 },
        { Qt::NoModifier, Qt::Key_Tab, QStringLiteral("\t"), true, QStringLiteral("ab\n"), 3 },
        { Qt::ControlModifier, Qt::Key_V, QStringLiteral("\x16"), true, QStringLiteral("ab\nXY"), 5 },
        { Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V, QStringLiteral("\x16"), false,
            QStringLiteral("ab\nXY"), 5 },
        { Qt::NoModifier, Qt::Key_Left, {}, true, QStringLiteral("ab\nXY"), 4 },
    };
    int row = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(row++);
        input.Hold(s.held);
        // Sent as a bare press so that its own result can be compared. Several keys carry control
        // characters as text, which must not end up in the string; Ctrl+Shift+V is the one row the
        // tool leaves to others.
        EXPECT_EQ(input.KeyEvent(QEvent::KeyPress, s.key, s.keyText, 0), s.taken);
        input.KeyEvent(QEvent::KeyRelease, s.key, s.keyText, 0);
        input.Hold(Qt::NoModifier);
        EXPECT_EQ(text->Text, s.string);
        EXPECT_EQ(Tool()->Caret(), s.caret);
    }
    EXPECT_EQ(UndoCount(), 0) << "a new text enters the history when it is done";
    // Escape finishes it: one "Create Text" step that undo takes away whole.
    input.Key(Qt::Key_Escape, QStringLiteral("\x1b"));
    // Either the view has no tool any more or the tool has let go of the text; both count as
    // finished.
    EXPECT_FALSE(Tool() && Tool()->EditedText());
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Create Text"));
    ASSERT_TRUE(project.HasShape(text));
    Undo();
    EXPECT_FALSE(project.HasShape(text));
}

TEST_F(EditWindowTextTyping, RightToLeftCaretSpacesOnlyAndTheIBeamAtAnyZoom)
{
    // In a right-to-left text Left moves forward in the string.
    Click(Point2(50, 50));
    TextShape* text = Tool()->EditedText();
    ASSERT_TRUE(text);
    // Set directly on the text before typing, so the caret keys already work in the reversed
    // direction.
    text->RightToLeft = true;
    Type(QStringLiteral("abc"));
    input.Key(Qt::Key_Home);
    input.Key(Qt::Key_Left);
    EXPECT_EQ(Tool()->Caret(), 1);
    input.Key(Qt::Key_Right);
    // The first Right goes from 1 back to 0, the second has nowhere to go and must stay at 0.
    input.Key(Qt::Key_Right);
    EXPECT_EQ(Tool()->Caret(), 0);
    // A text of spaces is removed when editing ends.
    Click(Point2(50, 90));
    TextShape* blank = Tool()->EditedText();
    ASSERT_TRUE(blank);
    ASSERT_NE(blank, text);
    Type(QStringLiteral("   "));
    // Counted while the blank text is still on the page, hence one fewer afterwards.
    const int shapes = PageShapeCount();
    edit->CancelTool();
    EXPECT_EQ(PageShapeCount(), shapes - 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Create Text")) << "only the first text's step";

    // The I-beam: within ClickSelTolerance pixels of the bounds, zoomed in
    // or out.
    prefs.ClickSelTolerance = 3;
    const Rect2 b = text->GetBounds();
    for (float mmPerPixel : { 1.0f, 0.1f, 5.0f }) {
        SCOPED_TRACE(mmPerPixel);
        const Point2 centre(b.x + b.width / 2, b.y + b.height / 2);
        // Centres the text in a view 400 by 200 pixels large, so pixel row 100 runs through its
        // middle at every zoom. At 0.1 the view shows 40 by 20 millimetres, at 5 it shows 2000 by
        // 1000.
        edit->SetViewRect(
            centre.x - 200 * mmPerPixel, centre.y - 100 * mmPerPixel, 400 * mmPerPixel, 200 * mmPerPixel);
        const double right = edit->MapFromScene(Point2(b.x + b.width, centre.y)).x();
        // Rounded down plus 2 is at most 2 pixels beyond the edge, inside the tolerance of 3;
        // rounded up plus 5 is at least 5 beyond it. Both keep clear of the limit, whatever
        // fraction of a pixel the edge falls on.
        input.MovePixels(QPointF(std::floor(right) + 2, 100));
        EXPECT_EQ(edit->cursor().shape(), Qt::IBeamCursor);
        input.MovePixels(QPointF(std::ceil(right) + 5, 100));
        EXPECT_EQ(edit->cursor().shape(), Qt::ArrowCursor);
    }
}

} // namespace
