// The window's heartbeat: every 250 ms it ends an idle tool mode, refreshes
// the job panels from the protocol and turns the protocol's queued messages
// into status texts, console lines, the error banner and queued prompts.

#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/ToolMode.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "machine/widgets/JobControlWidget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QTimerEvent>

namespace {

bool IsDeviceError(const QString& text)
{
    return text.startsWith(QLatin1String("ALARM:"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("error:"), Qt::CaseInsensitive);
}

bool IsAlarm(const QString& text)
{
    return text.startsWith(QLatin1String("ALARM:"), Qt::CaseInsensitive);
}

} // namespace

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

void MainWindow::DrainProtocolMessages()
{
    // One entry at a time: a prompt or banner never holds the queue's lock,
    // and what the stream thread appends meanwhile is handled in this drain.
    ProtocolMessageQueue::Entry entry;
    while (messageQueue.TakeFirst(entry))
        HandleProtocolMessage(entry.code, entry.text);
}

void MainWindow::HandleProtocolMessage(qint32 code, const QString& text)
{
    Protocol* protocol = theApp.protocol;
    if (protocol && !protocol->CanCommunicate()) {
        if (statusLabel) statusLabel->setText(text);
        return;
    }
    if (code >= MsgCode_Error) {
        if (!(protocol && protocol->IsJogLimitError(text)) && showConsole) showConsole();
    } else if (code == MsgCode_Status) {
        if (statusLabel) statusLabel->setText(text);
    } else if (code == MsgCode_PauseRequest) {
        pendingMachineStatus = text;
        QTimer::singleShot(50, this, &MainWindow::ShowMachineStatusMsg);
    } else if (code == MsgCode_SizeMismatch) {
        QTimer::singleShot(50, this, &MainWindow::ShowMachineSizeMismatch);
    }

    if (code == MsgCode_JobEnded && IsDeviceError(text)) {
        pendingDeviceError = text;
        if (showDeviceError) showDeviceError(text, tr("Device reported an error."), IsAlarm(text));
        LastDeviceAlarm = text;
    } else if (code == MsgCode_Error && !pendingDeviceError.isEmpty()) {
        if (showDeviceError) showDeviceError(pendingDeviceError, text, IsAlarm(pendingDeviceError));
        LastDeviceAlarm = text;
        pendingDeviceError.clear();
    }

    if (consoleLine) consoleLine(text, code);

    if (!m_preferences) return;
    if (m_preferences->ShowAlarm2Helper && text == QLatin1String("ALARM:2")) {
        QTimer::singleShot(50, this, &MainWindow::ShowAlarm2Help);
        return;
    }
    if (m_preferences->ShowConnectionLostHelper
        && text == QCoreApplication::translate("gcode_thread", "Connection lost")) {
        lostLinkName = JobControlWidget::LinkDescription(protocol);
        QTimer::singleShot(50, this, &MainWindow::ShowConnectionLostHelp);
    }
}
