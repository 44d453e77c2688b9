// The tool modes and the layout switch over a fake window.

#include "mainwindow/window/ToolModes.h"

#include "editor/ToolMode.h"
#include "ui/widgets/MultiActionButton.h"

#include <QAction>
#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Turns each call into a short line such as "apply 4" in one log, with flags written as 0 or 1.
// Comparing the whole log checks the order of the calls and also that no further call was made.
// ToolWindowParent leaves no line.
class FakeModesHost final : public ToolModesHost
{
public:
    void ApplyToolMode(int mode) override { log << QStringLiteral("apply %1").arg(mode); }
    void CheckToolActions(int mode) override { log << QStringLiteral("check %1").arg(mode); }
    void EnableDocumentActions() override { log << QStringLiteral("enable"); }
    void CloseModelessTool() override { log << QStringLiteral("close"); }
    // Keeps the pointer without opening the window, so a test can pass a dialog from its own
    // stack.
    void ShowToolWindow(QDialog* window) override
    {
        log << QStringLiteral("show");
        shown = window;
    }
    QWidget* ToolWindowParent() override { return &parent; }
    // The question itself is logged even when the answer is a refusal, which lets a test show that
    // the host was asked before anything changed.
    bool RefuseModeSwitch(bool toggleWhileBusy) override
    {
        log << QStringLiteral("ask %1").arg(toggleWhileBusy);
        return refuse;
    }
    void ShowLayout(bool control) override { log << QStringLiteral("layout %1").arg(control); }
    void EnableForLayout(bool control) override { log << QStringLiteral("commands %1").arg(control); }
    void LayoutToggled(bool control) override { log << QStringLiteral("toggled %1").arg(control); }

    QStringList log;
    QWidget parent;
    QDialog* shown = nullptr;
    bool refuse = false;
};

// The host is declared before the modes, since they are built on a reference to it and must be
// destroyed first.
class ToolModesTest : public ::testing::Test
{
protected:
    FakeModesHost host;
    ToolModes modes { host };
};

