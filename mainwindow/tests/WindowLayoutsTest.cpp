// The edit and control layouts, the simple interface and the tool actions
// over the form built on a plain window.

#include "mainwindow/window/WindowLayouts.h"
#include "mainwindow/window/ToolActions.h"

#include "ui_MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class WindowLayoutsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui.setupUi(&window);
        for (const char* name : { "showMoveBox", "showSizeBox", "showRotateBox", "showShearBox" }) {
            auto* box = new QCheckBox(QLatin1String(name), &window);
            box->setObjectName(QLatin1String(name));
            box->setChecked(true);
            window.statusBar()->addWidget(box);
            widgets.handleSwitches << box;
        }
        for (int i = 0; i < 4; ++i) {
            auto* button = new QToolButton(&window);
            widgets.toolButtons << button;
        }
        // The boolean commands' button stands on its tool bar between two
        // commands.
        widgets.booleanButton = widgets.toolButtons.at(2);
        ui.tbBoolTools->addAction(ui.actionUnion);
        ui.tbBoolTools->addWidget(widgets.booleanButton);
        ui.tbBoolTools->addAction(ui.actionSubtract);
        widgets.controlDock = new QDockWidget(&window);
        widgets.controlDock->setObjectName(QStringLiteral("controlDock"));
        window.addDockWidget(Qt::RightDockWidgetArea, widgets.controlDock);
        widgets.operationsLibrary = new QDockWidget(&window);
        widgets.operationsLibrary->setObjectName(QStringLiteral("operationsLibrary"));
        window.addDockWidget(Qt::LeftDockWidgetArea, widgets.operationsLibrary);
        layouts = std::make_unique<WindowLayouts>(window, ui, widgets);
        window.show();
    }

    QMainWindow window;
    Ui::MainWindow ui;
    LayoutWidgets widgets;
    std::unique_ptr<WindowLayouts> layouts;
};

TEST_F(WindowLayoutsTest, TheControlLayoutComesAndTheEditLayoutReturnsAsItWas)
{
    widgets.controlDock->hide();
    ui.dwBottom->hide();
    ui.tbText->hide();
    QStandardItemModel lines;
    ui.listOperations->setModel(&lines);

    layouts->ShowControlLayout();
    EXPECT_FALSE(window.statusBar()->isVisible());
    EXPECT_TRUE(widgets.controlDock->isVisible());
    EXPECT_TRUE(ui.dwBottom->isVisible());
    for (QToolBar* bar : { ui.tbMain, ui.tbTools, ui.tbBoolTools, ui.tbArrangement, ui.tbArrangeLong,
             ui.tbNumericEdits, ui.tbText, ui.tbCutPalette, ui.tbDocking })
        EXPECT_FALSE(bar->isVisible()) << bar->objectName().toStdString();
    EXPECT_FALSE(ui.dwTop->isVisible());
    EXPECT_FALSE(widgets.operationsLibrary->isVisible());
    EXPECT_FALSE(ui.ewEditPageContainer->isVisible());
    EXPECT_TRUE(ui.operationsView->isVisible());

    layouts->ShowEditLayout();
    EXPECT_TRUE(window.statusBar()->isVisible());
    EXPECT_FALSE(ui.operationsView->isVisible());
    EXPECT_EQ(ui.listOperations->model(), nullptr) << "the G-code list lets its lines go";
    EXPECT_TRUE(ui.ewEditPageContainer->isVisible());
    EXPECT_TRUE(ui.tbMain->isVisible());
    EXPECT_TRUE(widgets.operationsLibrary->isVisible());
    // What was hidden in the edit layout stays hidden.
    EXPECT_FALSE(widgets.controlDock->isVisible());
    EXPECT_FALSE(ui.dwBottom->isVisible());
    EXPECT_FALSE(ui.tbText->isVisible());
}

TEST_F(WindowLayoutsTest, EditActionsAreTheDrawingToolsAndTheirButtons)
{
    layouts->EnableEditActions(false);
    for (QAction* action : ui.tbTools->actions())
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    for (QAction* action : ui.menuDraw_Shape->actions())
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    for (QToolButton* button : widgets.toolButtons)
        EXPECT_FALSE(button->isEnabled());
    layouts->EnableEditActions(true);
    EXPECT_TRUE(ui.actionRectangle->isEnabled());
    for (QToolButton* button : widgets.toolButtons)
        EXPECT_TRUE(button->isEnabled());
}

