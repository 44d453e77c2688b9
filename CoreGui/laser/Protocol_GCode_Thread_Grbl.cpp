/*
 * Turns the text that Grbl-style controllers send into machine state, positions, probe results and
 * a tool length offset. ParseStatus cuts a report into fields with StatusFields, takes the state
 * from the first one and reads the axis fields through ParseAxisValues. Positions are first stored
 * in protocol->lastStatus, in millimetres and with the controller's own signs, and only then
 * passed to the tool model with ySign applied. The work offset kept there outlives a single
 * report, so a later report with one kind of position can still yield the other. Probe and tool
 * offset lines take their own shorter paths.
 */
#include "CoreGui/laser/Protocol_GCode_Thread_Grbl.h"

#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "core/AppContext.h"
#include "core/ToolState.h"

#include <algorithm>

// Values go into out as they parse, so a false result can leave it partly written: "MPos:1,x,3"
// stores 1, sets carried to 1 and returns false. Pass a copy if the old values matter, as
// ParseStatus does.
bool ParseAxisValues(const QString& field, float out[4], int* carried)
{
    if (carried) *carried = 0;
    const qsizetype colon = field.indexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    QStringList values = field.mid(colon + 1).split(QLatin1Char(','));
    if (values.size() < 2) return false;
    for (QString& v : values) {
        if (v.startsWith(QLatin1Char(',')))
            v.remove(0, 1);
        else if (v.endsWith(QLatin1Char('>')))
            v.chop(1);
    }
    const int n = int(std::min<qsizetype>(values.size(), 3));
    for (int i = 0; i < n; ++i) {
        bool ok = false;
        const float f = values[i].toFloat(&ok);
        if (!ok) return false;
        out[i] = f;
        if (carried) *carried = i + 1;
    }
    if (values.size() < 4) return true;
    // A fourth value that does not parse fails the whole call, although the first three are
    // already in out.
    bool ok = false;
    const float f = values[3].toFloat(&ok);
    if (ok) {
        out[3] = f;
        if (carried) *carried = 4;
    }
    return ok;
}

// Keys are signed bytes, so codes from 0x80 up become negative: 0x84 is stored as -124. A lookup
// has to use the same qint8 form or it misses them.
QMap<qint8, int> Protocol_GCode_Thread_Grbl::GrblTable()
{
    QMap<qint8, int> t { { qint8(0x18), Realtime_Reset }, { qint8(0x21), Realtime_Pause },
        { qint8(0x7E), Realtime_Resume }, { qint8(0x3F), Realtime_Status }, { qint8(0x84), 1 },
        { qint8(0x85), 1 }, { qint8(0xA0), 1 }, { qint8(0xA1), 1 } };
    for (int b = 0x90; b <= 0x9E; ++b)
        t.insert(qint8(b), Realtime_PassThrough);
    return t;
}

// The two tables share no byte: pause is 0x82 here and 0x21 in GrblTable, so the choice of table
// decides which bytes are recognised at all.
QMap<qint8, int> Protocol_GCode_Thread_Grbl::HalTable()
{
    QMap<qint8, int> t { { qint8(0x05), Realtime_Status }, { qint8(0x19), Realtime_Reset },
        { qint8(0x80), Realtime_Status }, { qint8(0x81), Realtime_Resume }, { qint8(0x82), Realtime_Pause },
        { qint8(0x83), 1 }, { qint8(0x86), 1 }, { qint8(0x87), Realtime_Status }, { qint8(0xA2), 1 },
        { qint8(0xA3), 1 }, { qint8(0xA4), 1 } };
    for (int b = 0x88; b <= 0x8C; ++b)
        t.insert(qint8(b), Realtime_PassThrough);
    for (int b = 0xB0; b <= 0xB7; ++b)
        t.insert(qint8(b), Realtime_PassThrough);
    return t;
}

