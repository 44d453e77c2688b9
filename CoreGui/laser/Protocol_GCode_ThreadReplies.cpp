// The reply parser common to every firmware family.
#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "app/DebugLog.h"
#include "app/UserDeviceDef.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>

namespace {
void TrimRight(QByteArray& line)
{
    while (!line.isEmpty() && isspace(uchar(line.back())))
        line.chop(1);
}

QString GrblErrorText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("G-code words consist of a letter and a value. Letter was not found.");
    case 2: return QStringLiteral("Numeric value format is not valid or missing an expected value.");
    case 3: return QStringLiteral("Grbl '$' system command was not recognized or supported.");
    case 4: return QStringLiteral("Negative value received for an expected positive value.");
    case 5: return QStringLiteral("Homing cycle is not enabled in your Grbl settings.");
    case 6: return QStringLiteral("Minimum step pulse time must be greater than 3usec.");
    case 7: return QStringLiteral("EEPROM read failed. Reset and restored to default values.");
    case 8: return QStringLiteral("Grbl \u2018$\u2019 command cannot be used unless Grbl is IDLE. Ensures smooth operation during a job.");
    case 9: return QStringLiteral("G-code locked out during alarm or jog state.");
    case 10: return QStringLiteral("Soft limits cannot be enabled without homing also enabled.");
    case 11: return QStringLiteral("Max characters per line exceeded. Line was not processed and executed.");
    case 12: return QStringLiteral("(Compile Option) Grbl \u2018$\u2019 setting value exceeds the maximum step rate supported.");
    case 13: return QStringLiteral("Safety door detected as opened and door state initiated.");
    case 14: return QStringLiteral("(Grbl-Mega Only) Build info or startup line exceeded EEPROM line length limit.");
    case 15: return QStringLiteral("Jog target exceeds machine travel. Command ignored.");
    case 16: return QStringLiteral("Jog command with no \u2018=\u2019 or contains prohibited G-code.");
    case 20: return QStringLiteral("Unsupported or invalid G-code command found in block.");
    case 21: return QStringLiteral("More than one G-code command from same modal group found in block.");
    case 22: return QStringLiteral("Feed rate has not yet been set or is undefined.");
    case 23: return QStringLiteral("G-code command in block requires an integer value.");
    case 24: return QStringLiteral("Two G-code commands that both require the use of the XYZ axis words were detected in the block.");
    case 25: return QStringLiteral("A G-code word was repeated in the block.");
    case 26: return QStringLiteral("A G-code command implicitly or explicitly requires XYZ axis words in the block, but none were detected.");
    case 27: return QStringLiteral("N line number value is not within the valid range of 1 \u2013 9,999,999.");
    case 28: return QStringLiteral("A G-code command was sent, but is missing some required P or L value words in the line.");
    case 29: return QStringLiteral("Grbl supports six work coordinate systems G54-G59. G59.1, G59.2, and G59.3 are not supported.");
    case 30: return QStringLiteral("The G53 G-code command requires either a G0 seek or G1 feed motion mode to be active. A different motion was active.");
    case 31: return QStringLiteral("There are unused axis words in the block and G80 motion mode cancel is active.");
    case 32: return QStringLiteral("A G2 or G3 arc was commanded but there are no XYZ axis words in the selected plane to trace the arc.");
    case 36: return QStringLiteral("There are unused, leftover G-code words that aren\u2019t used by any command in the block.");
    case 38: return QStringLiteral("An invalid tool number sent to the parser");
    default: return QString();
    }
}

QString GrblAlarmText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Hard limit triggered. Machine position is likely lost due to sudden and immediate halt. Re-homing is highly recommended.");
    case 2: return QStringLiteral("G-code motion target exceeds machine travel. Machine position safely retained. Alarm may be unlocked. (Right-click the 'Devices' button to reset the connection)");
    case 3: return QStringLiteral("Reset while in motion. Grbl cannot guarantee position. Lost steps are likely. Re-homing is highly recommended.");
    case 4: return QStringLiteral("Probe fail. The probe is not in the expected initial state before starting probe cycle, where G38.2 and G38.3 is not triggered and G38.4 and G38.5 is triggered.");
    case 5: return QStringLiteral("Probe fail. Probe did not contact the workpiece within the programmed travel for G38.2 and G38.4.");
    case 6: return QStringLiteral("Homing fail. Reset during active homing cycle.");
    case 7: return QStringLiteral("Homing fail. Safety door was opened during active homing cycle.");
    case 8: return QStringLiteral("Homing fail. Cycle failed to clear limit switch when pulling off. Try increasing pull-off setting or check wiring.");
    case 9: return QStringLiteral("Homing fail. Could not find limit switch within search distance. Defined as 1.5 * max_travel on search and 5 * pulloff on locate phases.");
    default: return QString();
    }
}
} // namespace

void Protocol_GCode_Thread::ReportErrorText(const QByteArray& line)
{
    if (!isGrblFamily)
        return;
    const bool isError = line.startsWith("error:");
    const bool isAlarm = !isError && line.startsWith("ALARM:");
    if (!isError && !isAlarm)
        return;
    QByteArray digits = line.mid(6);
    if (digits.endsWith('\0'))
        digits.chop(1);
    bool ok = false;
    const int code = digits.trimmed().toInt(&ok);
    if (!ok)
        return;
    QString text = isError ? GrblErrorText(code) : GrblAlarmText(code);
    if (!text.isEmpty())
        text = QCoreApplication::translate("grbl_thread", text.toUtf8().constData());
    else if (UserDeviceDef* d = protocol->Device()) {
        const QVariantMap& table = isError ? d->CustomErrorCodes : d->CustomAlarmCodes;
        text = table.value(QString::number(code)).toString();
    }
    if (!text.isEmpty())
        PostMessage(1, text);
}

