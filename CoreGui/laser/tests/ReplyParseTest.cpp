#include "StreamTestSupport.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/Protocol_GCode_Thread_Grbl.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/ToolState.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Xyz
{
    float x, y, z;
};

void ExpectAxes(const AxisPosition& p, Xyz want, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_TRUE(p.x.hasValue && p.y.hasValue && p.z.hasValue);
    EXPECT_NEAR(p.x.value, want.x, 1e-4);
    EXPECT_NEAR(p.y.value, want.y, 1e-4);
    EXPECT_NEAR(p.z.value, want.z, 1e-4);
}

// A thread that is never started: its parser runs on the test thread.
class ParserFixture : public ::testing::Test
{
protected:
    void Make(int flavor)
    {
        protocol = std::make_unique<TestProtocol>(flavor);
        protocol->msgCallback = &messages;
        thread.reset(CreateStreamThread(protocol.get(), flavor));
        ASSERT_NE(thread, nullptr);
        theApp.toolModel.state().Clear();
    }
    bool Parse(const QByteArray& text, bool report = true)
    {
        QByteArray line = text;
        return thread->ParseStatusReply(line, false, report);
    }
    ToolState& tool() { return theApp.toolModel.state(); }

    RecordingCallback messages;
    std::unique_ptr<TestProtocol> protocol;
    std::unique_ptr<Protocol_GCode_Thread> thread;
};

TEST_F(ParserFixture, GrblReportPublishesOffsetWorkThenMachine)
{
    Make(Flavor_Grbl);
    QList<int> order; // 0 offset, 2 work, 1 machine: which value changed at each signal
    AxisPosition lastOffset = tool().GetWorkOffset(), lastWork = tool().GetPosition(2),
                 lastMachine = tool().GetPosition(1);
    QObject::connect(
        &tool(), &ToolState::updated, &tool(),
        [&](void*) {
            const AxisPosition o = tool().GetWorkOffset(), w = tool().GetPosition(2),
                               m = tool().GetPosition(1);
            if (o.x.value != lastOffset.x.value) order.append(0);
            if (w.x.value != lastWork.x.value) order.append(2);
            if (m.x.value != lastMachine.x.value) order.append(1);
            lastOffset = o, lastWork = w, lastMachine = m;
        },
        Qt::DirectConnection);
    EXPECT_FALSE(Parse("<Idle|MPos:10,20,5|WCO:1,2,3>"));
    QObject::disconnect(&tool(), &ToolState::updated, &tool(), nullptr);
    EXPECT_EQ(order, (QList<int> { 0, 2, 1 }));
    ExpectAxes(tool().GetWorkOffset(), { 1, 2, 3 }, "offset");
    ExpectAxes(tool().GetPosition(2), { 9, 18, 2 }, "work");
    ExpectAxes(tool().GetPosition(1), { 10, 20, 5 }, "machine");
    EXPECT_EQ(thread->FirmwareState(), 1);
    EXPECT_TRUE(protocol->workOffsetKnown);
    bool posted = false;
    for (const auto& b : messages.Bytes())
        posted = posted || (b.first == -13 && b.second == "<Idle|MPos:10,20,5|WCO:1,2,3>");
    EXPECT_TRUE(posted);
}

