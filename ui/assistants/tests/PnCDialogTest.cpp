// The print-and-cut wizard: its page follows the targets, the jog towards
// the second target, and the buttons that end it.
#include "ui/assistants/tests/MachineAssistantTestSupport.h"

#include "machine/PrintCutState.h"
#include "ui/assistants/PnCDialog.h"
#include "ui/assistants/PrintAndCutHost.h"

#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The window's print-and-cut commands as they change the targets.
class FakePrintAndCutHost : public PrintAndCutHost
{
public:
    void SetFirstTargetPosition() override
    {
        calls << "first";
        // Writes the flag either way, so a step set to fail also clears a target that was valid
        // before.
        GlobalPrintCut.first.valid = firstSucceeds;
    }
    void SetSecondTargetPosition() override
    {
        calls << "second";
        GlobalPrintCut.second.valid = secondSucceeds;
    }
    // Notes which of the two variants was asked for; the second argument is dropped and the
    // targets stay as they are.
    void AlignOutputToTargets(bool scaled, bool) override { calls << (scaled ? "scaled" : "unscaled"); }
    void ResetPrintAndCutTargets() override
    {
        calls << "reset";
        GlobalPrintCut.first.valid = GlobalPrintCut.second.valid = false;
    }
    bool SelectionBounds(Rect2& bounds) const override
    {
        // Without a selection, bounds is left untouched, so a caller has to look at the result
        // first.
        if (!selection) return false;
        bounds = *selection;
        return true;
    }
    bool firstSucceeds = true, secondSucceeds = true;
    std::optional<Rect2> selection;
    QStringList calls;
};

class PrintAndCutWizard : public ::testing::Test
{
protected:
    // The targets are global and outlive a test, so they are cleared before and after each one;
    // otherwise a target left valid would open the next wizard on a later page.
    void SetUp() override { GlobalPrintCut.first = GlobalPrintCut.second = PrintCutState::Target(); }
    void TearDown() override { GlobalPrintCut.first = GlobalPrintCut.second = PrintCutState::Target(); }
    QPushButton* Button(PnCDialog& dialog, const char* name) const
    {
        return dialog.findChild<QPushButton*>(QLatin1String(name));
    }

    MachineScene scene;
    FakePrintAndCutHost host;
};

TEST_F(PrintAndCutWizard, OpensOnThePageTheTargetsSelect)
{
    struct Case
    {
        bool first, second;
        int page;
    };
    for (const Case& c : { Case { false, false, 0 }, Case { true, false, 1 }, Case { true, true, 2 } }) {
        // The targets are set before the dialog is built because the page is checked straight
        // after construction, with no UpdatePage() call: none valid gives page 0, the first alone
        // 1, both 2.
        GlobalPrintCut.first.valid = c.first;
        GlobalPrintCut.second.valid = c.second;
        PnCDialog dialog(host);
        EXPECT_EQ(dialog.CurrentPage(), c.page) << c.first << c.second;
        if (c.page == 0) {
            EXPECT_TRUE(Button(dialog, "pbSetFirst")->isDefault());
        }
        if (c.page == 1) {
            EXPECT_TRUE(Button(dialog, "pbSetSecond")->isDefault());
        }
    }
    PnCDialog dialog(host);
    EXPECT_EQ(dialog.windowTitle(), "Print and Cut Wizard");
}

TEST_F(PrintAndCutWizard, StepsFollowTheTargetsAndResetReturnsToTheStart)
{
    PnCDialog dialog(host);
    host.firstSucceeds = false;
    Button(dialog, "pbSetFirst")->click();
    EXPECT_EQ(dialog.CurrentPage(), 0) << "a failed step stays";
    host.firstSucceeds = true;
    Button(dialog, "pbSetFirst")->click();
    EXPECT_EQ(dialog.CurrentPage(), 1);
    Button(dialog, "pbSetSecond")->click();
    EXPECT_EQ(dialog.CurrentPage(), 2);
    Button(dialog, "pbReset")->click();
    EXPECT_EQ(dialog.CurrentPage(), 0);
    // Two "first" entries: the click that failed reached the host as well, and the wizard stayed
    // because the target was still invalid.
    EXPECT_EQ(host.calls, QStringList({ "first", "first", "second", "reset" }));

    // A second target without the first (set through the menu) moves nothing.
    Button(dialog, "pbSetFirst")->click();
    GlobalPrintCut.first.valid = false;
    GlobalPrintCut.second.valid = true;
    // The flags were changed behind the dialog's back, with no button click, so it has to be told
    // to look at them again.
    dialog.UpdatePage();
    EXPECT_EQ(dialog.CurrentPage(), 1);
}

TEST_F(PrintAndCutWizard, JogGoesToTheSelectionCentreShiftedByTheFirstTarget)
{
    GlobalPrintCut.first.valid = true;
    GlobalPrintCut.first.designPos = Point2(10, 20);
    // The first target's offset is machine minus design: (15 - 10, 18 - 20) = (5, -2).
    GlobalPrintCut.first.machinePos = Point2(15, 18);
    PnCDialog dialog(host);
    Button(dialog, "pbJogToSel")->click();
    EXPECT_TRUE(scene.protocol.jogs.isEmpty()) << "nothing selected";

    // The centre of this selection is (120, 60); with the offset (5, -2) the jog goes to (125,
    // 58).
    host.selection = Rect2::FromCoords(100, 50, 140, 70);
    Button(dialog, "pbJogToSel")->click();
    // Also with the second target set: the first's offset alone.
    GlobalPrintCut.second.valid = true;
    GlobalPrintCut.second.designPos = Point2(90, 90);
    // The second target's own offset would be (-90, -90) and would send the jog to (30, -30), so
    // any use of it would show in the list below.
    GlobalPrintCut.second.machinePos = Point2(0, 0);
    Button(dialog, "pbJogToSel")->click();
    EXPECT_EQ(scene.protocol.jogs, (QList<QPointF> { QPointF(125, 58), QPointF(125, 58) }));
}

TEST_F(PrintAndCutWizard, AlignmentButtonsAlwaysCloseIt)
{
    for (const char* name : { "pbAlignOutput", "pbAlignOutputNoSC" }) {
        // Cleared in each pass, so the size checked below counts this button's call alone, and
        // after the loop just the last button's entry is left.
        host.calls.clear();
        // Targets not both valid: the window refuses, the wizard still ends.
        PnCDialog dialog(host);
        // The spy has to be connected before the click, as the dialog finishes during it.
        QSignalSpy finished(&dialog, &QDialog::finished);
        Button(dialog, name)->click();
        EXPECT_EQ(finished.size(), 1) << name;
        EXPECT_EQ(host.calls.size(), 1) << name;
    }
    EXPECT_EQ(host.calls, QStringList { "unscaled" });
}

} // namespace
