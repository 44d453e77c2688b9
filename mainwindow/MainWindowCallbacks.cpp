// What other code calls back into the window: print-and-cut alignment,
// the recent font and the operations list's output boxes.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/widgets/CutCheckBox.h"
#include "cnc/undo/UndoChangeCutSetting_cnc.h"
#include "core/AppContext.h"
#include "machine/PrintCutState.h"
#include "mainwindow/machine/GCodeListPanel.h"
#include "undo/UndoManager.h"
#include "undo/text/UndoChangeTextProperty.h"

#include <QTimer>

void MainWindow::BuildDeviceServices()
{
    machine->GCodeList().AddFindActions();

    connect(design->RecentFonts().Timer(), &QTimer::timeout, this, &MainWindow::recent_font_timer);
    UndoChangeTextProperty::recordRecentFont = [this](const KXFont& font) { RecordRecentFont(font); };

    // An output box of the operations list becomes one undo step.
    CutCheckBox::outputToggled = [](CutSetting* operation, bool output) {
        if (theApp.undoManager)
            theApp.undoManager->Push(
                new UndoChangeCutSetting_cnc(operation, UndoChangeCutSetting_cnc::Output, output));
    };

    GlobalPrintCut.setActionsChecked = [this](bool first, bool second) {
        SetFirstTargetChecked(first);
        SetSecondTargetChecked(second);
    };
    GlobalPrintCut.resetPrintAndCut = [this] { ResetPrintAndCut(); };
    design->PrintCut().SetActions({ ui->actionSet_First_Target_Position, ui->actionSet_Second_Target_Position,
        ui->actionAlign_Output_to_Targets, ui->actionAlign_Output_to_Targets_no_scaling });
    // The print-and-cut steps have no menu of their own: the Tools menu
    // holds them, and the window keeps their keys.
    const QList<QAction*> printAndCut { ui->actionPnCWizard, ui->actionSet_First_Target_Position,
        ui->actionSet_Second_Target_Position, ui->actionAlign_Output_to_Targets,
        ui->actionAlign_Output_to_Targets_no_scaling, ui->actionReset_Print_Cut };
    addActions(printAndCut);
    ui->menuTools->addSeparator();
    ui->menuTools->addActions(printAndCut);
}

void MainWindow::ReleaseDeviceServices()
{
    UndoChangeTextProperty::recordRecentFont = nullptr;
    CutCheckBox::outputToggled = nullptr;
    GlobalPrintCut.setActionsChecked = nullptr;
    GlobalPrintCut.resetPrintAndCut = nullptr;
    // The targets are shapes of this window's project.
    GlobalPrintCut.Reset();
    // The pair this window's session made goes with it, and the device
    // records, which belong to this window's preferences.
    machine->ReleaseDevice();
}

// ---- Print and cut (design/PrintCutAlignment.cpp).

void MainWindow::ResetPrintAndCut()
{
    if (MainWindowObject) GlobalPrintCut.Reset();
    design->PrintCut().Reset();
}

void MainWindow::on_actionReset_Print_Cut_triggered()
{
    if (!design->PrintCut().HasSomethingToReset()) {
        design->PrintCut().TellNothingToReset();
        return;
    }
    ResetPrintAndCut();
}

void MainWindow::actionPnCWizard_closed(int result)
{
    design->PrintCut().WizardClosed(result);
}
