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

#include <algorithm>
#include <cmath>

std::atomic<int> acknowledgedLineCount { 0 };

namespace {
QString NoAnswerAtConnectText()
{
    return QCoreApplication::translate("gcode_thread",
        "The controller does not answer: neither the wake-up lines nor a reset got a reply. Check that it "
        "is on, and the port and its speed.");
}

QString NotUnlockedText()
{
    return QCoreApplication::translate("gcode_thread",
        "The controller did not answer the reset: it was not unlocked. Check the machine and its link.");
}

QByteArray WithoutComment(QByteArray code)
{
    const qsizetype semi = code.indexOf(';');
    if (semi >= 0) code.truncate(semi);
    const qsizetype paren = code.indexOf('(');
    if (paren >= 0) code.truncate(paren);
    return code.trimmed();
}
} // namespace

Protocol_GCode_Thread::Protocol_GCode_Thread(Protocol_GCode_Base* p, int f)
    : protocol(p)
    , flavor(f)
{
    realtimeCommands = { { qint8(0x18), Realtime_Reset }, { qint8('!'), Realtime_Pause },
        { qint8('~'), Realtime_Resume } };
    metricModalCode = WithoutComment(p->MetricModalCommand());
    imperialModalCode = WithoutComment(p->ImperialModalCommand());
    isGrblFamily = p->IsGrblFamily();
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
        t->SetRealtimeCommands({ { qint8(0x18), Realtime_Reset }, { qint8('!'), Realtime_Pause },
            { qint8('~'), Realtime_Resume } });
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
    if (line.size() == 2 && line[1] != '\n') return false;
    if (line.size() != 1 && line.size() != 2) return false;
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
    if (Connection* c = protocol->GetConnection()) c->NoteActivity();
}

bool Protocol_GCode_Thread::StopThread(int waitMs)
{
    stopThread = true;
    WakeForRealtime();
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

bool Protocol_GCode_Thread::FirmwareSetting(int number, float& value) const
{
    QMutexLocker lock(&settingsMutex);
    const auto it = firmwareSettings.constFind(number);
    if (it == firmwareSettings.cend()) return false;
    value = it.value();
    return true;
}

void Protocol_GCode_Thread::SetStopClosingLines(const QByteArray& lines)
{
    QMutexLocker lock(&stopMutex);
    stopClosingLines = lines;
}

QString Protocol_GCode_Thread::MachineStateText() const
{
    QMutexLocker lock(&stateMutex);
    return stateText;
}

void Protocol_GCode_Thread::RequestResume(char byte)
{
    resumeByte = byte;
    resumeRestart = true;
    resumeRequested = true;
    WakeForRealtime();
}

int DwellMilliseconds(const QByteArray& line)
{
    // The dwell word ("G4", "G04") and its P value. Every job line is looked
    // at, so nothing is copied and a number is converted only when it may be 4:
    // a short one without the digit 4 never is.
    const auto isNumberChar = [](char c) { return isdigit(uchar(c)) || c == '.'; };
    const qsizetype size = line.size();
    qsizetype dwell = -1;
    for (qsizetype i = 0; i < size && dwell < 0; ++i) {
        if (line[i] != 'G' && line[i] != 'g') continue;
        qsizetype e = i + 1;
        bool four = false;
        while (e < size && isNumberChar(line[e]))
            four |= line[e++] == '4';
        if (!four && e - i - 1 <= 15) continue;
        bool ok = false;
        if (line.mid(i + 1, e - i - 1).toDouble(&ok) == 4.0 && ok) dwell = e;
    }
    if (dwell < 0) return 0;
    qsizetype p = dwell;
    while (p < size && line[p] != 'P' && line[p] != 'p')
        ++p;
    if (p >= size) return 0;
    qsizetype e = p + 1;
    while (e < size && isNumberChar(line[e]))
        ++e;
    bool ok = false;
    const double seconds = line.mid(p + 1, e - p - 1).toDouble(&ok);
    return ok && seconds > 0 ? int(seconds * 1000.0) : 0;
}

int ReplyAllowanceMilliseconds(const QByteArray& line)
{
    constexpr int spindleChangeMs = 10000;
    bool spindle = false;
    for (qsizetype i = 0; i + 1 < line.size() && !spindle; ++i) {
        if (line[i] != 'M' && line[i] != 'm') continue;
        qsizetype e = i + 1;
        int value = 0;
        while (e < line.size() && isdigit(uchar(line[e])) && value < 100)
            value = value * 10 + (line[e++] - '0');
        // "M3", "M03", "M5" but not "M30" nor "M3.1".
        spindle = e > i + 1 && (e == line.size() || line[e] != '.') && value >= 3 && value <= 5;
    }
    return DwellMilliseconds(line) + (spindle ? spindleChangeMs : 0);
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
        p,
        [p, text] {
            p->firmwareVersion = text;
            p->updateDeviceType(text);
        },
        Qt::QueuedConnection);
}

