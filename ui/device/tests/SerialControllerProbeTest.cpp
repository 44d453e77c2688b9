// The serial probe against scripted controllers on a virtual clock, and one
// real port scan against the stream tests' Grbl on a pseudo-terminal.
#include "FakeController.h"
#include "ScriptedSerialPort.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "ui/device/SerialControllerProbe.h"
#include "ui/device/SerialPortScan.h"

#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Runs the serial probe against scripted replies and checks the device record it builds, the port
// settings it tries and the commands it sends. RunProbe() joins the probe's hooks to a
// ScriptedSerialPort and one virtual clock, and returns everything observed in a ProbeRun.
// Transcripts() is a table shared by two tests: one compares the records, the other checks the
// commands sent for the same conversations. The last test uses no script: a port scan reaches a
// FakeController over a pseudo-terminal through the real serial connection class.
struct ProbeRun
{
    bool result = false;
    QList<DiscoveredDevice> found;
    QList<PortOpening> openings;
    QStringList log;
};

// The hooks and the scripted port hold references to the locals here, which works because the
// probe runs to its end before this returns. The port name and the progress value are fixed, so
// tests differ only by script and kind.
ProbeRun RunProbe(const PortScript& script, ProbeKind kind)
{
    ProbeRun run;
    VirtualClock clock;
    SerialControllerProbe probe;
    probe.makeConnection = [&](const QString&) -> std::unique_ptr<Connection_Serial> {
        return std::make_unique<ScriptedSerialPort>(script, clock, run.openings);
    };
    // Pauses advance the same clock that nowMs reads and that the scripted port moves on a
    // time-out, so waiting loops reach their deadlines without real delay.
    probe.sleep = [&](int ms) { clock.now += ms; };
    probe.nowMs = [&] { return clock.now; };
    probe.log = [&](const QString& line) { run.log.append(line); };
    run.result = probe.ProbeSerialPort(run.found, QStringLiteral("ttyUSB0"), kind, 1);
    return run;
}

const QList<QByteArray> Ok { "ok" };

// Takes the list by value, so the closing "ok" is added to a copy and the caller's list stays as
// it was.
QList<QByteArray> WithOk(QList<QByteArray> lines)
{
    lines.append("ok");
    return lines;
}

// One scripted conversation and the record it must lead to. With a null controller the probe must
// return false and add nothing, and the fields after it are not read. An empty "more" means there
// are no checks beyond the common ones.
struct Transcript
{
    const char* name;
    ProbeKind kind;
    QList<QByteArray> banner;
    QMap<QByteArray, QList<QByteArray>> answers;
    // Expected: no record when controller is null.
    const char* controller;
    const char* display;
    // Compared with the record's baudRate, not with the speed the port was opened at; the iLaser
    // and Smoothie rows expect 0.
    int baud;
    float width, height;
    std::function<void(const DiscoveredDevice&)> more;
};

// $112 and $122 are left out, so the checks on the Z axis show what a missing setting turns into.
const QList<QByteArray> GrblSettings = WithOk({ "$10=1", "$22=0", "$30=1000", "$110=6000", "$111=24000",
    "$120=500", "$121=400", "$130=400.000", "$131=430" });

