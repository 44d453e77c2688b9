// The window's heartbeat: every 250 ms it ends an idle tool mode, refreshes
// the job panels from the protocol and has the machine session turn the
// protocol's queued messages into status texts, console lines, the error
// banner and queued prompts.

#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "core/AppContext.h"
#include "editor/ToolMode.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"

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
    if (theApp.protocol) TickProtocol();
    if (followConsoleAlarm) followConsoleAlarm();
    // A second start hands its files over the command port: it is polled
    // also while no device is connected, so that a fresh install opens them.
    if (commandPortPoll) commandPortPoll();
}

void MainWindow::TickProtocol()
{
    Protocol* protocol = theApp.protocol;
    if (m_controlDock) {
        CNCControlWidget* control = m_controlDock->controlWidget();
        control->setJobRunning(IsJobStreaming(protocol));
        control->ShowMaximumJogRates(protocol->MaximumJogRate(0), protocol->MaximumJogRate(2));
        control->ShowHomingOff(protocol->IsConnected() && protocol->ReportsHomingOff());
    }
    DrainProtocolMessages();
}
