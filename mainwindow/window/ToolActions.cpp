// The tool actions of the form by tool mode.

#include "mainwindow/window/ToolActions.h"

#include "ui_MainWindow.h"

#include <QAction>

#include <utility>

void CheckToolAction(Ui::MainWindow& ui, int toolMode)
{
    // The numbers have gaps: 13 finds the round corners action, while 12 has no row and so matches
    // nothing. The pointers are read at each call, so the form must have been set up before.
    const std::pair<int, QAction*> table[] = {
        { 1, ui.actionSelect },
        { 2, ui.actionDraw_Lines },
        { 3, ui.actionRectangle },
        { 4, ui.actionEllipse },
        { 5, ui.actionTriangle },
        { 6, ui.actionPentagon },
        { 7, ui.actionPolygon },
        { 8, ui.actionOctagon },
        { 9, ui.actionStar },
        { 10, ui.actionDualStar },
        { 11, ui.actionEditText },
        { 13, ui.actionRound_Corners },
        { 14, ui.actionDogbone_Corners },
        { 15, ui.actionTbone_Corners },
        { 18, ui.actionPan_Drag_View },
        { 19, ui.actionEditNodes },
        { 21, ui.actionStart_Points },
        { 25, ui.actShapeMaker },
        { 26, ui.actionScissors },
        { 28, ui.actionTroubleshooter },
        { 29, ui.actionAddTabs },
        { 30, ui.actionMeasure },
        { 33, ui.actDrawFreehand },
        { 35, ui.actEraser },
    };
    // setChecked emits toggled but not triggered, so marking an action here does not run slots
    // connected to its triggered signal.
    for (const auto& [mode, action] : table)
        action->setChecked(mode == toolMode);
}
