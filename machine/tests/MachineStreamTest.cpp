// The machine-control object end to end: the custom G-code protocol and its
// stream thread on a serial link to the test controller.
#include "FakeController.h"
#include "FakeStreamLink.h"
#include "StreamTestSupport.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "app/DeviceProfile.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/RestMachineControl.h"
#include "machine/widgets/ConsoleWidget.h"
#include "machine/widgets/MachineDocksHost.h"
#include "net/rest/RestBridge.h"
#include "net/tests/RestTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct MachineControlStream : ::testing::Test
{
    void Connect(QJsonObject settings = {})
    {
        const QString path = fake.OpenPty();
        ASSERT_FALSE(path.isEmpty());
        DeviceProfile::FromJson(
            device, QJsonObject { { "Width", 300 }, { "Height", 200 }, { "XYOrigin", 0 } });
        device.Settings = settings;
        device.Settings.insert("GCodeFlavor", "grbl");
        device.Settings.insert("TargetPort", path);
        device.Settings.insert("SuppressComments", true);
        device.Settings.insert("AllowSettingsFetch", false);
        protocol.msgCallback = &messages;
        protocol.SetDevice(&device);
        protocol.SetConnection(&serial);
        serial.Connect();
        ASSERT_TRUE(protocol.Init());
        thread = static_cast<Protocol_GCode_Thread*>(protocol.StreamThread());
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return protocol.IsConnected() && thread->ConnectStep() >= 6 && !protocol.IsBusy(); }, 8000))
            << messages.Dump().toStdString();
        theApp.protocol = &protocol;
        theApp.currentDevice = &device;
        TheMachineControl = &control;
        control.keyboardModifiers = [this] { return modifiers; };
        control.showCritical = [this](const QString& title, const QString&) { critical << title; };
        ToolSettings& s = theApp.toolModel.settings();
        s.setXYJogDistance(10, nullptr);
        s.setZJogDistance(2, nullptr);
        s.setXYJogSpeed(25, nullptr);
        s.setZJogSpeed(5, nullptr);
    }
    bool WaitIdle(int ms = 8000)
    {
        return FakeController::WaitFor([&] { return !protocol.IsBusy() && protocol.commandSlotFree; }, ms);
    }
    bool WaitForLine(const QByteArray& line, int ms = 5000)
    {
        return FakeController::WaitFor([&] { return fake.CountLines(line) >= 1; }, ms);
    }
    // A Z zero goes on after its click, on this thread's events: runs them
    // until it ended.
    bool WaitZeroZ(int ms = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (control.ZeroZPending() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return !control.ZeroZPending();
    }
    // The machine at machineZ with a tool length offset in force, idle.
    void PlaceTool(float machineZ, float offset)
    {
        ASSERT_TRUE(protocol.SendRawCommand("G53 G0 Z" + QByteArray::number(machineZ) + "\n", true));
        ASSERT_TRUE(protocol.SendRawCommand("G43.1 Z" + QByteArray::number(offset) + "\n", true));
        ASSERT_TRUE(WaitIdle());
        ASSERT_FLOAT_EQ(fake.ToolLengthOffset(), offset);
    }
    void TearDown() override
    {
        TheMachineControl = nullptr;
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        protocol.Shutdown();
        serial.Close();
        theApp.toolModel.Reset();
    }
    QString Lines() const { return QString::fromLatin1(fake.Lines().join(" | ")); }

    FakeController fake;
    UserDeviceDef device;
    Protocol_GCode_Custom protocol { 1 };
    RecordingCallback messages;
    Connection_Serial_Async serial;
    Protocol_GCode_Thread* thread = nullptr;
    Core_MachineControl control;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QStringList critical;
};

} // namespace

TEST_F(MachineControlStream, PressAndHoldJogsWhileTheButtonIsDown)
{
    Connect();
    theApp.toolModel.settings().setContinuousJog(true, nullptr);
    const int before = fake.LineCount();
    control.JogXPos_clicked();
    control.JogXPos_pressed();
    ASSERT_TRUE(WaitForLine("$J=G21 G53G90 X299 F1500")) << Lines().toStdString();
    EXPECT_EQ(fake.LineCount(), before + 1);
    // The release cancels the jog; the position query after it is checked
    // against the recording protocol, as status polls look the same here.
    control.JogXPos_released();
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake.RealtimeCount(char(0x85)) == 1; }, 5000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(fake.LineCount(), before + 1);
}

