// Tool modes, the tool slots, the edit and control layouts, the simple
// interface and the modeless tool dialogs.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ToolMode.h"
#include "editor/widgets/EditWindow.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/RunProbeWizard.h"
#include "mainwindow/ActionEnablingRules.h"
#include "mainwindow/machine/MachineSession.h"
#include "mainwindow/window/ToolActions.h"
#include "mainwindow/window/WindowShell.h"
#include "ui/widgets/MultiActionButton.h"
#include "ui/widgets/OperationsLibrary.h"
#include "ui/widgets/cncToolLibraryWidget.h"
#include "ui/widgets/fonts/QTextOptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QToolButton>

// ---- Tool modes.

void MainWindow::on_actionSelect_triggered()
{
    SetToolMode(ToolMode_Select);
}
void MainWindow::on_actionDraw_Lines_triggered()
{
    modes.SelectTool(2, toolButtons.DrawButton(), ui->actionDraw_Lines);
}
void MainWindow::on_actionRectangle_triggered()
{
    modes.SelectTool(3, toolButtons.ShapeButton(), ui->actionRectangle);
}
void MainWindow::on_actionEllipse_triggered()
{
    modes.SelectTool(4, toolButtons.ShapeButton(), ui->actionEllipse);
}
void MainWindow::on_actionTriangle_triggered()
{
    modes.SelectTool(5, toolButtons.ShapeButton(), ui->actionTriangle);
}
void MainWindow::on_actionPentagon_triggered()
{
    modes.SelectTool(6, toolButtons.ShapeButton(), ui->actionPentagon);
}
void MainWindow::on_actionPolygon_triggered()
{
    modes.SelectTool(7, toolButtons.ShapeButton(), ui->actionPolygon);
}
void MainWindow::on_actionOctagon_triggered()
{
    modes.SelectTool(8, toolButtons.ShapeButton(), ui->actionOctagon);
}
void MainWindow::on_actionStar_triggered()
{
    modes.SelectTool(9, toolButtons.ShapeButton(), ui->actionStar);
}
void MainWindow::on_actionDualStar_triggered()
{
    modes.SelectTool(10, toolButtons.ShapeButton(), ui->actionDualStar);
}
void MainWindow::on_actionRound_Corners_triggered()
{
    modes.SelectTool(13, toolButtons.CornerButton(), ui->actionRound_Corners);
}
void MainWindow::on_actionDogbone_Corners_triggered()
{
    modes.SelectTool(14, toolButtons.CornerButton(), ui->actionDogbone_Corners);
}
void MainWindow::on_actionTbone_Corners_triggered()
{
    modes.SelectTool(15, toolButtons.CornerButton(), ui->actionTbone_Corners);
}
void MainWindow::on_actionCreate_BarCode_triggered()
{
    SetToolMode(ToolMode_BarCode);
}
void MainWindow::on_actionPan_Drag_View_triggered()
{
    SetToolMode(ToolMode_ViewDrag);
}
void MainWindow::on_actionEditNodes_triggered()
{
    SetToolMode(ToolMode_NodeEdit);
}
void MainWindow::on_actionStart_Points_triggered()
{
    SetToolMode(ToolMode_StartPoints);
}
void MainWindow::on_actionTwo_Point_Rotate_Scale_triggered()
{
    SetToolMode(ToolMode_TwoPointRotate);
}
void MainWindow::on_actionWarp_Selection_triggered()
{
    SetToolMode(ToolMode_Warp);
}
void MainWindow::on_actionDeform_Selection_triggered()
{
    SetToolMode(ToolMode_Deform);
}
void MainWindow::on_actionScissors_triggered()
{
    SetToolMode(ToolMode_Scissor);
}
void MainWindow::on_actionGenerate_Tangent_Circle_triggered()
{
    SetToolMode(ToolMode_TangentCircle);
}
void MainWindow::on_actionTroubleshooter_triggered()
{
    SetToolMode(ToolMode_TroubleShooter);
}
void MainWindow::on_actionAddTabs_triggered()
{
    SetToolMode(ToolMode_AddTabs);
}
void MainWindow::on_actionMeasure_triggered()
{
    SetToolMode(ToolMode_Measure);
}
void MainWindow::on_actionPathTree_Debug_triggered()
{
    SetToolMode(ToolMode_PathTree);
}

