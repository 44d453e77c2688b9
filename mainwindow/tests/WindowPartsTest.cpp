// The widget groups the window adds to its form, built over the form on a
// plain window: the numeric toolbar, the tool buttons and the status bar.

#include "mainwindow/window/NumericToolbar.h"
#include "mainwindow/window/StatusBarWidgets.h"
#include "mainwindow/window/ToolButtons.h"

#include "ui_MainWindow.h"

#include "controls/FoldedButton.h"
#include "controls/NumberText.h"
#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "ui/widgets/MultiActionButton.h"
#include "ui/widgets/OriginWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Lets setupUi fill a bare QMainWindow for each test, so that a widget group is built over the
// form's bars and actions. A test makes its group as a local, hands it the bars it needs, then
// compares the bars' action lists, the group's accessors and children found by object name. The
// window is a fixture member and so outlives those local groups. Two tests also call the group
// before its build step, which has to be harmless.
class WindowPartsTest : public ::testing::Test
{
protected:
    void SetUp() override { ui.setupUi(&window); }

    // Gives null for a name the form lacks, so a comparison with a real bar entry fails instead of
    // crashing.
    QAction* action(const char* name) const { return window.findChild<QAction*>(QLatin1String(name)); }

    QMainWindow window;
    Ui::MainWindow ui;
};

TEST_F(WindowPartsTest, NumericToolbarPutsItsFieldsOnTheBarDisabled)
{
    NumericToolbar bar;
    bar.Build(*ui.tbNumericEdits, ui.actionLock_Aspect, nullptr, nullptr);
    const QList<QAction*> entries = ui.tbNumericEdits->actions();
    const int lock = int(entries.indexOf(ui.actionLock_Aspect));
    // indexOf gives -1 for a missing action, and 0 would leave no entry in front of it; both must
    // stop the test before entries[lock - 1] is read.
    ASSERT_GT(lock, 0);
    EXPECT_EQ(ui.tbNumericEdits->widgetForAction(entries[lock - 1]), bar.PositionFields());
    // The accessors return different pointer types; the casts give the braced list one element
    // type.
    for (QWidget* field :
        { static_cast<QWidget*>(bar.PositionFields()), static_cast<QWidget*>(bar.SizeFields()),
            static_cast<QWidget*>(bar.ScaleFields()), static_cast<QWidget*>(bar.RotateField()) }) {
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->parentWidget(), ui.tbNumericEdits);
        EXPECT_FALSE(field->isEnabled());
    }
    EXPECT_FLOAT_EQ(bar.ScaleFields()->xValue(), 100.0f);
    EXPECT_TRUE(bar.UnitsMmButton()->isChecked());
    EXPECT_FALSE(bar.UnitsInButton()->isChecked());
    EXPECT_EQ(ui.tbNumericEdits->findChild<OriginWidget*>(QStringLiteral("originWidget")), bar.Origin());

    bar.EnableFields(true);
    EXPECT_TRUE(bar.SizeFields()->isEnabled());
    EXPECT_TRUE(bar.RotateField()->isEnabled());
}

TEST_F(WindowPartsTest, ToolOptionFieldIsHiddenUntilShownAndGivesMillimetres)
{
    NumericToolbar bar;
    // Without a field the value reads as 0, so callers may ask before the build step; once built,
    // the field starts at 5.
    EXPECT_FLOAT_EQ(bar.ToolOptionValue(), 0.0f);
    // A bar of its own, wide enough to show every entry without its overflow menu.
    auto* tools = new QToolBar(&window);
    window.addToolBar(Qt::TopToolBarArea, tools);
    window.resize(1600, 900);
    bar.BuildToolOptionField(*tools);
    window.show();
    // The bar lays out its entries in response to events, so visibility is read only after they
    // have run, here and after each switch below.
    QCoreApplication::processEvents();
    // isVisibleTo asks whether the field would show if the bar did, so the result does not hang on
    // the window itself being on screen.
    EXPECT_FALSE(bar.ToolOptionField()->isVisibleTo(tools));
    EXPECT_FALSE(bar.ToolOptionLabel()->isVisibleTo(tools));
    bar.ShowToolOptionField(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar.ToolOptionField()->isVisibleTo(tools));
    EXPECT_EQ(bar.ToolOptionLabel()->text(), "Radius:");
    EXPECT_FLOAT_EQ(bar.ToolOptionValue(), 5.0f);

    // The field shows inches in inch mode; the value stays millimetres.
    bar.ToolOptionField()->setUnits(UnitInches);
    bar.ToolOptionField()->setValue(0.5f, UnitInches);
    // 0.5 in times 25.4 is 12.7 mm; the tolerance absorbs the float conversion.
    EXPECT_NEAR(bar.ToolOptionValue(), 12.7f, 1e-3f);
    bar.ShowToolOptionField(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar.ToolOptionField()->isVisibleTo(tools));
}