TEST_F(MachineControlStream, WithHoldForXYOnlyTheZButtonsStep)
{
    Connect(QJsonObject { { "SupportsContinuousJogZ", false } });
    theApp.toolModel.settings().setContinuousJog(true, nullptr);
    control.JogZPos_pressed();
    control.JogZPos_released();
    control.JogZPos_clicked();
    ASSERT_TRUE(WaitForLine("$J=G91G21 Z2 F300")) << Lines().toStdString();
    EXPECT_EQ(fake.RealtimeCount(char(0x85)), 0);
}

TEST_F(MachineControlStream, StepJogsAreScaledByTheModifiersHeld)
{
    Connect();
    modifiers = Qt::ControlModifier | Qt::ShiftModifier;
    control.JogXPos_clicked();
    ASSERT_TRUE(WaitForLine("$J=G91G21 X1 Y0 F1500")) << Lines().toStdString();
    ASSERT_TRUE(WaitIdle());
    modifiers = Qt::ShiftModifier;
    control.JogYNeg_clicked();
    ASSERT_TRUE(WaitForLine("$J=G91G21 X0 Y-50 F1500")) << Lines().toStdString();
    ASSERT_TRUE(WaitIdle());
    control.JogXNegYNeg_clicked();
    ASSERT_TRUE(WaitForLine("$J=G91G21 X-10 Y-10 F1500")) << Lines().toStdString();

    // A step too small to move reaches nobody but the user.
    ASSERT_TRUE(WaitIdle());
    const int before = fake.LineCount();
    theApp.toolModel.settings().setXYJogDistance(0.00005f, nullptr);
    control.JogXPosYPos_clicked();
    EXPECT_EQ(critical, QStringList { "Move distance is zero" });
    EXPECT_EQ(fake.LineCount(), before);
}

// Grbl's "G10 L20" takes the active tool length offset into the work offset
// it computes: Zero Z clears the offset first and then sets the zero, so the
// work Z reads 0 where it was pressed, to the controller and to the program,
// and a move to work Z 0 comes back there. With a controller slow to answer
// each step still waits for the reply before it.
TEST_F(MachineControlStream, ZeroZClearsTheToolLengthOffsetFirstSoTheWorkZReadsZeroThere)
{
    // A line still to be answered shows in the reports' receive buffer, so
    // it is not taken for one whose reply was lost.
    fake.reportBuffers = true;
    Connect();
    // However slowly it answers, a controller that answers is waited for.
    control.zeroZStallMs = 60000;
    const struct
    {
        float offset, machineZ;
        int replyDelayMs;
    } cases[] = { { 0.0f, -3.812f, 0 }, { 2.0f, -3.812f, 0 }, { -1.5f, -7.25f, 0 }, { 2.0f, -5.5f, 1500 } };
    ToolState& tool = theApp.toolModel.state();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", replies after " << c.replyDelayMs);
        critical.clear();
        PlaceTool(c.machineZ, c.offset);
        tool.SetFlagB(true);
        const int before = fake.LineCount();
        fake.replyDelayMs = c.replyDelayMs;
        control.ZeroZ_clicked();
        ASSERT_TRUE(WaitZeroZ());
        fake.replyDelayMs = 0;
        EXPECT_EQ(critical, QStringList {});
        EXPECT_EQ(fake.Lines().mid(before), (QList<QByteArray> { "M5", "G43.1 Z0", "G10 L20 P1 Z0" }));
        EXPECT_FLOAT_EQ(fake.ToolLengthOffset(), 0.0f);
        EXPECT_NEAR(fake.CoordinateSystem(1, 2), c.machineZ, 1e-4);
        EXPECT_NEAR(fake.WorkPosition(2), 0.0f, 1e-4);
        EXPECT_TRUE(tool.flagA());
        EXPECT_FALSE(tool.flagB());
        // The program's work Z, from the work offset the controller reports.
        EXPECT_TRUE(FakeController::WaitFor(
            [&] {
                const AxisPosition work = tool.GetPosition(OT_WORKPIECE);
                return work.z.hasValue && std::abs(work.z.value) < 1e-3f;
            },
            3000))
            << tool.GetPosition(OT_WORKPIECE).z.value;
        ASSERT_TRUE(protocol.SendRawCommand("G0 Z0\n", true));
        EXPECT_TRUE(FakeController::WaitFor(
            [&] { return std::abs(fake.MachinePosition(2) - c.machineZ) < 1e-4f; }, 3000))
            << fake.MachinePosition(2);
    }
}