std::vector<Transcript> Transcripts()
{
    // Answers are looked up by the exact command. A command without an entry gets no lines, so the
    // probe runs into its time-out, as happens with every command in the "xTool silent" row.
    return {
        { "Grbl 1.1h", ProbeKind::Ch340, { "Grbl 1.1h ['$' for help]" },
            { { "$i", WithOk({ "[VER:1.1h.20190825:]", "[OPT:V,15,128]" }) }, { "$$", GrblSettings } },
            "GRBL", "GRBL", 115200, 400, 430,
            [](const DiscoveredDevice& d) {
                EXPECT_EQ(d.statusReport, 1);
                EXPECT_FALSE(d.homingEnabled);
                EXPECT_EQ(d.maxSpindle, 1000);
                EXPECT_TRUE(d.slowAxes); // X at 6000 mm/min
                // Settings are in mm/min and the record in mm/s: $110=6000 gives 6000 / 60 = 100,
                // and $111=24000 gives 400.
                EXPECT_FLOAT_EQ(d.motionLimits.MaxSpeedX, 100.0f);
                EXPECT_FLOAT_EQ(d.motionLimits.MaxSpeedY, 400.0f);
                EXPECT_FLOAT_EQ(d.motionLimits.MaxSpeedZ, 100.0f); // $112 missing: 6000
                // This is the mean of the X and Y speeds: (100 + 400) / 2 = 250.
                EXPECT_FLOAT_EQ(d.motionLimits.RapidSpeed, 250.0f);
                EXPECT_FLOAT_EQ(d.motionLimits.MaxAccelX, 500.0f);
                EXPECT_FLOAT_EQ(d.motionLimits.ScanAccelY, 400.0f);
                // A missing acceleration becomes 0, unlike the missing Z speed above, which has a
                // fallback.
                EXPECT_FLOAT_EQ(d.motionLimits.MaxAccelZ, 0.0f);
                EXPECT_TRUE(d.profileJson.isEmpty());
            } },
        // Version 1.1 read after the longer prefix: an MKS board is only taken at 1.1.
        { "GrblHAL 1.1f", ProbeKind::Generic, { "GrblHAL 1.1f ['$' or '$HELP' for help]" },
            { { "$i", WithOk({ "[MSG:Using machine:MKS DLC32]" }) }, { "$$", Ok } }, "GRBL", "GRBL", 115200,
            10, 10, {} },
        { "GrblHAL 0.9j is old", ProbeKind::Generic, { "GrblHAL 0.9j" }, { { "$i", Ok }, { "$$", Ok } },
            "GRBL-M3 (1.1e or earlier)", "GRBL-M3 (1.1e or earlier)", 115200, 10, 10, {} },
        { "no banner, $i only ok", ProbeKind::Generic, {}, { { "$i", Ok }, { "$$", Ok } },
            "GRBL-M3 (1.1e or earlier)", "GRBL-M3 (1.1e or earlier)", 115200, 10, 10,
            [](const DiscoveredDevice& d) {
                // "$$" brought nothing but "ok" here, so this and the checks below describe the
                // values a record has when the controller reports no settings.
                EXPECT_EQ(d.maxSpindle, 255);
                // Stays -1 when no $32 line arrives, which keeps "not reported" apart from a
                // reported 0 or 1.
                EXPECT_EQ(d.laserMode, -1);
                EXPECT_TRUE(d.homingEnabled);
                EXPECT_TRUE(d.slowAxes);
                EXPECT_FLOAT_EQ(d.motionLimits.MaxSpeedX, 200.0f);
                // Compared with a default-constructed SimMotionLimits instead of a number, so the
                // check follows that type's default.
                EXPECT_FLOAT_EQ(d.motionLimits.MaxAccelX, SimMotionLimits().MaxAccelX);
            } },
        { "VER 1.1e keeps old", ProbeKind::Generic, {},
            { { "$i", WithOk({ "[VER:1.1e.20170114:]" }) }, { "$$", Ok } }, "GRBL-M3 (1.1e or earlier)",
            "GRBL-M3 (1.1e or earlier)", 115200, 10, 10, {} },
        // 1.1f is not old, and without "[OPT:" it is no Grbl this program drives.
        { "VER 1.1f clears old", ProbeKind::Generic, {},
            { { "$i", WithOk({ "[VER:1.1f.20170801:]" }) }, { "$$", Ok } }, nullptr, nullptr, 0, 0, 0, {} },
        { "MKS DLC32 at 1.1", ProbeKind::Ch340, { "Grbl 1.1f ['$' for help]" },
            { { "$i", WithOk({ "[MSG:Using machine:MKS DLC32]" }) }, { "$$", Ok } }, "GRBL", "GRBL", 115200,
            10, 10, {} },
        { "MKS DLC32 at 1.2", ProbeKind::Ch340, { "Grbl 1.2a" },
            { { "$i", WithOk({ "[MSG:Using machine:MKS DLC32]" }) }, { "$$", Ok } }, nullptr, nullptr, 0, 0,
            0, {} },
        { "verbose $30", ProbeKind::Ch340, { "Grbl 1.1h" },
            { { "$i", WithOk({ "[VER:1.1h:]", "[OPT:V,15,128]" }) },
                { "$$",
                    WithOk({ "$30=1000.000 (Max spindle speed, RPM)", "$32=1 (Laser mode, boolean)",
                        "$22=1=2" }) } },
            "GRBL", "GRBL", 115200, 10, 10,
            [](const DiscoveredDevice& d) {
                // The value is followed by a description in parentheses, which must not spoil the
                // number: "1000.000 (Max spindle speed, RPM)" reads as 1000.
                EXPECT_EQ(d.maxSpindle, 1000);
                EXPECT_EQ(d.laserMode, 1);
                EXPECT_TRUE(d.homingEnabled); // "$22=1=2" is no pair
            } },
        { "Ortur model", ProbeKind::Ch340, { "Grbl 1.1f" },
            { { "$i",
                  WithOk({ "[VER:1.1f.20200101:]", "[OPT:VM,35,254]", "[MODEL:Ortur Laser Master 2 S2]" }) },
                { "$$", WithOk({ "$130=400", "$131=430", "$22=0" }) } },
            "GRBL", "Ortur LM2", 115200, 400, 430,
            [](const DiscoveredDevice& d) {
                // The script reports $22=0, yet homing is expected on: for this model the reported
                // setting does not decide.
                EXPECT_TRUE(d.homingEnabled);
                EXPECT_TRUE(d.slowAxes);
                EXPECT_EQ(d.profileJson.value("Settings").toObject().value("LaserFire_Power").toInt(), 2);
                // The default of true makes a missing key fail too, so MirrorY must be present and
                // false.
                EXPECT_FALSE(d.profileJson.value("MirrorY").toBool(true));
            } },
        { "xTool D1Pro", ProbeKind::XTool, {},
            { { "M100", { "M100 xTool D1Pro", "ok" } }, { "$i", Ok }, { "$$", WithOk({ "$30=1000" }) } },
            "GRBL", "xTool D1Pro", 230400, 432, 406,
            [](const DiscoveredDevice& d) {
                const QJsonArray intervals = d.profileJson.value("ReverseIntervals").toArray();
                // A failed ASSERT leaves this lambda only, not the test around it; it keeps the
                // indexes below from being read when there are fewer than five entries.
                ASSERT_EQ(intervals.size(), 5);
                // The profile's number comes from a float. Widened to double, 0.06f differs from
                // 0.06 by more than EXPECT_DOUBLE_EQ tolerates, so the expected value takes the
                // same route.
                EXPECT_DOUBLE_EQ(intervals[0].toObject().value("LineShift").toDouble(), double(0.06f));
                EXPECT_DOUBLE_EQ(intervals[4].toObject().value("Speed").toDouble(), 400.0);
                EXPECT_TRUE(d.profileJson.value("MirrorY").toBool());
                EXPECT_EQ(d.profileJson.value("ProcessOffsetX").toInt(), -16);
                EXPECT_EQ(
                    d.profileJson.value("Settings").toObject().value("StartGCode").toString(), "M106 S0");
                // True although the scripted port opens without DTR, so the flag does not simply
                // repeat how the port was opened.
                EXPECT_TRUE(d.needsDtr);
                EXPECT_TRUE(d.slowAxes);
            } },
        { "xTool silent", ProbeKind::XTool, {}, {}, nullptr, nullptr, 0, 0, 0, {} },
        // Without a version the board counts as old before anything else.
        { "Gerbil without a version", ProbeKind::Gerbil, {},
            { { "$i", WithOk({ "[OPT:V,15,128]" }) }, { "$$", Ok } }, "GRBL-M3 (1.1e or earlier)",
            "GRBL-M3 (1.1e or earlier)", 115200, 10, 10, {} },
        { "Gerbil with a VER line", ProbeKind::Gerbil, {},
            { { "$i", WithOk({ "[VER:1.1h:]", "[OPT:V,15,128]" }) }, { "$$", Ok } }, "GRBL", "GRBL", 115200,
            10, 10, {} },
        { "iLaser in check mode", ProbeKind::Generic, {},
            { { "$i", WithOk({ "[VER:1.1f:]", "[OPT:V,15,128]" }) }, { "$c", { "Grbl-iLaser 1.1" } },
                { "$$", Ok } },
            "iLaser", "iLaser", 0, 10, 10, {} },
        { "Smoothie EPRO", ProbeKind::Generic, { "Smoothie" },
            { { "?", { "<Idle|MPos:0.0000,0.0000,0.0000|MTYP:EPRO>" } },
                { "cat sd/config.txt", { "alpha_max 300" } } },
            "Rureredi Pro", "Rureredi Pro", 0, 510, 320, {} },
        { "Smoothie config", ProbeKind::Smoothie, {},
            { { "?", { "<Idle|MPos:0,0,0>" } },
                { "cat sd/config.txt",
                    { "# the bed", "alpha_max\t\t 299.9   # X travel", "beta_max   200", "gamma_max 50" } } },
            "Smoothieware", "Smoothieware", 0, 299.9f, 200,
            [](const DiscoveredDevice& d) {
                // No homing setting appears in this script's answers. The bed size does:
                // "alpha_max\t\t 299.9   # X travel" must give a width of 299.9 in spite of the
                // tabs and the trailing remark.
                EXPECT_TRUE(d.homingEnabled);
                EXPECT_TRUE(d.needsDtr);
                EXPECT_TRUE(d.profileJson.isEmpty());
            } },
        { "unreadable bytes", ProbeKind::Generic, { "\xff\xfe\x80" },
            { { "", { "\x01\xf0\x81" } }, { "$i", { "\xfe\xfe\x80\x99" } }, { "$$", { "\xf0" } } }, nullptr,
            nullptr, 0, 0, 0, {} },
    };
}

} // namespace