TEST_F(ParserFixture, StatusReportsOfEveryFamily)
{
    struct Case
    {
        const char* name;
        int flavor;
        QList<QByteArray> lines;
        std::optional<Xyz> machine, work;
        int state;
    } cases[] = {
        { "old comma format", Flavor_Grbl, { "<Idle,MPos:1.000,2.000,3.000,WPos:0.500,1.500,2.500,Buf:0>" },
            Xyz { 1, 2, 3 }, Xyz { 0.5, 1.5, 2.5 }, 1 },
        { "inch reports", Flavor_Grbl, { "$13=1 (report inches, bool)", "<Run|MPos:1,2,3|WCO:0,0,0>" },
            Xyz { 25.4f, 50.8f, 76.2f }, Xyz { 25.4f, 50.8f, 76.2f }, 2 },
        { "the door holds as a hold does", Flavor_Grbl, { "<Jog|MPos:1,1,1>", "<Door:0|MPos:2,2,2>" },
            Xyz { 2, 2, 2 }, std::nullopt, 3 },
        { "unknown state keeps the last", Flavor_Grbl, { "<Jog|MPos:1,1,1>", "<Tool|MPos:2,2,2>" },
            Xyz { 2, 2, 2 }, std::nullopt, 4 },
        { "marlin stops at Count", Flavor_Marlin, { "X:1.00 Y:2.00 Z:3.00 E:4.00 Count X:100 Y:200 Z:300" },
            Xyz { 1, 2, 3 }, Xyz { 1, 2, 3 }, 0 },
        { "reprap user and machine", Flavor_RRF, { "X:1 Y:2 Z:3 E:4 Count 100 200 300 Machine 5 6 7 Bed 0" },
            Xyz { 5, 6, 7 }, Xyz { 1, 2, 3 }, 0 },
        { "reprap two machine values", Flavor_RRF, { "X:1 Y:2 Z:3 E:4 Machine 5 6" }, Xyz { 1, 2, 3 },
            Xyz { 1, 2, 3 }, 0 },
        { "smoothie", Flavor_Smoothie, { "<Idle|MPos:4,5,6|WPos:1,2,3>" }, Xyz { 4, 5, 6 }, Xyz { 1, 2, 3 },
            0 },
        { "smoothie single value", Flavor_Smoothie, { "<Idle|MPos:4>" }, std::nullopt, std::nullopt, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.flavor);
        for (const QByteArray& l : c.lines)
            Parse(l);
        const AxisPosition m = tool().GetPosition(1), w = tool().GetPosition(2);
        if (c.machine)
            ExpectAxes(m, *c.machine, "machine");
        else
            EXPECT_EQ(m.x.value, 0.0f);
        if (c.work) ExpectAxes(w, *c.work, "work");
        EXPECT_EQ(thread->FirmwareState(), c.state);
    }
}

TEST_F(ParserFixture, AnXLineIsAStatusReportOnlyForMarlinAndRepRap)
{
    const struct
    {
        int flavor;
        bool status;
    } cases[]
        = { { Flavor_Marlin, true }, { Flavor_RRF, true }, { Flavor_Grbl, false }, { Flavor_GrblHal, false },
              { Flavor_FluidNC, false }, { Flavor_Smoothie, false }, { Flavor_WeCreat, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flavor);
        Make(c.flavor);
        messages.Clear();
        Parse("X:1.00 Y:2.00 Z:3.00 E:4.00 Count X:100 Y:200 Z:300");
        const QList<QPair<int, QByteArray>> posted = messages.Bytes();
        ASSERT_EQ(posted.size(), 1);
        EXPECT_EQ(posted[0].first, c.status ? MsgCode_StatusReport : MsgCode_Info);
        EXPECT_EQ(thread->statusReports.load(), c.status ? 1 : 0);
    }
}

TEST_F(ParserFixture, NegativeWorkspaceFlipsXAndY)
{
    Make(Flavor_Grbl);
    protocol->ySign = -1.0f;
    Parse("<Idle|MPos:1,2,3|WCO:0,0,0>");
    ExpectAxes(tool().GetPosition(1), { -1, -2, 3 }, "machine");
}

TEST_F(ParserFixture, AcknowledgementsErrorsAndAlarms)
{
    Make(Flavor_Grbl);
    protocol->commandSlotFree = false; // a command is waiting for this reply
    EXPECT_TRUE(Parse("ok"));
    EXPECT_TRUE(protocol->lastJobComplete);
    EXPECT_TRUE(Parse("ALARM:2"));
    EXPECT_FALSE(protocol->lastJobComplete);
    EXPECT_TRUE(messages.Has(2, QStringLiteral("ALARM:2")));
    EXPECT_TRUE(messages.Has(1, QStringLiteral("G-code motion target exceeds machine travel.")));
    EXPECT_TRUE(Parse("error:38"));
    EXPECT_TRUE(messages.Has(1, QStringLiteral("An invalid tool number sent to the parser")));
    EXPECT_TRUE(Parse("error:77"));
    EXPECT_EQ(messages.Count(1, QString()), 2); // no text for 77
    // While connecting, Grbl's alarm lock-out answer is neither shown nor explained.
    thread->linkState = Protocol_GCode_Thread::LINK_CONNECTING;
    EXPECT_TRUE(Parse("error:9"));
    EXPECT_FALSE(messages.Has(2, QStringLiteral("error:9")));
    // Without a command in progress a reply leaves the last result alone.
    protocol->commandSlotFree = true;
    protocol->lastJobComplete = false;
    EXPECT_TRUE(Parse("ok"));
    EXPECT_FALSE(protocol->lastJobComplete);
}

