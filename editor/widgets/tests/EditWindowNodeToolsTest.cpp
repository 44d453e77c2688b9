// The design view's node and line tools: made by their modes, the node
// tool's toolbar given to the main window, and keys the node highlight
// takes from the view.
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "cnc/Cut_Profile.h"
#include "core/CutRegistry.h"

#include "editor/ToolFactory.h"
#include "editor/ToolMode.h"
#include "editor/shapetools/NodeEditTool.h"

#include <QAction>
#include <QPointer>
#include <QToolBar>

namespace {

using EditWindowNodeTools = EditWindowFixture;

TEST_F(EditWindowNodeTools, NodeToolBarReachesTheMainWindowAndGoesWithTheTool)
{
    // The real factory has to be in place before SetMode, or the mode would get the fixture's
    // recording tool, which has no node toolbar.
    edit->toolFactory = &CreateToolForMode;
    SetMode(ToolMode_NodeEdit);
    ASSERT_TRUE(edit->Tool());
    EXPECT_STREQ(edit->Tool()->ToolName(), "NodeEdit");
    // The guarded pointer turns null when the toolbar is destroyed, which lets the last check look
    // at it safely after the tool has gone.
    QPointer<QToolBar> bar = edit->Tool()->GetToolBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->objectName(), QStringLiteral("tbNodeTools"));
    EXPECT_EQ(window.toolBars, QList<QToolBar*> { bar.data() });
    QStringList names;
    for (QAction* a : bar->actions())
        names << a->objectName();
    // Compared in order as well as by name, because the check below picks an action by its
    // position.
    EXPECT_EQ(names,
        QStringList({ "actionSelectNodes", "actionInsertNode", "actionDeleteNode", "actionDeleteLine",
            "actionMakeSmoothNode", "actionMakeCornerNode", "actionBreakNode", "actionMakeCurve",
            "actionMakeLine", "actionAlignSelection" }));
    EXPECT_TRUE(bar->actions().first()->isChecked());
    EXPECT_FALSE(bar->actions().first()->icon().isNull());
    // Index 6, counted from zero, is actionBreakNode in the list above.
    bar->actions()[6]->trigger();
    EXPECT_EQ(static_cast<NodeEditTool*>(edit->Tool())->CurrentMode(), NodeEditTool::ModeBreak);

    SetMode(ToolMode_Select);
    // No event loop runs here, so objects waiting for a deferred delete would live on. This
    // carries those deletions out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bar.isNull()) << "the toolbar goes with the tool";
}

// Unless the tool consumed them, Delete would reach the host as a request and Escape would clear
// the selection. Both must leave the path selected and the mode as it was.
TEST_F(EditWindowNodeTools, NodeHighlightTakesTheViewsKeys)
{
    edit->toolFactory = &CreateToolForMode;
    PathShape* path = Square(10, 10, 20);
    Select({ path });
    SetMode(ToolMode_NodeHighlight);
    ASSERT_TRUE(edit->Tool());
    EXPECT_STREQ(edit->Tool()->ToolName(), "NodeHighlight");
    Key(Qt::Key_Delete);
    Key(Qt::Key_Escape);
    EXPECT_TRUE(host.deletes.isEmpty());
    EXPECT_EQ(window.selection.shapes, QList<Shape*> { path });
    EXPECT_EQ(edit->ToolMode(), ToolMode_NodeHighlight);
}

// Two more modes whose numbers must lead to the right real tool, told apart by the name the tool
// reports.
TEST_F(EditWindowNodeTools, LineAndPathTreeModes)
{
    edit->toolFactory = &CreateToolForMode;
    SetMode(ToolMode_Line);
    ASSERT_TRUE(edit->Tool());
    EXPECT_STREQ(edit->Tool()->ToolName(), "Line");
    SetMode(ToolMode_PathTree);
    ASSERT_TRUE(edit->Tool());
    EXPECT_STREQ(edit->Tool()->ToolName(), "PathTree");
}

// Ends of paths cut by different first operations are never joined.
TEST_F(EditWindowNodeTools, NodeDragJoinsOnlyPathsOfTheSameFirstOperation)
{
    // The registry lives on this test's stack while theApp points at it, so the pointer has to be
    // cleared before the test returns.
    CutRegistry registry;
    theApp.cutRegistry = &registry;
    auto* inside = new Cut_Profile;
    auto* outside = new Cut_Profile;
    registry.AddCut(inside);
    registry.AddCut(outside);
    struct Case
    {
        Cut_Profile* second;
        bool joined;
    };
    // The first path is always cut by inside. The second shares it in one case and has an
    // operation of its own in the other, though both operations are of the same class.
    const Case cases[] = { { inside, true }, { outside, false } };
    for (const Case& c : cases) {
        PathShape* a = AddPolyline({ { 20, 20 }, { 40, 20 } });
        PathShape* b = AddPolyline({ { 60, 20 }, { 80, 30 } });
        registry.AssignShape(a, inside);
        registry.AssignShape(b, c.second);
        Select({ a, b });
        {
            // The tool is made directly on the view, without a mode, and the block ends its life
            // before the results are checked.
            NodeEditTool tool(&view);
            tool.MousePress(Point2(40, 20));
            // Drags the end of the first path from (40, 20) in steps of 5, through 45, 50 and 55,
            // onto the start of the second at (60, 20).
            for (int i = 1; i <= 4; ++i)
                tool.MouseMove(Point2(40 + 5.0f * i, 20));
            tool.MouseRelease(Point2(60, 20));
        }
        // A join takes both original paths out of the project; without one, both stay.
        EXPECT_EQ(project.HasShape(a), !c.joined);
        EXPECT_EQ(project.HasShape(b), !c.joined);
        if (!c.joined) {
            // Refusing the join does not refuse the drag: the end now lies on the other path's
            // start, but the two remain separate.
            EXPECT_NEAR(a->verts()[1].pos.x, 60.0f, 1e-4f) << "the node still moves";
        }
    }
    UndoManager::Instance().Clear();
    registry.Clear();
    // Otherwise theApp would go on pointing at a registry that no longer exists.
    theApp.cutRegistry = nullptr;
}

} // namespace
