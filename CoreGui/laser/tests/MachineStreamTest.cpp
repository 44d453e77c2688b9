/*
 * Runs the custom protocol against a fake Grbl controller behind a pseudo terminal, with the
 * serial connection and the stream thread working in between. Connect returns once the connect
 * sequence is over and the protocol is idle. A test then issues commands and checks the lines,
 * realtime bytes and messages that result. Replies arrive while the test runs on, so most outcomes
 * are awaited with a time limit. What the fake reports is set before Connect where the connect
 * sequence has to see it.
 */
#include "FakeController.h"
#include "StreamTestSupport.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "app/DeviceProfile.h"
#include "app/UserDeviceDef.h"
#include "cnc/cncProbeDef.h"
#include "core/AppContext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Goes through ToJson so the probe enters the device by way of its profile, like a stored one.
QJsonArray ToolSetterList()
{
    cncProbeDef setter(PT_TOOL, AxisPosition(-10, -20, 0), AxisPosition(0, 0, 0), 30.0f, 30.0f, 50.0f,
        OptionalFloat(), OptionalFloat(), OptionalFloat(), 40.0f, 2.5f, 0.5f, OptionalFloat(),
        OptionalFloat(), 3.0f, AxisPosition(), "Setter");
    QJsonObject obj;
    setter.ToJson(obj);
    return QJsonArray { obj };
}

// The custom protocol on a serial link to the test controller, connected and idle.
struct MachineStream : ::testing::Test
{
    // Returns void because the ASSERT macros leave the function with a plain return.
    void Connect(QJsonObject settings = {}, QJsonObject profile = {})
    {
        const QString path = fake.OpenPty();
        ASSERT_FALSE(path.isEmpty());
        // Read as a stored profile is; the settings given here replace its own.
        DeviceProfile::FromJson(device, profile);
        device.Settings = settings;
        device.Settings.insert("GCodeFlavor", "grbl");
        device.Settings.insert("TargetPort", path);
        device.Settings.insert("SuppressComments", true);
        // Off unless a test asks for it, so connecting does not read the controller's settings.
        // The test that expects exactly one "$$" after homing depends on this.
        if (!device.Settings.contains("AllowSettingsFetch"))
            device.Settings.insert("AllowSettingsFetch", false);
        protocol.msgCallback = &messages;
        protocol.SetDevice(&device);
        protocol.SetConnection(&serial);
        serial.Connect();
        ASSERT_TRUE(protocol.Init());
        thread = static_cast<Protocol_GCode_Thread*>(protocol.StreamThread());
        // An open connection is not enough: the connect steps send lines of their own, and a
        // command issued too early would meet a busy protocol.
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return protocol.IsConnected() && thread->ConnectStep() >= 6 && !protocol.IsBusy(); }, 8000))
            << messages.Dump().toStdString();
    }
    // Waits for the command slot as well, since the next command needs it free.
    bool WaitIdle(int ms = 8000)
    {
        return FakeController::WaitFor([&] { return !protocol.IsBusy() && protocol.commandSlotFree; }, ms);
    }
    void TearDown() override
    {
        // The protocol stops first, while the port it uses is still open.
        protocol.Shutdown();
        serial.Close();
        theApp.toolModel.state().Clear();
    }
    FakeController fake;
    UserDeviceDef device;
    Protocol_GCode_Custom protocol { 1 };
    RecordingCallback messages;
    Connection_Serial_Async serial;
    Protocol_GCode_Thread* thread = nullptr;
};

} // namespace

