// Services of the window for running jobs: the small requests of the job
// panels.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCControlDock.h"

bool MainWindow::IsControlMode() const
{
    return ui->operationsView->isVisible();
}

void MainWindow::ResetOverrides()
{
    // The machine control keeps both percentages atomic and queues the
    // read-outs' update to the GUI thread.
    if (TheMachineControl) TheMachineControl->ResetOverridePercents();
}

void MainWindow::FocusMoveDock()
{
    if (!m_controlDock) return;
    m_controlDock->setFocus();
    m_controlDock->raise();
}