TEST_F(ParserFixture, CodesWithoutBuiltInTextTakeTheDevicesOwnTables)
{
    Make(Flavor_Grbl);
    UserDeviceDef device;
    device.CustomErrorCodes.insert(QStringLiteral("77"), QStringLiteral("Spindle jammed"));
    device.CustomErrorCodes.insert(QStringLiteral("38"), QStringLiteral("never shown"));
    device.CustomAlarmCodes.insert(QStringLiteral("20"), QStringLiteral("Door open"));
    protocol->SetDevice(&device);
    EXPECT_TRUE(Parse("error:77"));
    EXPECT_TRUE(Parse("ALARM:20"));
    EXPECT_TRUE(Parse("error:38"));
    EXPECT_TRUE(messages.Has(1, QStringLiteral("Spindle jammed")));
    EXPECT_TRUE(messages.Has(1, QStringLiteral("Door open")));
    EXPECT_TRUE(messages.Has(1, QStringLiteral("An invalid tool number sent to the parser")));
    EXPECT_FALSE(messages.Has(1, QStringLiteral("never shown")));
    protocol->SetDevice(nullptr);
}

TEST_F(ParserFixture, OtherFamiliesGetNoGrblExplanations)
{
    Make(Flavor_Marlin);
    EXPECT_TRUE(Parse("ALARM:2"));
    EXPECT_TRUE(messages.Has(2, QStringLiteral("ALARM:2")));
    EXPECT_EQ(messages.Count(1, QString()), 0);
}

TEST_F(ParserFixture, SettingsAndCaptureAndXTool)
{
    Make(Flavor_Grbl);
    thread->captureReplies = true;
    EXPECT_FALSE(Parse("$13=1 (report inches, bool)"));
    EXPECT_FALSE(Parse("$110=5000.5"));
    EXPECT_FALSE(Parse("$x=oops"));
    EXPECT_EQ(thread->FirmwareSettings().value(13), 1.0f);
    EXPECT_EQ(thread->FirmwareSettings().value(110), 5000.5f);
    EXPECT_EQ(thread->capturedReplies, "$13=1 (report inches, bool)\n$110=5000.5\n$x=oops\n");
    EXPECT_TRUE(Parse("ok"));
    EXPECT_FALSE(thread->captureReplies);
    EXPECT_FALSE(Parse("[xTool F1]"));
    EXPECT_TRUE(thread->isXTool);
    EXPECT_TRUE(Parse("ok:WORKING_ONLINE"));
    EXPECT_TRUE(thread->deviceWorking);
    EXPECT_TRUE(Parse("ok:IDLEX"));
    EXPECT_TRUE(thread->deviceWorking);
    EXPECT_TRUE(Parse("ok:IDLE"));
    EXPECT_FALSE(thread->deviceWorking);
}

TEST_F(ParserFixture, RealtimeCommandsAndProbePoints)
{
    Make(Flavor_Grbl);
    struct Case
    {
        QByteArray line;
        bool realtime;
    } cases[] = { { "!", true }, { "!\n", true }, { "!\r", false }, { "!!", false }, { "?", true },
        { "\x85", true }, { "G0", false }, { "", false } };
    for (const Case& c : cases)
        EXPECT_EQ(thread->IsRealtimeCommand(c.line), c.realtime) << c.line.toHex().constData();
    EXPECT_TRUE(thread->IsProbeReply("[PRB:1,2,3:1]"));
    EXPECT_TRUE(thread->IsToolOffsetReply("[TLO:1.5]"));
    Parse("[PRB:1.000,2.000,3.000:1]");
    Parse("[PRB:4.000,5.000,6.000:1]");
    ProbeResult r;
    ASSERT_TRUE(thread->TakeProbePoint(r));
    EXPECT_EQ(r.value[0], 4.0f);
    EXPECT_FALSE(r.has[3]);
    ASSERT_TRUE(thread->TakeProbePoint(r));
    EXPECT_EQ(r.value[2], 3.0f);
    EXPECT_FALSE(thread->TakeProbePoint(r));
    EXPECT_FALSE(thread->WaitForCommandResult(20));

    Make(Flavor_Marlin);
    EXPECT_FALSE(thread->IsProbeReply("[PRB:1,2,3:1]"));
    EXPECT_FALSE(thread->IsRealtimeCommand("?"));
    EXPECT_TRUE(thread->IsRealtimeCommand("!"));
}