TEST_F(WindowLayoutsTest, SimpleModeTwiceFoldsTheCommandsOnceAndLeavingRestores)
{
    QCheckBox* size = widgets.handleSwitches.at(1);
    size->setChecked(false);
    layouts->ApplySimpleMode(true, true);
    layouts->ApplySimpleMode(true, true);
    const QList<QAction*> modifiers = ui.tbBoolTools->actions();
    ASSERT_EQ(modifiers.count(ui.actionBoolean_Tools), 1);
    // In front of the boolean commands' button.
    const qsizetype at = modifiers.indexOf(ui.actionBoolean_Tools);
    ASSERT_LT(at + 1, modifiers.size());
    EXPECT_EQ(ui.tbBoolTools->widgetForAction(modifiers.at(at + 1)), widgets.booleanButton);
    EXPECT_EQ(ui.tbArrangement->actions().count(ui.actionAlignment_Tools), 1);
    EXPECT_EQ(ui.tbArrangeLong->actions().count(ui.actionAlignment_Tools), 1);
    EXPECT_EQ(ui.menuAlignArrange->actions().count(ui.actionAlignment_Tools), 1);
    EXPECT_FALSE(ui.menuAlign->menuAction()->isVisible());
    for (QAction* action :
        { ui.actionUnion, ui.actionSubtract, ui.actionIntersection, ui.actionAlign_Centers,
            ui.actionAlign_Vertically, ui.actionAddTabs, ui.actionMirror_Across_Line, ui.actionStart_Points })
        EXPECT_FALSE(action->isVisible()) << action->objectName().toStdString();
    for (QCheckBox* box : widgets.handleSwitches) {
        EXPECT_TRUE(box->isHidden());
        EXPECT_TRUE(box->isChecked()) << "turned on by a click, so its handler hears it";
    }

    layouts->ApplySimpleMode(false, true);
    EXPECT_FALSE(ui.tbBoolTools->actions().contains(ui.actionBoolean_Tools));
    EXPECT_FALSE(ui.tbArrangement->actions().contains(ui.actionAlignment_Tools));
    EXPECT_FALSE(ui.tbArrangeLong->actions().contains(ui.actionAlignment_Tools));
    EXPECT_FALSE(ui.menuAlignArrange->actions().contains(ui.actionAlignment_Tools));
    EXPECT_TRUE(ui.menuAlign->menuAction()->isVisible());
    for (QAction* action : { ui.actionUnion, ui.actionSubtract, ui.actionIntersection, ui.actionAlign_Centers,
             ui.actionAlign_Top, ui.actionAlign_Bottom, ui.actionAlign_Left, ui.actionAlign_Right,
             ui.actionAlign_Horizontal_Centers, ui.actionAlign_Vertical_Centers, ui.actionAlign_Horizontally,
             ui.actionAlign_Vertically, ui.actionAddTabs, ui.actionStart_Points })
        EXPECT_TRUE(action->isVisible()) << action->objectName().toStdString();
    for (QCheckBox* box : widgets.handleSwitches)
        EXPECT_FALSE(box->isHidden());
}

// Without a device that may talk, the machine's commands and the "Move"
// dock go; the jog commands of the menu stay.
TEST_F(WindowLayoutsTest, TheMachineCommandsNeedADeviceThatMayTalk)
{
    for (const bool allow : { false, true }) {
        SCOPED_TRACE(allow);
        layouts->ApplySimpleMode(false, allow);
        EXPECT_EQ(widgets.controlDock->isVisibleTo(&window), allow);
        EXPECT_EQ(widgets.controlDock->isEnabled(), allow);
        EXPECT_EQ(ui.menuMove_Laser_to_Selection->menuAction()->isEnabled(), allow);
        for (QAction* action : ui.menuMove_Laser_to_Selection->actions()) {
            if (action->isSeparator()) continue;
            const bool jog = action->objectName().startsWith(QLatin1String("actionJog_"));
            EXPECT_EQ(action->isVisible(), jog || allow) << action->objectName().toStdString();
        }
        for (QAction* action :
            { ui.actionMove_to_Laser_Position, ui.actionPrint_and_Cut, ui.actionCenter_Finder }) {
            EXPECT_EQ(action->isVisible(), allow) << action->objectName().toStdString();
            EXPECT_EQ(action->isEnabled(), allow) << action->objectName().toStdString();
        }
    }
}

// Each mode checks its own action only; the text tool's mode is 11 and the
// corner tools' 13 to 15; a mode without an action checks none.
TEST(ToolActions, EachToolModeChecksOnlyItsAction)
{
    QMainWindow window;
    Ui::MainWindow ui;
    ui.setupUi(&window);
    const std::pair<int, QAction*> rows[] = {
        { 1, ui.actionSelect },
        { 3, ui.actionRectangle },
        { 11, ui.actionEditText },
        { 14, ui.actionDogbone_Corners },
        { 30, ui.actionMeasure },
        { 35, ui.actEraser },
        { 0, nullptr },
        { 12, nullptr },
    };
    const QList<QAction*> tools { ui.actionSelect, ui.actionRectangle, ui.actionEditText,
        ui.actionDogbone_Corners, ui.actionMeasure, ui.actEraser, ui.actionDraw_Lines, ui.actionScissors };
    for (QAction* action : tools)
        action->setCheckable(true);
    for (const auto& [mode, checked] : rows) {
        SCOPED_TRACE(mode);
        for (QAction* action : tools)
            action->setChecked(true);
        CheckToolAction(ui, mode);
        for (QAction* action : tools)
            EXPECT_EQ(action->isChecked(), action == checked) << action->objectName().toStdString();
    }
}

} // namespace