void Protocol_GCode_Thread::TraceState(const char* text) const
{
    if (DebugLogEnabled)
        qDebug().noquote() << text << " busy: " << busy.load() << " state: " << linkState.load();
}

void Protocol_GCode_Thread::PostMessage(int code, const QString& text) const
{
    if (protocol->msgCallback) protocol->msgCallback->PostMessage(code, text);
}

void Protocol_GCode_Thread::PostBytes(int code, const QByteArray& bytes) const
{
    if (protocol->msgCallback) protocol->msgCallback->PostBytes(code, bytes);
}

bool Protocol_GCode_Thread::LinkLost() const
{
    return !connection || !connection->IsConnected() || connection->LinkDrops() != linkDropsSeen;
}

bool Protocol_GCode_Thread::WriteBytes(const QByteArray& bytes, int echoCode)
{
    if (!connection || bytes.isEmpty()) return bytes.isEmpty();
    connection->WaitForSendSpace(int(bytes.size()));
    const int sent = connection->Send(bytes.constData(), int(bytes.size()));
    if (echoCode != 0 && echoTraffic) PostBytes(echoCode, bytes);
    return sent == bytes.size();
}

bool Protocol_GCode_Thread::TakeProbePoint(ProbeResult& out)
{
    QMutexLocker lock(&probeMutex);
    if (probeResults.isEmpty()) return false;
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
        if (f.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) return false;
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
    resetSettling = false;
    resumeRequested = false;
    unansweredPoll.invalidate();
    statusSilent = false;
    settingWrites.clear();
    PublishWorkOffsetKnown(false);
    // A command that was waiting for its reply will never get one.
    if (!protocol->commandSlotFree) protocol->CompleteItem(false);
}

void Protocol_GCode_Thread::ConnectStepAction()
{
    switch (connectStep.load()) {
    case 0:
        connectStep = 1;
        if (LineLinkToGrbl() && resetToContinue && !connectResetSent) {
            // Its last lines said it waits for a reset: the queries would go
            // unanswered. The reset leaves its alarm locked. Grbl drops a
            // reset that comes before it enters that wait, which its
            // message line announces: the reset waits a moment for the line.
            while (criticalAlarmClock.isValid() && resetWaitsSeen == resetWaitsAtAlarm
                && criticalAlarmClock.elapsed() < alarmMessageWaitMs && !stopThread && !LinkLost())
                ProcessReplies();
            connectResetSent = true;
            PostMessage(MsgCode_Info,
                QCoreApplication::translate(
                    "gcode_thread", "The controller waits for a reset after its alarm: it is reset once"));
            ResetSilentController();
        }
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
        if (protocol->HasFirmwareSettings()) protocol->OnMachineIdle();
        break;
    case 3: {
        // The set-up counts as over once the step reads 6, and the link as
        // idle unless busy is set: whatever the step tells and takes is in
        // place before that, so nobody sees the end of the set-up without it.
        const bool home = protocol->homeOnConnect && !HomingOffReported();
        if (protocol->homeOnConnect && !home) {
            // Grbl refuses "$H" with homing off ($22=0).
            PostMessage(MsgCode_Info,
                QCoreApplication::translate(
                    "gcode_thread", "Not homing: homing is off on the controller ($22=0)"));
        }
        if (home) {
            // The homing takes the command slot: a command handed over
            // meanwhile (the on-connect block too) would be lost with it.
            busy = true;
            protocol->commandSlotFree = false;
            protocol->commandPending = false;
            protocol->lastJobComplete = false;
            PostMessage(MsgCode_Info, QCoreApplication::translate("gcode_thread", "Homing"));
        }
        connectStep = 6;
        protocol->RunOnConnectCommands();
        if (home) {
            // The command awaited, as its time-out and messages name it.
            protocol->pendingCommand = protocol->HomeCommand();
            homingAwaited = true;
            commandClock.restart();
            reportsAtCommand = statusReports;
            linesAtCommand = linesRead;
            NoteReplyProgress();
            // Awaited before it goes out, as any command (SendPendingCommand).
            linkState = LINK_AWAIT_REPLY;
            WriteBytes(protocol->HomeCommand(), MsgCode_CommandEcho);
            TraceState("Waiting for response...");
        }
        break;
    }
    default:
        break;
    }
}