TEST_F(MachineStream, JogAndHomingDetectTheOriginCorner)
{
    // -1 on both axes after homing is enough to decide on corner 3.
    fake.statusReport = "<Idle|MPos:-1.000,-1.000,0.000|FS:0,0>";
    Connect(QJsonObject { { "EnableGrblJCommand", true } });
    // Homing enabled now, so the controller did not start locked.
    ASSERT_TRUE(SendAndAwaitReply(protocol, "$22=1\n"));
    ASSERT_TRUE(protocol.JogXY(10, 0, 10, 0, OT_RELATIVE));
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake.CountLines("$J=G91G21 X10 Y0 F600") == 1; }, 5000));
    ASSERT_TRUE(WaitIdle());
    // Homing is handed over, not waited for.
    EXPECT_TRUE(protocol.Home(0));
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake.CountLines("$H") == 1; }, 2000));
    ASSERT_TRUE(WaitIdle());
    // The corner is judged from a position reported after homing, so homing must be over before
    // this query.
    EXPECT_TRUE(protocol.QueryPosition());
    ASSERT_TRUE(FakeController::WaitFor(
        [&] { return device.Settings.value("DeviceOriginDetected").toBool(); }, 5000));
    EXPECT_EQ(device.XYOrigin, 3);
    // Detected once: a later homing does not arm the check again.
    EXPECT_TRUE(protocol.Home(0));
    EXPECT_FALSE(thread->originCheckPending);
    ASSERT_TRUE(WaitIdle());
}

TEST_F(MachineStream, AnUndecidedPositionAsksForTheHomingDirections)
{
    fake.statusReport = "<Idle|MPos:0.000,-1.000,0.000|FS:0,0>";
    // $23 is Grbl's homing direction mask, and bit 0 reverses X. X then homes to its low end and Y
    // to its high end, which is corner 2. The X position of 0 alone does not tell the side.
    fake.extraSettings = { "$23=1", "$22=1" };
    Connect();
    EXPECT_TRUE(protocol.Home(0));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(protocol.QueryPosition());
    ASSERT_TRUE(
        FakeController::WaitFor([&] { return device.Settings.value("DeviceOriginDetected").toBool(); }, 5000))
        << messages.Dump().toStdString();
    EXPECT_EQ(device.XYOrigin, 2);
    EXPECT_TRUE(device.Settings.value("DeviceOriginDetectedGRBLSettings").toBool());
    EXPECT_EQ(fake.CountLines("$$"), 1);
}

// The controller's own settings shape the commands: a jog without a feed runs
// at its maximum rate ($110 is in mm/min), and no "$H" goes out while it
// reports homing off (it would only answer error:5).
TEST_F(MachineStream, ReportedSettingsShapeJogsAndHoming)
{
    // The rate is already per minute, so it goes out as F500, without the factor of 60 that a
    // given feed gets.
    fake.extraSettings = { "$110=500.000" };
    Connect(QJsonObject { { "EnableGrblJCommand", true }, { "AllowSettingsFetch", true } });
    ASSERT_TRUE(protocol.JogXY(10, 0, 0, 0, OT_RELATIVE));
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake.CountLines("$J=G91G21 X10 Y0 F500") == 1; }, 5000))
        << fake.Lines().join('|').constData();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(protocol.ReportsHomingOff());
    EXPECT_FALSE(protocol.Home(0));
    // Something that must not happen cannot be awaited, so this leaves time for a stray "$H" to
    // arrive before counting.
    QThread::msleep(100);
    EXPECT_EQ(fake.CountLines("$H"), 0);
}

