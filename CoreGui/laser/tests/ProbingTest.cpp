#include "FakeStreamLink.h"

#include "CoreGui/laser/ProbeEntries.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "CoreGui/laser/Protocol_GCode_Thread_Grbl.h"
#include "CoreGui/laser/SplitJobAtDirectives.h"
#include "app/UserDeviceDef.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/cncProbeDef.h"
#include "core/AppContext.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

cncProbeDef EdgeProbe(int type = PT_BLOCK)
{
    cncProbeDef p(type, AxisPosition(), AxisPosition(0, 0, 5), 30.0f, 20.0f, 25.0f, OptionalFloat(),
        OptionalFloat(), 10.0f, 40.0f, 2.5f, 0.5f, OptionalFloat(), OptionalFloat(), 0.0f, AxisPosition(),
        "Block");
    p.SetTipDiameter(6.0f);
    return p;
}

cncProbeDef ToolSetter()
{
    return cncProbeDef(PT_TOOL, AxisPosition(-10, -20, 0), AxisPosition(0, 0, 0), 30.0f, 30.0f, 50.0f,
        OptionalFloat(), OptionalFloat(), OptionalFloat(), 40.0f, 2.5f, 0.5f, OptionalFloat(),
        OptionalFloat(), 3.0f, AxisPosition(), "Setter");
}

struct ProbeFixture : ::testing::Test
{
    void SetUp() override
    {
        device.Settings = QJsonObject { { "GCodeFlavor", "grbl" }, { "SuppressComments", true } };
        protocol.SetDevice(&device);
        protocol.LoadDeviceSettings();
        setup.StockWidth = 300;
        setup.StockHeight = 200;
        setup.MaxDepth = 19;
        protocol.stockSetup = &setup;
    }
    void TearDown() override { theApp.toolModel.state().Clear(); }
    UserDeviceDef device;
    CNCProjectSetup setup;
    Protocol_GCode_Custom protocol { 1 };
};

} // namespace

TEST_F(ProbeFixture, EdgeProgramsComeOutExactly)
{
    const AxisPosition start(100, 50, -5);
    EXPECT_EQ(protocol.BuildProbeXCommands(EdgeProbe(), -1, start),
        "G91\nM5\nG1 X30F2400\nG90\nG54 G1 Z5F150\nG91\nG1 Z-10F150\nG38.2 X-30 F150\nG1 X1.5F150\n"
        "G38.2 X-3.5 F30\nG10 L20 P1 X303\nG1 X1F150\nG90\nG54 G1 Z5F150\nG91\nG53 G1 Z-5F150\nG90\n"
        "G53 G1 X100F2400\n");
    // Y differs at the end: Z goes back while absolute mode is still on.
    EXPECT_EQ(protocol.BuildProbeYCommands(EdgeProbe(), 1, start),
        "G91\nM5\nG1 Y-20F2400\nG90\nG54 G1 Z5F150\nG91\nG1 Z-10F150\nG38.2 Y20 F150\nG1 Y-1.5F150\n"
        "G38.2 Y3.5 F30\nG10 L20 P1 Y-3\nG1 Y-1F150\nG90\nG54 G1 Z5F150\nG53 G1 Z-5F150\nG91\nG90\n"
        "G53 G1 Y50F2400\n");
}

TEST_F(ProbeFixture, DeclaredEdgeDependsOnDirectionTipAndProbeType)
{
    struct Case
    {
        int type;
        float direction;
        const char* declared;
    } cases[] = {
        { PT_BLOCK, -1, "G10 L20 P1 X303\n" },
        { PT_BLOCK, +1, "G10 L20 P1 X-3\n" },
        { PT_3D, -1, "G10 L20 P1 X300\n" }, // a 3D probe's tip is taken as a point
        { PT_3D, +1, "G10 L20 P1 X0\n" },
    };
    for (const Case& c : cases)
        EXPECT_TRUE(protocol.BuildProbeXCommands(EdgeProbe(c.type), c.direction, AxisPosition(1, 2, 3))
                        .contains(c.declared))
            << c.type << " " << c.direction;
}

TEST_F(ProbeFixture, EdgeWithoutStartHeightOrDepthStaysAtItsHeight)
{
    const QByteArray noZ = protocol.BuildProbeXCommands(EdgeProbe(), 1, AxisPosition(100, 50));
    EXPECT_FALSE(noZ.contains("Z")) << noZ.constData();
    EXPECT_TRUE(noZ.endsWith("G53 G1 X100F2400\n"));
    // Missing values a program needs give no program at all.
    EXPECT_TRUE(protocol.BuildProbeXCommands(EdgeProbe(), 1, AxisPosition()).isEmpty());
}

