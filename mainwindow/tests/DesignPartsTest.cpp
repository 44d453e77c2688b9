// The design side's parts over a fake window: print and cut's wizard and
// actions (PrintCutAlignment) and the numeric toolbar's read-outs of the
// selection (SelectionReadouts) over the form on a plain window.

#include "DesignCommandsFixture.h"

#include "ui_MainWindow.h"

#include "controls/KXSpinBox.h"
#include "controls/NumberText.h"
#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "core/Rect2.h"
#include "editor/ToolMode.h"
#include "machine/PrintCutState.h"
#include "mainwindow/DockOptionsPanel.h"
#include "mainwindow/design/SelectionReadouts.h"
#include "mainwindow/window/NumericToolbar.h"
#include "ui/widgets/OriginWidget.h"

#include <QCheckBox>
#include <QDialog>
#include <QMainWindow>
#include <QToolBar>

namespace {

class PrintCutWizardTest : public DesignCommandsFixture
{
public:
    void SetUp() override
    {
        DesignCommandsFixture::SetUp();
        for (QAction* action : { &first, &second, &scaled, &unscaled })
            action->setCheckable(true);
        GlobalPrintCut.Reset();
    }
    void TearDown() override
    {
        host.CloseModelessTool(0);
        GlobalPrintCut.Reset();
        DesignCommandsFixture::TearDown();
    }

    PrintCutAlignment& Cut() { return commands->PrintCut(); }

    QAction first;
    QAction second;
    QAction scaled;
    QAction unscaled;
};

TEST_F(PrintCutWizardTest, TheWizardRunsUnderTheSelectToolAndGivesTheToolModeBack)
{
    Cut().SetActions({ &first, &second, &scaled, &unscaled });
    QWidget* parentSeen = nullptr;
    Cut().makePnCWizard = [&parentSeen](QWidget* parent) {
        parentSeen = parent;
        return new QDialog(parent);
    };
    host.toolModes = { ToolMode_Text };
    host.autoSaveRunning = true;

    Cut().OpenWizard();
    EXPECT_EQ(parentSeen, &host.parent);
    ASSERT_NE(host.modelessTool, nullptr);
    // It jogs the machine: the job panel stays usable beside it.
    EXPECT_TRUE(host.modelessBesideJobPanel);
    EXPECT_EQ(host.toolModes.last(), ToolMode_Select);
    EXPECT_FALSE(host.autoSaveRunning);
    EXPECT_TRUE(host.viewDialogOpen);

    // Without a protocol the end changes no output mode and leaves the checks.
    scaled.setChecked(true);
    Cut().WizardClosed(QDialog::Rejected);
    EXPECT_EQ(host.toolModes.last(), ToolMode_Text);
    EXPECT_TRUE(host.autoSaveRunning);
    EXPECT_FALSE(host.viewDialogOpen);
    EXPECT_GE(host.modeIndicatorUpdates, 1);
    EXPECT_TRUE(scaled.isChecked());
}

TEST_F(PrintCutWizardTest, NoWizardMadeLeavesTheWindowAlone)
{
    Cut().SetActions({ &first, &second, &scaled, &unscaled });
    const std::function<QDialog*(QWidget*)> makers[] = {
        nullptr,
        [](QWidget*) -> QDialog* { return nullptr; },
    };
    for (const auto& maker : makers) {
        Cut().makePnCWizard = maker;
        host.toolModes = { ToolMode_Text };
        host.autoSaveRunning = true;
        Cut().OpenWizard();
        EXPECT_EQ(host.modelessTool, nullptr);
        EXPECT_EQ(host.toolModes, QList<int> { ToolMode_Text });
        EXPECT_TRUE(host.autoSaveRunning);
        EXPECT_FALSE(host.viewDialogOpen);
    }
}

TEST_F(PrintCutWizardTest, BeforeItHasItsActionsNothingIsTakenOrAligned)
{
    PathShape* shape = Add(Box(0, 0, 10, 10));
    Select({ shape });
    PrintCutAlignment& cut = Cut();
    cut.SetFirstTarget();
    cut.SetSecondTarget();
    cut.AlignScaled();
    cut.AlignUnscaled();
    cut.SetFirstTargetChecked(true);
    cut.Reset();
    cut.UpdateTransform();
    EXPECT_FALSE(GlobalPrintCut.first.valid);
    EXPECT_FALSE(GlobalPrintCut.second.valid);
    EXPECT_FALSE(GlobalPrintCut.alignScaled);
    EXPECT_TRUE(cut.Transform().IsIdentity());
    EXPECT_TRUE(answers.requests.isEmpty());

    // Once set, the same selection is a target the machine's position is asked for.
    cut.SetActions({ &first, &second, &scaled, &unscaled });
    cut.SetFirstTarget();
    EXPECT_EQ(GlobalPrintCut.first.targetShape, shape);
}

class SelectionReadoutsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui.setupUi(&window);
        bar.Build(*ui.tbNumericEdits, ui.actionLock_Aspect, nullptr, nullptr);
        keptPreferences = theApp.preferences;
        theApp.preferences = &preferences;
    }
    void TearDown() override { theApp.preferences = keptPreferences; }

    QMainWindow window;
    Ui::MainWindow ui;
    NumericToolbar bar;
    SelectionReadouts readouts { bar };
    Preferences preferences;
    Preferences* keptPreferences = nullptr;
};

