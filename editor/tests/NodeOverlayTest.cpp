// What the node tools draw over the view, recorded call by call: marker
// sizes and colours of the node tool, the node highlight and the path tree
// mode.
#include "editor/tests/PaintRecorder.h"
#include "editor/tests/ToolTestSupport.h"

#include "editor/ToolFactory.h"
#include "editor/ToolMode.h"
#include "editor/shapetools/NodeEditTool.h"
#include "editor/shapetools/NodeHighlightTool.h"
#include "editor/shapetools/PathTreeTool.h"

#include <QKeyEvent>

#include <memory>

namespace {

// Test fixture that pairs the view of ToolFixture with a PaintRecorder. A test paints a tool once
// through PaintOf() and then asks the recorder what was drawn, either anywhere or around one scene
// point.
class NodeOverlayTest : public ToolFixture
{
protected:
    // Clears the recorder first, so the result holds this one pass and nothing from earlier ones.
    // The visible rectangle is handed over as a member of the tool, not as an argument of Paint(),
    // so it has to be set before the call.
    QList<PaintItem> PaintOf(UITool& tool)
    {
        recorder.Clear();
        QPainter painter(&recorder);
        tool.visibleSceneRect = view.VisibleSceneRect();
        tool.Paint(&painter, view.SceneToWidget());
        painter.end();
        return recorder.Items();
    }
    // Reads whatever the last PaintOf() left in the recorder, so it must follow one. The scene
    // point is mapped to widget pixels because the markers are recorded in those.
    QList<PaintItem> At(const Point2& scene) const { return recorder.At(view.MapFromScene(scene)); }
    // Looks for one item with this kind, this width and height, and exactly this fill, alpha
    // included. The outline is not compared, so tests that care about it look at the pen
    // themselves.
    static bool HasItem(const QList<PaintItem>& items, PaintItem::Kind kind, qreal size, const QColor& fill)
    {
        for (const PaintItem& i : items)
            if (i.kind == kind && qFuzzyCompare(i.rect.width(), size) && qFuzzyCompare(i.rect.height(), size)
                && i.brush.color() == fill)
                return true;
        return false;
    }
    PaintRecorder recorder;
};

TEST_F(NodeOverlayTest, MarkerSizesFollowNodeCursorSize)
{
    // At size 3 the expected half-sizes are 7 for a corner node and 8 for a smooth one, giving the
    // widths 14 and 16 below. The end nodes are larger: 11 for the smooth first node (22 across)
    // and 10 for the corner last one (20 across).
    prefs.NodeCursorSize = 3;
    // An open path: a smooth first node, a smooth and a corner interior node,
    // a corner last node.
    auto* path = new PathShape;
    path->AddVert(Vert(Point2(40, 40), Point2(45, 45), Point2(35, 35), 1));
    path->AddVert(Vert(Point2(80, 40), Point2(85, 40), Point2(75, 40), 1));
    path->AddVert(Point2(120, 40));
    path->AddVert(Point2(160, 40));
    path->AddPrim(Prim::Bezier, 0, 1);
    path->AddPrim(Prim::Line, 1, 2);
    path->AddPrim(Prim::Line, 2, 3);
    Add(path);
    Select({ path });
    NodeEditTool tool(&view);
    PaintOf(tool);
    EXPECT_EQ(tool.MarkerHalfSize(), 7);
    EXPECT_TRUE(HasItem(At(Point2(80, 40)), PaintItem::Ellipse, 16, QColor(0, 64, 64, 128)))
        << "smooth interior";
    EXPECT_TRUE(HasItem(At(Point2(120, 40)), PaintItem::Rect, 14, QColor(64, 0, 0, 128)))
        << "corner interior";
    const QList<PaintItem> first = At(Point2(40, 40));
    ASSERT_TRUE(HasItem(first, PaintItem::Ellipse, 22, QColor(0, 128, 0, 128))) << "smooth first node";
    // The assertion above guarantees at least one ellipse here, so this loop can't pass merely
    // because nothing was drawn.
    for (const PaintItem& i : first)
        if (i.kind == PaintItem::Ellipse) {
            EXPECT_EQ(i.pen.color(), QColor(0, 0, 0, 255));
        }
    // The last node: a corner square of half-size E - 1 = 10, grey outline.
    const QList<PaintItem> last = At(Point2(160, 40));
    ASSERT_TRUE(HasItem(last, PaintItem::Rect, 20, QColor(0, 96, 0, 128)));
    for (const PaintItem& i : last)
        if (i.kind == PaintItem::Rect) {
            EXPECT_EQ(i.pen.color(), QColor(128, 128, 128, 255));
        }

    struct Case
    {
        int size;
        qreal smoothDiameter;
        qreal cornerSide;
    };
    // Corner half-sides run 3, 4, 5, 7 and smooth radii are one more. The last step is two, so a
    // plain "3 + size" would fail on the last row with 12 instead of 14.
    const Case cases[] = { { 0, 8, 6 }, { 1, 10, 8 }, { 2, 12, 10 }, { 3, 16, 14 } };
    for (const Case& c : cases) {
        // The tool was built while the preference was 3, so the rows pass only if it picks up a
        // changed size without being recreated.
        prefs.NodeCursorSize = c.size;
        PaintOf(tool);
        EXPECT_TRUE(
            HasItem(At(Point2(80, 40)), PaintItem::Ellipse, c.smoothDiameter, QColor(0, 64, 64, 128)));
        EXPECT_TRUE(HasItem(At(Point2(120, 40)), PaintItem::Rect, c.cornerSide, QColor(64, 0, 0, 128)));
    }
}

TEST_F(NodeOverlayTest, ARectangleShowsFadedNodesAndControlsOnNodesHaveNoArm)
{
    // The arguments are centre and size: 40 by 20 about (60, 60) puts the corners at x = 40 and
    // 80, y = 50 and 70, the four points tested below.
    RectShape* rect = AddRect(60, 60, 40, 20);
    auto* curve = new PathShape;
    // The first control lies on its node, the second does not.
    curve->AddVert(Vert(Point2(120, 50), Point2(120, 50), Point2(120, 50)));
    // Only the control at (150, 70) is off its node. The other three coincide with their nodes and
    // must give neither an arm nor a control mark.
    curve->AddVert(Vert(Point2(160, 50), Point2(160, 50), Point2(150, 70)));
    curve->AddPrim(Prim::Bezier, 0, 1);
    Add(curve);
    Select({ rect, curve });
    NodeEditTool tool(&view);
    const QList<PaintItem> items = PaintOf(tool);

    int rectMarks = 0;
    for (const Point2& corner : { Point2(40, 50), Point2(80, 50), Point2(80, 70), Point2(40, 70) }) {
        for (const PaintItem& i : At(corner)) {
            // At() finds a line by its start point, so outline segments that begin at a corner
            // turn up here too. They are no markers and are left out of the count.
            if (i.kind == PaintItem::Line) continue;
            ++rectMarks;
            EXPECT_EQ(i.brush.color().alpha(), 48);
            if (i.Outlined()) {
                EXPECT_EQ(i.pen.color().alpha(), 96);
            }
        }
    }
    // The loops above check nothing if the corners are bare, so the number of marks is checked as
    // well. It is a lower bound because a corner may carry more than one item.
    EXPECT_GE(rectMarks, 4);

    int arms = 0;
    int controls = 0;
    const QPointF onNode = view.MapFromScene(Point2(120, 50));
    const QPointF off = view.MapFromScene(Point2(150, 70));
    auto same = [](const QPointF& a, const QPointF& b) { return QLineF(a, b).length() < 0.01; };
    for (const PaintItem& i : items) {
        // An arm from the first node to a control lying on it would start and end at this point
        // and be counted, raising the total above 1.
        if (i.kind == PaintItem::Line && (same(i.line.p1(), onNode) || same(i.line.p2(), onNode))) ++arms;
        // Only the end point is compared, so the arm has to be drawn from the node to the control.
        if (i.kind == PaintItem::Line && same(i.line.p2(), off)) ++arms;
        if (i.kind == PaintItem::Rect && i.brush.color() == QColor(0, 0, 128, 128)) {
            ++controls;
            EXPECT_TRUE(same(i.rect.center(), off));
        }
    }
    EXPECT_EQ(arms, 1) << "only the control point off its node has an arm";
    EXPECT_EQ(controls, 1);
}

TEST_F(NodeOverlayTest, SelectedNodesAreRedAndSeveralGetHandles)
{
    PathShape* path = AddPolyline({ { 40, 40 }, { 80, 40 }, { 120, 60 } });
    Select({ path });
    NodeEditTool tool(&view);
    // Press and release at the same point make a click, which selects the middle node.
    tool.MousePress(Point2(80, 40));
    tool.MouseRelease(Point2(80, 40));
    EXPECT_TRUE(HasItem(PaintOf(tool), PaintItem::Rect, 6, QColor(255, 0, 0, 128)));
    EXPECT_TRUE(tool.Handles().isEmpty()) << "one node has no handles";
    // The mouse calls carry no modifiers; the tool takes them from the view. Shift stays set
    // through the release so that the second node joins the first instead of replacing it.
    view.modifiers = Qt::ShiftModifier;
    tool.MousePress(Point2(120, 60));
    tool.MouseRelease(Point2(120, 60));
    view.modifiers = Qt::NoModifier;
    PaintOf(tool);
    EXPECT_FALSE(tool.Handles().isEmpty());
}

TEST_F(NodeOverlayTest, OverlaySkipsShapesOutOfView)
{
    PathShape* far = AddPolyline({ { 1000, 1000 }, { 1010, 1000 } });
    Select({ far });
    NodeEditTool tool(&view);
    // The shape is selected, so it is its place outside the visible rectangle that keeps the whole
    // list empty.
    EXPECT_TRUE(PaintOf(tool).isEmpty());
}

TEST_F(NodeOverlayTest, NodeHighlightMarksNodesAndControlsAndTakesEveryKey)
{
    auto* curve = new PathShape;
    // The first control is off the node and the second on it, so one control mark is expected at
    // (50, 60).
    curve->AddVert(Vert(Point2(40, 40), Point2(50, 60), Point2(40, 40), 1));
    curve->AddVert(Point2(100, 40));
    curve->AddPrim(Prim::Bezier, 0, 1);
    Add(curve);
    Select({ curve });
    NodeHighlightTool tool(&view);
    PaintOf(tool);
    EXPECT_TRUE(HasItem(At(Point2(40, 40)), PaintItem::Ellipse, 4, QColor(0, 64, 64, 128)));
    // The corner fill differs from the (64, 0, 0) that NodeEditTool uses for an interior corner.
    EXPECT_TRUE(HasItem(At(Point2(100, 40)), PaintItem::Rect, 4, QColor(128, 0, 0, 128)));
    EXPECT_TRUE(HasItem(At(Point2(50, 60)), PaintItem::Rect, 2, QColor(0, 0, 0, 64)));
    // The keys are of several kinds, among them cancel, delete, move and plain typing. A true
    // result means that the tool has taken the key.
    for (int key : { int(Qt::Key_Escape), int(Qt::Key_Delete), int(Qt::Key_Left), int(Qt::Key_Space),
             int(Qt::Key_Plus), int(Qt::Key_A) }) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        EXPECT_TRUE(tool.KeyPress(&event)) << key;
    }
}