// The empty log shows that construction calls nothing on the host: the starting mode is taken as
// already in force.
TEST_F(ToolModesTest, StartsInTheSelectionToolAndTheEditLayout)
{
    EXPECT_EQ(modes.ToolMode(), ToolMode_Select);
    EXPECT_FALSE(modes.ControlMode());
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(ToolModesTest, ANewModeReachesTheViewThenTheCommandsThenTheActions)
{
    modes.SetToolMode(ToolMode_Ellipse);
    EXPECT_EQ(modes.ToolMode(), ToolMode_Ellipse);
    // The numbers in the log are the values of the mode constants, here 4 for the ellipse tool.
    EXPECT_EQ(host.log, (QStringList { "apply 4", "enable", "check 4" }));
}

TEST_F(ToolModesTest, TheMeasureAndTroubleshooterWindowsComeAndGoWithTheirModes)
{
    struct Case
    {
        int mode;
    };
    for (const Case c : { Case { ToolMode_Measure }, Case { ToolMode_TroubleShooter } }) {
        SCOPED_TRACE(c.mode);
        host.log.clear();
        QDialog window;
        int asked = -1;
        QWidget* askedParent = nullptr;
        // Set anew in each pass, because it returns the address of a dialog that lives for that
        // pass alone.
        modes.makeToolWindow = [&](int mode, QWidget* parent) -> QDialog* {
            asked = mode;
            askedParent = parent;
            return &window;
        };
        modes.SetToolMode(c.mode);
        EXPECT_EQ(asked, c.mode);
        EXPECT_EQ(askedParent, &host.parent);
        EXPECT_EQ(host.shown, &window);
        // The window is shown last, when the view and the actions are already in the new mode.
        EXPECT_EQ(host.log.last(), "show");

        // Leaving the mode closes its window before the next tool comes.
        host.log.clear();
        modes.SetToolMode(ToolMode_Select);
        ASSERT_FALSE(host.log.isEmpty());
        // Being first in the log puts the closing before the "apply" of the selection tool, so two
        // tools are not active over each other.
        EXPECT_EQ(host.log.first(), "close");
        EXPECT_FALSE(host.log.contains("show"));
        // The dialog is destroyed at the end of this pass; clearing the pointer also lets the
        // check after the loop prove that nothing was shown.
        host.shown = nullptr;
    }

    // Without a maker the mode stands without its window.
    modes.makeToolWindow = nullptr;
    host.log.clear();
    modes.SetToolMode(ToolMode_Measure);
    EXPECT_EQ(modes.ToolMode(), ToolMode_Measure);
    EXPECT_FALSE(host.log.contains("show"));
    EXPECT_EQ(host.shown, nullptr);
}

// SelectTool does two things in one call, moving the button to the given action and setting the
// mode. The button starts on the rectangle so that the change can be seen.
TEST_F(ToolModesTest, SelectToolMakesTheActionTheButtonsCurrentOne)
{
    MultiActionButton button;
    QAction rectangle(QStringLiteral("Rectangle"));
    QAction ellipse(QStringLiteral("Ellipse"));
    button.addMenuAction(&rectangle);
    button.addMenuAction(&ellipse);
    button.setCurrentAction(&rectangle);
    modes.SelectTool(ToolMode_Ellipse, &button, &ellipse);
    EXPECT_EQ(button.currentAction(), &ellipse);
    EXPECT_EQ(modes.ToolMode(), ToolMode_Ellipse);
    // A tool without a button only changes the mode.
    modes.SelectTool(ToolMode_Line, nullptr, nullptr);
    EXPECT_EQ(modes.ToolMode(), ToolMode_Line);
    // With a null button there is nothing to update, so this one still has the ellipse as its
    // current action although the mode is now the line tool.
    EXPECT_EQ(button.currentAction(), &ellipse);
}

TEST_F(ToolModesTest, TheControlLayoutComesWithTheSelectionToolAndBlocksTheDocumentCommands)
{
    // Starting from a drawing tool makes the fall back to the selection tool visible; from the
    // initial mode it would go unnoticed.
    modes.SetToolMode(ToolMode_Rect);
    host.log.clear();
    modes.SetControlMode(true);
    EXPECT_TRUE(modes.ControlMode());
    EXPECT_EQ(modes.ToolMode(), ToolMode_Select);
    // The selection tool comes before the layout; the edit layout's commands
    // are not enabled on the way.
    EXPECT_EQ(host.log, (QStringList { "ask 0", "apply 1", "enable", "check 1", "layout 1", "commands 1" }));

    host.log.clear();
    modes.SetToolMode(ToolMode_Ellipse);
    // A tool change made inside the control layout must leave out "enable", or it would switch the
    // document commands back on there.
    EXPECT_FALSE(host.log.contains("enable"));

    host.log.clear();
    modes.SetControlMode(false);
    EXPECT_FALSE(modes.ControlMode());
    // The way back contains no "apply": the edit layout keeps whatever tool is set, here the
    // ellipse.
    EXPECT_EQ(host.log, (QStringList { "ask 0", "layout 0", "commands 0" }));
}

// Both ways of switching ask the host, and after a refusal neither goes on: the log holds the two
// questions and no "layout", "commands" or "toggled".
TEST_F(ToolModesTest, ARefusedSwitchChangesNothing)
{
    host.refuse = true;
    modes.SetControlMode(true);
    modes.ToggleControlOrEditMode();
    EXPECT_FALSE(modes.ControlMode());
    EXPECT_EQ(modes.ToolMode(), ToolMode_Select);
    EXPECT_EQ(host.log, (QStringList { "ask 0", "ask 0" }));
}

// The report to the host comes last, after the layout has changed, and carries the new state: 1
// for control, 0 for edit.
TEST_F(ToolModesTest, TheToggleSwitchesAndReportsTheNewLayout)
{
    modes.ToggleControlOrEditMode();
    EXPECT_TRUE(modes.ControlMode());
    EXPECT_EQ(host.log.last(), "toggled 1");
    modes.ToggleControlOrEditMode();
    EXPECT_FALSE(modes.ControlMode());
    EXPECT_EQ(host.log.last(), "toggled 0");

    // Closing the window switches back while a job streams.
    host.log.clear();
    modes.SetToggleWhileBusy(true);
    modes.ToggleControlOrEditMode();
    // The flag does not bypass the question; it is handed to the host as 1, and the host still
    // decides. It also stays set after the toggle instead of being used up by it.
    EXPECT_EQ(host.log.first(), "ask 1");
    EXPECT_TRUE(modes.ToggleWhileBusy());
}

} // namespace