void Protocol_GCode_Thread::WriteStopCommand(const QByteArray& command)
{
    if (command.isEmpty()) return;
    if (IsRealtimeCommand(command)) {
        WriteBytes(command.left(1), 0);
        if (echoTraffic) PostBytes(MsgCode_RealtimeEcho, command.left(1));
        ApplyRealtimeEffects(command.left(1));
        return;
    }
    WriteBytes(command, MsgCode_CommandEcho);
    // Nothing else goes out until the controller has answered.
    busy = true;
    ++stopRepliesUnanswered;
}

bool Protocol_GCode_Thread::MachineWorking() const
{
    const QString state = MachineStateText();
    if (state.startsWith(QLatin1String("Door"))) return true;
    const int s = firmwareState;
    return s == 2 || s == 3 || s == 4 || s == 5;
}

bool Protocol_GCode_Thread::MachineAtRest() const
{
    const QString state = MachineStateText();
    if (state.startsWith(QLatin1String("Hold"))) return holdComplete;
    // Door:0 waits to resume and Door:1 stands with the door open; Door:2
    // and Door:3 still park or restore.
    if (state.startsWith(QLatin1String("Door")))
        return state == QLatin1String("Door:0") || state == QLatin1String("Door:1");
    for (const char* resting : { "Idle", "Alarm", "Check", "Sleep" })
        if (state.startsWith(QLatin1String(resting))) return true;
    return false;
}

void Protocol_GCode_Thread::PostStatusQuery()
{
    if (IsRealtimeCommand(statusQuery))
        PostRealtimeChar(statusQuery[0]);
    else if (!statusQuery.isEmpty() && connection)
        WriteBytes(statusQuery, 0);
}

bool Protocol_GCode_Thread::ReplyLostWhileIdle(qint64 extraMs) const
{
    return commandClock.isValid() && ReplyLostAtRest(reportsAtCommand, extraMs);
}

bool Protocol_GCode_Thread::ReplyLostAtRest(int reportMark, qint64 extraMs) const
{
    // Two reports since the line went out: the first may answer a query
    // written before it. The rest (idle, and the buffer counts, when the
    // reports carry them, showing nothing held) must have lasted: Grbl
    // reports Idle while it dwells, and a line it has yet to parse is gone
    // from its buffer within moments.
    return isGrblFamily && statusReports - reportMark >= 2 && restingEmptySince.isValid()
        && restingEmptySince.elapsed() > idleReplyTimeoutMs + extraMs;
}

void Protocol_GCode_Thread::NoteLineWritten()
{
    reportsAtWrite = statusReports;
    restingEmptySince.invalidate();
}

void Protocol_GCode_Thread::ResetBeforeCommand()
{
    if (!isGrblFamily || !resetToContinue) return;
    // The user's own command (Home, a macro, a line typed in the console)
    // would go unheard: the reset goes first, and leaves the alarm locked.
    // The command waits in its slot meanwhile; the reset's banner is no
    // reply to it.
    PostMessage(MsgCode_Info,
        QCoreApplication::translate("gcode_thread",
            "The controller waits for a reset after its alarm: it is reset before the command"));
    const bool slotFree = protocol->commandSlotFree;
    ResetSilentController();
    protocol->commandSlotFree = slotFree;
}

bool Protocol_GCode_Thread::LineLinkToGrbl() const
{
    if (!isGrblFamily || !connection) return false;
    const int type = connection->GetType();
    return type == ConnectionType_Serial || type == ConnectionType_TCP || type == ConnectionType_TCP_Relay;
}

bool Protocol_GCode_Thread::ResetSilentController()
{
    bool greeted = false;
    for (int attempt = 0; attempt < 2 && !greeted; ++attempt) {
        const int banners = bannersSeen;
        const int waits = resetWaitsSeen;
        const QByteArray reset(1, '\x18');
        WriteBytes(reset, 0);
        PostBytes(MsgCode_RealtimeEcho, reset);
        ApplyRealtimeEffects(reset);
        wakeUpsUnanswered = 0;
        QElapsedTimer t;
        t.start();
        while (bannersSeen == banners && resetWaitsSeen == waits && t.elapsed() < 2000 && !stopThread
            && !LinkLost())
            ProcessReplies();
        greeted = bannersSeen != banners;
        resetSettling = false;
        // Entering its wait for a reset, Grbl drops one that reached it
        // before: the message line after ours says it was lost.
        if (greeted || resetWaitsSeen == waits || !isGrblFamily || stopThread || LinkLost()) break;
        qDebug() << "reset dropped as the controller entered its wait; resetting again";
    }
    return greeted;
}

bool Protocol_GCode_Thread::IsHomingCommand(const QByteArray& command) const
{
    if (command.size() > 256) return false;
    const QByteArray line = command.trimmed().toUpper();
    if (line.isEmpty()) return false;
    if (isGrblFamily && line.startsWith("$H")) return true;
    const QByteArray home = protocol->HomeCommand().trimmed().toUpper();
    return !home.isEmpty() && line == home;
}

