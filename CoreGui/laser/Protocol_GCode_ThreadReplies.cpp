// The reply parser common to every firmware family.
#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/GrblCodeTexts.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "app/DebugLog.h"
#include "app/UserDeviceDef.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>

#include <algorithm>

namespace {
void TrimRight(QByteArray& line)
{
    while (!line.isEmpty() && isspace(uchar(line.back())))
        line.chop(1);
}

} // namespace

QString Protocol_GCode_Thread::ErrorMeaning(const QByteArray& line) const
{
    if (!isGrblFamily) return QString();
    const bool isError = line.startsWith("error:");
    const bool isAlarm = !isError && line.startsWith("ALARM:");
    if (!isError && !isAlarm) return QString();
    QByteArray digits = line.mid(6);
    if (digits.endsWith('\0')) digits.chop(1);
    bool ok = false;
    const int code = digits.trimmed().toInt(&ok);
    if (!ok) return QString();
    QString text = isError ? GrblErrorText(code) : GrblAlarmText(code);
    if (!text.isEmpty())
        text = QCoreApplication::translate("grbl_thread", text.toUtf8().constData());
    else if (UserDeviceDef* d = protocol->Device()) {
        const QVariantMap& table = isError ? d->CustomErrorCodes : d->CustomAlarmCodes;
        text = table.value(QString::number(code)).toString();
    }
    return text;
}

void Protocol_GCode_Thread::ReportErrorText(const QByteArray& line)
{
    const QString text = ErrorMeaning(line);
    if (!text.isEmpty()) PostMessage(MsgCode_Error, text);
}

void Protocol_GCode_Thread::NoteControllerError(const QByteArray& line, const QString& meaning)
{
    QByteArray shown = line;
    if (shown.endsWith('\0')) shown.chop(1);
    QMutexLocker lock(&stateMutex);
    lastError = meaning.isEmpty() ? QString::fromLatin1(shown)
                                  : QString::fromLatin1(shown) + QStringLiteral(": ") + meaning;
    lastErrorIsAlarm = shown.startsWith("AL");
}

void Protocol_GCode_Thread::ClearControllerError()
{
    QMutexLocker lock(&stateMutex);
    lastError.clear();
    lastErrorIsAlarm = false;
}

QString Protocol_GCode_Thread::LastControllerError() const
{
    QMutexLocker lock(&stateMutex);
    return lastError;
}

void Protocol_GCode_Thread::SetAlarmLocked(bool on)
{
    // Once unlocked (or homed), what the controller refused while locked,
    // and the alarm itself, no longer applies.
    if (alarmLocked.exchange(on) && !on) ClearControllerError();
}

