// Single commands, replies outside a job, status waits and realtime bytes.
#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

// Writes one command to the controller, reads what comes back and steers pause, resume and reset
// bytes. SendPendingCommand takes the command slot and leaves the reply open; ProcessReplies later
// runs the lines through ParseStatusReply, which sets lastJobComplete, and then completes the
// item. Realtime bytes take a separate path: they gather in realtimeQueue under realtimeMutex, and
// FlushSendBuffer writes them and applies their effects to the pause and reset flags. QueryStatus
// and WaitForIdle build on that queue and read lines themselves, so they settle no command. Steps
// that wait compare counters such as statusReports with a mark taken earlier, to tell fresh
// reports from old ones.
void Protocol_GCode_Thread::SendPendingCommand()
{
    busy = true;
    // With the slot taken and no job running, ParseStatusReply lets an "ok", error or alarm set
    // lastJobComplete, so the result of the previous item is cleared along with it.
    protocol->commandSlotFree = false;
    protocol->commandPending = false;
    protocol->lastJobComplete = false;
    // Held as a copy of its own: pendingCommand can be replaced, as ProcessReplies does for "$I",
    // without changing what is written here.
    const QByteArray cmd = protocol->pendingCommand;
    homingAwaited = IsHomingCommand(cmd);
    // Remembers the "$<number>=" lines of a Grbl command; ProcessReplies puts them into
    // firmwareSettings when the "ok" arrives and drops them on another reply.
    NoteSettingLines(cmd);
    commandClock.restart();
    reportsAtCommand = statusReports;
    linesAtCommand = linesRead;
    // Rest measured before this command says nothing about the machine after it, so that clock
    // must start again from a later report.
    restingEmptySince.invalidate();

    // A realtime command is one byte that gets no "ok", so the item is completed right here
    // instead of waiting for a reply.
    if (IsRealtimeCommand(cmd)) {
        WriteBytes(cmd.left(1), 0);
        ApplyRealtimeEffects(cmd.left(1));
        if (echoTraffic) PostBytes(MsgCode_RealtimeEcho, cmd);
        // Sent from inside a job (a reply asked for a reset): the job's own
        // end reports it, with the progress it reached.
        if (jobRunning) return;
        progress = 1.0f;
        protocol->CompleteItem(protocol->lastJobComplete);
        busy = false;
        return;
    }
    // The reset byte alone or with one byte after it, such as a line end. It is completed as soon
    // as it is written, so the link is not put into the state that awaits a reply.
    const bool resetByte = !cmd.isEmpty() && cmd.size() <= 2 && cmd[0] == '\x18';
    // Awaited before its first byte goes out: a controller quick to act on
    // it (a homing cycle that starts at once) is never seen acting on a
    // command that does not count as sent yet.
    if (!resetByte) linkState = LINK_AWAIT_REPLY;
    if (!cmd.isEmpty() && cmd.size() < 1024) {
        WriteBytes(cmd, MsgCode_CommandEcho);
        if (resetByte) {
            protocol->CompleteItem(protocol->lastJobComplete);
            busy = false;
            return;
        }
    } else if (cmd.size() >= 1024) {
        // Long commands echo their first and last 256 bytes, which keeps a large upload from
        // flooding the log.
        if (echoTraffic) PostBytes(MsgCode_CommandEcho, cmd.left(256) + "\n...\n" + cmd.right(256));
        const int total = int(cmd.size());
        int done = 0;
        while (done < total && connection && connection->IsConnected() && !stopThread) {
            // A command of 2000 bytes goes out as seven pieces of 256 and a last one of 208, if
            // each piece is taken whole. Going in pieces lets a stop request or a lost connection
            // end the loop between them.
            const int piece = std::min(256, total - done);
            connection->WaitForSendSpace(piece);
            const int taken = connection->Send(cmd.constData() + done, piece);
            // Send may take less than the piece, or return a negative number; clamping at zero
            // keeps done from moving backwards, and the next pass starts at the first byte not
            // taken.
            done += std::max(taken, 0);
            // With 512 of 2048 bytes taken this gives 1 - 1536/2048 = 0.25.
            progress = 1.0f - float(total - done) / float(total);
            if (taken <= 0) msleep(1);
        }
    }
    progress = 1.0f;
    NoteReplyProgress();
    TraceState("Waiting for response...");
}

