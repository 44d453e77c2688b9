#include "CoreGui/laser/Protocol_GCode_Thread.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Connection_Serial.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "CoreGui/laser/Protocol_GCode_Thread_Grbl.h"
#include "CoreGui/laser/Protocol_GCode_Thread_Marlin.h"
#include "CoreGui/laser/Protocol_GCode_Thread_RepRap.h"
#include "CoreGui/laser/Protocol_GCode_Thread_Smoothie.h"
#include "app/DebugLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

std::atomic<int> acknowledgedLineCount{0};

namespace {
QByteArray WithoutComment(QByteArray code)
{
    const qsizetype semi = code.indexOf(';');
    if (semi >= 0)
        code.truncate(semi);
    const qsizetype paren = code.indexOf('(');
    if (paren >= 0)
        code.truncate(paren);
    return code.trimmed();
}
} // namespace

Protocol_GCode_Thread::Protocol_GCode_Thread(Protocol_GCode_Base* p, int f) : protocol(p), flavor(f)
{
    realtimeCommands = {{qint8(0x18), Realtime_Reset}, {qint8('!'), Realtime_Pause}, {qint8('~'), Realtime_Resume}};
    metricModalCode = WithoutComment(p->MetricModalCommand());
    imperialModalCode = WithoutComment(p->ImperialModalCommand());
    isGrblFamily = p->IsGrblFamily();
    isMarlin = f == Flavor_Marlin;
    isRepRap = f == Flavor_RRF;
    isSmoothie = f == Flavor_Smoothie;
    isWeCreat = f == Flavor_WeCreat || f == Flavor_WeCreatHttp;
    isFluidNC = f == Flavor_FluidNC;
}

Protocol_GCode_Thread::~Protocol_GCode_Thread()
{
    if (isRunning()) {
        stopThread = true;
        wait();
    }
}

Protocol_GCode_Thread* CreateStreamThread(Protocol_GCode_Base* protocol, int flavor)
{
    Protocol_GCode_Thread* t = nullptr;
    switch (flavor) {
    case Flavor_Grbl:
    case Flavor_GrblM3:
    case Flavor_GerbilStm:
        t = new Protocol_GCode_Thread_Grbl(protocol, flavor);
        break;
    case Flavor_GrblHal:
    case Flavor_FluidNC: {
        t = new Protocol_GCode_Thread_Grbl(protocol, flavor);
        QMap<qint8, int> table = t->RealtimeCommands();
        const QMap<qint8, int> extra = Protocol_GCode_Thread_Grbl::HalTable();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            table.insert(it.key(), it.value());
        t->SetRealtimeCommands(table);
        break;
    }
    case Flavor_WeCreat:
    case Flavor_WeCreatHttp:
        t = new Protocol_GCode_Thread_Grbl(protocol, flavor);
        t->SetRealtimeCommands({{qint8(0x18), Realtime_Reset}, {qint8('!'), Realtime_Pause}, {qint8('~'), Realtime_Resume}});
        break;
    case Flavor_Smoothie:
        t = new Protocol_GCode_Thread_Smoothie(protocol, flavor);
        break;
    case Flavor_Marlin:
        t = new Protocol_GCode_Thread_Marlin(protocol, flavor);
        break;
    case Flavor_RRF:
        t = new Protocol_GCode_Thread_RepRap(protocol, flavor);
        break;
    default:
        break;
    }
    return t;
}

bool Protocol_GCode_Thread::IsRealtimeCommand(const QByteArray& line) const
{
    if (line.size() == 2 && line[1] != '\n')
        return false;
    if (line.size() != 1 && line.size() != 2)
        return false;
    return realtimeCommands.contains(qint8(line[0]));
}

void Protocol_GCode_Thread::QueueRealtime(const QByteArray& bytes)
{
    {
        QMutexLocker lock(&realtimeMutex);
        realtimeQueue.append(bytes);
    }
    WakeForRealtime();
}

void Protocol_GCode_Thread::PostRealtimeChar(char byte)
{
    {
        QMutexLocker lock(&realtimeMutex);
        realtimeQueue.append(byte);
    }
    WakeForRealtime();
}

void Protocol_GCode_Thread::WakeForRealtime()
{
    // A thread sleeping until the next reply writes the byte now instead.
    if (Connection* c = protocol->GetConnection())
        c->NoteActivity();
}

bool Protocol_GCode_Thread::StopThread(int waitMs)
{
    stopThread = true;
    return wait(waitMs);
}

void Protocol_GCode_Thread::Terminate()
{
    terminate();
    wait();
}

