// The window's machine slots and members, forwarded to the machine session.

#include "mainwindow/MainWindow.h"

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
