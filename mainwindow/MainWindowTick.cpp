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
    if (tickSuspended) return;
    if (autoSaveTimerId && event->timerId() == autoSaveTimerId) {
        AutoSaveTick();
        return;
    }
    if (event->timerId() != tickTimerId) {
        // Other timers of the window only poll the command port.
        if (commandPortPoll) commandPortPoll();
        QMainWindow::timerEvent(event);
        return;
    }
    if (toolIdleTimeoutMs > 0 && toolIdleTimer.elapsed() > toolIdleTimeoutMs) SetToolMode(ToolMode_Select);
    if (refreshJobControl) refreshJobControl();
    if (theApp.protocol) machine->Tick(m_controlDock ? m_controlDock->controlWidget() : nullptr);
    if (followConsoleAlarm) followConsoleAlarm();
    // A second start hands its files over the command port: it is polled
    // also while no device is connected, so that a fresh install opens them.
    if (commandPortPoll) commandPortPoll();
}
