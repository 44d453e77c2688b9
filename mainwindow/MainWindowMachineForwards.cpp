// The window's machine slots and members, forwarded to the machine session.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "machine/JobDispatcher.h"
#include "machine/widgets/JobControlWidget.h"
#include "mainwindow/machine/GCodeListPanel.h"
#include "mainwindow/machine/JobControlLink.h"
#include "mainwindow/machine/JobRoad.h"

void MainWindow::on_actionJog_Laser_Left_triggered()
{
    JobCommands::Jog(-1, 0);
}
void MainWindow::on_actionJog_Laser_Right_triggered()
{
    JobCommands::Jog(1, 0);
}
void MainWindow::on_actionJog_Laser_Down_triggered()
{
    JobCommands::Jog(0, -1);
}
void MainWindow::on_actionJog_Laser_Up_triggered()
{
    JobCommands::Jog(0, 1);
}
void MainWindow::on_actionStartLaser_triggered()
{
    machine->Commands().Start();
}
void MainWindow::on_actionSend_to_Laser_triggered()
{
    machine->Commands().Send();
}
void MainWindow::on_actionSave_cut_file_triggered()
{
    machine->Commands().SaveCutFile();
}
void MainWindow::on_actionFrame_Laser_triggered()
{
    machine->Commands().Frame();
}
void MainWindow::on_actionRubber_Band_Frame_Laser_triggered()
{
    machine->Commands().RubberBandFrame();
}
void MainWindow::on_actionHome_Laser_triggered()
{
    machine->Commands().Home();
}
void MainWindow::on_actionPause_Laser_triggered()
{
    machine->Commands().Pause();
}
void MainWindow::on_actionStop_Laser_triggered()
{
    machine->Commands().Stop();
}
void MainWindow::actionGet_Controller_Info_Triggered()
{
    JobCommands::ShowControllerInfo(this);
}
bool MainWindow::StopJobFromPanel()
{
    return machine->Commands().StopFromPanel();
}

void MainWindow::SetCurrentDevice(UserDeviceDef* device, const QString& portText, bool doConnect)
{
    machine->SetCurrentDevice(device, portText, doConnect);
}
void MainWindow::CloseCurrentDevice()
{
    machine->CloseCurrentDevice();
}
void MainWindow::SetVerboseConsole(bool on)
{
    machine->SetVerboseConsole(on);
}
void MainWindow::on_actionDevice_Settings_triggered()
{
    machine->EditDeviceSettings(this);
}
void MainWindow::f3_action_triggered()
{
    on_actionDevice_Settings_triggered();
}
void MainWindow::on_actionMachine_Settings_triggered()
{
    machine->EditMachineSettings(this);
}
void MainWindow::MakeFrameSettings(JobSettings& settings, const Point2& position, float startZ) const
{
    machine->MakeFrameSettings(settings, position, startZ);
}
bool MainWindow::FrameRectangle(const Rect2& rectangle, float value)
{
    return machine->FrameRectangle(rectangle, value);
}
bool MainWindow::FrameOutline(const QList<QPointF>& points, const JobSettings& settings, float value)
{
    return machine->FrameOutline(points, settings, value);
}
bool MainWindow::ComputeFrameHull(ConvexHull& hull, int mode, bool boundsOnly)
{
    return machine->ComputeFrameHull(hull, mode, boundsOnly);
}
void MainWindow::AdjustBoundsForToolOffset(Rect2& bounds, const CutSetting* operation)
{
    MachineSession::AdjustBoundsForToolOffset(bounds, operation);
}
void MainWindow::RestorePanelVisibility()
{
    machineHost->RestorePanelVisibility();
}
void MainWindow::SetControlPanelDevice(UserDeviceDef* device)
{
    machineHost->SetControlPanelDevice(device);
}
void MainWindow::on_actionDevice_Management_triggered()
{
    machine->JobControl().Dock().onPbDevicesClicked();
}

// ---- The command port and the REST servers.

void MainWindow::readCommandData()
{
    machine->CommandPort().ReadPending();
}
void MainWindow::SetupRest()
{
    machineHost->SetupRest();
}
void MainWindow::restImportFile(
    const QString& filePath, bool groupShapes, const ToolPosition& position, const QString& origin)
{
    machine->Rest().ImportFile(filePath, groupShapes, position, origin);
}
void MainWindow::restOpenFile(const QString& filePath)
{
    machine->Rest().OpenFile(filePath);
}
void MainWindow::restStartJob()
{
    machine->Rest().StartJob();
}
void MainWindow::pendantRepairFirewall()
{
    machine->Rest().RepairFirewall();
}

// ---- The G-code list, the job road and the job-control dock.

void MainWindow::PromptFindInGCode()
{
    machine->GCodeList().PromptFind();
}
void MainWindow::FindNextInGCode()
{
    machine->GCodeList().FindNext();
}
void MainWindow::FindPreviousInGCode()
{
    machine->GCodeList().FindPrevious();
}
void MainWindow::FindInGCode(bool forward)
{
    machine->GCodeList().Find(forward);
}
void MainWindow::ListOperation_LineChanged(const QModelIndex& current, const QModelIndex&)
{
    machine->GCodeList().FollowLine(current);
}
bool MainWindow::RequestJob(int mode, CutBuilder* builder)
{
    return machine->Road().Dispatcher().RequestJob(mode, builder);
}
bool MainWindow::RunJob(JobRequest* request, CutBuilder* builder)
{
    return machine->Road().Dispatcher().RunJob(request, builder);
}
bool MainWindow::GenerateJob(const QList<Shape*>& shapes, const Rect2& bounds, JobRequest* request,
    int originKind, CutBuilder* builder)
{
    return machine->Road().Dispatcher().GenerateJob(shapes, bounds, request, originKind, builder);
}
void MainWindow::RunGCodeFile(QWidget* parent)
{
    machine->Road().Dispatcher().RunGCodeFile(parent ? parent : this);
}
void MainWindow::AppendJobLog(const QString& sentFile)
{
    machine->Road().Dispatcher().AppendJobLog(sentFile);
}
JobControlWidget* MainWindow::jobControlDock() const
{
    return ui->dwBottom;
}
void MainWindow::UpdateStartButton()
{
    machine->JobControl().UpdateStartButton();
}
void MainWindow::OnProtocolMessage(qint32 code, const QString& text)
{
    // Called from the stream thread too: nothing here may touch a widget.
    machine->Messages().Post(code, text);
}

// ---- The settings window and the preview tool's build.

void MainWindow::on_actionSettingsMenu_triggered()
{
    machineHost->ShowSettingsDialog();
}
void MainWindow::on_actionSettingsTool_triggered()
{
    machineHost->ShowSettingsDialog();
}
void MainWindow::ShowSettingsDialog()
{
    machineHost->ShowSettingsDialog();
}

// ---- The design view's job checks.

CutSetting* MainWindow::SelectedOperation() const
{
    return machineHost->SelectedOperation();
}
