// The window's heartbeat: every 250 ms it ends an idle tool mode, refreshes
// the job panels from the protocol and has the machine session update the
// control panel and turn the protocol's queued messages into status texts,
// console lines, the error banner and queued prompts.

#include "mainwindow/MainWindow.h"

#include "core/AppContext.h"
#include "editor/ToolMode.h"
#include "machine/widgets/CNCControlDock.h"

#include <QTimer>
#include <QTimerEvent>

void MainWindow::timerEvent(QTimerEvent* event)
{
    if (tick.suspended) return;
    if (event->timerId() != tick.timerId) {
        // Other timers of the window only poll the command port.
        if (machine->commandPortPoll) machine->commandPortPoll();
        QMainWindow::timerEvent(event);
        return;
    }
    if (tick.ToolIdleOver()) SetToolMode(ToolMode_Select);
    machine->WindowTick(m_controlDock ? m_controlDock->controlWidget() : nullptr);
}