// A step whose reply stays away ends the zero there: what is left of it is
// called off and never reaches the controller, however late that reply
// comes, and the box says what the controller holds. The line out when the
// wait gave up cannot be taken back: the box says it may still act, and once
// answered it has.
TEST_F(MachineControlStream, ZeroZThatGaveUpSendsNothingMoreAndSaysWhatTheControllerGot)
{
    fake.reportBuffers = true;
    Connect();
    const float machineZ = -4.25f, offset = 2.0f;
    const struct
    {
        const char* late; // answered only after the wait gave up
        const char* title;
        QList<QByteArray> lines; // all the controller gets of the zero
        bool offsetClearedAtTheBox;
        bool zeroSetInTheEnd;
    } cases[] = {
        { "M5", "Tool length offset not cleared", { "M5" }, false, false },
        { "G43.1 Z0", "Tool length offset not confirmed", { "M5", "G43.1 Z0" }, false, false },
        { "G10 L20 P1 Z0", "Z zero not confirmed", { "M5", "G43.1 Z0", "G10 L20 P1 Z0" }, true, true },
    };
    ToolState& tool = theApp.toolModel.state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.late);
        critical.clear();
        PlaceTool(machineZ, offset);
        ASSERT_TRUE(protocol.SendRawCommand("G10 L2 P1 Z0\n", true));
        tool.SetFlagA(true);
        const int before = fake.LineCount();
        fake.HoldLine(c.late);
        control.ZeroZ_clicked();
        ASSERT_TRUE(WaitZeroZ());
        EXPECT_EQ(critical, QStringList { c.title });
        EXPECT_FALSE(tool.flagA());
        EXPECT_FLOAT_EQ(fake.ToolLengthOffset(), c.offsetClearedAtTheBox ? 0.0f : offset);
        EXPECT_NEAR(fake.CoordinateSystem(1, 2), 0.0f, 1e-4) << "no zero before the box";

        // The late reply comes; the zero's item ends with it.
        fake.ReleaseLine();
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(fake.Lines().mid(before), c.lines);
        const bool offsetCleared = c.lines.contains("G43.1 Z0");
        EXPECT_FLOAT_EQ(fake.ToolLengthOffset(), offsetCleared ? 0.0f : offset);
        EXPECT_NEAR(fake.CoordinateSystem(1, 2), c.zeroSetInTheEnd ? machineZ : 0.0f, 1e-4);
        EXPECT_FALSE(tool.flagA());
        EXPECT_EQ(protocol.lastJobComplete, c.zeroSetInTheEnd);
    }
}