// ---- View and print.

void MainWindow::on_actionZoom_In_triggered()
{
    ui->ewEdit->Zoom(1.25f);
}
void MainWindow::on_actionZoom_Out_triggered()
{
    ui->ewEdit->Zoom(0.8f);
}
void MainWindow::on_actionZoom_to_Page_triggered()
{
    ui->ewEdit->ZoomToFit();
}
void MainWindow::on_actionFrame_Selection_triggered()
{
    design->FrameSelection();
}
void MainWindow::on_actionPrint_triggered()
{
    ui->ewEdit->Print(false);
}
void MainWindow::on_actionPrint_Color_triggered()
{
    ui->ewEdit->Print(true);
}

void MainWindow::on_actionTool_Library_triggered()
{
    cncToolLibraryWidget dialog(this);
    dialog.manageMode = true;
    dialog.exec();
}

void MainWindow::on_actionProbe_Settings_triggered()
{
    if (TheMachineControl) TheMachineControl->EditProbeLibrary(this);
}

void MainWindow::on_actionProbing_Wizard_triggered()
{
    if (TheMachineControl) RunProbeWizard(TheMachineControl, this);
}

// ---- The drag-handle switches of the status bar; the selection tool builds
// its handles from them when the shapes change.

void MainWindow::ShowMove_Clicked(bool checked)
{
    m_preferences->ShowMoveHandles = checked;
    ui->ewEdit->RequestRepaint();
    sendLaserEvent(LE_SHAPES_EDITED);
}

void MainWindow::ShowScale_Clicked(bool checked)
{
    m_preferences->ShowScaleHandles = checked;
    ui->ewEdit->RequestRepaint();
    sendLaserEvent(LE_SHAPES_EDITED);
}

void MainWindow::ShowRotate_Clicked(bool checked)
{
    m_preferences->ShowRotateHandles = checked;
    ui->ewEdit->RequestRepaint();
    sendLaserEvent(LE_SHAPES_EDITED);
}

void MainWindow::ShowShear_Clicked(bool checked)
{
    m_preferences->ShowShearHandles = checked;
    ui->ewEdit->RequestRepaint();
    sendLaserEvent(LE_SHAPES_EDITED);
}

// ---- Edit and control layouts.

class WindowToolModesHost final : public ToolModesHost
{
public:
    explicit WindowToolModesHost(MainWindow& window)
        : window(window)
    {
    }