bool Protocol_GCode_Thread::ParseStatusReply(QByteArray& line, bool echoOk, bool report)
{
    TrimRight(line);
    if (line.isEmpty()) return false;
    line.append('\0');
    ++linesRead;
    // Any line is a sign of life; Grbl waiting for a reset sends none.
    unansweredPoll.invalidate();
    statusSilent = false;
    if (line.startsWith('{')) {
        const qsizetype close = line.indexOf('}');
        if (close >= 0) line.remove(0, close + 1);
    }

    // Only a reply to something in progress sets the result: a late "ok" for a
    // line of a job that already failed must not turn it into a success.
    // A job's result is set once, at its end: the replies of its lines would
    // call it complete at every pause between its chunks.
    const bool resultOpen = !protocol->commandSlotFree && !jobRunning;
    if (line.size() > 2 && line.startsWith("ok")) {
        if (resultOpen) protocol->lastJobComplete = true;
        // Waiting for a reset, Grbl takes no line: one it answered shows
        // the wait over.
        if (isGrblFamily) resetToContinue = false;
        if (echoOk) PostMessage(MsgCode_Ack, QString::fromLatin1(line.constData()));
        captureReplies = false;
        if (isXTool && line.size() > 3 && line[2] == ':') {
            const QByteArray rest(line.constData() + 3);
            if (rest == "WORKING_ONLINE")
                deviceWorking = true;
            else if (rest == "IDLE")
                deviceWorking = false;
        }
        return true;
    }
    if (line.size() > 2 && (line.startsWith("er") || line.startsWith("AL"))) {
        if (resultOpen) protocol->lastJobComplete = false;
        // Grbl locks itself on every alarm, and the state is Alarm from
        // here: after a critical one it answers no status query at all.
        if (isGrblFamily && line.startsWith("AL")) {
            SetAlarmLocked(true);
            firmwareState = 6;
            restingEmptySince.invalidate();
            // A hard limit, a soft limit and an emergency stop leave Grbl
            // waiting for a reset, whether or not its message line arrives.
            bool ok = false;
            const int code = QByteArray(line.constData()).mid(6).trimmed().toInt(&ok);
            if (ok && (code == 1 || code == 2 || code == 10)) {
                resetToContinue = true;
                criticalAlarmClock.start();
                resetWaitsAtAlarm = resetWaitsSeen;
            }
            QMutexLocker lock(&stateMutex);
            stateText = QStringLiteral("Alarm");
        }
        if (linkState == LINK_CONNECTING && qstrcmp(line.constData(), "error:9") == 0) return true;
        PostMessage(MsgCode_JobEnded, QString::fromLatin1(line.constData()));
        captureReplies = false;
        ReportErrorText(line);
        NoteControllerError(line, ErrorMeaning(line));
        return true;
    }

    const bool capture = captureReplies;
    int code = MsgCode_Info;
    bool reportLine = report;
    const QByteArray text(line.constData());
    if (text.startsWith('$') && text.contains('=')) ApplySettingLine(text);
    if (isGrblFamily && text.startsWith("Grbl ")) {
        ++bannersSeen;
        // Restarted: whatever reset it, the wait for one is over.
        resetToContinue = false;
        criticalAlarmClock.invalidate();
        if (jobRunning && !resetSettling && !resetDuringJob && !restartDuringJob) OnUnaskedBanner();
    }
    bool captureThis = capture;
    if (text.isEmpty()) {
        qDebug() << "Got an empty response\n";
    } else if (IsStatusReport(text)) {
        ParseStatus(text);
        ++statusReports;
        // Waiting for a reset after a critical alarm, Grbl answers no status
        // query at all: a report of any state, Alarm too, shows the wait over
        // (after a homing cycle or a stalled link that were silent
        // throughout, say). Its alarm lock stays as the report says.
        if (isGrblFamily) resetToContinue = false;
        if (isGrblFamily) {
            const bool restingEmpty = firmwareState == 1 && (plannerFree < 0 || plannerFree >= plannerBlocks)
                && (receiveFree < 0 || receiveFree >= targetBufferSize - 1);
            if (!restingEmpty)
                restingEmptySince.invalidate();
            else if (!restingEmptySince.isValid())
                restingEmptySince.start();
        }
        if (jobRunning && plannerFree >= 0) {
            plannerUsedAtReport = std::max(0, plannerBlocks - plannerFree);
            acknowledgedAtReport = acknowledgedCount;
        }
        // A reply held back by motion is not overdue.
        if (MachineWorking()) NoteReplyProgress();
        statusReplySignals[0].Fulfil(true);
        statusReplySignals[1].Fulfil(true);
        code = MsgCode_StatusReport;
        reportLine = true;
        captureThis = false;
    } else if (text.startsWith('[')) {
        if (text == "[MSG:Reset to continue]") {
            // After a critical alarm: shown, and the reset is the user's to give.
            if (isGrblFamily) {
                ++resetWaitsSeen;
                criticalAlarmClock.invalidate();
                resetToContinue = true;
                SetAlarmLocked(true);
            } else {
                resetPending = true;
            }
        } else if (text == "[MSG:'$H'|'$X' to unlock]" || text == "['$H'|'$X' to unlock]") {
            SetAlarmLocked(true);
        } else if (text == "[MSG:Caution: Unlocked]") {
            SetAlarmLocked(false);
            ClearControllerError();
            // Unlocked, Grbl is idle: the Alarm its alarm line set is over.
            if (isGrblFamily && firmwareState == 6) {
                firmwareState = 1;
                QMutexLocker lock(&stateMutex);
                stateText = QStringLiteral("Idle");
            }
        } else if (text.startsWith("[xTool")) {
            isXTool = true;
        } else if (IsProbeReply(text)) {
            HandleProbeReport(text);
        } else if (IsToolOffsetReply(text)) {
            HandleToolOffsetReport(text);
        } else if (isFluidNC && text.startsWith("[MSG:")) {
            const QByteArray msg = text.mid(5);
            if (msg.startsWith("ERR"))
                code = MsgCode_JobEnded;
            else if (msg.startsWith("WARN"))
                code = MsgCode_Error;
            if (!msg.startsWith("ERR") && !msg.startsWith("Homed") && !echoTraffic) reportLine = false;
        }
    }
    if (reportLine) PostBytes(code, text);
    if (captureThis) capturedReplies.append(text).append('\n');
    return false;
}

void Protocol_GCode_Thread::ApplySettingLine(const QByteArray& line)
{
    const QList<QByteArray> parts = line.mid(1).split('=');
    bool numbered = false;
    const int key = parts.size() == 2 ? parts[0].trimmed().toInt(&numbered) : 0;
    // Only "$<number>=" lines are settings; "$N0=..." lists a start-up block.
    if (!numbered) return;
    QByteArray value = parts[1];
    const qsizetype comment = value.indexOf(" (");
    if (comment > 0) value.truncate(comment);
    bool ok = false;
    const float v = value.trimmed().toFloat(&ok);
    QMutexLocker lock(&settingsMutex);
    firmwareSettings.insert(key, ok ? v : 0.0f);
}