TEST_F(MachineStream, SettingsAreCheckedOnConnectReadAndWritten)
{
    // $130 to $132 are the travels of X, Y and Z. Y differs from the profile by 50 (200 against
    // 250), X by only 0.4. The profile's depth of 0 is filled in with the reported 80. $23=3
    // reverses both X and Y homing, which gives corner 0.
    fake.extraSettings = { "$22=1", "$23=3", "$130=299.6", "$131=200.000", "$132=80.000", "$2=5" };
    Connect(QJsonObject { { "AllowSettingsFetch", true } },
        QJsonObject { { "Width", 300 }, { "Height", 250 }, { "Depth", 0 } });
    ASSERT_TRUE(FakeController::WaitFor([&] { return protocol.sizeMismatch; }, 5000))
        << messages.Dump().toStdString();
    EXPECT_TRUE(messages.Has(-3, "Machine size mismatch"));
    EXPECT_FLOAT_EQ(protocol.firmwareTravel[0], 299.6f);
    EXPECT_EQ(device.XYOrigin, 0);
    EXPECT_DOUBLE_EQ(double(device.Depth), 80.0);
    EXPECT_TRUE(protocol.firmwareHomingEnabled);

    FirmwareSettingValues values;
    ASSERT_TRUE(protocol.ReadFirmwareSettings(values));
    EXPECT_EQ(values.value(2), QVariant(5));
    // One bit of a mask setting has its own key, the setting number times 65536 plus the bit. This
    // is bit 1 of $23, which is set in the value 3.
    EXPECT_EQ(values.value(23 * 65536 + 1), QVariant(true));
    EXPECT_NEAR(values.value(130).toDouble(), 299.6, 1e-4);

    // Bit 1 of setting 2 goes out as "$2=2", and $22 is expected before the others, whatever the
    // order given here.
    ASSERT_TRUE(protocol.WriteFirmwareSettings({ { 22, true }, { 130, 300.0 }, { 2 * 65536 + 1, true } }));
    const QList<QByteArray> lines = fake.Lines();
    const qsizetype first = lines.indexOf("$22=1");
    ASSERT_GE(first, 0);
    EXPECT_EQ(lines.mid(first), (QList<QByteArray> { "$22=1", "$2=2", "$130=300.000000" }));
}

TEST_F(MachineStream, ProbeCycleAndToolLengthOffset)
{
    // Two probing moves in the block, so the cycle ends with two probe results.
    QJsonObject blocks { { "tool_probe", "G38.2 Z-50 F100\nG38.2 Z-60 F20" } };
    Connect(QJsonObject { { "GCodeBlocks", blocks } });
    protocol.probePollMs = 10;
    cncProbeDef plate(PT_ZBLOCK, AxisPosition(), AxisPosition(0, 0, 5), 30.0f, 30.0f, 25.0f, OptionalFloat(),
        OptionalFloat(), OptionalFloat(), 40.0f, 2.5f, 0.5f, OptionalFloat(), OptionalFloat(), 0.0f,
        AxisPosition(), "Plate");
    // The plate's height of 5 becomes the work Z at the point of contact ("G10 L20 P1 Z5"), and
    // the last argument is the machine height for the retract.
    ASSERT_EQ(protocol.ProbeMove(plate, 'z', -1, AxisPosition(0, 0, -2)), 0);
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake.CountLines("G53 G0 Z-2") == 1; }, 8000));
    EXPECT_EQ(fake.CountLines("G10 L20 P1 Z5"), 1);
    EXPECT_EQ(fake.CountLines("G43.1 Z0"), 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(thread->ProbeResultCount(), 2);

    // The first tool measured after a Z probe is the reference; the next one
    // gets its difference as the offset.
    EXPECT_EQ(protocol.TLOMove({}), 0) << messages.Dump().toStdString();
    // The offset is the new height less the reference. -10.25 must give 2.25, so the reference was
    // measured at -12.5.
    fake.probeZ = -10.25f;
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(protocol.TLOMove({}), 0) << messages.Dump().toStdString();
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake.CountLines("G43.1 Z2.25") == 1; }, 5000));
    EXPECT_TRUE(theApp.toolModel.state().flagB());
}