    void ApplyToolMode(int mode) override
    {
        window.tick.toolIdleTimeoutMs = mode == ToolMode_NoTool ? 15000 : 0;
        window.tick.toolIdleTimer.restart();
        window.ui->ewEdit->setToolMode(mode);
        window.designDocks.SyncOperationsListToolMode(window.ToolMode(), window.leavePreviewShortcut);
    }
    void CheckToolActions(int mode) override
    {
        CheckToolAction(*window.ui, mode);
        const bool corners = mode >= 13 && mode <= 15;
        window.numericBar.ToolOptionLabel()->setEnabled(corners);
        window.numericBar.ToolOptionField()->setEnabled(corners);
        if (mode == ToolMode_Text && window.textOptions) window.textOptions->setEnabled(true);
    }
    void EnableDocumentActions() override { window.EnableDocumentActions(window.m_project != nullptr); }
    void CloseModelessTool() override { window.modeless.CloseOpen(); }
    void ShowToolWindow(QDialog* dialog) override
    {
        window.ShowModelessTool(dialog, window.centralWidget(), nullptr);
    }
    QWidget* ToolWindowParent() override { return &window; }
    bool RefuseModeSwitch(bool toggleWhileBusy) override
    {
        if (!theApp.protocol) {
            ShowCritical(MainWindow::tr("No device selected"),
                MainWindow::tr("In order to perform this operation, you need to set up and select a device."),
                false, false, &window);
            return true;
        }
        return theApp.protocol->IsBusy() && !toggleWhileBusy;
    }
    void ShowLayout(bool control) override
    {
        if (control) {
            window.SetSelection({});
            window.shell->layouts->ShowControlLayout();
        } else {
            window.shell->layouts->ShowEditLayout();
        }
    }
    void EnableForLayout(bool control) override
    {
        const bool edit = !control;
        window.actionRegistry.Apply(ControlModeStates(control));
        window.shell->layouts->EnableEditActions(edit);
        window.EnableDocumentActions(edit && window.m_project);
        // The mode button and Start ("Process" in the edit layout) follow
        // every switch, whoever asked for it.
        if (window.machine && window.machine->HasJobControl()) window.UpdateStartButton();
    }
    void LayoutToggled(bool control) override
    {
        window.machineHost->ControlModeJobView(control);
        window.update();
    }

private:
    MainWindow& window;
};

std::unique_ptr<ToolModesHost> MakeWindowModesHost(MainWindow& window)
{
    return std::make_unique<WindowToolModesHost>(window);
}

void MainWindow::ApplySimpleMode(bool simple)
{
    Protocol* protocol = theApp.protocol;
    shell->layouts->ApplySimpleMode(simple, protocol && protocol->AllowComms());
}

// ---- Modeless tools.

void MainWindow::ShowModelessTool(QWidget* dialog, QWidget* attachedTo, std::function<void()> closed)
{
    std::function<void(int)> callback;
    if (closed) callback = [closed = std::move(closed)](int) { closed(); };
    OpenModelessTool(dialog, { attachedTo }, std::move(callback));
}

void MainWindow::OpenModelessTool(
    QWidget* dialog, const QList<QWidget*>& allowed, std::function<void(int result)> closed)
{
    modeless.Open(dialog, allowed, std::move(closed));
    KeepJobPanelWhileMachineRuns();
}

void MainWindow::KeepJobPanelWhileMachineRuns()
{
    // A tool opened over a running job (or one that starts under it) must not
    // take Pause and Stop away; the panel itself keeps Start and the file
    // commands off while the job runs. Once the machine is done the tool
    // holds the panel again.
    modeless.SetUsable(ui->dwBottom, MachineRuns());
}

bool MainWindow::MachineRuns() const
{
    // Busy is not enough: a protocol that keeps trying to reach a port where
    // nothing answers, or that reads the controller's settings, moves nothing.
    Protocol* protocol = theApp.protocol;
    return !ui->dwBottom->ControlsEnabled() || (protocol && protocol->MachineMoves());
}

void MainWindow::BuildModalJobBar()
{
    QWidget* panel = ui->dwBottom;
    const auto button
        = [panel](const char* name) { return panel->findChild<QAbstractButton*>(QLatin1String(name)); };
    ModalJobBar::Panel parts;
    parts.pause = button("pbPause");
    parts.resume = button("pbResume");
    parts.stop = button("pbStop");
    parts.pauseJob = [this] { machine->Commands().Pause(); };
    parts.resumeJob = [resume = QPointer<QAbstractButton>(parts.resume)] {
        if (resume) resume->click();
    };
    parts.stopJob = [this] { machine->Commands().Stop(); };
    parts.pauseKeys = ui->actionPause_Laser->shortcuts();
    parts.stopKeys = ui->actionStop_Laser->shortcuts();
    parts.stopKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Pause));
    parts.machineRuns = [this] { return MachineRuns(); };
    jobBar = new ModalJobBar(std::move(parts), this);
    qApp->installEventFilter(jobBar);
}

void MainWindow::modeless_closed(int result)
{
    modeless.Closed(result);
}