TEST_F(WindowPartsTest, ToolbarsHoldTheToolButtonsInPlace)
{
    ToolButtons buttons;
    buttons.Build(ui, window);
    buttons.BuildFolded(ui);
    const QList<QAction*> entries = ui.tbTools->actions();
    EXPECT_FALSE(entries.contains(action("actionDraw_Lines")));
    // Guards the fixed indices 0 to 3 read below.
    ASSERT_GE(entries.size(), 4);
    EXPECT_EQ(entries[0], action("actionSelect"));
    EXPECT_EQ(ui.tbTools->widgetForAction(entries[1]), buttons.DrawButton());
    EXPECT_EQ(ui.tbTools->widgetForAction(entries[2]), buttons.ShapeButton());
    EXPECT_EQ(entries[3], action("actionEditNodes"));
    EXPECT_EQ(buttons.ShapeButton()->currentAction(), action("actionRectangle"));
    EXPECT_EQ(buttons.ShapeButton()->menuActions().size(), 8);

    // Offset, -, ShapeMaker, Weld, boolean button, -, ...
    const QList<QAction*> modifiers = ui.tbBoolTools->actions();
    // The neighbours are found relative to Weld, so entries added further forward on the bar do
    // not disturb the checks.
    const int weld = int(modifiers.indexOf(action("actionWeld_Shapes")));
    ASSERT_GT(weld, 0);
    EXPECT_EQ(modifiers[weld - 1], action("actShapeMaker"));
    EXPECT_EQ(ui.tbBoolTools->widgetForAction(modifiers[weld + 1]), buttons.BooleanButton());
    EXPECT_EQ(buttons.BooleanButton()->currentAction(), action("actionBoolean_Tools"));
    EXPECT_EQ(buttons.CornerButton()->currentAction(), action("actionRound_Corners"));
    const QList<QToolButton*> all = buttons.All();
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0], buttons.ShapeButton());
    EXPECT_EQ(all[3], buttons.CornerButton());

    // Indices 0, 1, 3 and 4 are looked into below; the panel at index 2 is covered by the count
    // alone.
    ASSERT_EQ(buttons.Folded().size(), 5);
    EXPECT_EQ(buttons.Folded()[0]->panelActions().size(), 3);
    EXPECT_EQ(buttons.Folded()[1]->panelActions().size(), 6);
    EXPECT_EQ(buttons.Folded()[3]->panelActions().last(), action("actionMove_to_Laser_Position"));
    EXPECT_EQ(buttons.Folded()[4]->panelActions().size(), 9);
}

TEST_F(WindowPartsTest, HandleSwitchesReportTheirOwnClick)
{
    StatusBarWidgets status;
    EXPECT_FALSE(status.Built());
    // Nothing to show yet: the design view may report before the bar exists.
    status.ShowCursorReadout(QStringLiteral("10, 20"));
    QList<int> clicks;
    QList<bool> states;
    std::array<std::function<void(bool)>, 4> clicked;
    for (int i = 0; i < 4; ++i)
        clicked[size_t(i)] = [&clicks, &states, i](bool on) {
            clicks << i;
            states << on;
        };
    status.Build(window, *ui.statusBar, clicked);
    ASSERT_TRUE(status.Built());
    const QList<QCheckBox*> boxes
        = { status.ShowMoveBox(), status.ShowSizeBox(), status.ShowRotateBox(), status.ShowShearBox() };
    for (QCheckBox* box : boxes)
        EXPECT_TRUE(box->isChecked());
    // The trailing spaces are part of the label and of the comparison.
    EXPECT_EQ(status.ShowShearBox()->text(), "Shear     ");
    EXPECT_EQ(status.ShowRotateBox()->toolTip(), "Allow drag-rotation of selected objects");

    status.ShowRotateBox()->click();
    status.ShowMoveBox()->click();
    // The callbacks are indexed move, size, rotate, shear, so rotate then move gives 2, 0. Both
    // boxes start checked, so each first click reports false.
    EXPECT_EQ(clicks, (QList<int> { 2, 0 }));
    EXPECT_EQ(states, (QList<bool> { false, false }));

    status.ShowCursorReadout(QStringLiteral("10, 20"));
    auto* readout = window.findChild<QLabel*>(QStringLiteral("cursorReadout"));
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->text(), "10, 20");
    EXPECT_EQ(status.StatusLabel()->objectName(), "statusLabel");
    EXPECT_EQ(status.ModeIndicator()->objectName(), "modeIndicator");
}

} // namespace