TEST_F(MachineStream, JobToolProbeBetweenChunks)
{
    struct Case
    {
        bool touches;
        bool secondChunkSent;
    } cases[] = { { true, true }, { false, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.touches);
        fake.probeTouches = c.touches;
        // Connects for the first case only; the second reuses the link and changes just whether
        // the probe touches.
        if (!thread) {
            QJsonObject blocks { { "tool_probe", "G38.2 Z-50 F100\nG38.2 Z-60 F20" } };
            Connect(QJsonObject { { "GCodeBlocks", blocks }, { "HasToolLengthProbe", true } },
                QJsonObject { { "ProbeList", ToolSetterList() } });
        }
        messages.Clear();
        // The fake keeps its lines across both cases, so only the increase counts.
        const int before = fake.CountLines("G1 X2");
        // The @T line splits the job: the tool is probed after the first chunk, and the second
        // goes out only if the probe touched.
        ASSERT_EQ(protocol.SendJob("G1 X1\n@T\nG1 X2\n", 0, 0), 0);
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return thread->jobRunning || fake.CountLines("G1 X1") >= 1; }, 5000));
        ASSERT_TRUE(
            FakeController::WaitFor([&] { return !thread->jobRunning && protocol.commandSlotFree; }, 10000))
            << messages.Dump().toStdString();
        EXPECT_EQ(fake.CountLines("G1 X2") - before == 1, c.secondChunkSent) << messages.Dump().toStdString();
        EXPECT_EQ(messages.Has(2, "Tool length probe failed"), !c.touches) << messages.Dump().toStdString();
        // The first tool measured is the reference, so a good probe sets an offset of 0.
        if (!c.touches)
            EXPECT_FALSE(protocol.lastJobComplete);
        else
            EXPECT_EQ(fake.CountLines("G43.1 Z0"), 1);
    }
}

TEST_F(MachineStream, PauseAndResumeHoldARunningGrblJobWithItsRealtimeBytes)
{
    Connect();
    // Slows the fake down so that 300 lines last long enough to be paused midway.
    fake.lineDelayMs = 1;
    QByteArray job;
    for (int i = 0; i < 300; ++i)
        job += "G1 X" + QByteArray::number(i % 50) + " F1000\n";
    ASSERT_EQ(protocol.SendJob(job, 0, 0), 0);
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake.LineCount() > 30; }, 5000));
    ASSERT_TRUE(protocol.Pause());
    ASSERT_TRUE(
        FakeController::WaitFor([&] { return fake.RealtimeCount('!') == 1 && protocol.IsPaused(); }, 2000));
    // Lines written before the hold may still be on their way, later on a
    // busy machine: the count once no line came for 100 ms.
    int during = fake.LineCount();
    // Limited to 50 rounds, so a job that ignores the hold fails the check below instead of
    // looping forever.
    for (int i = 0; i < 50; ++i) {
        QThread::msleep(100);
        const int now = fake.LineCount();
        if (now == during) break;
        during = now;
    }
    QThread::msleep(150);
    EXPECT_EQ(fake.LineCount(), during) << "held";
    EXPECT_TRUE(protocol.IsBusy()) << "paused is not finished";
    ASSERT_TRUE(protocol.Resume());
    ASSERT_TRUE(WaitIdle());
    // '!' is Grbl's feed hold and '~' its cycle start. One of each, in this order, shows that
    // neither was repeated.
    EXPECT_EQ(fake.RealtimeSequence(), "!~");
    EXPECT_FALSE(protocol.IsPaused());
    EXPECT_TRUE(protocol.lastJobComplete) << messages.Dump().toStdString();
}

TEST_F(MachineStream, PositionsInInchesWhenTheControllerReportsThem)
{
    fake.inchSetting = 1;
    fake.statusReport = "<Idle|MPos:1.000,2.000,0.000|FS:0,0>";
    // The status report names no unit, so the protocol must fetch the settings to learn that it is
    // in inches. 1.000 and 2.000 then become 25.4 and 50.8 mm.
    Connect(QJsonObject { { "AllowSettingsFetch", true } });
    ASSERT_TRUE(protocol.QueryPosition());
    EXPECT_TRUE(FakeController::WaitFor(
        [&] { return protocol.GetMachineStatus().machinePosition[0] == 25.4f; }, 5000))
        << protocol.GetMachineStatus().machinePosition[0];
    EXPECT_FLOAT_EQ(protocol.GetMachineStatus().machinePosition[1], 50.8f);
}
