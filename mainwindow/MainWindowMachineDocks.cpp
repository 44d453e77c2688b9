// The centre finder: a modeless tool while the head moves. The console, the
// macros dock and the print-and-cut wizard are built in
// machine/WindowMachineHost.cpp.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "core/AppContext.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/JobControlWidget.h"
#include "ui/assistants/CenterFinderDialog.h"

void MainWindow::on_actionCenter_Finder_triggered()
{
    auto* dialog = new CenterFinderDialog(this);
    dialog->pLaserComm = theApp.protocol;
    const int previousMode = ToolMode();
    // The head moves while the finder is open: the machine panel and the
    // job panel with its Stop stay usable.
    QList<QWidget*> allowed { centralWidget(), ui->dwBottom };
    if (m_controlDock) allowed.append(m_controlDock);
    OpenModelessTool(dialog, allowed, [this, previousMode](int) { SetToolMode(previousMode); });
}