Protocol_GCode_Thread_Grbl::Protocol_GCode_Thread_Grbl(Protocol_GCode_Base* protocol, int flavor)
    : Protocol_GCode_Thread(protocol, flavor)
{
    // The safety door holds the machine as a feed hold does, and counts as one.
    stateNames = { { QStringLiteral("Idle"), 1 }, { QStringLiteral("Run"), 2 }, { QStringLiteral("Hold"), 3 },
        { QStringLiteral("Jog"), 4 }, { QStringLiteral("Home"), 5 }, { QStringLiteral("Alarm"), 6 },
        { QStringLiteral("Check"), 7 }, { QStringLiteral("Sleep"), 8 }, { QStringLiteral("Door"), 3 } };
    // GrblTable is loaded whatever the flavor; this constructor does not apply HalTable.
    SetRealtimeCommands(GrblTable());
}

// The older form shown below comes out as "Idle", "MPos:1.000,2.000,3.000",
// "WPos:0.000,0.000,0.000" and "Buf:0". An empty text still gives one empty field.
QStringList Protocol_GCode_Thread_Grbl::StatusFields(const QString& text)
{
    if (text.contains(QLatin1Char('|'))) return text.split(QLatin1Char('|'));
    // Older firmware: "Idle,MPos:1.000,2.000,3.000,WPos:0.000,0.000,0.000,Buf:0".
    // A token with a colon starts a field; the plain numbers after it belong to it.
    QStringList fields;
    const QStringList tokens = text.split(QLatin1Char(','));
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (i == 0 || tokens[i].contains(QLatin1Char(':')) || fields.isEmpty())
            fields.append(tokens[i]);
        else
            fields.last() += QLatin1Char(',') + tokens[i];
    }
    return fields;
}