void Protocol_GCode_Thread::NoteSettingLines(const QByteArray& text)
{
    settingWrites.clear();
    if (!isGrblFamily || !text.contains('=')) return;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('$') && line.size() > 2 && isdigit(uchar(line[1])) && line.contains('='))
            settingWrites.append(line);
    }
}

void Protocol_GCode_Thread::OnUnaskedBanner()
{
    // Nothing the job sent is held any more, and the machine no longer
    // knows where it is: the job ends here, with nothing sent after it.
    restartDuringJob = true;
    PostMessage(MsgCode_JobEnded,
        QCoreApplication::translate(
            "gcode_thread", "The controller restarted (reset or power loss); position lost"));
}

void Protocol_GCode_Thread::NoteAcknowledged(const PendingLine& line)
{
    ++acknowledgedCount;
    acknowledgedLines.append(line);
    // A setting the job wrote is the controller's once it took the line.
    if (line.block.isNull() && line.start >= 0 && line.start < streamChunk.size()
        && streamChunk[line.start] == '$') {
        qsizetype end = line.start;
        while (end < streamChunk.size() && streamChunk[end] != '\n' && streamChunk[end] != '\r')
            ++end;
        const QByteArray text = streamChunk.mid(line.start, end - line.start).trimmed();
        if (text.contains('=')) ApplySettingLine(text);
    }
    // Enough for any planner, with room for the lines the reports tell of.
    if (acknowledgedLines.size() > 2 * plannerBlocks + 8) acknowledgedLines.removeFirst();
}

bool Protocol_GCode_Thread::UnreadableReply(const QByteArray& line) const
{
    if (!isGrblFamily) return false;
    const QByteArray text(line.constData());
    for (const char* known : { "ok", "error", "ALARM", "Grbl", "<", "[", "$", ">" })
        if (text.startsWith(known)) return false;
    return !text.isEmpty();
}

bool Protocol_GCode_Thread::ProcessStreamReplies(QByteArray& buffer, StreamCounters& c)
{
    bool any = false;
    while (connection && connection->ReadLine(buffer)) {
        any = true;
        TrimRight(buffer);
        if (buffer.isEmpty()) continue;
        if (!isGrblFamily) NoteReplyProgress();
        bool ack = ParseStatusReply(buffer, false, true);
        const bool isOk = buffer.startsWith("ok");
        bool failed = false, refusal = false;
        if (!isOk) {
            if (buffer.startsWith("error")) {
                ++c.replyCount;
                // Only the error that ends the item tells how it ended.
                refusal = !haltRequested.exchange(true);
                ack = true;
                failed = true;
            } else if (buffer.startsWith("ALARM:")) {
                OnAlarm(buffer);
                failed = true;
                const QString range = MotionAlarmReport(buffer);
                if (!range.isEmpty()) {
                    // The alarm answers no line: the machine stopped inside
                    // the lines it had taken.
                    PostMessage(MsgCode_Error, range);
                    NoteReplyProgress();
                    continue;
                }
            } else if (UnreadableReply(buffer)) {
                NoteUnreadableReply(buffer, c.pending.isEmpty() ? c.lastStart : c.pending.first().start);
            }
            if (!ack) continue;
        } else if (buffer.size() <= 3) {
            ++c.replyCount;
            ++c.okCount;
            acknowledgedLineCount.fetch_add(1);
        }
        NoteReplyProgress();
        // Replies come in the order of the lines, so this one answers the
        // oldest line still held.
        PendingLine answered;
        answered.start = c.lastStart;
        if (!c.pending.isEmpty()) {
            answered = c.pending.takeFirst();
            c.inFlight -= answered.length;
        }
        // Nothing of a refused command runs after the refused line when the
        // controller holds none of its later lines.
        if (refusal && !itemIsJob && c.pending.isEmpty()) commandRefused = true;
        // The line of a command is no line of a job to look up.
        if (failed)
            PostMessage(itemIsJob || !buffer.startsWith("error") ? MsgCode_Error : MsgCode_Info,
                FailedLineReport(answered.start, answered.block));
        else if (isOk && buffer.size() <= 3)
            NoteAcknowledged(answered);
        if (DebugLogEnabled)
            qDebug() << "R:" << answered.length << "TB:" << c.inFlight << "OK:" << c.okCount
                     << "RC:" << c.replyCount;
    }
    return any;
}