bool Protocol_GCode_Thread::ParseStatusReply(QByteArray& line, bool echoOk, bool report)
{
    TrimRight(line);
    if (line.isEmpty())
        return false;
    line.append('\0');
    if (line.startsWith('{')) {
        const qsizetype close = line.indexOf('}');
        if (close >= 0)
            line.remove(0, close + 1);
    }

    // Only a reply to something in progress sets the result: a late "ok" for a
    // line of a job that already failed must not turn it into a success.
    // A job's result is set once, at its end: the replies of its lines would
    // call it complete at every pause between its chunks.
    const bool resultOpen = !protocol->commandSlotFree && !jobRunning;
    if (line.size() > 2 && line.startsWith("ok")) {
        if (resultOpen)
            protocol->lastJobComplete = true;
        if (echoOk)
            PostMessage(-10, QString::fromLatin1(line.constData()));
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
        if (resultOpen)
            protocol->lastJobComplete = false;
        // Grbl locks itself on every alarm.
        if (isGrblFamily && line.startsWith("AL"))
            alarmLocked = true;
        if (linkState == LINK_CONNECTING && qstrcmp(line.constData(), "error:9") == 0)
            return true;
        PostMessage(2, QString::fromLatin1(line.constData()));
        captureReplies = false;
        ReportErrorText(line);
        return true;
    }

    const bool capture = captureReplies;
    int code = 0;
    bool reportLine = report;
    if (line.startsWith('$') && line.contains('=')) {
        const QByteArray body(line.constData() + 1);
        const QList<QByteArray> parts = body.split('=');
        bool numbered = false;
        const int key = parts.size() == 2 ? parts[0].toInt(&numbered) : 0;
        // Only "$<number>=" lines are settings; "$N0=..." lists a start-up block.
        if (numbered) {
            QByteArray value = parts[1];
            const qsizetype comment = value.indexOf(" (");
            if (comment > 0)
                value.truncate(comment);
            bool ok = false;
            float v = value.toFloat(&ok);
            QMutexLocker lock(&settingsMutex);
            firmwareSettings.insert(key, ok ? v : 0.0f);
        }
    }
    const QByteArray text(line.constData());
    bool captureThis = capture;
    if (text.isEmpty()) {
        qDebug() << "Got an empty response\n";
    } else if (text.startsWith('<') || (text.startsWith("X:") && (isMarlin || isRepRap))) {
        ParseStatus(text);
        ++statusReports;
        // A reply held back by motion is not overdue.
        if (MachineWorking())
            NoteReplyProgress();
        statusReplySignals[0].Fulfil(true);
        statusReplySignals[1].Fulfil(true);
        code = -13;
        reportLine = true;
        captureThis = false;
    } else if (text.startsWith('[')) {
        if (text == "[MSG:Reset to continue]") {
            // After a critical alarm: shown, and the reset is the user's to give.
            if (isGrblFamily) {
                resetToContinue = true;
                alarmLocked = true;
            } else {
                resetPending = true;
            }
        } else if (text == "[MSG:'$H'|'$X' to unlock]" || text == "['$H'|'$X' to unlock]") {
            alarmLocked = true;
        } else if (text == "[MSG:Caution: Unlocked]") {
            alarmLocked = false;
        } else if (text.startsWith("[xTool")) {
            isXTool = true;
        } else if (IsProbeReply(text)) {
            HandleProbeReport(text);
        } else if (IsToolOffsetReply(text)) {
            HandleToolOffsetReport(text);
        } else if (isFluidNC && text.startsWith("[MSG:")) {
            const QByteArray msg = text.mid(5);
            if (msg.startsWith("ERR"))
                code = 2;
            else if (msg.startsWith("WARN"))
                code = 1;
            if (!msg.startsWith("ERR") && !msg.startsWith("Homed") && !echoTraffic)
                reportLine = false;
        }
    }
    if (reportLine)
        PostBytes(code, text);
    if (captureThis)
        capturedReplies.append(text).append('\n');
    return false;
}

bool Protocol_GCode_Thread::ProcessStreamReplies(QByteArray& buffer, StreamCounters& c)
{
    bool any = false;
    while (connection && connection->ReadLine(buffer)) {
        any = true;
        TrimRight(buffer);
        if (buffer.isEmpty())
            continue;
        if (!isGrblFamily)
            NoteReplyProgress();
        bool ack = ParseStatusReply(buffer, false, true);
        const bool isOk = buffer.startsWith("ok");
        bool failed = false;
        if (!isOk) {
            if (buffer.startsWith("error")) {
                ++c.replyCount;
                haltRequested = true;
                ack = true;
                failed = true;
            } else if (buffer.startsWith("ALARM:")) {
                OnAlarm(buffer);
                failed = true;
            }
            if (!ack)
                continue;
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
        if (failed)
            PostMessage(1, FailedLineReport(answered.start, answered.block));
        if (DebugLogEnabled)
            qDebug() << "R:" << answered.length << "TB:" << c.inFlight << "OK:" << c.okCount << "RC:" << c.replyCount;
    }
    return any;
}