// Brings the thread's flags in line with realtime bytes already written. The bytes are applied in
// order, so of a pause followed by a resume the resume decides. Returns true if at least one byte
// is in realtimeCommands; other bytes are skipped.
bool Protocol_GCode_Thread::ApplyRealtimeEffects(const QByteArray& bytes)
{
    bool any = false;
    for (char c : bytes) {
        // The keys are signed, so a byte above 0x7F has to be cast the same way as on insertion:
        // 0x85 is looked up as -123.
        const auto it = realtimeCommands.constFind(qint8(c));
        if (it == realtimeCommands.constEnd()) continue;
        any = true;
        const int flags = it.value();
        if (flags == Realtime_Pause || flags == Realtime_Resume || flags == Realtime_Reset) {
            // Reports to queries written before it tell nothing of its effect.
            reportsAtPauseByte = statusReports;
            pausedByController = false;
        }
        if (flags == Realtime_Pause) {
            paused = true;
            pauseApplied = true;
        } else if (flags == Realtime_Resume) {
            paused = false;
            pauseApplied = false;
        } else if (flags == Realtime_Reset) {
            // The controller drops everything it holds, a feed hold included.
            paused = false;
            pauseApplied = false;
            resetToContinue = false;
            resumeRequested = false;
            // A query written just before is lost with the reset.
            unansweredPoll.invalidate();
            // Grbl loses what arrives while it starts over: nothing more is
            // written until its banner.
            if (isGrblFamily) {
                resetSettling = true;
                // Remembers how many banners were seen before the reset, so that the one it causes
                // can be told apart. ParseStatusReply checks resetSettling too and does not take
                // that banner for an unasked restart.
                bannersAtReset = bannersSeen;
                resetClock.restart();
            }
            if (jobRunning) {
                // The job's lines went with the buffer; its sender ends it as failed.
                resetDuringJob = true;
            } else {
                // A command dropped by the reset gets no answer of its own. With the slot free,
                // the banner that follows does not complete an item a second time in
                // ProcessReplies.
                protocol->commandSlotFree = true;
                busy = false;
            }
        }
    }
    return any;
}

