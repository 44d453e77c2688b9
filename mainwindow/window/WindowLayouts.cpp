// The edit and control layouts and the simple interface.

#include "mainwindow/window/WindowLayouts.h"

#include "ui_MainWindow.h"

#include <QCheckBox>
#include <QStatusBar>
#include <QToolButton>

void WindowLayouts::ShowControlLayout()
{
    // Taken before anything is hidden, since ShowEditLayout brings back what is recorded here.
    // Called twice in a row, it would record the control layout instead.
    editModeState = window.saveState(0);
    window.statusBar()->hide();
    widgets.controlDock->show();
    widgets.controlDock->raise();
    ui.dwBottom->show();
    ui.dwBottom->raise();
    for (QToolBar* bar : { ui.tbMain, ui.tbTools, ui.tbBoolTools, ui.tbArrangement, ui.tbArrangeLong,
             ui.tbNumericEdits, ui.tbText, ui.tbCutPalette, ui.tbDocking })
        bar->hide();
    ui.dwTop->hide();
    widgets.operationsLibrary->hide();
    // saveState covers tool bars and docks only, so both methods swap the page, the view and the
    // status bar by hand.
    ui.ewEditPageContainer->hide();
    ui.operationsView->show();
}

void WindowLayouts::ShowEditLayout()
{
    window.statusBar()->show();
    ui.operationsView->hide();
    // The view does not own its model, so this only detaches it; the list stays empty until a
    // model is set again.
    ui.listOperations->setModel(nullptr);
    ui.ewEditPageContainer->show();
    // The 0 must match the version given to saveState, or nothing is restored. Before the first
    // ShowControlLayout the state is empty and the call changes nothing.
    window.restoreState(editModeState, 0);
}

void WindowLayouts::EnableEditActions(bool enabled)
{
    // The drawing tools; the document's commands follow the document.
    for (QAction* action : ui.tbTools->actions())
        action->setEnabled(enabled);
    for (QAction* action : ui.menuDraw_Shape->actions())
        action->setEnabled(enabled);
    for (QToolButton* button : widgets.toolButtons)
        button->setEnabled(enabled);
}

void WindowLayouts::ApplySimpleMode(bool simple, bool allowComms)
{
    const bool allow = allowComms;

    for (QCheckBox* box : widgets.handleSwitches) {
        box->setVisible(!simple);
        // click() rather than setChecked(), so that slots on the clicked signal run too. A switch
        // that was off stays on when the simple interface ends, as only its visibility is undone.
        if (simple && !box->isChecked()) box->click();
    }

    const QList<QAction*> booleans { ui.actionUnion, ui.actionSubtract, ui.actionIntersection };
    const QList<QAction*> alignments { ui.actionAlign_Centers, ui.actionAlign_Top, ui.actionAlign_Bottom,
        ui.actionAlign_Left, ui.actionAlign_Right, ui.actionAlign_Horizontal_Centers,
        ui.actionAlign_Vertical_Centers, ui.actionAlign_Horizontally, ui.actionAlign_Vertically };
    if (simple) {
        // The command's presence on the bar tells that the folding is done, so a repeated call,
        // say with only allowComms changed, does not insert it again.
        if (!ui.tbBoolTools->actions().contains(ui.actionBoolean_Tools)) {
            // Where the boolean commands stand on the tool bar.
            QAction* before = nullptr;
            // The button stands on the bar through an action, found here by its widget. If none
            // matches, before stays null and insertAction appends at the end.
            for (QAction* entry : ui.tbBoolTools->actions())
                if (ui.tbBoolTools->widgetForAction(entry) == widgets.booleanButton) before = entry;
            ui.tbBoolTools->insertAction(before, ui.actionBoolean_Tools);
            for (QAction* action : booleans)
                action->setVisible(false);
        }
        // tbArrangement alone answers for both bars and the menu, so the three insertions here and
        // the three removals below must stay together.
        if (!ui.tbArrangement->actions().contains(ui.actionAlignment_Tools)) {
            ui.tbArrangeLong->insertAction(ui.actionAlign_Centers, ui.actionAlignment_Tools);
            ui.tbArrangement->insertAction(ui.actionAlign_Centers, ui.actionAlignment_Tools);
            ui.menuAlignArrange->insertAction(ui.menuAlign->menuAction(), ui.actionAlignment_Tools);
            ui.menuAlign->menuAction()->setVisible(false);
            for (QAction* action : alignments)
                action->setVisible(false);
        }
    } else {
        if (ui.tbBoolTools->actions().contains(ui.actionBoolean_Tools)) {
            for (QAction* action : booleans)
                action->setVisible(true);
            // The command is taken off the bar but not deleted, so it can be inserted again.
            ui.tbBoolTools->removeAction(ui.actionBoolean_Tools);
        }
        if (ui.tbArrangement->actions().contains(ui.actionAlignment_Tools)) {
            for (QAction* action : alignments)
                action->setVisible(true);
            ui.menuAlign->menuAction()->setVisible(true);
            ui.tbArrangeLong->removeAction(ui.actionAlignment_Tools);
            ui.tbArrangement->removeAction(ui.actionAlignment_Tools);
            ui.menuAlignArrange->removeAction(ui.actionAlignment_Tools);
        }
    }

    widgets.controlDock->setVisible(allow);
    widgets.controlDock->setEnabled(allow);
    ui.menuMove_Laser_to_Selection->menuAction()->setEnabled(allow);
    for (QAction* action : ui.menuMove_Laser_to_Selection->actions()) {
        // Separators and jog actions keep their own state. The test is on the object name, so
        // renaming an action in the form can change whether it is skipped.
        if (action->isSeparator() || action->objectName().startsWith(QLatin1String("actionJog_"))) continue;
        action->setEnabled(allow);
        action->setVisible(allow);
    }
    for (QAction* action :
        { ui.actionMove_to_Laser_Position, ui.actionPrint_and_Cut, ui.actionCenter_Finder }) {
        action->setEnabled(allow);
        action->setVisible(allow);
    }
    for (QAction* action :
        { ui.actionStart_Points, ui.actionMirror_Across_Line, ui.actionDistribute_Vertically,
            ui.actionDistribute_Horizontally, ui.actionDistribute_Vertical_Spaced,
            ui.actionDistribute_Vertical_Centered, ui.actionDistribute_Horizontal_Spaced,
            ui.actionDistribute_Horizontal_Centered, ui.actionAddTabs })
        action->setVisible(!simple);
}