// A step refused, or a zero that waits for what runs before it for too long,
// ends the zero there: it is not counted as set. Refused, no hold, reset or
// closing line follows.
TEST_F(MachineControlStream, ZeroZThatTheControllerDoesNotConfirmNeverCountsAsSet)
{
    fake.reportBuffers = true;
    Connect();
    const struct
    {
        const char* name;
        bool busyBefore;
        int refusedStep; // 1 the offset's line, 2 the zero's; 0 none
        const char* title;
        QList<QByteArray> lines;
    } cases[] = {
        { "a job before it that does not end", true, 0, "Tool length offset not cleared", { "G4 P0" } },
        { "the offset refused", false, 1, "Tool length offset not cleared", { "M5", "G43.1 Z0" } },
        { "the zero refused", false, 2, "Z zero not set", { "M5", "G43.1 Z0", "G10 L20 P1 Z0" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        critical.clear();
        theApp.toolModel.state().SetFlagB(true);
        theApp.toolModel.state().SetFlagA(true);
        // The controller numbers its G lines from the first.
        int gLines = 0;
        for (const QByteArray& line : fake.Lines())
            gLines += line.startsWith('G') && line != "G0";
        fake.errorOnLine = c.refusedStep > 0 ? gLines + c.refusedStep : -1;
        const QByteArray resets = fake.RealtimeSequence();
        const int before = fake.LineCount();
        // A job held back: it neither ends nor writes a line.
        if (c.busyBefore) {
            ASSERT_TRUE(protocol.HoldStream());
            ASSERT_EQ(protocol.SendJob("G4 P0\n", 0, 1), 0);
        }
        control.ZeroZ_clicked();
        ASSERT_TRUE(WaitZeroZ());
        EXPECT_EQ(critical, QStringList { c.title });
        EXPECT_FALSE(theApp.toolModel.state().flagA());
        if (c.busyBefore) {
            ASSERT_TRUE(protocol.ReleaseStream());
        }
        ASSERT_TRUE(WaitIdle());
        fake.errorOnLine = -1;
        EXPECT_EQ(fake.Lines().mid(before), c.lines);
        EXPECT_EQ(fake.RealtimeSequence(), resets) << "no hold, no reset";
    }
}

// The zero waits without holding the window: Stop acts meanwhile, and
// nothing of the zero goes out after it.
TEST_F(MachineControlStream, ZeroZWaitingForAReplyStaysStoppable)
{
    fake.reportBuffers = true;
    Connect();
    PlaceTool(-2.0f, 1.5f);
    control.zeroZStallMs = 60000;
    const int before = fake.LineCount();
    fake.HoldLine("M5");
    control.ZeroZ_clicked();
    ASSERT_TRUE(WaitForLine("M5"));
    EXPECT_TRUE(control.ZeroZPending());
    ASSERT_TRUE(protocol.Stop(0));
    ASSERT_TRUE(WaitZeroZ());
    EXPECT_EQ(critical, QStringList { "Zero Z did not finish" });
    EXPECT_FALSE(theApp.toolModel.state().flagA());
    fake.ReleaseLine();
    ASSERT_TRUE(WaitIdle());
    // The stop's own closing lines follow; nothing of the zero does.
    const QList<QByteArray> after = fake.Lines().mid(before);
    EXPECT_FALSE(after.contains("G43.1 Z0")) << Lines().toStdString();
    EXPECT_FALSE(after.contains("G10 L20 P1 Z0")) << Lines().toStdString();
    // A Zero Z after the stopped one goes out, and a second click while it
    // runs is no second zero. The stop wrote an "M5" of its own (the spindle
    // off after its reset): the zero's lines are those that follow.
    critical.clear();
    const int mark = fake.LineCount();
    const auto zeroLines = [&] { return fake.Lines().mid(mark); };
    fake.HoldLine("M5");
    control.ZeroZ_clicked();
    control.ZeroZ_clicked();
    ASSERT_TRUE(FakeController::WaitFor([&] { return zeroLines().contains("M5"); }, 5000))
        << Lines().toStdString();
    EXPECT_TRUE(control.ZeroZPending());
    fake.ReleaseLine();
    ASSERT_TRUE(WaitZeroZ());
    EXPECT_EQ(critical, QStringList {});
    EXPECT_TRUE(theApp.toolModel.state().flagA());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(zeroLines(), (QList<QByteArray> { "M5", "G43.1 Z0", "G10 L20 P1 Z0" }))
        << Lines().toStdString();
}

// A zero that gave up waiting leaves its line out, still to be answered: a
// line typed meanwhile is not written, and the console says so. Once the
// reply came, a typed line goes.
TEST_F(MachineControlStream, ALineTypedWhileAZeroZLineIsUnansweredIsNotSentAndSaysSo)
{
    struct Host : MachineDocksHost
    {
        void PostProtocolMessage(int code, const QString& text) override { posted << qMakePair(code, text); }
        void SetConsoleVerbose(bool) override { }
        QList<QPair<int, QString>> posted;
    } host;
    fake.reportBuffers = true;
    Connect();
    PlaceTool(-2.0f, 1.5f);
    ConsoleWidget console(&host);
    auto* entry = console.findChild<QLineEdit*>("leConsoleEntry");
    ASSERT_NE(entry, nullptr);
    const auto type = [&](const char* line) {
        entry->setText(QLatin1String(line));
        QTest::keyClick(entry, Qt::Key_Return);
    };
    // The zero's wait runs on this thread's events: it counts from the
    // line written, however long the thread took to write it.
    control.zeroZStallMs = 200;
    const int before = fake.LineCount();
    fake.HoldLine("M5");
    control.ZeroZ_clicked();
    ASSERT_TRUE(WaitForLine("M5"));
    ASSERT_TRUE(WaitZeroZ());
    ASSERT_EQ(critical, QStringList { "Tool length offset not cleared" });

    type("G0 X1");
    EXPECT_EQ(host.posted,
        (QList<QPair<int, QString>> { qMakePair(0, QString("G0 X1")),
            qMakePair(int(MsgCode_NotSent),
                QString("Not sent: the controller is busy with a command, or has yet to answer one sent "
                        "before. Send it again once it is idle.")) }));
    fake.ReleaseLine();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(fake.Lines().mid(before), QList<QByteArray> { "M5" });

    host.posted.clear();
    type("G0 X1");
    ASSERT_TRUE(WaitForLine("G0 X1")) << Lines().toStdString();
    EXPECT_EQ(host.posted, (QList<QPair<int, QString>> { qMakePair(0, QString("G0 X1")) }));
}

TEST_F(MachineControlStream, GoToInMachineCoordinatesWithoutG53UsesTheWorkFrame)
{
    fake.statusReport = "<Idle|MPos:100.000,50.000,-5.000|WCO:10.000,10.000,5.000|FS:0,0>";
    Connect(QJsonObject { { "SupportsG53", false } });
    ASSERT_TRUE(control.QueryPos_clicked());
    ASSERT_TRUE(FakeController::WaitFor([&] { return protocol.HasWorkOffset(); }, 5000));
    ToolPosition target(20, 30);
    control.GoToPos_clicked(target, OT_MACHINE);
    ASSERT_TRUE(FakeController::WaitFor(
        [&] {
            for (const QByteArray& line : fake.Lines())
                if (line.contains("X10") && line.contains("Y20")) return true;
            return false;
        },
        5000))
        << Lines().toStdString();
    for (const QByteArray& line : fake.Lines())
        EXPECT_FALSE(line.contains("G53")) << line.constData();
}

TEST_F(MachineControlStream, EveryMoveGoesOutWithAFeedThatMoves)
{
    // The controller's maximum rates are not read here.
    Connect();
    ToolSettings& settings = theApp.toolModel.settings();
    RestBridge bridge;
    bridge.setMachine(std::make_unique<RestMachineControl>());
    const QString secret = QStringLiteral("pendant");
    RunningServer server(
        RestServerKind::Pendant, &bridge, [&](RestServer& s) { s.setAppAuths(PendantGrant(secret)); });
    const auto rest = [&](const char* method, const char* path, const QByteArray& body) {
        return RunCurl({ "-X", method, "-H", MinuteAuth(secret), "--data-binary", body, server.url(path) })
            .status;
    };
    // The bridge runs the commands on this thread.
    const auto arrives = [&](const QByteArray& line) {
        QElapsedTimer clock;
        clock.start();
        while (fake.CountLines(line) == 0 && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return fake.CountLines(line) > 0;
    };

    // Over REST a speed that would write as F0 is refused and changes nothing.
    EXPECT_EQ(rest("PUT", "/api/jog/settings", R"({"xy_speed":1e-30})"), 400);
    EXPECT_EQ(rest("PUT", "/api/jog/settings", R"({"z_speed":0.01})"), 400);
    EXPECT_EQ(settings.xyJogSpeed(), 25.0f);
    EXPECT_EQ(settings.zJogSpeed(), 5.0f);
    EXPECT_EQ(rest("POST", "/api/jog", R"({"axis":"y+","distance":2})"), 200);
    ASSERT_TRUE(arrives("$J=G91G21 X0 Y2 F1500")) << Lines().toStdString();
    ASSERT_TRUE(WaitIdle());

    // A speed too slow to write, from the panel or a profile, is kept as the
    // slowest one that moves: 0.1 mm/s, 6 mm/min on the wire.
    settings.setXYJogSpeed(1e-30f, nullptr);
    settings.LoadFromDevice(QJsonObject { { "MoveJogZSpeed", 1e-30 } });
    control.JogYPos_clicked();
    ASSERT_TRUE(WaitForLine("$J=G91G21 X0 Y2 F6")) << Lines().toStdString();
    ASSERT_TRUE(WaitIdle());
    control.JogZNeg_clicked();
    ASSERT_TRUE(WaitForLine("$J=G91G21 Z-2 F6")) << Lines().toStdString();
    ASSERT_TRUE(WaitIdle());
    ToolPosition target(0, 1);
    control.GoToPos_clicked(target, OT_WORKPIECE);
    ASSERT_TRUE(WaitForLine("G1 X0Y1F6")) << Lines().toStdString();
    ASSERT_TRUE(WaitIdle());

    // Fast jog without the controller's rates goes at the speed set.
    settings.setXYJogSpeed(25, nullptr);
    settings.setFastJog(true, nullptr);
    control.JogXPos_clicked();
    ASSERT_TRUE(WaitForLine("$J=G91G21 X2 Y0 F1500")) << Lines().toStdString();
    ASSERT_TRUE(WaitIdle());
    settings.setFastJog(false, nullptr);

    // A step finer than a jog line writes is no jog.
    const int before = fake.LineCount();
    settings.setXYJogDistance(0.0002f, nullptr);
    control.JogXPos_clicked();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(fake.LineCount(), before) << Lines().toStdString();

    const QRegularExpression noFeed(QStringLiteral("F-?0(?![.0-9])"));
    for (const QByteArray& line : fake.Lines())
        EXPECT_FALSE(noFeed.match(QString::fromLatin1(line)).hasMatch()) << line.constData();
}

TEST_F(MachineControlStream, OverrideStepsReachTheControllerAsRealtimeBytes)
{
    Connect();
    control.OverrideSpeed_clicked(2);
    control.OverridePower_clicked(-1);
    control.OverrideSpeed_clicked(0);
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake.RealtimeSequence().size() >= 3; }, 5000));
    EXPECT_EQ(fake.RealtimeSequence(), QByteArray("\x91\x9D\x90"));
    EXPECT_EQ(control.speedOverridePercent(), 100);
    EXPECT_EQ(control.powerOverridePercent(), 99);
}