// Takes a requested resume one step further on each call and never blocks. Phase 0 asks for a
// report, phase 1 waits until the hold can be released and sends the byte, phase 2 gives it 50 ms,
// and phase 3 reads from a newer report whether the hold is gone, going back to phase 1 if not.
void Protocol_GCode_Thread::ServiceResume()
{
    if (!resumeRequested) return;
    // The exchange consumes the restart flag, so a new request begins at phase 0 with its count
    // and clock reset, even if an earlier one was half way through.
    if (resumeRestart.exchange(false)) {
        resumePhase = 0;
        resumeWrites = 0;
        resumeClock.restart();
    }
    const char byte = resumeByte;
    // Queues the byte instead of writing it; FlushSendBuffer sends it in the same pass, because it
    // calls this method before it looks at the queue.
    auto post = [this](char c) {
        QMutexLocker lock(&realtimeMutex);
        realtimeQueue.append(c);
    };
    // Without status reports there is nothing to wait for.
    if (!isGrblFamily || !IsRealtimeCommand(statusQuery)) {
        post(byte);
        resumeRequested = false;
        return;
    }
    auto query = [&] {
        // At most one query per 50 ms, however often the thread comes by. Invalidating resumePoll
        // beforehand makes the next query go out at once.
        if (!resumePoll.isValid() || resumePoll.elapsed() >= 50) {
            post(statusQuery[0]);
            resumePoll.restart();
        }
    };
    // A null text ends the attempt silently, as when no report arrives within 2 seconds. Other
    // texts are marked with QT_TRANSLATE_NOOP at the call and translated here.
    auto giveUp = [&](const char* text) {
        resumeRequested = false;
        if (text) PostMessage(MsgCode_Error, QCoreApplication::translate("gcode_thread", text));
    };
    switch (resumePhase) {
    case 0:
        // Decided on a fresh report: the last one may be from before the hold.
        resumeReportMark = statusReports;
        resumePoll.invalidate();
        query();
        resumePhase = 1;
        return;
    case 1: {
        // With a mark of 7, the eighth report is the first that counts.
        if (statusReports <= resumeReportMark) {
            query();
            if (resumeClock.elapsed() > 2000) giveUp(nullptr);
            return;
        }
        // Grbl drops a cycle start while the hold still decelerates ("Hold:1").
        if (MachineStateText().startsWith(QLatin1String("Hold")) && !holdComplete) {
            // Moves the mark on so the next decision needs a newer report. resumeClock is left
            // running, so holdTimeoutMs covers the whole deceleration and not the gap between two
            // reports.
            resumeReportMark = statusReports;
            query();
            if (resumeClock.elapsed() > holdTimeoutMs)
                giveUp(QT_TRANSLATE_NOOP(
                    "gcode_thread", "The controller did not complete its hold; press Resume again."));
            return;
        }
        // Reached when the hold is complete, and also when the fresh report shows no hold at all.
        post(byte);
        ++resumeWrites;
        resumeClock.restart();
        resumePhase = 2;
        return;
    }
    case 2:
        // The report that tells whether it took is asked for once the byte had time to act.
        if (resumeClock.elapsed() < 50) return;
        // Marked after the 50 ms, so reports read while the byte was taking effect are not used to
        // judge it.
        resumeReportMark = statusReports;
        resumePoll.invalidate();
        query();
        resumePhase = 3;
        return;
    default:
        if (statusReports <= resumeReportMark) {
            query();
            if (resumeClock.elapsed() > 2000) giveUp(nullptr);
            return;
        }
        if (!MachineStateText().startsWith(QLatin1String("Hold"))) {
            resumeRequested = false;
            return;
        }
        // Five writes that left the machine in its hold end the attempt with a message, so the
        // loop between phases 1 and 3 cannot go on for ever.
        if (resumeWrites >= 5) {
            giveUp(
                QT_TRANSLATE_NOOP("gcode_thread", "The controller stays in its hold; press Resume again."));
            return;
        }
        // Still held: judged again on this report, and sent again once it can take it.
        resumeReportMark = statusReports - 1;
        resumeClock.restart();
        // With 12 reports read the mark is now 11, so phase 1 passes its test without waiting for
        // another report.
        resumePhase = 1;
        return;
    }
}

// Writes the queued realtime bytes as one batch, then applies their effects and echoes them. The
// waiting loops here call it on every pass, so pause, resume and reset still get out while a reply
// is awaited.
void Protocol_GCode_Thread::FlushSendBuffer()
{
    // Must come before the lock below, since it takes realtimeMutex itself to queue its bytes.
    ServiceResume();
    QByteArray copy;
    {
        // Held across both the write and the clear: a byte queued by another thread lands in this
        // batch or in the next, and is not cleared unsent.
        QMutexLocker lock(&realtimeMutex);
        if (realtimeQueue.isEmpty()) return;
        if (connection) {
            connection->WaitForSendSpace(int(realtimeQueue.size()));
            connection->Send(realtimeQueue.constData(), int(realtimeQueue.size()));
            // Counted from the first poll that has nothing back yet, while
            // the polls go on (a live controller soon answers one of them).
            if (!unansweredPoll.isValid() && protocol->pollStatus && IsRealtimeCommand(statusQuery)
                && realtimeQueue.contains(statusQuery[0]))
                unansweredPoll.start();
        }
        copy = realtimeQueue;
        realtimeQueue.clear();
    }
    // Works on the copy once the lock is released, as the queue has been emptied by then.
    ApplyRealtimeEffects(copy);
    PostBytes(MsgCode_RealtimeEcho, copy);
}