TEST_F(NodeOverlayTest, PathTreeModeDrawsNothingAndIgnoresTheMouse)
{
    PathShape* path = AddPolyline({ { 40, 40 }, { 80, 40 } });
    Select({ path });
    PathTreeTool tool(&view);
    EXPECT_TRUE(PaintOf(tool).isEmpty());
    // The press lands right on a node and the drag is long, yet neither the undo stack nor the
    // selection may change.
    tool.MousePress(Point2(40, 40));
    tool.MouseMove(Point2(60, 60));
    tool.MouseRelease(Point2(60, 60));
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(window.selection.shapes, QList<Shape*> { path });
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // False leaves the key to others, the opposite of NodeHighlightTool.
    EXPECT_FALSE(tool.KeyPress(&event));
}

TEST_F(NodeOverlayTest, ModesMakeTheNodeAndLineTools)
{
    struct Case
    {
        int mode;
        const char* name;
    };
    const Case cases[] = { { ToolMode_Line, "Line" }, { ToolMode_NodeEdit, "NodeEdit" },
        { ToolMode_NodeHighlight, "NodeHighlight" }, { ToolMode_PathTree, "PathTree" } };
    for (const Case& c : cases) {
        // The pointer owns the tool and ends with each pass, so one tool is gone before the next
        // is made on the same view.
        std::unique_ptr<UITool> tool(CreateToolForMode(c.mode, &view));
        ASSERT_TRUE(tool) << c.mode;
        EXPECT_STREQ(tool->ToolName(), c.name);
    }
}

} // namespace