TEST_F(ProbeFixture, StockBottomZeroRaisesApproachAndRetract)
{
    setup.Z_Zero = 1;
    const QByteArray text = protocol.BuildProbeXCommands(EdgeProbe(), 1, AxisPosition(0, 0, -5));
    EXPECT_EQ(text.count("G54 G1 Z24F150\n"), 2) << text.constData();
}

TEST_F(ProbeFixture, ZAndToolSetterPrograms)
{
    EXPECT_EQ(protocol.BuildProbeZCommands(EdgeProbe(), AxisPosition(0, 0, -5)),
        "G91\nM5\nG38.2 Z-25 F150\nG1 Z1.5F150\nG38.2 Z-3.5 F30\nG10 L20 P1 Z5\nG90\nG53 G0 Z-5\n");
    EXPECT_EQ(protocol.BuildProbeZCommands(ToolSetter(), AxisPosition(0, 0, -5)),
        "M5\nG21\nG53 G1 Z-3F2400\nG53 G1 X-10Y-20F2400\nG91\nG1 Z-0.1F150\nG38.2 Z-50 F150\nG1 Z5F2400\n"
        "G38.2 Z-7 F30\nG90\nG53 G1 Z-3F2400\nG90\nG54\nG1 X0Y0F2400\n");
    EXPECT_EQ(protocol.BuildToolOffsetCommand(1.25f), "M5\nG43.1 Z1.25\n");
}

// Without a machine-coordinate prefix the return moves go out in work
// coordinates, and the axis the probe just zeroed is not sent back.
TEST_F(ProbeFixture, ReturnMovesWithoutMachineCoordinates)
{
    device.Settings.insert("SupportsG53", false);
    protocol.LoadDeviceSettings();
    ToolState& tool = theApp.toolModel.state();
    tool.UpdateWorkOffset(AxisPosition(10, 20, -30, 0), nullptr);
    const QByteArray x = protocol.BuildProbeXCommands(EdgeProbe(), -1, AxisPosition(100, 50, -5));
    EXPECT_FALSE(x.contains("G53")) << x.constData();
    EXPECT_TRUE(x.endsWith("G54 G1 Z5F150\nG90\nG1 Z25F150\nG90\n")) << x.constData();
    const QByteArray z = protocol.BuildProbeZCommands(EdgeProbe(), AxisPosition(0, 0, -5));
    EXPECT_TRUE(z.endsWith("G10 L20 P1 Z5\nG0 Z1.5\nG90\n")) << z.constData();
    const QByteArray setter = protocol.BuildToolSetterCommands(ToolSetter());
    EXPECT_TRUE(setter.contains("G1 X-20Y-40F2400\n")) << setter.constData();
    EXPECT_TRUE(setter.contains("G1 Z27F2400\n")) << setter.constData();
}

TEST(GrblProbeReport, Parsing)
{
    struct Case
    {
        const char* line;
        bool added;
        float x, y, z;
    } cases[] = {
        { "[PRB:10.000,20.000,-5.000:1]", true, 10, 20, -5 },
        { "[PRB:10.000,20.000,-5.000:0]", false, 0, 0, 0 },
        { "[PRB:1.0:1]", false, 0, 0, 0 },
        { "[PRB:1.0,2.0,x:1]", false, 0, 0, 0 },
        { "[PRB:1.0,2.0,3.0]", false, 0, 0, 0 },
        { "[PRB:1.5,-2,3,4:1]", true, 1.5f, -2, 3 },
    };
    for (const Case& c : cases) {
        ProbeResult r;
        ASSERT_EQ(ParseGrblProbeReport(c.line, r), c.added) << c.line;
        if (!c.added) continue;
        EXPECT_FLOAT_EQ(r.value[0], c.x);
        EXPECT_FLOAT_EQ(r.value[1], c.y);
        EXPECT_FLOAT_EQ(r.value[2], c.z);
        EXPECT_TRUE(r.has[2]);
        EXPECT_FALSE(r.has[3]);
    }
}

TEST(JobDirectives, SplitAtPauseAndProbeLines)
{
    QList<JobDirective> d;
    EXPECT_EQ(SplitJobAtDirectives("G1 X1\n@P Change bit\nG1 X2\n@T\n", d),
        (QList<QByteArray> { "G1 X1\n", "G1 X2\n" }));
    ASSERT_EQ(d.size(), 2);
    EXPECT_EQ(d[0].kind, 0);
    EXPECT_EQ(d[0].text, "Change bit");
    EXPECT_EQ(d[1].kind, 1);
    EXPECT_EQ(d[1].text, "Probe tool");

    d.clear();
    EXPECT_EQ(SplitJobAtDirectives("@P\r\n  G0 X0\r\n@Other\nG1", d),
        (QList<QByteArray> { "", "G0 X0\n@Other\nG1\n" }));
    ASSERT_EQ(d.size(), 1);
    EXPECT_TRUE(d[0].text.isEmpty());

    // Blank lines stay, so each line keeps its place in the job; only blank
    // lines after the last directive make no chunk.
    d.clear();
    EXPECT_EQ(SplitJobAtDirectives("G1 X1\n\n\r\nG1 X2\r@P Change\n\nG1 X3\n\n@T\n\n", d),
        (QList<QByteArray> { "G1 X1\n\n\nG1 X2\n", "\nG1 X3\n\n" }));
    EXPECT_EQ(d.size(), 2);
}