// Sets inchMode from the first units code in the pending command. If neither code occurs, or one
// of them is not set, the mode stays as it was. It has to run before SendPendingCommand, which
// clears commandPending.
void Protocol_GCode_Thread::TrackUnitsMode()
{
    if (!protocol->commandPending) return;
    QByteArray metric, imperial;
    {
        // Copied under the lock so that scanning a large job does not hold it; the views below
        // point into these copies.
        QMutexLocker lock(&modalMutex);
        metric = metricModalCode;
        imperial = imperialModalCode;
    }
    if (metric.isEmpty() || imperial.isEmpty()) return;
    const QByteArray& cmd = protocol->pendingCommand;
    // Both codes are cut to the shorter length, so one length serves for every match.
    const qsizetype n = std::min(metric.size(), imperial.size());
    const QByteArrayView m(metric.constData(), n), i(imperial.constData(), n);
    // A whole job is scanned here, so search instead of comparing at every byte.
    qsizetype nextImperial = cmd.indexOf(i);
    qsizetype nextMetric = cmd.indexOf(m);
    while (nextImperial >= 0 || nextMetric >= 0) {
        // The match nearer to the start wins. Both can sit at the same place if cutting made the
        // codes equal; imperial is taken then.
        const bool isImperial = nextImperial >= 0 && (nextMetric < 0 || nextImperial <= nextMetric);
        const qsizetype pos = isImperial ? nextImperial : nextMetric;
        // A digit right after the match means a longer number: with "G20" as the code, "G205" is
        // passed over. Just the search that hit this place moves on, as the other result still
        // lies ahead.
        if (pos + n < cmd.size() && cmd[pos + n] >= '0' && cmd[pos + n] <= '9') {
            if (nextImperial == pos) nextImperial = cmd.indexOf(i, pos + 1);
            if (nextMetric == pos) nextMetric = cmd.indexOf(m, pos + 1);
            continue;
        }
        protocol->inchMode = isImperial;
        return;
    }
}

namespace {
// The version of a "Grbl x.yz" banner switches the laser off between moves with M4.
bool SupportsVariablePower(const QByteArray& v)
{
    if (v.startsWith("1.")) {
        if (v.size() < 3) return false;
        const char minor = v[2];
        const char next = v.size() > 3 ? v[3] : '\0';
        // "1.1f" and "1.1h" pass and "1.1e" does not. A dot after the second number passes too, as
        // in "1.1.8", and so does a higher second number, as in "1.2".
        return minor > '1' || (minor == '1' && next >= 'f') || (minor >= '1' && next == '.');
    }
    // Versions that do not begin with "1." are judged by their first character: "3.7" passes,
    // "0.9j" and an empty version do not.
    return !v.isEmpty() && v[0] > '1';
}

// "[VER:1.1h.20190825:]" -> "1.1h"; "[VER:3.7 FluidNC v3.7.8:]" -> "3.7".
QByteArray GrblVersionOfBuildInfo(const QByteArray& line)
{
    // Skips the five characters of "[VER:".
    QByteArray body = line.mid(5);
    const qsizetype colon = body.indexOf(':');
    if (colon >= 0) body.truncate(colon);
    const qsizetype space = body.indexOf(' ');
    if (space >= 0) body.truncate(space);
    // A build date follows the version as a third part of digits only.
    const qsizetype dot = body.lastIndexOf('.');
    // "1.1h.20190825" has two dots and digits after the last, so it becomes "1.1h". "3.7" has one
    // dot and stays whole.
    if (body.count('.') >= 2 && dot + 1 < body.size()) {
        bool date = true;
        for (qsizetype i = dot + 1; i < body.size(); ++i)
            date = date && isdigit(uchar(body[i]));
        if (date) body.truncate(dot);
    }
    return body.trimmed();
}
} // namespace

void Protocol_GCode_Thread::ProcessReplies()
{
    // The mark is taken before any line is read, so the wait at the end is measured from before
    // the reading.
    ProcessReplies(connection ? connection->ActivityMark() : 0, 5);
}

