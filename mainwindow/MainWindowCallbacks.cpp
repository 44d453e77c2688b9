// What other code calls back into the window: print-and-cut alignment,
// the recent font and the operations list's output boxes.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Protocol.h"
#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/CutCheckBox.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/undo/UndoChangeCutSetting_cnc.h"
#include "controls/LaserStatus.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ToolMode.h"
#include "editor/widgets/EditWindow.h"
#include "machine/PrintCutState.h"
#include "machine/widgets/CNCControlDock.h"
#include "mainwindow/machine/GCodeListPanel.h"
#include "undo/UndoManager.h"
#include "undo/text/UndoChangeTextProperty.h"

#include <QDebug>
#include <QDialog>
#include <QMenu>
#include <QTimer>

namespace {

bool Logging()
{
    return DebugLogEnabled.load(std::memory_order_relaxed);
}

} // namespace

void MainWindow::BuildDeviceServices()
{
    machine->GCodeList().AddFindActions();

    recentFontTimer = new QTimer(this);
    recentFontTimer->setObjectName(QStringLiteral("recentFontTimer"));
    recentFontTimer->setSingleShot(true);
    connect(recentFontTimer, &QTimer::timeout, this, &MainWindow::recent_font_timer);
    UndoChangeTextProperty::recordRecentFont = [this](const KXFont& font) { RecordRecentFont(font); };
    markFontRecent = [this](const KXFont& font) { MarkFontRecent(font); };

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

// ---- Print and cut.

void MainWindow::SetFirstTarget()
{
    if (selection.shapes.isEmpty()) return;
    if (selection.shapes.size() > 1) {
        ShowWarning(tr("Print and Cut"),
            tr("Must only have one shape selected. Please group multiple shapes to use as a target"));
        return;
    }
    GlobalPrintCut.SetFirstTarget(selection.shapes.first(), theApp.protocol);
    ui->actionSet_First_Target_Position->setChecked(GlobalPrintCut.first.valid);
    if (!GlobalPrintCut.first.valid)
        ShowCritical(tr("Communication failed"), tr("Unable to query the current position of the machine"));
    UpdatePrintAndCutTransform();
}

void MainWindow::SetSecondTarget()
{
    if (selection.shapes.isEmpty()) return;
    if (selection.shapes.size() > 1) {
        ShowWarning(tr("Print and Cut"),
            tr("Must only have one shape selected. Please group multiple shapes to use as a target"));
        return;
    }
    Shape* shape = selection.shapes.first();
    GlobalPrintCut.SetSecondTarget(shape, theApp.protocol);
    const PrintCutState::Target& first = GlobalPrintCut.first;
    const PrintCutState::Target& second = GlobalPrintCut.second;
    if (!second.valid) {
        QString text;
        if (shape == first.targetShape)
            text = tr("You need to select a different target for the second position");
        else if (first.machinePos.x == second.machinePos.x && first.machinePos.y == second.machinePos.y)
            text = tr("You must move the machine to the location of the second target");
        else
            text = tr("Insufficient seperation between targets");
        ShowCritical(tr("Target Set Failed"), text);
    }
    ui->actionSet_Second_Target_Position->setChecked(second.valid);
    if (second.valid && first.valid) ui->actionAlign_Output_to_Targets->setChecked(true);
    UpdatePrintAndCutTransform();
}

void MainWindow::UpdatePrintAndCutTransform()
{
    printAndCutTransform = Matrix2::Identity;
    LaserStatus* status = findChild<LaserStatus*>();
    QAction* scaledAction = ui->actionAlign_Output_to_Targets;
    QAction* unscaledAction = ui->actionAlign_Output_to_Targets_no_scaling;
    if (!scaledAction->isChecked() && !unscaledAction->isChecked()) {
        if (Logging()) qDebug() << "Align output unchecked";
        if (status) status->setPrintAndCut(false, false);
        return;
    }
    const PrintCutState::Target& first = GlobalPrintCut.first;
    const PrintCutState::Target& second = GlobalPrintCut.second;
    if (!first.valid || !second.valid) {
        if (Logging()) qDebug() << "Targets not valid";
        scaledAction->setChecked(false);
        unscaledAction->setChecked(false);
        if (status) status->setPrintAndCut(false, false);
        return;
    }
    Point2 offset;
    if (const UserDeviceDef* device = theApp.currentDevice; device && device->EnableProcessOffset)
        offset = Point2(device->ProcessOffsetX, device->ProcessOffsetY);
    const bool scaled = scaledAction->isChecked() && !unscaledAction->isChecked();
    printAndCutTransform = ::PrintAndCutTransform(
        first.designPos, second.designPos, first.machinePos, second.machinePos, scaled, offset);
    if (!unscaledAction->isChecked()) scaledAction->setChecked(true);
    if (status) status->setPrintAndCut(true, scaled);
    qDebug() << "Print & Cut activated";
}

void MainWindow::ResetPrintAndCut()
{
    if (MainWindowObject) GlobalPrintCut.Reset();
    ui->actionSet_First_Target_Position->setChecked(false);
    ui->actionSet_Second_Target_Position->setChecked(false);
    UpdatePrintAndCutTransform();
    sendLaserEvent(LE_REDRAW);
}

void MainWindow::SetFirstTargetChecked(bool checked)
{
    ui->actionSet_First_Target_Position->setChecked(checked);
}

void MainWindow::SetSecondTargetChecked(bool checked)
{
    ui->actionSet_Second_Target_Position->setChecked(checked);
}

void MainWindow::AlignOutputToTargetsUnscaled()
{
    if (!GlobalPrintCut.first.valid || !GlobalPrintCut.second.valid) return;
    ui->actionAlign_Output_to_Targets_no_scaling->setChecked(true);
    ui->actionAlign_Output_to_Targets->setChecked(false);
    GlobalPrintCut.alignUnscaled = true;
    UpdatePrintAndCutTransform();
}

void MainWindow::AlignOutputToTargetsScaled()
{
    if (!GlobalPrintCut.first.valid || !GlobalPrintCut.second.valid) return;
    ui->actionAlign_Output_to_Targets->setChecked(true);
    ui->actionAlign_Output_to_Targets_no_scaling->setChecked(false);
    GlobalPrintCut.alignScaled = true;
    UpdatePrintAndCutTransform();
}

void MainWindow::on_actionSet_First_Target_Position_triggered()
{
    SetFirstTarget();
}

void MainWindow::on_actionSet_Second_Target_Position_triggered()
{
    SetSecondTarget();
}

void MainWindow::on_actionAlign_Output_to_Targets_triggered()
{
    AlignOutputToTargetsScaled();
}

void MainWindow::on_actionAlign_Output_to_Targets_no_scaling_triggered()
{
    AlignOutputToTargetsUnscaled();
}

void MainWindow::on_actionReset_Print_Cut_triggered()
{
    ResetPrintAndCut();
}

void MainWindow::on_actionPnCWizard_triggered()
{
    QDialog* wizard = makePnCWizard ? makePnCWizard(this) : nullptr;
    if (!wizard) return;
    StopAutoSaveTimer();
    savedToolMode = ToolMode();
    SetToolMode(ToolMode_Select);
    ui->ewEdit->SetDialogOpen(true);
    // The wizard jogs the machine: the job panel keeps its Stop and Pause.
    QList<QWidget*> allowed { centralWidget(), ui->dwBottom };
    if (m_controlDock) {
        m_controlDock->show();
        m_controlDock->raise();
        allowed.append(m_controlDock);
    }
    OpenModelessTool(wizard, allowed, [this](int result) { actionPnCWizard_closed(result); });
}

void MainWindow::actionPnCWizard_closed(int result)
{
    StartAutoSaveTimer();
    SetToolMode(savedToolMode);
    ui->ewEdit->SetDialogOpen(false);
    UpdateModeIndicators();
    // A cancelled wizard leaves no alignment behind; a finished one that
    // aligned the output leaves print and cut as the only special mode.
    if (result != QDialog::Accepted)
        SelectSpecialOutputMode(0);
    else if (ui->actionAlign_Output_to_Targets->isChecked()
        || ui->actionAlign_Output_to_Targets_no_scaling->isChecked())
        SelectSpecialOutputMode(1);
}

void MainWindow::SelectSpecialOutputMode(int kind)
{
    Protocol* protocol = theApp.protocol;
    if (!protocol) return;
    if (kind == 1) {
        protocol->SetRotaryMode(false);
        if (protocol->SupportsSplitMarking()) protocol->SetSplitMarkingMode(0);
        if (setCylinderCorrection) setCylinderCorrection(false);
    } else if (kind == 0) {
        if (setCylinderCorrection) setCylinderCorrection(false);
        if (protocol->SupportsSplitMarking()) protocol->SetSplitMarkingMode(0);
        ui->actionAlign_Output_to_Targets->setChecked(false);
        ui->actionAlign_Output_to_Targets_no_scaling->setChecked(false);
        // The job status loses its print-and-cut tag with the transform.
        UpdatePrintAndCutTransform();
        sendLaserEvent(LE_REDRAW);
    }
    UpdateModeIndicators();
}

// ---- The recent font.

void MainWindow::RecordRecentFont(const KXFont& font)
{
    recentFont = font;
    recentFontTimer->start(3000);
}

void MainWindow::recent_font_timer()
{
    recentFontTimer->stop();
    if (recentFont.name.isEmpty()) return;
    if (markFontRecent) markFontRecent(recentFont);
}
