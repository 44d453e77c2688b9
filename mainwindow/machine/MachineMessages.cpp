// The protocol's messages: queued from any thread, turned into status texts,
// console lines, the error banner and queued prompts on the GUI thread.

#include "mainwindow/machine/MachineSession.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCControlWidget.h"
#include "machine/widgets/JobControlWidget.h"

#include <QCoreApplication>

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

void MachineSession::DrainMessages()
{
    // One entry at a time: a prompt or banner never holds the queue's lock,
    // and what the stream thread appends meanwhile is handled in this drain.
    ProtocolMessageQueue::Entry entry;
    while (messageQueue.TakeFirst(entry))
        HandleMessage(entry.code, entry.text);
}

void MachineSession::HandleMessage(qint32 code, const QString& text)
{
    Protocol* protocol = theApp.protocol;
    if (protocol && !protocol->CanCommunicate()) {
        host.showStatusText(text);
        return;
    }
    if (code >= MsgCode_Error) {
        // A jog past the travel is routine: neither its error nor the
        // meaning that follows it brings the console forward.
        const bool jogLimit = protocol
            && (protocol->IsJogLimitError(text)
                || (code == MsgCode_Error && protocol->IsJogLimitError(pendingDeviceError)));
        if (!jogLimit) host.raiseConsole();
    } else if (code == MsgCode_Status) {
        host.showStatusText(text);
    } else if (code == MsgCode_PauseRequest) {
        host.queuePrompt(MachinePrompt::PauseRequest, text);
    } else if (code == MsgCode_SizeMismatch) {
        host.queuePrompt(MachinePrompt::SizeMismatch, text);
    }

    if (code == MsgCode_JobEnded && IsDeviceError(text)) {
        pendingDeviceError = text;
        host.showDeviceError(
            text, QCoreApplication::translate("MainWindow", "Device reported an error."), IsAlarm(text));
        LastDeviceAlarm = text;
    } else if (code == MsgCode_Error && !pendingDeviceError.isEmpty()) {
        host.showDeviceError(pendingDeviceError, text, IsAlarm(pendingDeviceError));
        LastDeviceAlarm = text;
        pendingDeviceError.clear();
    }

    host.appendConsoleLine(text, code);

    const Preferences* prefs = host.machinePreferences();
    if (!prefs) return;
    if (prefs->ShowAlarm2Helper && text == QLatin1String("ALARM:2")) {
        host.queuePrompt(MachinePrompt::Alarm2Help, text);
        return;
    }
    if (prefs->ShowConnectionLostHelper
        && text == QCoreApplication::translate("gcode_thread", "Connection lost"))
        host.queuePrompt(MachinePrompt::ConnectionLostHelp, JobControlWidget::LinkDescription(protocol));
}

void MachineSession::Tick(CNCControlWidget* controlPanel)
{
    Protocol* protocol = theApp.protocol;
    if (!protocol) return;
    if (controlPanel) {
        controlPanel->setJobRunning(IsJobStreaming(protocol));
        controlPanel->ShowMaximumJogRates(protocol->MaximumJogRate(0), protocol->MaximumJogRate(2));
        controlPanel->ShowHomingOff(protocol->IsConnected() && protocol->ReportsHomingOff());
        controlPanel->ShowMotionLocked(JobControlWidget::IsControllerLocked(protocol));
    }
    DrainMessages();
}