void Protocol_GCode_Thread::SetMetricModalCommand(const QByteArray& command)
{
    QMutexLocker lock(&modalMutex);
    metricModalCode = WithoutComment(command);
}

void Protocol_GCode_Thread::SetImperialModalCommand(const QByteArray& command)
{
    QMutexLocker lock(&modalMutex);
    imperialModalCode = WithoutComment(command);
}

QMap<int, float> Protocol_GCode_Thread::FirmwareSettings() const
{
    QMutexLocker lock(&settingsMutex);
    return firmwareSettings;
}

QString Protocol_GCode_Thread::FirmwareText() const
{
    QMutexLocker lock(&firmwareMutex);
    return firmwareText;
}

void Protocol_GCode_Thread::SetFirmwareVersion(const QString& text)
{
    {
        QMutexLocker lock(&firmwareMutex);
        firmwareText = text;
    }
    // The protocol's own copy is written on its thread.
    Protocol_GCode_Base* p = protocol;
    QMetaObject::invokeMethod(
        p, [p, text] { p->firmwareVersion = text; p->updateDeviceType(text); }, Qt::QueuedConnection);
}

void Protocol_GCode_Thread::TraceState(const char* text) const
{
    if (DebugLogEnabled)
        qDebug().noquote() << text << " busy: " << busy.load() << " state: " << linkState.load();
}

void Protocol_GCode_Thread::PostMessage(int code, const QString& text) const
{
    if (protocol->msgCallback)
        protocol->msgCallback->PostMessage(code, text);
}

void Protocol_GCode_Thread::PostBytes(int code, const QByteArray& bytes) const
{
    if (protocol->msgCallback)
        protocol->msgCallback->PostBytes(code, bytes);
}

bool Protocol_GCode_Thread::LinkLost() const
{
    return !connection || !connection->IsConnected() || connection->LinkDrops() != linkDropsSeen;
}

bool Protocol_GCode_Thread::WriteBytes(const QByteArray& bytes, int echoCode)
{
    if (!connection || bytes.isEmpty())
        return bytes.isEmpty();
    connection->WaitForSendSpace(int(bytes.size()));
    const int sent = connection->Send(bytes.constData(), int(bytes.size()));
    if (echoCode != 0 && echoTraffic)
        PostBytes(echoCode, bytes);
    return sent == bytes.size();
}

bool Protocol_GCode_Thread::TakeProbePoint(ProbeResult& out)
{
    QMutexLocker lock(&probeMutex);
    if (probeResults.isEmpty())
        return false;
    out = probeResults.takeLast();
    return true;
}

void Protocol_GCode_Thread::ClearProbeResults()
{
    QMutexLocker lock(&probeMutex);
    probeResults.clear();
}

int Protocol_GCode_Thread::ProbeResultCount()
{
    QMutexLocker lock(&probeMutex);
    return int(probeResults.size());
}

void Protocol_GCode_Thread::AppendProbeResult(const ProbeResult& result)
{
    QMutexLocker lock(&probeMutex);
    probeResults.append(result);
}