TEST(SerialControllerProbe, TranscriptsGiveTheirRecords)
{
    for (const Transcript& t : Transcripts()) {
        // Names the row in any failure message, since all rows share the same assertions.
        SCOPED_TRACE(t.name);
        PortScript script;
        script.banner = t.banner;
        script.answers = t.answers;
        const ProbeRun run = RunProbe(script, t.kind);
        // Rows without a record must end here, because the checks below index found[0].
        if (!t.controller) {
            EXPECT_FALSE(run.result);
            EXPECT_TRUE(run.found.isEmpty());
            continue;
        }
        EXPECT_TRUE(run.result);
        // Being fatal, this ends the whole test at the first row with a wrong count, so later rows
        // are not run.
        ASSERT_EQ(run.found.size(), 1);
        const DiscoveredDevice& d = run.found[0];
        EXPECT_EQ(d.controllerName, QString(t.controller));
        EXPECT_EQ(d.displayName, QString(t.display));
        EXPECT_EQ(d.baudRate, t.baud);
        EXPECT_FLOAT_EQ(d.workWidth, t.width);
        EXPECT_FLOAT_EQ(d.workHeight, t.height);
        EXPECT_EQ(d.portName, QString("ttyUSB0"));
        EXPECT_EQ(d.connectionType, 0);
        EXPECT_TRUE(d.supported);
        // Calling an empty std::function throws, so rows that gave {} are skipped.
        if (t.more) t.more(d);
    }
}