// Drains the lines that are ready and waits up to waitMs if there were none. Each line goes
// through ParseStatusReply first, which updates state and result; the code after it identifies the
// firmware, completes the open command and picks up what the controller tells about its buffers.
void Protocol_GCode_Thread::ProcessReplies(quint64 mark, int waitMs)
{
    if (!connection) {
        msleep(5);
        return;
    }
    bool any = false;
    QByteArray line;
    while (connection->ReadLine(line)) {
        any = true;
        while (!line.isEmpty() && isspace(uchar(line.back())))
            line.chop(1);
        ParseStatusReply(line, true, true);
        // ParseStatusReply appends a zero byte. It has to go again, or the tests below for a
        // closing '>' or "['$' for help]" would not match.
        if (line.endsWith('\0')) line.chop(1);
        if (line.size() <= 1) continue;
        // Without status reports any line is a sign of life.
        if (!isGrblFamily) NoteReplyProgress();

        // The first line that names a firmware settles it; later banners do not run through this
        // again while the flag is set.
        if (!firmwareIdentified) {
            if (isXTool && line.startsWith("M99 ")) {
                firmwareIdentified = true;
                const QString version = QString::fromLatin1(line.mid(4));
                SetFirmwareVersion(version);
                const QStringList parts = version.split(QLatin1Char('.'));
                // "V40.32.004" splits into "V40", "32" and "004" and passes; a version whose first
                // part is "V1" does not.
                if (parts.size() > 2 && parts[0].toLower() != QLatin1String("v1")
                    && parts[1] == QLatin1String("32")) {
                    protocol->pendingCommand = "$I\n";
                    SendPendingCommand();
                }
            } else if (line.startsWith("Grbl ") || (isGrblFamily && line.startsWith("[VER:"))) {
                firmwareIdentified = true;
                QByteArray version;
                if (line.startsWith("Grbl ")) {
                    const qsizetype bracket = line.indexOf('[');
                    // "Grbl 1.1h ['$' for help]" is cut at the bracket, loses "Grbl " and is
                    // trimmed to "1.1h".
                    version = (bracket >= 0 ? line.left(bracket) : line).mid(5).trimmed();
                } else {
                    // The banner went by before the port was open: the answer to
                    // "$I" names the version too, as "[VER:1.1h.20190825:...]".
                    version = GrblVersionOfBuildInfo(line);
                }
                SetFirmwareVersion(QStringLiteral("Grbl ") + QString::fromLatin1(version));
                if (!SupportsVariablePower(version) && protocol->variableLaserPower) {
                    PostMessage(
                        MsgCode_Error, QStringLiteral("Your Grbl may not support Variable Power mode (M4)"));
                    PostMessage(
                        MsgCode_Error, QStringLiteral("If your laser does not turn off between cuts,"));
                    PostMessage(MsgCode_Error, QStringLiteral("switch to the GRBL-M3 device"));
                }
            } else if (line.startsWith("Smoothie")) {
                firmwareIdentified = true;
                SetFirmwareVersion(QStringLiteral("Smoothie"));
            } else if (line.startsWith("[WeCreat")) {
                firmwareIdentified = true;
                SetFirmwareVersion(QStringLiteral("WeCreat"));
                isWeCreat = true;
                if (flavor == Flavor_WeCreat || flavor == Flavor_WeCreatHttp)
                    PostMessage(MsgCode_Info, QCoreApplication::translate("QThread", "Found WeCreat Device"));
                else
                    PostMessage(MsgCode_Error,
                        QCoreApplication::translate("QThread",
                            "Your laser has been detected as a WeCreat device\nbut you have not selected the "
                            "WeCreat "
                            "device flavor\nin Razaz Iduve > Device Settings. The device may not "
                            "work\ncorrectly as a result."));
            }
        }

        const bool answer = line.startsWith("ok") || line.startsWith("error");
        if (linkState == LINK_CONNECTING && wakeUpsUnanswered > 0 && answer) --wakeUpsUnanswered;
        if (stopRepliesUnanswered > 0 && answer) --stopRepliesUnanswered;
        // Lines that end the wait for a command. The full Grbl banner is among them because a
        // controller that started over will not answer what it was sent before.
        const bool isReply = line.startsWith("ok") || line.startsWith("er") || line.startsWith("AL")
            || (isXTool && line.size() > 1 && line[0] == 'M' && line[1] >= '0' && line[1] <= '9')
            || (line.startsWith("Grbl ") && line.endsWith("['$' for help]"));
        if (isReply) {
            // A setting the command wrote is the controller's once it took it.
            if (line.startsWith("ok"))
                for (const QByteArray& setting : std::as_const(settingWrites))
                    ApplySettingLine(setting);
            // Cleared on every kind of reply, so settings that met an error or alarm are not
            // applied by a later "ok".
            settingWrites.clear();
            busy = false;
            deviceResponded = true;
            // A late reply with no command open completes nothing.
            if (!protocol->commandSlotFree) {
                protocol->CompleteItem(protocol->lastJobComplete);
                commandResult.Fulfil(protocol->lastJobComplete);
            }
        }
        // In this state a status report settles the command by itself, with the result set so far,
        // and the pause counts as applied.
        if (firmwareState == 3 && line.startsWith('<') && line.endsWith('>')) {
            busy = false;
            if (!protocol->commandSlotFree) protocol->CompleteItem(protocol->lastJobComplete);
            deviceResponded = true;
            paused = true;
            pauseApplied = true;
        }
        // A status report is no reply: the command awaited still is.
        if (linkState != LINK_CONNECTING && !busy) linkState = LINK_READY;

        // The controller's lock prompts are shown, never answered: only the
        // user unlocks (or homes) a machine whose position may be lost.
        if (line.startsWith('[') || line.startsWith('A')) {
            if (line.startsWith("[OPT:")) {
                // "[OPT:VL,15,128]" gives 15 planner blocks between the commas and a buffer size
                // of 128 after the second. ParseStatusReply compares later reports with both to
                // tell whether the controller is empty. Without a second comma both keep their
                // values.
                const qsizetype c1 = line.indexOf(',');
                const qsizetype c2 = c1 >= 0 ? line.indexOf(',', c1 + 1) : -1;
                bool blocksOk = false;
                const int blocks = c2 > c1 ? line.mid(c1 + 1, c2 - c1 - 1).toInt(&blocksOk) : 0;
                if (blocksOk && blocks > 0) plannerBlocks = blocks;
                if (c2 >= 0 && c2 + 1 < line.size() && isdigit(uchar(line[c2 + 1]))) {
                    qsizetype e = c2 + 1;
                    while (e < line.size() && isdigit(uchar(line[e])))
                        ++e;
                    const int size = line.mid(c2 + 1, e - c2 - 1).toInt();
                    // A size set by the user outranks the reported one, which is then just shown.
                    if (protocol->targetBufferOverride) {
                        PostMessage(MsgCode_Info,
                            QStringLiteral(
                                "Target buffer size reported: %1 (override active, keeping user value %2)")
                                .arg(size)
                                .arg(targetBufferSize.load()));
                    } else {
                        targetBufferSize = size;
                        PostMessage(MsgCode_Info,
                            QStringLiteral("Target buffer size found: ") + QString::number(size));
                    }
                }
            } else if (line.startsWith("[CLUSTER:")) {
                qsizetype e = 9;
                while (e < line.size() && isdigit(uchar(line[e])))
                    ++e;
                // No digits count as 1, and the clamp keeps the result within 1 to 16: 0 becomes 1
                // and 32 becomes 16.
                int size = e > 9 ? line.mid(9, e - 9).toInt() : 1;
                clusterSize = std::clamp(size, 1, 16);
                PostMessage(MsgCode_Info, QStringLiteral("Cluster size found"));
            } else if (line.size() > 4 && line.startsWith("[G54")) {
                const qsizetype end = line.indexOf(']');
                const QByteArray body = line.mid(4, end < 0 ? -1 : end - 4);
                double values[3] = { 0, 0, 0 };
                int taken = 0;
                for (qsizetype k = 0; k < body.size() && taken < 3;) {
                    // Signs are skipped like other characters, so the values lose their sign; that
                    // is enough for a test against zero.
                    if (!isdigit(uchar(body[k]))) {
                        ++k;
                        continue;
                    }
                    qsizetype e = k;
                    while (e < body.size() && isdigit(uchar(body[e])))
                        ++e;
                    if (e < body.size() && body[e] == '.') {
                        ++e;
                        while (e < body.size() && isdigit(uchar(body[e])))
                            ++e;
                    }
                    // A number counts if a comma follows it. From "[G54:0.000,12.500,0.000]" the
                    // first two are taken and the last, which ends the body, is not; 12.5 then
                    // triggers the message.
                    if (e < body.size() && body[e] == ',') values[taken++] = body.mid(k, e - k).toDouble();
                    k = e;
                }
                if (std::abs(values[0]) > 0.0001 || std::abs(values[1]) > 0.0001)
                    PostMessage(MsgCode_WorkOffset, QStringLiteral("G54 Offset values not 0"));
            }
        }
    }
    if (!any) connection->WaitForActivity(mark, waitMs);
}