void Protocol_GCode_Thread_Grbl::ParseStatus(const QByteArray& line)
{
    QString text = QString::fromLatin1(line);
    if (text.startsWith(QLatin1Char('<'))) text.remove(0, 1);
    if (text.endsWith(QLatin1Char('>'))) text.chop(1);
    const QStringList fields = StatusFields(text);
    if (fields.isEmpty()) return;
    // Matching by prefix lets "Hold:0" find "Hold". No name is a prefix of another, so the map's
    // order does not matter. An unknown state leaves firmwareState as it was.
    for (auto it = stateNames.constBegin(); it != stateNames.constEnd(); ++it) {
        if (fields[0].startsWith(it.key(), Qt::CaseInsensitive)) {
            firmwareState = it.value();
            break;
        }
    }
    // The older comma form starts with the state too; the rest of the field is positions.
    const QString state = fields[0].section(QLatin1Char(','), 0, 0);
    // A first field such as "MPos:1.000" is a position and must not overwrite stateText, so a
    // colon normally rules it out. Hold and Door are let through because a sub-code may follow
    // their colon.
    const bool named = !state.isEmpty()
        && (!state.contains(QLatin1Char(':')) || state.startsWith(QLatin1String("Hold"), Qt::CaseInsensitive)
            || state.startsWith(QLatin1String("Door"), Qt::CaseInsensitive));
    if (named) {
        {
            QMutexLocker lock(&stateMutex);
            stateText = state;
        }
        // "Hold:1" still decelerates; "Hold:0" (or a bare "Hold") is at rest.
        holdComplete = !state.startsWith(QLatin1String("Hold:1"), Qt::CaseInsensitive);
        // Runs for each named state, so a report of another state passes false.
        SetAlarmLocked(state.startsWith(QLatin1String("Alarm"), Qt::CaseInsensitive));
        // The machine's own hold button and its safety door hold it too: a
        // hold or door report means paused whoever caused it, so that Resume
        // is offered. A report that answers a query written before our last
        // hold, resume or reset byte tells nothing of it, so only the second
        // one after the byte counts. In a job, only a pause the controller
        // made ends with its reports (its own cycle start); ours ends with
        // our resume.
        const bool held = state.startsWith(QLatin1String("Hold"), Qt::CaseInsensitive)
            || state.startsWith(QLatin1String("Door"), Qt::CaseInsensitive);
        if (!stopping && statusReports - reportsAtPauseByte >= 1) {
            if (held && !paused) {
                paused = true;
                pauseApplied = true;
                pausedByController = true;
            } else if (!held && paused && (!jobRunning || pausedByController)) {
                paused = false;
                pauseApplied = false;
                pausedByController = false;
            }
        }
    }
    // These start at -1 for each report, so a report without the fields publishes -1 rather than a
    // stale number.
    float feed = -1.0f;
    int blocksFree = -1, bytesFree = -1;
    for (const QString& f : fields) {
        if (f.startsWith(QLatin1String("FS:")) || f.startsWith(QLatin1String("F:"))) {
            bool ok = false;
            // "FS:500,8000" gives 500: the text after the colon, then its first item.
            const float v = f.section(QLatin1Char(':'), 1).section(QLatin1Char(','), 0, 0).toFloat(&ok);
            if (ok) feed = v;
        } else if (f.startsWith(QLatin1String("Bf:"))) {
            // "Bf:15,128" sets blocksFree to 15 and bytesFree to 128. Both numbers must parse or
            // neither is taken.
            const QStringList counts = f.mid(3).split(QLatin1Char(','));
            bool ok1 = false, ok2 = false;
            if (counts.size() == 2) {
                const int blocks = counts[0].toInt(&ok1), bytes = counts[1].toInt(&ok2);
                if (ok1 && ok2) {
                    blocksFree = blocks;
                    bytesFree = bytes;
                }
            }
        }
    }
    reportedFeed = feed;
    plannerFree = blocksFree;
    receiveFree = bytesFree;
    MachineStatus& st = protocol->lastStatus;
    bool inches = false;
    {
        QMutexLocker lock(&settingsMutex);
        // Setting 13 above zero means positions arrive in inches. While it is absent from the map,
        // the default of 0 selects millimetres.
        inches = firmwareSettings.value(13, 0.0f) > 0.0f;
    }
    bool machineParsed = false, workParsed = false, offsetParsed = false;
    for (const QString& f : fields) {
        float* target = nullptr;
        bool* parsed = nullptr;
        if (f.startsWith(QLatin1String("mpos:"), Qt::CaseInsensitive)) {
            target = st.machinePosition;
            parsed = &machineParsed;
        } else if (f.startsWith(QLatin1String("wpos:"), Qt::CaseInsensitive)) {
            target = st.workPosition;
            parsed = &workParsed;
        } else if (f.startsWith(QLatin1String("WCO:"), Qt::CaseInsensitive)) {
            target = st.workOffset;
            parsed = &offsetParsed;
        } else {
            continue;
        }
        // Starting from the stored values keeps the axes that the field leaves out, and working on
        // a copy means a failed parse changes nothing.
        float values[4] = { target[0], target[1], target[2], target[3] };
        int carried = 0;
        if (!ParseAxisValues(f, values, &carried)) continue;
        // Only the carried axes are converted: 2 inches become 50.8. The others already hold
        // millimetres, and converting them again would turn a stored 10 into 254.
        for (int i = 0; i < carried; ++i)
            target[i] = inches ? values[i] * 25.4f : values[i];
        *parsed = true;
        // Nothing in this method clears the flag, so later reports without a WCO field go on using
        // the stored offset.
        if (target == st.workOffset) protocol->workOffsetKnown = true;
    }
    const bool offsetKnown = protocol->workOffsetKnown;
    // Machine 100 with offset 30 gives work 70. Setting workParsed sends the derived position to
    // the tool model just like a reported one.
    if (offsetKnown && machineParsed && !workParsed) {
        for (int i = 0; i < 4; ++i)
            st.workPosition[i] = st.machinePosition[i] - st.workOffset[i];
        workParsed = true;
    } else if (offsetKnown && workParsed && !machineParsed) {
        for (int i = 0; i < 4; ++i)
            st.machinePosition[i] = st.workPosition[i] + st.workOffset[i];
        machineParsed = true;
    } else if (!offsetKnown && machineParsed && workParsed) {
        // With both positions in one report and no offset yet, the offset follows from them: 100 -
        // 70 = 30.
        for (int i = 0; i < 4; ++i)
            st.workOffset[i] = st.machinePosition[i] - st.workPosition[i];
        protocol->workOffsetKnown = true;
        offsetParsed = true;
    }
    if (machineParsed || workParsed) {
        // Work coordinates shift when the offset changes, so the machine position is taken
        // whenever there is one.
        const float* at = machineParsed ? st.machinePosition : st.workPosition;
        std::copy(at, at + 3, reportedPosition);
        ++positionReports;
    }
    const float s = protocol->ySign;
    // The sign applies to X and Y alike: with ySign at -1, (10, 20, 5) goes out as (-10, -20, 5).
    auto pos = [s](const float v[4]) { return AxisPosition(v[0] * s, v[1] * s, v[2], v[3]); };
    ToolState& tool = theApp.toolModel.state();
    if (offsetParsed) tool.UpdateWorkOffset(pos(st.workOffset), this);
    // Kind 2 is the work position and kind 1 the machine position.
    if (workParsed) tool.UpdatePosition(pos(st.workPosition), 2, this);
    if (machineParsed) {
        tool.UpdatePosition(pos(st.machinePosition), 1, this);
        // Without a reported or derived work position, the machine position also serves as the
        // work position here.
        if (!workParsed && isXTool) tool.UpdatePosition(pos(st.machinePosition), 2, this);
    }
    // State 1 is Idle. A report without a known state keeps the earlier firmwareState, so this can
    // also run on an Idle seen before. OnMachineIdle is called only if the origin check turns
    // report false.
    if (firmwareState == 1) {
        bool report = true;
        DetectOriginFromPosition(report);
        if (!report) protocol->OnMachineIdle();
    }
}