bool Protocol_GCode_Thread::WaitForCommandResult(int timeoutMs)
{
    std::shared_future<bool> f = commandResult.Take();
    try {
        if (f.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
            return false;
        return f.get();
    } catch (const std::future_error&) {
        return false;
    }
}

void Protocol_GCode_Thread::PublishWorkOffsetKnown(bool on)
{
    protocol->workOffsetKnown = on;
}

void Protocol_GCode_Thread::HandleLinkDrop()
{
    linkState = LINK_WAIT_PORT;
    connected = false;
    busy = false;
    deviceWorking = false;
    msleep(20);
    TraceState("Disconnecting...");
    firmwareIdentified = false;
    deviceResponded = false;
    PublishWorkOffsetKnown(false);
    // A command that was waiting for its reply will never get one.
    if (!protocol->commandSlotFree)
        protocol->CompleteItem(false);
}

void Protocol_GCode_Thread::ConnectStepAction()
{
    switch (connectStep.load()) {
    case 0:
        connectStep = 1;
        if (isGrblFamily || isWeCreat) {
            qDebug() << "issuing buffer check";
            protocol->pendingCommand = "$I\n";
            SendPendingCommand();
        } else if (isXTool) {
            qDebug() << "issuing device check";
            protocol->pendingCommand = "M2002\nM99\n";
            SendPendingCommand();
        }
        break;
    case 1:
        connectStep = 2;
        if (isGrblFamily && allowSettingsFetch) {
            qDebug() << "issuing settings query";
            protocol->pendingCommand = "$$\n";
            SendPendingCommand();
        }
        break;
    case 2:
        connectStep = 3;
        if (protocol->HasFirmwareSettings())
            protocol->OnMachineIdle();
        break;
    case 3:
        connectStep = 6;
        protocol->RunOnConnectCommands();
        if (protocol->homeOnConnect) {
            busy = true;
            protocol->commandSlotFree = false;
            protocol->commandPending = false;
            protocol->lastJobComplete = false;
            PostMessage(0, QCoreApplication::translate("gcode_thread", "Homing"));
            WriteBytes(protocol->HomeCommand(), -11);
            linkState = LINK_AWAIT_REPLY;
            TraceState("Waiting for response...");
        }
        break;
    default:
        break;
    }
}

void Protocol_GCode_Thread::WriteStopCommand(const QByteArray& command)
{
    if (command.isEmpty())
        return;
    if (IsRealtimeCommand(command)) {
        WriteBytes(command.left(1), 0);
        if (echoTraffic)
            PostBytes(-12, command.left(1));
        ApplyRealtimeEffects(command.left(1));
        return;
    }
    WriteBytes(command, -11);
    // Nothing else goes out until the controller has answered.
    busy = true;
    ++stopRepliesUnanswered;
}

void Protocol_GCode_Thread::StopSequence()
{
    stopRequested = false;
    stopRepliesUnanswered = 0;
    protocol->commandIsStream = false;
    protocol->commandPending = false;
    qDebug() << "User abort";
    // The stop commands are written past the command slot: their replies must
    // not turn the stopped job's result into a success.
    const QByteArray abort = protocol->AbortCommand(0);
    const bool abortResets = IsRealtimeCommand(abort) && realtimeCommands.value(qint8(abort[0])) == Realtime_Reset;
    const QByteArray hold = protocol->PauseCommand();
    if (abortResets && IsRealtimeCommand(hold) && realtimeCommands.value(qint8(hold[0])) == Realtime_Pause) {
        // A feed hold first lets the machine slow down: a reset while it still
        // moves loses its position. On an idle machine the reset undoes the hold.
        WriteBytes(hold.left(1), 0);
        if (echoTraffic)
            PostBytes(-12, hold.left(1));
    }
    msleep(200);
    WriteStopCommand(abort);
    msleep(200);
    WriteStopCommand(protocol->ToolCommand(false));
    if (protocol->SupportsOverrides())
        WriteStopCommand(protocol->EndCommand());
    // Each stop line is answered before anything else may start: a late "ok"
    // read by the next job's sender would count as one of its own lines.
    QElapsedTimer drain;
    drain.start();
    while (stopRepliesUnanswered > 0 && !stopThread && drain.elapsed() < StopDrainMs && connection
           && connection->IsConnected())
        ProcessReplies();
    stopRepliesUnanswered = 0;
    linkState = LINK_READY;
}

void Protocol_GCode_Thread::run()
{
    connected = false;
    portFailureReported = false;
    progress = 1.0f;
    targetBufferSize = protocol->targetBufferSize;
    clusterSize = 8;
    connection = protocol->GetConnection();
    streamSeconds = chunkSeconds = remainingSeconds = -1.0f;
    jobTimeEstimate = 0.0f;
    firmwareIdentified = deviceResponded = false;
    ClearProbeResults();
    const QByteArray wakeUp = "G0\n";
    PostMessage(0, QCoreApplication::translate("gcode_thread", "Waiting for connection..."));
    TraceState("starting");
    QElapsedTimer fastPollTimer;
    bool motionSeen = false;
    bool fastWasOn = false;

    while (!stopThread) {
        echoTraffic = protocol->showAllCommands.load();
        const bool pollStatus = protocol->pollStatus;
        const bool pollFast = protocol->pollFast;
        if (pollFast && !fastWasOn) {
            fastPollTimer.restart();
            motionSeen = false;
        }
        fastWasOn = pollFast;
        if (!connection)
            connection = protocol->GetConnection();

        switch (linkState.load()) {
        case LINK_WAIT_PORT:
            if (connection && connection->IsConnected()) {
                linkDropsSeen = connection->LinkDrops();
                linkState = LINK_CONNECTING;
                msleep(100);
                connectStep = 0;
                TraceState("Attempting to connect");
                firmwareIdentified = deviceResponded = false;
                wakeUpsUnanswered = 0;
            } else {
                msleep(20);
                if (connection && connection->GetType() == 0) {
                    auto* serial = static_cast<Connection_Serial*>(connection);
                    if (!portFailureReported && serial->targetPortOpenFailed) {
                        PostMessage(0, QCoreApplication::translate("gcode_thread", "Port failed to open - already in use?"));
                        portFailureReported = true;
                    }
                    // The search goes on (the device may be plugged in), but the
                    // user learns why nothing connects.
                    if (!portMissingReported && serial->targetPortMissing) {
                        PostMessage(0, QCoreApplication::translate("gcode_thread", "Port not found: %1")
                                           .arg(serial->targetPortName));
                        portMissingReported = true;
                    }
                }
            }
            break;
        case LINK_CONNECTING:
            if (busy) {
                TraceState("Waiting for not busy...");
                msleep(20);
                break;
            }
            TraceState("Connecting...");
            connected = true;
            if (deviceResponded) {
                // Every wake-up the device took gets its "ok"; one read only
                // after the set-up queries went out would answer them instead.
                if (wakeUpsUnanswered > 0 && wakeUpTimer.elapsed() < WakeUpDrainMs) {
                    ProcessReplies();
                    break;
                }
                wakeUpsUnanswered = 0;
                linkState = LINK_READY;
                portFailureReported = false;
                portMissingReported = false;
            } else {
                WriteBytes(wakeUp, 0);
                ++wakeUpsUnanswered;
                wakeUpTimer.start();
                if (echoTraffic)
                    PostBytes(0, wakeUp);
                // Replies are read as they come for the whole interval, so an
                // answer that takes longer than a moment is not taken for
                // silence and the device is not woken a second time.
                while (!deviceResponded && !stopThread && wakeUpTimer.elapsed() < WakeUpIntervalMs
                       && connection->IsConnected())
                    ProcessReplies();
            }
            break;
        case LINK_READY: {
            FlushSendBuffer();
            if (!busy && connectStep < 6) {
                ConnectStepAction();
                break;
            }
            if (!statusTimer.isValid() && (pollStatus || pollFast))
                statusTimer.start();
            if (!protocol->commandPending) {
                if (!deviceResponded) {
                    ProcessReplies();
                    break;
                }
                const qint64 interval = pollFast ? 150 : 500;
                if ((pollStatus || pollFast) && statusTimer.isValid() && statusTimer.elapsed() >= interval) {
                    if (!statusPollSuspended) {
                        const QByteArray query = protocol->GetPositionCommand();
                        if (!query.isEmpty()) {
                            if (IsRealtimeCommand(query)) {
                                PostRealtimeChar(query[0]);
                            } else {
                                WriteBytes(query, 0);
                                ReadReplies(connection ? connection->GetPollInterval() : 200);
                            }
                        }
                    }
                    statusTimer.restart();
                    if (pollFast) {
                        const int s = firmwareState;
                        if (s == 2 || s == 4)
                            motionSeen = true;
                        const qint64 t = fastPollTimer.elapsed();
                        if ((s == 1 && (motionSeen || t > 500)) || (s == 0 && t > 500) || t > 30000)
                            protocol->pollFast = false;
                    }
                } else {
                    ProcessReplies();
                }
            } else if (!protocol->commandIsStream) {
                TrackUnitsMode();
                SendPendingCommand();
            } else {
                PostMessage(0, QCoreApplication::translate("gcode_thread", "Starting stream"));
                linkState = LINK_STREAMING;
                transferMode = protocol->transferMode;
                haltRequested = false;
                resetDuringJob = false;
                DispatchJobChunks();
                // A job the controller halted still has lines in its buffer
                // and planner: they are stopped the way the user's Stop does.
                // After a reset there is nothing left to stop.
                if (stopRequested || haltRequested) {
                    if (resetDuringJob || stopThread)
                        stopRequested = false;
                    else
                        StopSequence();
                }
                if (pollStatus)
                    statusTimer.restart();
            }
            break;
        }
        case LINK_AWAIT_REPLY:
            FlushSendBuffer();
            ProcessReplies();
            break;
        case LINK_STREAMING:
            linkState = LINK_READY;
            break;
        default:
            break;
        }

        if (linkState != LINK_WAIT_PORT && LinkLost()) {
            HandleLinkDrop();
            if (connection)
                linkDropsSeen = connection->LinkDrops();
        }
    }
    busy = false;
    deviceWorking = false;
    statusReplySignals[0].Fulfil(false);
    statusReplySignals[1].Fulfil(false);
    commandResult.Fulfil(false);
}