// Asks for one status report and returns when it was parsed, or after timeoutMs or a stop. A query
// that is no realtime byte is written as a plain line and waited out by ReadReplies.
void Protocol_GCode_Thread::QueryStatus(int timeoutMs)
{
    const QByteArray block = protocol->GetStatusCommand();
    if (block.isEmpty() || !connection) return;
    if (!IsRealtimeCommand(block)) {
        WriteBytes(block, 0);
        ReadReplies(timeoutMs);
        return;
    }
    // Taken before the query is posted, so the report that answers it cannot slip by unnoticed.
    std::shared_future<bool> reply = statusReplySignals[1].Take();
    PostRealtimeChar(block[0]);
    QElapsedTimer timer;
    timer.start();
    QByteArray line;
    while (timer.elapsed() < timeoutMs && !stopThread) {
        FlushSendBuffer();
        const quint64 mark = connection->ActivityMark();
        // Lines read here go to ParseStatusReply alone: an "ok" among them does not clear busy or
        // complete a command as it would in ProcessReplies.
        const bool got = connection->ReadLine(line);
        if (got) {
            line = line.trimmed();
            ParseStatusReply(line, false, false);
        }
        // Only this thread's parser fulfils the signal, so the 5 ms slice is
        // spent waiting for the next line instead.
        if (reply.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready && reply.get()) return;
        if (!got) connection->WaitForActivity(mark, 5);
    }
}