int Protocol_GCode_Thread::HomingAllowanceMs() const
{
    // Unknown rates and travel: as long as a large machine's seek takes.
    constexpr int unknownMs = 120000;
    QMap<int, float> s;
    {
        QMutexLocker lock(&settingsMutex);
        s = firmwareSettings;
    }
    const float seek = s.value(25, 0.0f), locate = s.value(24, 0.0f),
                pullOff = std::max(0.0f, s.value(27, 0.0f));
    const float travelZ = std::fabs(s.value(132, 0.0f));
    const float travelXY = std::max(std::fabs(s.value(130, 0.0f)), std::fabs(s.value(131, 0.0f)));
    if (!(seek > 0.0f) || !(locate > 0.0f) || !(travelXY + travelZ > 0.0f)) return unknownMs;
    // Grbl seeks up to 1.5 times the travel at the seek rate ($25), Z alone
    // and then X and Y together, and each cycle then finds its switches
    // again at the locate rate ($24) within five pull-offs ($27) and pulls
    // off; rates are in units a minute. Twice that leaves room for other
    // cycle orders.
    const double minutes = 1.5 * double(travelZ + travelXY) / seek + 2.0 * 6.0 * pullOff / locate;
    return int(std::clamp(2.0 * minutes * 60000.0, 5000.0, 1800000.0));
}

bool Protocol_GCode_Thread::MachineMoves() const
{
    // A controller that never answered has nothing running.
    if (!connected || !deviceResponded) return false;
    if (jobRunning || stopping || linkState == LINK_STREAMING) return true;
    // A homing cycle moves while Grbl answers nothing at all.
    if (ReplyAwaited() && homingAwaited) return true;
    // Without reports of its state, a command that runs may move it.
    if (statusReports == 0) return busy || resetPending;
    return MachineWorking();
}

bool Protocol_GCode_Thread::ReplyOverdue(qint64 extraMs)
{
    if (!replyClock.isValid()) replyClock.start();
    const qint64 quiet = replyClock.elapsed();
    if (!isGrblFamily) return quiet > qint64(replyTimeoutMs) * 10 + extraMs;
    // A live controller answers status queries even with a full buffer: its
    // state tells a reply held back by motion from one that will not come.
    if (quiet > 1000 && (!watchPoll.isValid() || watchPoll.elapsed() >= 500)) {
        PostStatusQuery();
        watchPoll.restart();
    }
    return quiet > replyTimeoutMs + extraMs;
}

Protocol_GCode_Thread::HoldOutcome Protocol_GCode_Thread::HoldUntilStopped(char holdByte)
{
    // A homing cycle takes no feed hold: only the reset ends it.
    if (firmwareState == 5) return HoldOutcome::NoHold;
    // An alarm stopped the machine already, and after a critical one the
    // controller answers no status query until it is reset.
    if (firmwareState == 6) return HoldOutcome::Rested;
    const QByteArray hold(1, holdByte);
    WriteBytes(hold, 0);
    if (echoTraffic) PostBytes(MsgCode_RealtimeEcho, hold);
    ApplyRealtimeEffects(hold);
    // Two reports after the hold: an answer to a query sent before it may
    // still be on its way and tell of a machine at rest that no longer is.
    const int before = statusReports;
    // A heavy machine may take long to slow down: the stop waits as long as
    // the reports show it decelerating ("Hold:1" with the feed falling or
    // the position still changing), and resets only when they stop coming
    // or stop showing that.
    QElapsedTimer sinceReport, sinceSlowing;
    sinceReport.start();
    sinceSlowing.start();
    int seen = statusReports;
    int positionsSeen = positionReports;
    float lastPosition[3] = { reportedPosition[0], reportedPosition[1], reportedPosition[2] };
    float lastFeed = reportedFeed;
    QElapsedTimer poll;
    QByteArray line;
    HoldOutcome outcome = HoldOutcome::Moving;
    while (!stopThread && !LinkLost()) {
        if (!poll.isValid() || poll.elapsed() >= 50) {
            PostStatusQuery();
            poll.restart();
        }
        FlushSendBuffer();
        const quint64 mark = connection->ActivityMark();
        bool got = false;
        while (connection->ReadLine(line)) {
            got = true;
            ParseStatusReply(line, false, true);
        }
        if (statusReports != seen) {
            seen = statusReports;
            sinceReport.restart();
            const float feed = reportedFeed;
            bool moved = false;
            if (positionReports != positionsSeen) {
                for (int i = 0; i < 3; ++i)
                    moved = moved || std::abs(reportedPosition[i] - lastPosition[i]) > 1e-4f;
                std::copy(reportedPosition, reportedPosition + 3, lastPosition);
                positionsSeen = positionReports;
            }
            const bool slowing = feed >= 0.0f && lastFeed >= 0.0f && feed < lastFeed;
            lastFeed = feed;
            if (MachineStateText().startsWith(QLatin1String("Hold")) && !holdComplete && (moved || slowing))
                sinceSlowing.restart();
        }
        if (statusReports - before >= 2 && MachineAtRest()) return HoldOutcome::Rested;
        if (statusReports - before >= 1 && firmwareState == 5) return HoldOutcome::NoHold;
        if (sinceReport.elapsed() >= holdTimeoutMs) {
            outcome = HoldOutcome::Silent;
            break;
        }
        if (sinceSlowing.elapsed() >= holdTimeoutMs) {
            // Reports that stopped coming a while ago tell of a controller
            // that no longer answers rather than of a machine that moves on.
            if (sinceReport.elapsed() >= std::min(holdTimeoutMs / 2, 1000)) outcome = HoldOutcome::Silent;
            break;
        }
        if (!got) connection->WaitForActivity(mark, 5);
    }
    if (stopThread || LinkLost()) return outcome;
    const QString seconds = QString::number(holdTimeoutMs / 1000.0, 'g', 3);
    if (outcome == HoldOutcome::Silent)
        PostMessage(MsgCode_JobEnded,
            QCoreApplication::translate("gcode_thread",
                "The controller stopped answering during the stop's feed hold (no status report for %1 s); "
                "it is reset now, and the machine's position may be lost.")
                .arg(seconds));
    else
        PostMessage(MsgCode_JobEnded,
            QCoreApplication::translate("gcode_thread",
                "The controller did not report that the machine came to rest or slowed down within %1 s; "
                "it is reset now, and the machine's position may be lost.")
                .arg(seconds));
    return outcome;
}

