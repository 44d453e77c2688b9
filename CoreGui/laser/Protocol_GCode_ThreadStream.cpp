// Job streaming: the chunk dispatcher and the two senders.
#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "app/DebugLog.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

namespace {
QString Tr(const char* text)
{
    return QCoreApplication::translate("gcode_thread", text);
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The next line of a chunk from p: [start, end) without its terminator.
void NextLine(const QByteArray& chunk, qsizetype& p, qsizetype& start, qsizetype& end)
{
    while (p < chunk.size() && IsSpace(chunk[p]))
        ++p;
    start = end = p;
    while (end < chunk.size() && chunk[end] != '\n' && chunk[end] != '\r')
        ++end;
}

// The sender reads the replies on its own thread while the transport lets
// it, from the chunk's start to its end.
class InputClaim
{
public:
    explicit InputClaim(Connection* c)
        : connection(c && c->ClaimInput() ? c : nullptr)
    {
    }
    ~InputClaim()
    {
        if (connection) connection->ReleaseInput();
    }
    InputClaim(const InputClaim&) = delete;
    InputClaim& operator=(const InputClaim&) = delete;

private:
    Connection* connection;
};

enum BlockIndex
{
    PauseBlock = 0,
    ResumeBlock,
    ToolOffBlock,
    ToolOnBlock
};

bool IsLineEnd(const QByteArray& text, qsizetype i)
{
    // LF, CR LF and a lone CR each end one line.
    return text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'));
}

int LineEndsBefore(const QByteArray& text, qsizetype pos)
{
    int n = 0;
    for (qsizetype i = 0; i < pos && i < text.size(); ++i)
        n += IsLineEnd(text, i);
    return n;
}

int LineCount(const QByteArray& text)
{
    if (text.isEmpty()) return 0;
    const int ends = LineEndsBefore(text, text.size());
    return IsLineEnd(text, text.size() - 1) ? ends : ends + 1;
}

void LogChunkStats(qsizetype bytes, int lines, float seconds)
{
    const double s = seconds > 0 ? seconds : 1e-6;
    qDebug() << bytes << "bytes in" << seconds << "seconds," << double(bytes) / s << "avg bytes per second";
    qDebug() << lines << double(lines) / s << "avg lines per second";
}
} // namespace

int Protocol_GCode_Thread::LineNumberAt(qsizetype start) const
{
    const qsizetype at = std::clamp<qsizetype>(start, 0, streamChunk.size());
    return chunkLineBase + LineEndsBefore(streamChunk, at) + 1;
}

QString Protocol_GCode_Thread::MotionAlarmReport(const QByteArray& alarm) const
{
    // Alarms raised while the machine runs its planned moves (a hard limit,
    // a reset in motion, an emergency stop) answer no line; the others come
    // as a line is parsed and name it as an error does.
    bool ok = false;
    QByteArray digits = alarm.mid(6);
    if (digits.endsWith('\0')) digits.chop(1);
    const int code = digits.trimmed().toInt(&ok);
    if (!isGrblFamily || !ok || (code != 1 && code != 3 && code != 10) || acknowledgedLines.isEmpty())
        return QString();
    // The lines planned but not finished: as many as the planner held at the
    // last report that counted them plus those acknowledged since, or a full
    // planner; one more for the block the stepper still runs after the
    // planner let it go.
    int depth = plannerUsedAtReport >= 0
        ? plannerUsedAtReport + (acknowledgedCount - acknowledgedAtReport) + 1
        : plannerBlocks + 2;
    depth = std::clamp(depth, 1, int(acknowledgedLines.size()));
    const PendingLine& first = acknowledgedLines[acknowledgedLines.size() - depth];
    const PendingLine& last = acknowledgedLines.last();
    if (depth == 1) return FailedLineReport(last.start, last.block);
    auto text = [this](const PendingLine& line) {
        QByteArray t = line.block;
        if (t.isNull()) {
            qsizetype end = std::clamp<qsizetype>(line.start, 0, streamChunk.size());
            while (end < streamChunk.size() && streamChunk[end] != '\n' && streamChunk[end] != '\r')
                ++end;
            t = streamChunk.mid(line.start, end - line.start);
        }
        return QString::fromLatin1(t.simplified());
    };
    return Tr("On or near lines %1 to %2, taken by the controller and not yet finished: %3 ... %4")
        .arg(LineNumberAt(first.start))
        .arg(LineNumberAt(last.start))
        .arg(text(first), text(last));
}

QString Protocol_GCode_Thread::FailedLineReport(qsizetype start, const QByteArray& block) const
{
    const qsizetype at = std::clamp<qsizetype>(start, 0, streamChunk.size());
    const int number = LineNumberAt(start);
    QByteArray text = block;
    if (text.isNull()) {
        qsizetype end = at;
        while (end < streamChunk.size() && streamChunk[end] != '\n' && streamChunk[end] != '\r')
            ++end;
        text = streamChunk.mid(at, end - at);
    }
    text = text.simplified();
    const QString where = Tr("On or near line %1:").arg(number);
    return text.isEmpty() ? where : where + QLatin1Char(' ') + QString::fromLatin1(text);
}

void Protocol_GCode_Thread::FinishChunk()
{
    // The job goes on (or ends) in the dispatcher: busy, its progress and
    // the command slot stay as they are until the whole job is over.
    chunkSeconds = -1.0f;
    remainingSeconds = -1.0f;
}

void Protocol_GCode_Thread::FinishJob(bool complete)
{
    paused = false;
    pauseApplied = false;
    pausedByController = false;
    // A job that did not finish keeps the progress it reached.
    if (complete) progress = 1.0f;
    const int s = int(std::max(0.0f, streamSeconds.load()));
    const int h = s / 3600, m = s / 60 - 60 * h, r = s % 60;
    const QString time = h == 0
        ? QStringLiteral("%1:%2").arg(m).arg(r, 2, 10, QLatin1Char('0'))
        : QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(r, 2, 10, QLatin1Char('0'));
    // Only a job that ran to its end is reported complete.
    if (complete)
        PostMessage(MsgCode_Status, Tr("Stream completed in %1").arg(time));
    else if (calledOff && !stopRequested && !haltRequested)
        PostMessage(MsgCode_Status, Tr("Command called off: the rest of it was not sent"));
    else if (replyLostDuringJob)
        PostMessage(MsgCode_Status, Tr("Job ended after %1: a reply from the controller was lost").arg(time));
    else if (stopRequested || protocol->abortBetweenChunks)
        PostMessage(MsgCode_Status, Tr("Job stopped after %1").arg(time));
    else if (commandRefused)
        PostMessage(MsgCode_Status, Tr("The controller refused the command: %1").arg(LastControllerError()));
    else
        PostMessage(MsgCode_Status, Tr("Job halted after %1").arg(time));
    // The result is written before the slot is freed, so a waiter sees the final value.
    protocol->CompleteItem(complete, !complete && commandRefused);
    chunkSeconds = -1.0f;
    remainingSeconds = -1.0f;
    jobTimeEstimate = 0.0f;
}

void Protocol_GCode_Thread::WritePauseResume(StreamCounters* c, bool& toolOn, float& pausedOffset,
    QElapsedTimer& chunkTimer, bool canPause, const QByteArray blocks[4], qsizetype at, bool sync)
{
    auto emitBlock = [&](const QByteArray& block) {
        WriteBytes(block, MsgCode_CommandEcho);
        NoteLineWritten();
        if (c) {
            c->pending.append({ int(block.size()), at, block });
            c->inFlight += int(block.size());
            ++c->lineCount;
        }
        if (sync) WaitLineReply(at, block);
    };
    // The paused time is not counted, whoever paused: the sender's own pause
    // lines below, or a realtime hold byte that set both flags when written.
    if (paused && !chunkClockHeld) {
        pausedOffset += float(chunkTimer.elapsed()) / 1000.0f;
        chunkClockHeld = true;
    } else if (!paused && chunkClockHeld) {
        chunkTimer.restart();
        chunkClockHeld = false;
    }
    if (paused && !pauseApplied) {
        if (!canPause) return;
        if (!blocks[ToolOffBlock].isEmpty() && toolOn && blocks[PauseBlock].isEmpty())
            emitBlock(blocks[ToolOffBlock]);
        if (!blocks[PauseBlock].isEmpty()) emitBlock(blocks[PauseBlock]);
        pauseApplied = true;
    } else if (!paused && pauseApplied) {
        if (!blocks[ResumeBlock].isEmpty()) emitBlock(blocks[ResumeBlock]);
        if (!blocks[ToolOnBlock].isEmpty() && toolOn && blocks[ResumeBlock].isEmpty())
            emitBlock(blocks[ToolOnBlock]);
        pauseApplied = false;
    }
}

// Both senders start a chunk the same way: take the link, claim the command
// slot, and fetch the pause/resume and tool blocks once for the whole chunk.
Protocol_GCode_Thread::StreamStart Protocol_GCode_Thread::BeginStream(QByteArray (&blocks)[4])
{
    connection = protocol->GetConnection();
    busy = true;
    protocol->chunkBreakPending = false;
    jobTimeEstimate = std::max(0.0f, protocol->jobTimeEstimate.load());
    const StreamStart start { protocol->jobBytesTotal, protocol->jobBytesDone };
    progress = start.total > 0 ? float(start.doneBefore) / float(start.total) : 0.0f;
    blocks[PauseBlock] = protocol->PauseCommand();
    blocks[ResumeBlock] = protocol->ResumeCommand();
    blocks[ToolOffBlock] = protocol->ToolCommand(false);
    blocks[ToolOnBlock] = protocol->ToolCommand(true);
    pauseApplied = paused;
    chunkClockHeld = false;
    streamChunk = protocol->pendingCommand;
    chunkComplete = false;
    acknowledgedLines.clear();
    acknowledgedCount = 0;
    acknowledgedAtReport = 0;
    plannerUsedAtReport = -1;
    NoteReplyProgress();
    return start;
}

void Protocol_GCode_Thread::StreamAsync()
{
    QByteArray blocks[4];
    const StreamStart start = BeginStream(blocks);
    const int total = start.total;
    const int doneBefore = start.doneBefore;
    const int blockReserve = int(blocks[0].size() + blocks[1].size() + blocks[2].size() + blocks[3].size());
    int bufferLimit = targetBufferSize;
    if (connection && connection->GetSendBufferSize() > 0 && connection->GetSendBufferSize() < bufferLimit)
        bufferLimit = connection->GetSendBufferSize();
    StreamCounters c;
    if (connection) connection->Flush();
    const InputClaim claim(connection);
    QElapsedTimer chunkTimer;
    chunkTimer.start();
    chunkSeconds = 0.0f;
    float pausedOffset = 0.0f;
    bool toolOn = false;
    const QByteArray chunk = protocol->pendingCommand;
    qsizetype p = 0;
    bool failed = false;
    QByteArray line;
    line.reserve(64);
    QByteArray replies;

    while (!EndFlagSet() && connection) {
        if ((p >= chunk.size() && c.inFlight <= 0) || LinkLost()) break;
        if (!paused && !pauseApplied) {
            chunkSeconds = ChunkClockSeconds(chunkTimer, pausedOffset) + std::max(0.0f, streamSeconds.load());
            if (jobTimeEstimate != 0.0f) remainingSeconds = jobTimeEstimate - chunkSeconds;
        }
        echoTraffic = protocol->showAllCommands.load();
        if (isGrblFamily && protocol->pollStatus && statusTimer.isValid() && statusTimer.elapsed() >= 500) {
            PostRealtimeChar('?');
            statusTimer.restart();
        }
        FlushSendBuffer();
        // Nothing more goes out after a reset byte (or any other end).
        if (EndFlagSet()) break;

        // Nothing can be written this pass: wait for a reply (at most 1 ms)
        // once the replies already there have been read.
        bool stalled = true;
        if (!paused && !streamHeld && c.inFlight < bufferLimit) {
            qsizetype start, end;
            NextLine(chunk, p, start, end);
            const int n = int(end - start) + 1;
            if (n == 1) {
                // everything written; the rest is waiting for replies
            } else if (chunk[start] == ';' || (chunk[start] == '#' && isXTool)) {
                stalled = false;
                if (n > 8 && chunk.mid(start, 8) == "; Layer ")
                    PostBytes(MsgCode_Status, chunk.mid(start + 2, end - start - 2));
                p = end;
            } else if (n >= bufferLimit) {
                // It could never fit beside anything else, nor alone.
                PostMessage(MsgCode_JobEnded,
                    Tr("Line %1 is too long for the controller's receive buffer (%2 bytes with its line end, "
                       "the limit is %3): %4")
                        .arg(chunkLineBase + LineEndsBefore(chunk, start) + 1)
                        .arg(n)
                        .arg(bufferLimit - 1)
                        .arg(QString::fromLatin1(chunk.mid(start, std::min<qsizetype>(end - start, 40)))));
                failed = true;
                haltRequested = true;
                break;
            } else if (c.inFlight + n >= bufferLimit) {
                // the same line again once replies have made room
            } else {
                stalled = false;
                // Refilled in place so the reserved buffer serves every line.
                line.resize(0);
                line.append(chunk.constData() + start, end - start);
                line.append('\n');
                // The controller answers every line it takes, "$" system lines
                // included, and holds them in the same receive buffer; only
                // control and realtime bytes go past the buffer unanswered.
                const uchar first = uchar(line[0]);
                bool counted = first >= 32 && first <= 127;
                if (isSmoothie && line.startsWith("fire ")) counted = false;
                connection->WaitForSendSpace(n);
                const int sent = connection->Send(line.constData(), n);
                if (echoTraffic) PostBytes(MsgCode_CommandEcho, line);
                if (sent != n) {
                    PostMessage(MsgCode_JobEnded,
                        Tr("Writing line %1 to the controller failed")
                            .arg(chunkLineBase + LineEndsBefore(chunk, start) + 1));
                    failed = true;
                    haltRequested = true;
                    break;
                }
                NoteLineWritten();
                if (!blocks[ToolOffBlock].isEmpty() && line.contains(blocks[ToolOffBlock]))
                    toolOn = false;
                else if (!blocks[ToolOnBlock].isEmpty() && line.contains(blocks[ToolOnBlock]))
                    toolOn = true;
                c.lastStart = start;
                if (counted) {
                    c.pending.append({ n, start, QByteArray(), ReplyAllowanceMilliseconds(line) });
                    c.inFlight += n;
                    if (isWeCreat && line.size() >= 6 && qstrnicmp(line.constData(), "M14 S1", 6) == 0) {
                        c.pending.append({ 0, start, QByteArray() });
                        ++c.lineCount;
                    }
                }
                ++c.lineCount;
                if (DebugLogEnabled)
                    qDebug() << "S:" << n << "TB:" << c.inFlight << "LC:" << c.lineCount << "OK:" << c.okCount
                             << "RC:" << c.replyCount;
                if (total > 0) progress = float(doneBefore + end) / float(total);
                p = end;
            }
        }
        WritePauseResume(
            &c, toolOn, pausedOffset, chunkTimer, blockReserve + c.inFlight < bufferLimit, blocks, p, false);
        const quint64 mark = connection->ActivityMark();
        const bool anyReply = ProcessStreamReplies(replies, c);
        if (c.replyCount > c.lineCount || EndFlagSet()) break;
        if (c.inFlight <= 0) {
            NoteReplyProgress();
        } else if (ReplyLostAtRest(reportsAtWrite, PendingDwell(c))) {
            ReportLostReply(int(c.pending.size()), c.pending.first().start, c.pending.first().block,
                p >= chunk.size() || chunk.mid(p).trimmed().isEmpty(), c.lastStart);
            failed = true;
            break;
        } else if (ReplyOverdue(PendingDwell(c))) {
            ReportReplyTimeout(c);
            failed = true;
            break;
        }
        if (stalled && !anyReply)
            connection->WaitForActivity(mark, StreamSleepMs(isGrblFamily && protocol->pollStatus));
    }

    if (DebugLogEnabled) LogChunkStats(p, c.lineCount, float(chunkTimer.elapsed()) / 1000.0f);
    while ((deviceWorking || c.inFlight > 0) && !failed && !LinkLost() && !EndFlagSet()) {
        // The reports go on while the last lines run: they tell a reply held
        // back by motion from one that was lost.
        if (isGrblFamily && protocol->pollStatus && statusTimer.isValid() && statusTimer.elapsed() >= 500) {
            PostRealtimeChar('?');
            statusTimer.restart();
        }
        FlushSendBuffer();
        const quint64 mark = connection->ActivityMark();
        if (!ProcessStreamReplies(replies, c))
            connection->WaitForActivity(mark, StreamSleepMs(isGrblFamily && protocol->pollStatus));
        if (c.inFlight <= 0 || c.pending.isEmpty()) continue;
        if (ReplyLostAtRest(reportsAtWrite, PendingDwell(c))) {
            ReportLostReply(
                int(c.pending.size()), c.pending.first().start, c.pending.first().block, true, c.lastStart);
            failed = true;
        } else if (ReplyOverdue(PendingDwell(c))) {
            ReportReplyTimeout(c);
            failed = true;
        }
    }
    chunkSeconds = ChunkClockSeconds(chunkTimer, pausedOffset);
    streamSeconds = std::max(0.0f, streamSeconds.load()) + chunkSeconds;

    const bool linkLost = LinkLost();
    const bool allWritten = p >= chunk.size() || chunk.mid(p).trimmed().isEmpty();
    // A command that switched the tool on is stopped as a job is: the stop
    // switches it off.
    if (toolOn) commandRefused = false;
    if (!stopThread && !resetDuringJob && !restartDuringJob && !replyLostDuringJob
        && !(commandRefused && !linkLost) && (!allWritten || (linkLost && c.inFlight > 0)))
        PostMessage(
            MsgCode_JobEnded, haltRequested || stopRequested ? Tr("Job halted") : Tr("Connection lost"));

    // Only a chunk whose every line went out and was acknowledged over a link
    // that stayed up counts as complete.
    chunkComplete
        = !failed && allWritten && !linkLost && c.inFlight <= 0 && c.lineCount == c.okCount && !EndFlagSet();
    FinishChunk();
}

int Protocol_GCode_Thread::StreamSleepMs(bool pollDue) const
{
    // A transport that does not wake its reader is polled each millisecond,
    // and a resume being given steps through its status polls every few
    // milliseconds (see ServiceResume).
    if (!connection || !connection->ReportsArrivals() || resumeRequested) return 1;
    const int limit = std::max(1, streamSleepLimitMs.load());
    if (!pollDue || !statusTimer.isValid()) return limit;
    return int(std::clamp<qint64>(500 - statusTimer.elapsed(), 1, limit));
}

int Protocol_GCode_Thread::IdleSleepMs(bool polling, qint64 pollIntervalMs) const
{
    // A transport that does not wake its reader is looked at every few
    // milliseconds, and so is a thread with a request still to serve.
    if (!connection || !connection->ReportsArrivals() || resumeRequested || unlockRequested || stopRequested
        || resetSettling)
        return 5;
    const qint64 limit = std::max(1, idleSleepLimitMs.load());
    qint64 ms = limit;
    if (polling && statusTimer.isValid()) ms = std::min(ms, pollIntervalMs - statusTimer.elapsed());
    // Polls left unanswered make the controller silent on time (or, in its
    // alarm, waiting for a reset); once it is either, nothing is due.
    if (isGrblFamily && unansweredPoll.isValid() && !statusSilent && !resetToContinue && !ReplyAwaited()) {
        const qint64 due
            = alarmLocked && firmwareState == 6 ? idleReplyTimeoutMs.load() : replyTimeoutMs.load();
        ms = std::min(ms, due + 1 - unansweredPoll.elapsed());
    }
    return int(std::clamp<qint64>(ms, 1, limit));
}

int Protocol_GCode_Thread::PendingDwell(const StreamCounters& c) const
{
    int ms = 0;
    for (const PendingLine& line : c.pending)
        ms += line.dwellMs;
    return ms;
}

void Protocol_GCode_Thread::ReportReplyTimeout(const StreamCounters& c)
{
    haltRequested = true;
    PostMessage(MsgCode_JobEnded,
        Tr("No reply from the controller for %1 s: the job ends").arg(replyTimeoutMs / 1000.0, 0, 'g', 3));
    if (!c.pending.isEmpty())
        PostMessage(MsgCode_Error, FailedLineReport(c.pending.first().start, c.pending.first().block));
}

void Protocol_GCode_Thread::ReportLostReply(
    int missing, qsizetype firstPending, const QByteArray& block, bool allWritten, qsizetype lastWritten)
{
    replyLostDuringJob = true;
    const QString how = unreadableReply.isEmpty() ? Tr("lost") : Tr("garbled");
    QString text;
    if (allWritten && missing == 1)
        text = Tr("The controller ran every line it was sent and reports that it is idle with nothing left, "
                  "but the reply to the last of them was %1 on the way: the job is not counted as complete")
                   .arg(how);
    else if (allWritten)
        text = Tr("The controller ran every line it was sent and reports that it is idle with nothing left, "
                  "but %1 replies were %2 on the way: the job is not counted as complete")
                   .arg(missing)
                   .arg(how);
    else
        text = Tr("The controller ran the lines it was sent and reports that it is idle with nothing left, "
                  "but a reply was %1 on the way: the job ends here, and nothing after line %2 was sent")
                   .arg(how)
                   .arg(LineNumberAt(lastWritten));
    PostMessage(MsgCode_JobEnded, text);
    // Replies are matched in order, so a lost one is counted against the
    // newest lines: the line it answered is this one or one before it.
    PostMessage(MsgCode_Error, FailedLineReport(firstPending, block));
}

void Protocol_GCode_Thread::NoteUnreadableReply(const QByteArray& line, qsizetype start)
{
    QByteArray text = line;
    if (text.endsWith('\0')) text.chop(1);
    unreadableReply = text;
    PostMessage(MsgCode_Error,
        Tr("An unreadable reply came from the controller on or near line %1: %2")
            .arg(LineNumberAt(start))
            .arg(EscapeDeviceBytes(text)));
}

bool Protocol_GCode_Thread::WaitLineReply(qsizetype start, const QByteArray& block)
{
    QByteArray line;
    const int dwell = [&] {
        if (!block.isNull()) return ReplyAllowanceMilliseconds(block);
        qsizetype end = std::clamp<qsizetype>(start, 0, streamChunk.size());
        while (end < streamChunk.size() && streamChunk[end] != '\n' && streamChunk[end] != '\r')
            ++end;
        return ReplyAllowanceMilliseconds(streamChunk.mid(start, end - start));
    }();
    NoteReplyProgress();
    for (;;) {
        if (LinkLost() || EndFlagSet()) return false;
        FlushSendBuffer();
        bool got = false;
        while (!LinkLost() && !EndFlagSet()) {
            // The reports go on while a line runs: they tell a reply held
            // back by motion from one that was lost.
            if (isGrblFamily && protocol->pollStatus && statusTimer.isValid()
                && statusTimer.elapsed() >= 500) {
                PostRealtimeChar('?');
                statusTimer.restart();
                FlushSendBuffer();
            }
            const quint64 mark = connection->ActivityMark();
            if (connection->ReadLine(line)) {
                got = true;
                break;
            }
            if (ReplyLostAtRest(reportsAtWrite, dwell)) {
                // Sent one by one, the line whose reply was lost is known.
                qsizetype next = std::clamp<qsizetype>(start, 0, streamChunk.size());
                while (next < streamChunk.size() && streamChunk[next] != '\n' && streamChunk[next] != '\r')
                    ++next;
                const bool last
                    = (block.isNull() ? streamChunk.mid(next) : streamChunk.mid(start)).trimmed().isEmpty();
                ReportLostReply(1, start, block, last, start);
                return false;
            }
            if (ReplyOverdue(dwell)) {
                haltRequested = true;
                PostMessage(MsgCode_JobEnded,
                    Tr("No reply from the controller for %1 s: the job ends")
                        .arg(replyTimeoutMs / 1000.0, 0, 'g', 3));
                PostMessage(MsgCode_Error, FailedLineReport(start, block));
                return false;
            }
            connection->WaitForActivity(mark, StreamSleepMs(false));
            FlushSendBuffer();
        }
        if (!got) return false;
        if (!isGrblFamily) NoteReplyProgress();
        while (!line.isEmpty() && isspace(uchar(line.back())))
            line.chop(1);
        if (line.isEmpty()) continue;
        ParseStatusReply(line, false, true);
        if (line.startsWith("ok")) {
            NoteAcknowledged({ 0, start, block });
            return true;
        }
        if (UnreadableReply(line)) NoteUnreadableReply(line, start);
        const bool error = line.startsWith("error");
        QString report;
        if (error) {
            // Sent one by one, nothing of the item follows the refused line.
            if (!haltRequested.exchange(true) && !itemIsJob) commandRefused = true;
        } else if (line.startsWith("ALARM:")) {
            OnAlarm(line);
            report = MotionAlarmReport(line);
        }
        if (error || haltRequested) {
            PostMessage(error && !itemIsJob ? MsgCode_Info : MsgCode_Error,
                report.isEmpty() ? FailedLineReport(start, block) : report);
            return false;
        }
    }
}

void Protocol_GCode_Thread::StreamSync()
{
    QByteArray blocks[4];
    const StreamStart start = BeginStream(blocks);
    const int total = start.total;
    const int doneBefore = start.doneBefore;
    const InputClaim claim(connection);
    QByteArray line;
    while (connection && !LinkLost() && !EndFlagSet() && connection->ReadLine(line)) { }
    QElapsedTimer chunkTimer;
    chunkTimer.start();
    chunkSeconds = 0.0f;
    float pausedOffset = 0.0f;
    bool toolOn = false;
    int lineNumber = 0;
    bool lastAcked = true;
    bool failed = false;
    const QByteArray chunk = protocol->pendingCommand;
    qsizetype p = 0;

    while (connection && p < chunk.size() && !LinkLost() && !EndFlagSet()) {
        FlushSendBuffer();
        if (EndFlagSet()) break;
        if (!paused && !pauseApplied && !streamHeld) {
            echoTraffic = protocol->showAllCommands.load();
            chunkSeconds = ChunkClockSeconds(chunkTimer, pausedOffset) + std::max(0.0f, streamSeconds.load());
            remainingSeconds = jobTimeEstimate - chunkSeconds;
            qsizetype start, end;
            NextLine(chunk, p, start, end);
            if (end == start) {
                p = chunk.size();
                break;
            }
            if (chunk[start] != ';' && !(chunk[start] == '#' && isXTool)) {
                // Called off: this line and the rest stay unwritten.
                if (!TakeItemLine()) {
                    calledOff = true;
                    break;
                }
                QByteArray out = chunk.mid(start, end - start);
                out.append('\n');
                connection->WaitForSendSpace(int(out.size()));
                const int sent = connection->Send(out.constData(), int(out.size()));
                if (echoTraffic) PostBytes(MsgCode_CommandEcho, out);
                if (sent != out.size()) {
                    PostMessage(MsgCode_JobEnded,
                        Tr("Writing line %1 to the controller failed")
                            .arg(chunkLineBase + LineEndsBefore(chunk, start) + 1));
                    failed = true;
                    haltRequested = true;
                    break;
                }
                NoteLineWritten();
                if (!blocks[ToolOffBlock].isEmpty() && out.contains(blocks[ToolOffBlock]))
                    toolOn = false;
                else if (!blocks[ToolOnBlock].isEmpty() && out.contains(blocks[ToolOnBlock]))
                    toolOn = true;
                if (total > 0) progress = float(doneBefore + end) / float(total);
                lastAcked = WaitLineReply(start);
                if (lastAcked) protocol->sequenceLinesAnswered.fetch_add(1);
            }
            p = end;
            ++lineNumber;
            acknowledgedLineCount = lineNumber;
        } else {
            // Paused or held: the status reports still count (a resume waits
            // for them), and a resume byte posted meanwhile ends the wait early.
            const quint64 mark = connection->ActivityMark();
            if (!ReadUnsolicited()) connection->WaitForActivity(mark, StreamSleepMs(false));
        }
        if (EndFlagSet()) break;
        WritePauseResume(nullptr, toolOn, pausedOffset, chunkTimer, true, blocks, p, true);
    }
    chunkSeconds = ChunkClockSeconds(chunkTimer, pausedOffset);
    streamSeconds = std::max(0.0f, streamSeconds.load()) + chunkSeconds;
    if (toolOn) commandRefused = false;
    if (DebugLogEnabled) LogChunkStats(p, lineNumber, chunkSeconds);
    const bool linkLost = LinkLost();
    if (linkLost && !stopThread && !failed) PostMessage(MsgCode_JobEnded, Tr("Connection lost"));
    chunkComplete = !failed && lastAcked && p >= chunk.size() && !linkLost && !EndFlagSet();
    FinishChunk();
}

bool Protocol_GCode_Thread::WaitWhileMachineRuns()
{
    // Until the machine finishes the chunk; a hold the user gave is waited
    // out too, as the user resumes it.
    int seen = statusReports;
    QElapsedTimer quiet;
    quiet.start();
    for (;;) {
        QueryStatus(connection ? connection->GetPollInterval() : 200);
        if (statusReports != seen) {
            seen = statusReports;
            quiet.restart();
        }
        const int state = firmwareState;
        if (state != 2 && state != 3) return state == 1;
        if ((LinkLost() && linkState != LINK_WAIT_PORT) || EndFlagSet() || protocol->abortBetweenChunks)
            return false;
        if (quiet.elapsed() > replyTimeoutMs) {
            haltRequested = true;
            PostMessage(MsgCode_JobEnded,
                Tr("No status report from the controller for %1 s: the job ends")
                    .arg(replyTimeoutMs / 1000.0, 0, 'g', 3));
            return false;
        }
    }
}

bool Protocol_GCode_Thread::ReadUnsolicited()
{
    bool any = false;
    QByteArray line;
    while (connection && connection->ReadLine(line)) {
        any = true;
        ParseStatusReply(line, false, true);
        if (line.startsWith("ALARM:")) OnAlarm(line);
    }
    return any;
}

void Protocol_GCode_Thread::WaitAtChunkBreak()
{
    // The job stays a running job while it waits for the user: the status is
    // polled, replies are read and Pause, Resume and Stop act.
    QElapsedTimer poll;
    poll.start();
    while (protocol->chunkBreakPending && !EndFlagSet() && !protocol->abortBetweenChunks && !LinkLost()) {
        if (protocol->pollStatus && poll.elapsed() >= 500) {
            PostStatusQuery();
            poll.restart();
        }
        FlushSendBuffer();
        const quint64 mark = connection->ActivityMark();
        if (!ReadUnsolicited()) connection->WaitForActivity(mark, 50);
    }
}

bool Protocol_GCode_Thread::RefuseJobStart()
{
    if (!isGrblFamily) return false;
    QString why;
    // A locked controller answers every job line with an error; the jogs,
    // frames and commands sent as streams (an unlock among them) still go.
    if (protocol->splitAtDirectives && alarmLocked) why = Tr("Unlock or home the machine first");
    // In a feed hold the controller takes the lines but runs none of them.
    else if (paused && MachineStateText().startsWith(QLatin1String("Hold")))
        why = Tr("The controller is in a feed hold: resume it (Resume, or the machine's cycle start) first");
    if (why.isEmpty()) return false;
    PostMessage(MsgCode_JobEnded, why);
    protocol->jobChunks.clear();
    protocol->commandPending = false;
    protocol->CompleteItem(false);
    commandResult.Fulfil(false);
    busy = false;
    return true;
}

void Protocol_GCode_Thread::DispatchJobChunks()
{
    streamSeconds = 0.0f;
    protocol->jobBytesTotal = 0;
    protocol->jobBytesDone = 0;
    QList<QByteArray> chunks = protocol->jobChunks;
    if (chunks.isEmpty()) chunks.append(protocol->pendingCommand);
    qDebug() << "SS: Command Count: " << chunks.size();
    qsizetype totalBytes = 0;
    for (const QByteArray& ch : chunks)
        totalBytes += ch.size();
    protocol->jobBytesTotal = int(totalBytes);
    auto endFlags = [this] { return EndFlagSet() || protocol->abortBetweenChunks; };
    if (RefuseJobStart()) return;
    const char* const aborting = "Stream resulted in non-idle state or disconnected. Aborting...";
    // From its first line to its end the job is one item: busy, not complete.
    ClearControllerError();
    busy = true;
    protocol->commandSlotFree = false;
    protocol->commandPending = false;
    protocol->lastJobComplete = false;
    jobRunning = true;
    bool ranAll = false;
    int lineBase = 0;

    for (qsizetype i = 0; i < chunks.size(); ++i) {
        qDebug() << "SS: Sending command #" << i;
        protocol->pendingCommand = chunks[i];
        chunkLineBase = lineBase;
        // The directive line after a chunk is a line of the job too.
        lineBase += LineCount(chunks[i]) + (i < protocol->jobDirectives.size() ? 1 : 0);
        TrackUnitsMode();
        if (transferMode == 0) {
            qDebug() << "Got stream - sending asynchronous";
            StreamAsync();
        } else {
            qDebug() << "Got stream - sending synchronous";
            StreamSync();
        }
        if (i + 1 >= chunks.size()) {
            ranAll = chunkComplete && !endFlags();
            break;
        }
        if (endFlags() || !chunkComplete) {
            qDebug() << aborting;
            break;
        }
        if (!WaitWhileMachineRuns()) {
            qDebug() << aborting;
            break;
        }
        protocol->chunkBreakPending = true;
        protocol->abortBetweenChunks = false;
        const int kind = i < protocol->jobDirectives.size() ? protocol->jobDirectives[i].kind : 0;
        if (kind == 0) {
            if (i < protocol->jobDirectives.size())
                PostMessage(MsgCode_PauseRequest, protocol->jobDirectives[i].text);
            else
                PostMessage(MsgCode_PauseRequest, QCoreApplication::translate("QObject", "Pause Requested"));
            WaitAtChunkBreak();
        } else if (kind == 1) {
            if (protocol->skipNextToolProbe.exchange(false)) {
                // skipped once at the user's request
            } else if (runToolProbe && !runToolProbe(*this)) {
                qDebug() << aborting;
                break;
            }
            WaitAtChunkBreak();
        }
        if (endFlags()) break;
        protocol->jobBytesDone += int(chunks[i].size());
    }
    jobRunning = false;
    if (resetDuringJob) PostMessage(MsgCode_JobEnded, Tr("Job stopped by reset"));
    FinishJob(ranAll);
    protocol->chunkBreakPending = false;
    protocol->abortBetweenChunks = false;
    protocol->jobChunks.clear();
    if (isGrblFamily && resetOverrides) resetOverrides();
}

bool Protocol_GCode_Thread::TakeItemLine()
{
    int taken = protocol->sequenceLinesTaken.load();
    do {
        if (taken < 0) return false;
    } while (!protocol->sequenceLinesTaken.compare_exchange_weak(taken, taken + 1));
    return true;
}

int WrittenLineCount(const QByteArray& text, bool xTool)
{
    int n = 0;
    qsizetype p = 0, start = 0, end = 0;
    for (;;) {
        NextLine(text, p, start, end);
        if (end == start) return n;
        if (text[start] != ';' && !(text[start] == '#' && xTool)) ++n;
        p = end;
    }
}

bool Protocol_GCode_Thread::StreamCommand(const QByteArray& program)
{
    protocol->pendingCommand = program;
    TrackUnitsMode();
    if (transferMode == 0)
        StreamAsync();
    else
        StreamSync();
    return chunkComplete && !EndFlagSet();
}