// Probing must never make a machine move: every line that goes out is an
// identification or listing command, whatever the controller answers.
TEST(SerialControllerProbe, SendsNothingThatMoves)
{
    // The scripted port records commands trimmed and the comparison is case-sensitive, so "$I"
    // would not match "$i". The empty entry covers bare line ends. A new probe command fails this
    // test until it is added here.
    const QSet<QByteArray> allowed { "", "$i", "$$", "$c", "?", "cat sd/config.txt", "M17", "M100" };
    for (const Transcript& t : Transcripts()) {
        SCOPED_TRACE(t.name);
        PortScript script;
        script.banner = t.banner;
        script.answers = t.answers;
        const ProbeRun run = RunProbe(script, t.kind);
        // Without any opening the loops below would check nothing and the test would pass for no
        // reason.
        ASSERT_FALSE(run.openings.isEmpty());
        for (const PortOpening& o : run.openings) {
            for (const QByteArray& command : o.commands)
                EXPECT_TRUE(allowed.contains(command)) << command.constData();
        }
    }
}

TEST(SerialControllerProbe, OpensEachKindAsItsBoardExpects)
{
    struct Case
    {
        ProbeKind kind;
        bool opensWithDtrOnly;
        // The expected attempts in order, including those that fail. Two entries mean that a first
        // try without DTR was followed by one with it.
        QList<std::tuple<int, bool, bool>> openings; // baud, flow, dtr
        bool needsDtr;
    };
    const Case cases[] = {
        { ProbeKind::Generic, false, { { 115200, false, false } }, false },
        { ProbeKind::Ch340, true, { { 115200, false, false }, { 115200, false, true } }, true },
        { ProbeKind::Generic, true, { { 115200, false, false }, { 115200, false, true } }, true },
        { ProbeKind::Smoothie, false, { { 115200, true, true } }, true },
        { ProbeKind::Gerbil, false, { { 230400, false, true } }, true },
        { ProbeKind::XTool, false, { { 230400, false, false } }, true },
        // No retry with DTR for the kinds that open with their own settings.
        { ProbeKind::XTool, true, { { 230400, false, false } }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        PortScript script;
        script.opensWithDtr = c.opensWithDtrOnly;
        // One script serves every kind: the "[OPT:" line answers the Grbl style of question and
        // the M100 line the xTool one.
        script.answers
            = { { "$i", WithOk({ "[OPT:V,15,128]" }) }, { "M100", { "M100 xTool D1" } }, { "$$", Ok } };
        const ProbeRun run = RunProbe(script, c.kind);
        // Sizes must match before the loop, which uses one index for both lists.
        ASSERT_EQ(run.openings.size(), c.openings.size());
        for (qsizetype i = 0; i < run.openings.size(); ++i) {
            EXPECT_EQ(run.openings[i].baudRate, std::get<0>(c.openings[i]));
            EXPECT_EQ(run.openings[i].flow, std::get<1>(c.openings[i]));
            EXPECT_EQ(run.openings[i].dtr, std::get<2>(c.openings[i]));
        }
        // The last attempt decides. A Ch340 board that needs DTR fails once, opens on the second
        // try and yields one record; the xTool in that position has a single failed try and yields
        // none.
        const bool opened = run.openings.last().connected;
        ASSERT_EQ(run.found.size(), opened ? 1 : 0);
        // For xTool and Smoothie the flag is checked in the transcript rows instead.
        if (opened && c.kind != ProbeKind::XTool && c.kind != ProbeKind::Smoothie) {
            EXPECT_EQ(run.found[0].needsDtr, c.needsDtr);
        }
    }
}

TEST(SerialControllerProbe, APortThatNeverOpensGivesNothing)
{
    PortScript script;
    script.opens = false;
    const ProbeRun run = RunProbe(script, ProbeKind::Generic);
    EXPECT_FALSE(run.result);
    EXPECT_TRUE(run.found.isEmpty());
    // Even when nothing opens, a Generic port is tried twice, the second time with DTR asserted.
    ASSERT_EQ(run.openings.size(), 2);
    EXPECT_TRUE(run.openings[1].dtr);
    EXPECT_TRUE(run.openings[1].commands.isEmpty());
    // QStringList::contains() compares whole entries, so the log line must match to the letter.
    EXPECT_TRUE(run.log.contains("attempting connection... 115200, DTR setting: true"));
}

TEST(SerialControllerProbe, ReadableLines)
{
    // CR and LF count as readable, while the tab below does not, and neither does a byte outside
    // ASCII.
    EXPECT_TRUE(SerialControllerProbe::IsReadable("ok\r\n"));
    EXPECT_TRUE(SerialControllerProbe::IsReadable("[VER:1.1h.20190825:]"));
    EXPECT_FALSE(SerialControllerProbe::IsReadable("ok\t"));
    EXPECT_FALSE(SerialControllerProbe::IsReadable("\xff"));
    // The explicit length keeps the embedded NUL; built from the bare literal, the array would end
    // after "o".
    EXPECT_FALSE(SerialControllerProbe::IsReadable(QByteArray("o\0k", 3)));
}

// The whole way: the scan lists the port, the probe opens it through the
// real serial transport, and the stream tests' Grbl answers as firmware does.
TEST(SerialPortScan, FindsTheGrblOnAPseudoTerminal)
{
    FakeController controller;
    const QString pty = controller.OpenPty();
    ASSERT_FALSE(pty.isEmpty());

    SerialPortScan scan;
    SerialPortCandidate port;
    // The name differs from the path that is opened, so the check on portName shows that the
    // record carries the scan's name.
    port.name = QStringLiteral("ttyUSB7");
    port.location = pty;
    // This vendor and product pair makes the scan choose the Generic probe.
    port.vendorId = 0x2341;
    port.productId = 0x0043;
    scan.listPorts = [&] { return QList<SerialPortCandidate> { port }; };
    scan.excludedPorts = [] { return QStringList(); };
    scan.probe = [&](QList<DiscoveredDevice>& found, const QString& name, ProbeKind kind, int progress) {
        SerialControllerProbe probe;
        // Only the connection is replaced; clock and pauses stay the probe's own, so this test
        // takes real time.
        probe.makeConnection = [&](const QString&) -> std::unique_ptr<Connection_Serial> {
            auto c = std::make_unique<Connection_Serial_Async>();
            c->SetTargetPort(pty);
            return c;
        };
        return probe.ProbeSerialPort(found, name, kind, progress);
    };
    QList<DiscoveredDevice> found;
    scan.Run(found);

    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].controllerName, QString("GRBL"));
    EXPECT_EQ(found[0].portName, QString("ttyUSB7"));
    EXPECT_EQ(found[0].baudRate, 115200);
    // Either case of the letter is accepted. A count above zero shows that the identification
    // command really reached the controller.
    EXPECT_GT(controller.CountLines("$I") + controller.CountLines("$i"), 0);
    EXPECT_EQ(controller.PlannedBlocks(), 0);
    // No G-code, homing ($H) or jog ($J) line may have arrived; together with the empty planner
    // this shows that the scan caused no motion.
    for (const QByteArray& line : controller.Lines())
        EXPECT_FALSE(line.startsWith('G') || line.startsWith("$H") || line.startsWith("$J"))
            << line.constData();
}