TEST_F(ProbeFixture, ZProbeWithUnusableSetterStillClearsTheOffset)
{
    auto* link = new FakeStreamLink;
    protocol.AttachStreamThread(link);
    // The stream thread takes the sequence at once; the hand-over waits ten
    // polls for it, long enough for a thread a loaded machine runs late.
    protocol.pollIntervalMs = 100;
    std::atomic<bool> done { false };
    std::thread taker([&] {
        while (!done) {
            protocol.commandPending = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    cncProbeDef broken(PT_TOOL, AxisPosition(), AxisPosition(1, 1), 30.0f, 30.0f, OptionalFloat(), 1.0f, 1.0f,
        OptionalFloat(), 40.0f, 2.5f, 0.5f, OptionalFloat(), OptionalFloat(), 0.0f, AxisPosition(), "x");
    ASSERT_FALSE(broken.IsValid());
    theApp.toolModel.state().SetFlagA(false);
    EXPECT_EQ(protocol.ProbeMove(broken, 'z', -1, AxisPosition(0, 0, 0)), 0);
    EXPECT_EQ(protocol.pendingCommand, "G21\nM5\nG43.1 Z0\n");
    EXPECT_TRUE(theApp.toolModel.state().flagA());
    protocol.CompleteItem(true);
    EXPECT_EQ(protocol.ProbeMove(EdgeProbe(), 'x', 1, AxisPosition()), 3);
    link->connected = false;
    EXPECT_EQ(protocol.ProbeMove(EdgeProbe(), 'x', 1, AxisPosition(1, 2, 3)), 3);
    done = true;
    taker.join();
}

TEST_F(ProbeFixture, ToolProbeWithoutProbeReportsOnFlavourWithoutThemTimesOut)
{
    device.Settings.insert("GCodeFlavor", "smoothie");
    protocol.SetDevice(&device);
    Protocol_GCode_Thread* thread = CreateStreamThread(&protocol, protocol.Flavor());
    ASSERT_NE(thread, nullptr);
    protocol.AttachStreamThread(thread);
    // Connected, its set-up queries done.
    thread->connected = true;
    thread->connectStep = 6;
    // The hand-over below waits ten polls for the taker, a thread a loaded
    // machine may run late.
    protocol.pollIntervalMs = 100;
    EXPECT_FALSE(protocol.WaitForProbeParse(2, 120, {}));
    std::atomic<bool> done { false };
    std::thread taker([&] {
        while (!done) {
            protocol.commandPending = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_EQ(protocol.TLOMove({}), 6);
    done = true;
    taker.join();
    protocol.Shutdown();
}

TEST_F(ProbeFixture, EntriesRefuseWithoutACustomProtocolOrReadyMachine)
{
    EXPECT_EQ(ProbeEntryZ(EdgeProbe(), AxisPosition(0, 0, 0)), 5);
    theApp.protocol = &protocol;
    SetProbeReadyCheck([] { return false; });
    EXPECT_EQ(ProbeEntryXPos(EdgeProbe(), AxisPosition(1, 2, 3)), 3);
    SetProbeReadyCheck({});
    // Ready, but no stream thread: the protocol itself is unavailable.
    EXPECT_EQ(ProbeEntryTool({}), 3);
    theApp.protocol = nullptr;
}

TEST_F(ProbeFixture, ToolLengthProbeIsTheFirstSetterByName)
{
    auto entry = [](int type, const char* name) {
        cncProbeDef p = type == PT_TOOL ? ToolSetter() : EdgeProbe(type);
        p.SetName(QString::fromLatin1(name));
        QJsonObject obj;
        p.ToJson(obj);
        return obj;
    };
    cncProbeDef found;
    Protocol_GCode_Custom unbound(1);
    EXPECT_FALSE(unbound.GetToolLengthProbe(found));
    device.ProbeList
        = { { "a", entry(PT_3D, "a") }, { "b", entry(PT_BLOCK, "b") }, { "c", entry(PT_ZBLOCK, "c") } };
    EXPECT_FALSE(protocol.GetToolLengthProbe(found));
    device.ProbeList = { { "zeta", entry(PT_TOOL, "zeta") }, { "b", entry(PT_BLOCK, "b") },
        { "alpha", entry(PT_TOOL, "alpha") } };
    ASSERT_TRUE(protocol.GetToolLengthProbe(found));
    EXPECT_EQ(found.Name(), "alpha");
    EXPECT_EQ(found.Type(), PT_TOOL);
}