TEST_F(ParserFixture, UnitsModeFollowsTheFirstModalCodeOfTheCommand)
{
    Make(Flavor_Grbl);
    struct Case
    {
        QByteArray command;
        bool before, after;
    } cases[] = {
        { "G21\nG1 X1\n", true, false },
        { "G1 X1\nG20\n", false, true },
        { "G20 G21\n", false, true },
        // A code followed by a digit is another code.
        { "G201 X1\nG210\nG21\n", true, false },
        { "G211\nG20", false, true },
        { "G1 X1\nG2 X2\n", true, true },
        { "G1 X1\nG2 X2\n", false, false },
        { "G2", false, false },
    };
    for (const Case& c : cases) {
        protocol->inchMode = c.before;
        protocol->pendingCommand = c.command;
        protocol->commandPending = true;
        thread->TrackUnitsMode();
        EXPECT_EQ(protocol->inchMode.load(), c.after) << c.command.constData();
    }
    // Only a command still waiting for the thread is looked at.
    protocol->inchMode = true;
    protocol->pendingCommand = "G21\n";
    protocol->commandPending = false;
    thread->TrackUnitsMode();
    EXPECT_TRUE(protocol->inchMode.load());
}

TEST(ParseAxisValues, FieldForms)
{
    struct Case
    {
        const char* field;
        bool ok;
        int carried;
    } cases[] = { { "MPos:1,2,3", true, 3 }, { "MPos:1,2,3,4", true, 4 }, { "MPos:1", false, 0 },
        { "MPos:1,x,3", false, 1 }, { "MPos 1,2", false, 0 }, { "WPos:1,2>", true, 2 } };
    for (const Case& c : cases) {
        float v[4] = { 9, 9, 9, 9 };
        int carried = -1;
        EXPECT_EQ(ParseAxisValues(QString::fromLatin1(c.field), v, &carried), c.ok) << c.field;
        EXPECT_EQ(carried, c.carried) << c.field;
    }
}

TEST(DwellWord, MillisecondsOfTheDwellOnALine)
{
    // The reply time-out of a line waits out its dwell: a dwell missed lets
    // a long "G4" end the job as unanswered, one read where there is none
    // would hide a lost reply.
    const struct
    {
        const char* line;
        int ms;
    } cases[] = { { "G4 P1.5", 1500 }, { "g04 p2", 2000 }, { "G4.0P0.25", 250 }, { "G1 X4 Y44 F400", 0 },
        { "G1 X12", 0 }, { "G40 P3", 0 }, { "G14 P3", 0 }, { "G4", 0 }, { "G4 P0", 0 }, { "G4 Px", 0 },
        { "M3 S400 G4 P1", 1000 }, { "G0 X1 G4 P0.5", 500 }, { "G1 P2 G4", 0 }, { "", 0 }, { "G", 0 },
        { "G00004 P1", 1000 }, { "G4.000000000000000 P1", 1000 }, { "G3.99 P1", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(DwellMilliseconds(QByteArray(c.line)), c.ms) << c.line;
}

TEST(DwellWord, ASpindleChangeMayHoldItsReplyBackToo)
{
    // Some firmware waits out the spindle's spin-up or spin-down before it
    // answers, reporting Idle meanwhile: a reply is not lost before then.
    const struct
    {
        const char* line;
        int ms;
    } cases[] = { { "M3 S12000", 10000 }, { "m03", 10000 }, { "M4 S100", 10000 }, { "M5", 10000 },
        { "M3 S400 G4 P1", 11000 }, { "M30", 0 }, { "M300", 0 }, { "M3.1", 0 }, { "M8", 0 },
        { "G4 P2", 2000 }, { "G1 X3 Y5", 0 }, { "M", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(ReplyAllowanceMilliseconds(QByteArray(c.line)), c.ms) << c.line;
}

TEST(StreamThreadFactory, FlavoursWithAndWithoutThread)
{
    for (int f = 0; f < Flavor_Count; ++f) {
        TestProtocol p(f);
        std::unique_ptr<Protocol_GCode_Thread> t(CreateStreamThread(&p, f));
        const bool wants = (f >= 1 && f <= 9) || f == 12;
        EXPECT_EQ(t != nullptr, wants) << f;
        if (!t) continue;
        // grblHAL and FluidNC know the extra realtime bytes; WeCreat only the three.
        EXPECT_EQ(t->IsRealtimeKey(0x87), f == 3 || f == 4) << f;
        EXPECT_EQ(t->IsRealtimeKey('?'), f == 1 || f == 2 || f == 3 || f == 4 || f == 5) << f;
    }
}

} // namespace