bool Protocol_GCode_Thread::HomingOffReported() const
{
    float homing = 0;
    return isGrblFamily && FirmwareSetting(22, homing) && homing == 0.0f;
}

bool Protocol_GCode_Thread::WaitForBanner(int bannersBefore, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (bannersSeen == bannersBefore && t.elapsed() < timeoutMs && !stopThread && !LinkLost())
        ProcessReplies();
    return bannersSeen != bannersBefore;
}

void Protocol_GCode_Thread::StopSequence(bool afterJob, bool atRest)
{
    stopping = true;
    stopRequested = false;
    resumeRequested = false;
    stopRepliesUnanswered = 0;
    protocol->commandIsStream = false;
    protocol->commandPending = false;
    qDebug() << (atRest ? "Closing lines after a lost reply" : "User abort");
    // The stop commands are written past the command slot: their replies must
    // not turn the stopped job's result into a success.
    const QByteArray abort = protocol->AbortCommand(0);
    const bool abortResets
        = IsRealtimeCommand(abort) && realtimeCommands.value(qint8(abort[0])) == Realtime_Reset;
    const QByteArray hold = protocol->PauseCommand();
    const bool canHold
        = abortResets && IsRealtimeCommand(hold) && realtimeCommands.value(qint8(hold[0])) == Realtime_Pause;
    const bool grblReset = abortResets && isGrblFamily && !atRest;
    const int banners = bannersSeen;
    HoldOutcome held = HoldOutcome::Rested;
    if (atRest) {
        // Nothing moves and nothing is held: no hold, no reset, only the
        // closing lines.
    } else if (canHold && isGrblFamily) {
        // A reset while the machine still moves loses its position (Grbl
        // raises ALARM:3): the feed hold is waited out first.
        held = HoldUntilStopped(hold[0]);
    } else {
        if (canHold) {
            WriteBytes(hold.left(1), 0);
            if (echoTraffic) PostBytes(MsgCode_RealtimeEcho, hold.left(1));
        }
        msleep(200);
    }
    if (!atRest) WriteStopCommand(abort);
    bool locked = false;
    if (grblReset) {
        // Bytes that reach Grbl while it starts over are lost: the closing
        // lines wait for its banner, and for its state.
        const bool greeted = WaitForBanner(banners, 2000);
        resetSettling = false;
        if (!greeted && held == HoldOutcome::Silent && !stopThread && !LinkLost()) {
            // Lines written into a controller that answers nothing would run
            // whenever it wakes up: the closing lines are kept back.
            PostMessage(MsgCode_JobEnded,
                QCoreApplication::translate("gcode_thread",
                    "The controller did not answer the stop: a feed hold and a reset were sent "
                    "without a reply, the closing lines were not. Check the machine; its position "
                    "may be lost."));
            locked = true;
        } else {
            QueryStatus(connection ? connection->GetPollInterval() : 200);
            locked = firmwareState == 6 || alarmLocked;
        }
    } else if (!atRest) {
        msleep(200);
    }
    QByteArray closing;
    {
        QMutexLocker lock(&stopMutex);
        closing.swap(stopClosingLines);
    }
    // A locked controller refuses G-code, and its reset switched the spindle off.
    if (!locked) {
        if (afterJob) {
            WriteStopCommand(protocol->ToolCommand(false));
            if (protocol->SupportsOverrides()) WriteStopCommand(protocol->EndCommand());
        }
        for (const QByteArray& line : closing.split('\n'))
            if (!line.trimmed().isEmpty()) WriteStopCommand(line + '\n');
    }
    // Each stop line is answered before anything else may start: a late "ok"
    // read by the next job's sender would count as one of its own lines.
    QElapsedTimer drain;
    drain.start();
    while (stopRepliesUnanswered > 0 && !stopThread && drain.elapsed() < StopDrainMs && connection
        && connection->IsConnected())
        ProcessReplies();
    stopRepliesUnanswered = 0;
    // A command the stop cut short (Home, then Stop) ends failed.
    if (!protocol->commandSlotFree) {
        protocol->CompleteItem(false);
        commandResult.Fulfil(false);
    }
    busy = false;
    linkState = LINK_READY;
    stopping = false;
}