// Writes out only on success. "[PRB:1.000,2.000,-3.500:1]" fills in 1, 2 and -3.5, while the same
// line ending in ":0]" returns false.
bool ParseGrblProbeReport(const QByteArray& line, ProbeResult& out)
{
    // [PRB:x,y,z(,u):status] — a status above 0 means the probe touched.
    QString text = QString::fromLatin1(line);
    if (text.startsWith(QLatin1String("[PRB:"))) text.remove(0, 5);
    if (text.endsWith(QLatin1Char(']'))) text.chop(1);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    const QStringList items = text.left(colon).split(QLatin1Char(','));
    if (items.size() < 2) return false;
    float v[4] = { 0, 0, 0, 0 };
    // A fourth value has to parse as well, though only the first three reach out.
    for (int i = 0; i < items.size() && i < 4; ++i) {
        QString item = items[i];
        if (item.startsWith(QLatin1Char(',')))
            item.remove(0, 1);
        else if (item.endsWith(QLatin1Char('>')))
            item.chop(1);
        bool ok = false;
        v[i] = item.toFloat(&ok);
        if (!ok) return false;
    }
    bool ok = false;
    const int status = text.mid(colon + 1).split(QLatin1Char(',')).first().toInt(&ok, 10);
    if (!ok || status <= 0) return false;
    out = ProbeResult();
    for (int i = 0; i < 3; ++i) {
        out.value[i] = v[i];
        out.has[i] = true;
    }
    return true;
}

void Protocol_GCode_Thread_Grbl::HandleProbeReport(const QByteArray& line)
{
    ProbeResult r;
    if (ParseGrblProbeReport(line, r)) AppendProbeResult(r);
}

// Relies on the five-character "[TLO:" prefix that IsToolOffsetReply tests for: "[TLO:-1.500]"
// stores -1.5. Text that does not parse keeps the earlier offset.
void Protocol_GCode_Thread_Grbl::HandleToolOffsetReport(const QByteArray& line)
{
    bool ok = false;
    const float v = QString::fromLatin1(line.mid(5)).remove(QLatin1Char(']')).toFloat(&ok);
    if (ok) protocol->lastStatus.toolLengthOffset = v;
}
