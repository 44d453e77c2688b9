// The device settings and machine (controller) settings commands: the
// machine session's; the Devices command is the job-control dock's button.
#include "mainwindow/MainWindow.h"

#include "machine/widgets/JobControlWidget.h"

void MainWindow::on_actionDevice_Management_triggered()
{
    jobControlDock()->onPbDevicesClicked();
}