bool Protocol_GCode_Thread::ServiceUnlock(bool resetFirst)
{
    if (!unlockRequested.exchange(false) || !isGrblFamily) return false;
    if (resetToContinue || resetFirst) {
        // The controller waits for a reset before it takes anything; one
        // that does not greet after it is not there to unlock.
        if (!ResetSilentController() && !stopThread && !LinkLost()) {
            PostMessage(MsgCode_JobEnded, NotUnlockedText());
            statusSilent = true;
            return true;
        }
    }
    protocol->pendingCommand = "$X\n";
    SendPendingCommand();
    return true;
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
    statusQuery = protocol->GetStatusCommand();
    const QByteArray wakeUp = "G0\n";
    PostMessage(MsgCode_Info, QCoreApplication::translate("gcode_thread", "Waiting for connection..."));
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
        if (!connection) connection = protocol->GetConnection();
        // Taken before any request is looked at: one made after this point
        // cuts the idle sleep short.
        const quint64 wakeMark = connection ? connection->ActivityMark() : 0;

        const int state = linkState.load();
        // A stop acts at once or not at all: one asked for while nothing is
        // there to stop does not wait for the next job.
        if (stopRequested && (state == LINK_WAIT_PORT || state == LINK_CONNECTING)) stopRequested = false;

        switch (state) {
        case LINK_WAIT_PORT:
            if (connection && connection->IsConnected()) {
                linkDropsSeen = connection->LinkDrops();
                linkState = LINK_CONNECTING;
                msleep(100);
                connectStep = 0;
                TraceState("Attempting to connect");
                firmwareIdentified = deviceResponded = false;
                wakeUpsUnanswered = 0;
                connectClock.start();
                connectResetSent = false;
                connectResetRepeated = false;
                connectSilenceReported = false;
            } else {
                msleep(20);
                if (connection && connection->GetType() == 0) {
                    auto* serial = static_cast<Connection_Serial*>(connection);
                    if (!portFailureReported && serial->targetPortOpenFailed) {
                        PostMessage(MsgCode_Info,
                            QCoreApplication::translate(
                                "gcode_thread", "Port failed to open - already in use?"));
                        portFailureReported = true;
                    }
                    // The search goes on (the device may be plugged in), but the
                    // user learns why nothing connects.
                    if (!portMissingReported && serial->targetPortMissing) {
                        PostMessage(MsgCode_Info,
                            QCoreApplication::translate("gcode_thread", "Port not found: %1")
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
            if (!deviceResponded && unlockRequested && isGrblFamily) {
                // A Grbl that waits for a reset after a critical alarm takes
                // no line and answers no query: Unlock resets it first, and
                // its "$X" goes once it has greeted.
                connectResetSent = true;
                if (!ResetSilentController() && !stopThread && !LinkLost()) {
                    unlockRequested = false;
                    PostMessage(MsgCode_JobEnded, NotUnlockedText());
                }
                break;
            }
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
            } else if (LineLinkToGrbl() && !connectResetSent && connectClock.elapsed() > connectSilenceMs) {
                // A Grbl that waits for a reset after a critical alarm takes
                // no line and answers no query: it gets one reset (which
                // leaves its alarm locked), then the wake-ups again.
                connectResetSent = true;
                PostMessage(MsgCode_Info,
                    QCoreApplication::translate("gcode_thread",
                        "No answer from the controller: it is reset once, as a controller that waits for "
                        "a reset after an alarm answers nothing"));
                if (!ResetSilentController() && !stopThread && !LinkLost()) {
                    connectSilenceReported = true;
                    PostMessage(MsgCode_JobEnded, NoAnswerAtConnectText());
                }
                connectClock.restart();
            } else {
                if (connectResetSent && !connectSilenceReported
                    && connectClock.elapsed() > connectSilenceMs) {
                    // No more resets: the wake-ups go on, for a device
                    // that is still starting up or is plugged in later.
                    connectSilenceReported = true;
                    PostMessage(MsgCode_JobEnded, NoAnswerAtConnectText());
                }
                WriteBytes(wakeUp, 0);
                ++wakeUpsUnanswered;
                wakeUpTimer.start();
                if (echoTraffic) PostBytes(MsgCode_Info, wakeUp);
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
            if (stopRequested) {
                StopSequence(false);
                break;
            }
            if (resetSettling) {
                if (bannersSeen == bannersAtReset && resetClock.elapsed() < 1000) {
                    ProcessReplies();
                    break;
                }
                resetSettling = false;
            }
            if (!busy && connectStep < 6) {
                ConnectStepAction();
                break;
            }
            if (!busy && !protocol->commandPending && ServiceUnlock()) break;
            if (!statusTimer.isValid() && (pollStatus || pollFast)) statusTimer.start();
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
                        if (s == 2 || s == 4) motionSeen = true;
                        const qint64 t = fastPollTimer.elapsed();
                        if ((s == 1 && (motionSeen || t > 500)) || (s == 0 && t > 500) || t > 30000)
                            protocol->pollFast = false;
                    }
                } else {
                    // Nothing to do: sleep until a reply, a request or the next poll.
                    ProcessReplies(wakeMark, IdleSleepMs(pollStatus || pollFast, interval));
                }
            } else if (!protocol->commandIsStream) {
                ResetBeforeCommand();
                TrackUnitsMode();
                SendPendingCommand();
            } else {
                // A job is refused while the controller is locked; a macro goes.
                if (!protocol->splitAtDirectives) ResetBeforeCommand();
                PostMessage(MsgCode_Info, QCoreApplication::translate("gcode_thread", "Starting stream"));
                linkState = LINK_STREAMING;
                transferMode = protocol->itemLineByLine.exchange(false) ? 1 : protocol->transferMode.load();
                haltRequested = false;
                itemIsJob = !protocol->frameRun;
                commandRefused = false;
                calledOff = false;
                resetDuringJob = false;
                restartDuringJob = false;
                alarmDuringJob = false;
                replyLostDuringJob = false;
                unreadableReply.clear();
                statusQuery = protocol->GetStatusCommand();
                DispatchJobChunks();
                // A job the controller halted with an error still has lines
                // in its buffer and planner: they are stopped the way the
                // user's Stop does. After a reset there is nothing left to
                // stop, and after an alarm the controller stopped everything
                // itself and waits for the user. A command it refused (a jog
                // past the travel) holds nothing more: the spindle, the modal
                // state and the position stay as they are.
                if (stopRequested || haltRequested || restartDuringJob) {
                    if (resetDuringJob || restartDuringJob || stopThread || (alarmDuringJob && !stopRequested)
                        || (commandRefused && !stopRequested))
                        stopRequested = false;
                    else
                        StopSequence(true);
                } else if (replyLostDuringJob && !stopThread && !LinkLost()) {
                    // The controller rests with nothing left: the closing
                    // lines switch off what the job left on.
                    StopSequence(true, true);
                }
                busy = false;
                if (pollStatus) statusTimer.restart();
            }
            break;
        }
        case LINK_AWAIT_REPLY: {
            FlushSendBuffer();
            if (stopRequested) {
                StopSequence(false);
                break;
            }
            // The position keeps coming while a long command runs.
            if (pollStatus && statusTimer.isValid() && statusTimer.elapsed() >= (pollFast ? 150 : 500)) {
                PostStatusQuery();
                statusTimer.restart();
            }
            ProcessReplies();
            if (linkState != LINK_AWAIT_REPLY || !busy) break;
            const QString command = QString::fromLatin1(protocol->pendingCommand.simplified().left(60));
            // Grbl says nothing at all while it homes.
            const int dwell = ReplyAllowanceMilliseconds(protocol->pendingCommand)
                + (homingAwaited ? HomingAllowanceMs() : 0);
            if (LineLinkToGrbl() && connectStep < 6
                && ((linesRead == linesAtCommand && commandClock.elapsed() > connectSilenceMs)
                    || resetToContinue)) {
                // A set-up query that got nothing back, not even a status
                // report, or whose controller said since that it waits for a
                // reset: one reset and the query again, then no more.
                busy = false;
                settingWrites.clear();
                linkState = LINK_READY;
                if (!protocol->commandSlotFree) protocol->CompleteItem(false);
                commandResult.Fulfil(false);
                // The controller's last word was that it waits for a reset
                // (after the reset sent, which it dropped): one more.
                const bool waitsAgain = resetToContinue && connectResetSent && !connectResetRepeated;
                if (!connectResetSent || waitsAgain) {
                    connectResetRepeated = connectResetSent;
                    connectResetSent = true;
                    PostMessage(MsgCode_Info,
                        waitsAgain
                            ? QCoreApplication::translate("gcode_thread",
                                "No answer from the controller to %1: it said it waits for a reset "
                                "after its alarm, so it is reset again and asked again")
                                  .arg(command)
                            : QCoreApplication::translate("gcode_thread",
                                "No answer from the controller to %1: it is reset once and asked again")
                                  .arg(command));
                    if (ResetSilentController()) {
                        connectStep = std::max(0, connectStep - 1);
                        break;
                    }
                }
                // No more queries: the link stays open, and the controller
                // counts as answering again once it says anything.
                connectStep = 6;
                if (resetToContinue) {
                    // It answers nothing by design while it waits: it is
                    // shown in its alarm, with the reset the user may give.
                    PostMessage(MsgCode_JobEnded,
                        QCoreApplication::translate("gcode_thread",
                            "The controller does not answer %1: it said it waits for a reset after its "
                            "alarm, and the resets sent did not end the wait. Press Reset and Unlock, or "
                            "reset it at the machine.")
                            .arg(command));
                    break;
                }
                PostMessage(MsgCode_JobEnded,
                    QCoreApplication::translate("gcode_thread",
                        "The controller does not answer %1, nor did a reset bring it back. Check that it is "
                        "on, and the port and its speed.")
                        .arg(command));
                statusSilent = true;
                break;
            }
            QString why;
            if (unlockRequested && isGrblFamily && MachineAtRest())
                why = QCoreApplication::translate(
                    "gcode_thread", "No reply from the controller to %1; unlocking")
                          .arg(command);
            else if (ReplyLostWhileIdle(dwell))
                why = QCoreApplication::translate("gcode_thread",
                    "No reply from the controller to %1, though it reports that it is idle with "
                    "nothing left to run: the reply was lost")
                          .arg(command);
            else if (ReplyOverdue(dwell))
                why = QCoreApplication::translate("gcode_thread", "No reply from the controller to %1")
                          .arg(command);
            if (why.isEmpty()) break;
            // The connection stays usable: the command ends failed and the
            // next one may go.
            PostMessage(MsgCode_JobEnded, why);
            busy = false;
            settingWrites.clear();
            linkState = LINK_READY;
            if (!protocol->commandSlotFree) protocol->CompleteItem(false);
            commandResult.Fulfil(false);
            // Whatever the controller still holds of the command goes with
            // the reset; the unlock follows its banner.
            if (unlockRequested && isGrblFamily) ServiceUnlock(true);
            break;
        }
        case LINK_STREAMING:
            linkState = LINK_READY;
            break;
        default:
            break;
        }

        if (linkState != LINK_WAIT_PORT && LinkLost()) {
            HandleLinkDrop();
            if (connection) linkDropsSeen = connection->LinkDrops();
        }
        // The console said the silent controller waits for a reset: it says
        // so too when the wait is over (it answered, or the reset came).
        if (silentWaitAnnounced && !resetToContinue) {
            silentWaitAnnounced = false;
            PostMessage(MsgCode_Info,
                QCoreApplication::translate(
                    "gcode_thread", "The controller answers again: it no longer waits for a reset."));
        }
        // A controller that leaves its status polls unanswered is not
        // responding, whatever it last said; but Grbl answers nothing by
        // design while it waits for a reset after a critical alarm, and one
        // that falls silent in its alarm waits for that reset too.
        // A command whose reply is still to come (a homing cycle, above all)
        // may keep Grbl from answering: its own time-out judges it.
        if (isGrblFamily && unansweredPoll.isValid() && !resetToContinue && !statusSilent
            && !ReplyAwaited()) {
            const qint64 quiet = unansweredPoll.elapsed();
            if (alarmLocked && firmwareState == 6 && quiet > idleReplyTimeoutMs) {
                resetToContinue = true;
                silentWaitAnnounced = true;
                PostMessage(MsgCode_Info,
                    QCoreApplication::translate("gcode_thread",
                        "The controller answers nothing since its alarm: it waits for a reset. Unlock "
                        "resets it, then unlocks it."));
            } else if (quiet > replyTimeoutMs) {
                statusSilent = true;
            }
        }
    }
    busy = false;
    deviceWorking = false;
    statusReplySignals[0].Fulfil(false);
    statusReplySignals[1].Fulfil(false);
    commandResult.Fulfil(false);
}