// A stand-in stream thread decides busy and progress; the protocol itself
// remembers what kind of item it handed over.
TEST(MachineJobState, OnlyAStreamingJobCountsAsRunning)
{
    UserDeviceDef device;
    device.Settings.insert("GCodeFlavor", "grbl");
    Protocol_GCode_Custom protocol(1);
    protocol.SetDevice(&device);
    protocol.LoadDeviceSettings();
    auto* link = new FakeStreamLink;
    protocol.AttachStreamThread(link);
    protocol.pollIntervalMs = 2;

    ASSERT_EQ(protocol.SendJob("G1 X1\n", 0, 0), 0);
    EXPECT_FALSE(IsJobStreaming(&protocol)) << "not busy yet";
    link->busy = true;
    link->progress = 0.25f;
    EXPECT_TRUE(IsJobStreaming(&protocol));
    link->progress = -1.0f;
    EXPECT_FALSE(IsJobStreaming(&protocol));

    // A frame run streams too, but is no job.
    link->busy = false;
    protocol.commandPending = false;
    protocol.CompleteItem(true);
    ASSERT_EQ(protocol.SendJob("G0 X0\nG0 X10\n", 0, 1), 0);
    link->busy = true;
    link->progress = 0.5f;
    EXPECT_FALSE(IsJobStreaming(&protocol));

    EXPECT_FALSE(IsJobStreaming(nullptr));
}