TEST_F(SelectionReadoutsTest, TheFieldsShowTheSelectionAndAreClearedWithoutOne)
{
    // Bounds 10..40 by 20..60; the selector at its centre.
    const Rect2 bounds = Rect2::FromCoords(10, 20, 40, 60);
    bar.ScaleFields()->setValue(50, 50, UnitNone);
    bar.RotateField()->setValue(45);
    readouts.Show(bounds, &preferences, Point2(5, 5));
    EXPECT_FLOAT_EQ(bar.SizeFields()->xValue(), 30);
    EXPECT_FLOAT_EQ(bar.SizeFields()->yValue(), 40);
    EXPECT_FLOAT_EQ(bar.PositionFields()->xValue(), 25 - 5);
    EXPECT_FLOAT_EQ(bar.PositionFields()->yValue(), 40 - 5);
    EXPECT_FLOAT_EQ(bar.ScaleFields()->xValue(), 100);
    EXPECT_DOUBLE_EQ(bar.RotateField()->spinBox()->value(), 0);

    bar.RotateField()->setValue(30);
    readouts.Clear();
    EXPECT_DOUBLE_EQ(bar.RotateField()->spinBox()->value(), 0);
    EXPECT_FLOAT_EQ(bar.SizeFields()->xValue(), 0);
    EXPECT_FLOAT_EQ(bar.SizeFields()->yValue(), 0);
    EXPECT_FLOAT_EQ(bar.PositionFields()->xValue(), 0);
    EXPECT_FLOAT_EQ(bar.PositionFields()->yValue(), 0);
    EXPECT_FLOAT_EQ(bar.ScaleFields()->yValue(), 100);
}

TEST_F(SelectionReadoutsTest, TheDockOptionsPanelSitsOnTheDockingToolbarWithThePreferences)
{
    EXPECT_EQ(readouts.DockOptions(), nullptr);
    preferences.DockPadding = 2.5f;
    preferences.DockLockInner = true;
    readouts.BuildDockOptions(*ui.tbDocking, false);
    DockOptionsPanel* panel = readouts.DockOptions();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), "dockOptions");
    EXPECT_EQ(panel->parentWidget(), ui.tbDocking);
    EXPECT_FLOAT_EQ(panel->paddingField()->value(UnitMillimetres, false), 2.5f);
    EXPECT_TRUE(panel->lockInnerBox()->isChecked());
}

} // namespace