// Parses lines until one starts with "ok", the time is up or the thread stops. Errors are parsed
// too but do not end the wait.
void Protocol_GCode_Thread::ReadReplies(int timeoutMs)
{
    if (!connection) return;
    QElapsedTimer timer;
    timer.start();
    QByteArray line;
    while (timer.elapsed() < timeoutMs && !stopThread) {
        FlushSendBuffer();
        const quint64 mark = connection->ActivityMark();
        if (connection->ReadLine(line)) {
            line = line.trimmed();
            ParseStatusReply(line, false, false);
            // Compared by its start, since the parser has appended a zero byte to the line.
            if (line.startsWith("ok")) return;
        } else {
            connection->WaitForActivity(mark, 5);
        }
    }
}

// Polls while the controller reports state 2 and returns true if it then reaches state 1, which
// ParseStatusReply pairs with "Idle". Any other state, a stop, a halt or an abort gives false.
bool Protocol_GCode_Thread::WaitForIdle(const std::function<bool()>& keepGoing)
{
    for (;;) {
        if (stopThread || haltRequested || stopRequested || protocol->abortBetweenChunks) return false;
        // A query that times out leaves firmwareState unchanged, so the loop simply asks again.
        QueryStatus(connection ? connection->GetPollInterval() : 200);
        if (firmwareState != 2) return firmwareState == 1;
        // A lost link ends the wait, except while the thread is waiting for the port to return.
        // keepGoing may be empty.
        if ((LinkLost() && linkState != LINK_WAIT_PORT) || (keepGoing && !keepGoing())) return false;
    }
}
