/*
 * Checks the exact G-code text that machine commands produce, with a fake stream link in place of
 * a controller. A typical test binds a device with a flavour and settings, calls one command, then
 * takes the text from the protocol and completes the item, which frees the slot for the next
 * command. The machine position comes from the tool model state in the global theApp, which tests
 * set by hand. The expected strings fix number format, feed conversion and block order as well as
 * the values.
 */
#include "FakeStreamLink.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/JobSettings.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <QJsonObject>
#include <QJsonValue>

#include "app/DeviceProfile.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace {

// The custom G-code protocol, which can also stand for a laser engraver.
class TestProtocol : public Protocol_GCode_Custom
{
public:
    using Protocol_GCode_Custom::Protocol_GCode_Custom;
    bool IsLaserEngraver() const override { return engraver; }
    // Set by the frame test to get both answers from one protocol object.
    bool engraver = false;
};

struct MachineFixture : ::testing::Test
{
    // May be called several times in one test: each call replaces the device settings, loads them
    // into the protocol again and attaches a new link, so flags set on the earlier link no longer
    // count.
    void Bind(const char* flavor, QJsonObject settings = {}, QJsonObject profile = {})
    {
        // Read as a stored profile is; the settings given here replace its own.
        DeviceProfile::FromJson(device, profile);
        device.Settings = settings;
        // Inserted after the copy, so the flavor argument wins over a GCodeFlavor in settings. The
        // settings must be complete before LoadDeviceSettings reads them.
        device.Settings.insert("GCodeFlavor", QString::fromLatin1(flavor));
        protocol.SetDevice(&device);
        protocol.LoadDeviceSettings();
        link = new FakeStreamLink;
        protocol.AttachStreamThread(link);
        protocol.pollIntervalMs = 2;
    }
    // The text handed to the stream thread by the last command; frees the slot again.
    QByteArray Sent()
    {
        // A command leaves its text either in jobChunks, as a program in pieces, or in
        // pendingCommand, as a single line. Chunks win if there are any, joined into one text.
        QByteArray text = protocol.jobChunks.isEmpty() ? protocol.pendingCommand : protocol.jobChunks.join();
        protocol.jobChunks.clear();
        protocol.pendingCommand.clear();
        protocol.commandPending = false;
        // Plays the controller's good reply. Without it the command would still count as running
        // and the slot would stay taken.
        protocol.CompleteItem(true);
        return text;
    }
    // The state is global, so a position set here would otherwise carry over into the next test.
    void TearDown() override { theApp.toolModel.state().Clear(); }
    UserDeviceDef device;
    TestProtocol protocol { 1 };
    FakeStreamLink* link = nullptr;
};

} // namespace

TEST_F(MachineFixture, JogUsesGrblJogLineWhereTheFlavourHasOne)
{
    Bind("grbl", QJsonObject { { "EnableGrblJCommand", true } });
    // Feeds are given per second and sent per minute: 10 becomes F600, 20 becomes F1200 and the Z
    // feed of 5 becomes F300. A relative jog goes out with G91, a machine jog with G53 and G90.
    ASSERT_TRUE(protocol.JogXY(10, -2.5f, 10, 0, OT_RELATIVE));
    EXPECT_EQ(Sent(), "$J=G91G21 X10 Y-2.5 F600");
    ASSERT_TRUE(protocol.JogXY(100, 50, 20, 0, OT_MACHINE));
    EXPECT_EQ(Sent(), "$J=G53G90G21 X100 Y50 F1200");
    ASSERT_TRUE(protocol.JogZ(-3, 5, 0, OT_RELATIVE));
    EXPECT_EQ(Sent(), "$J=G91G21 Z-3 F300");
}

TEST_F(MachineFixture, JogOnGrblM3IsBuiltFromBlocks)
{
    // The jog setting is on here as well, so the missing "$J=" is due to the flavour alone. With a
    // feed of 0 the move is a rapid G0.
    Bind("grbl_m3", QJsonObject { { "EnableGrblJCommand", true } });
    ASSERT_TRUE(protocol.JogXY(10, 20, 0, 0, OT_RELATIVE));
    const QByteArray text = Sent();
    EXPECT_FALSE(text.contains("$J=")) << text.constData();
    EXPECT_TRUE(text.contains("G91")) << text.constData();
    EXPECT_TRUE(text.contains("G0 X10Y20")) << text.constData();
}

TEST_F(MachineFixture, JogToMovesXYThenZInOneProgram)
{
    Bind("grbl_m3", QJsonObject { { "SuppressComments", true } });
    ASSERT_TRUE(protocol.JogTo(1, 2, 3, 10, 5, 0, OT_MACHINE));
    // G53 acts on its own line only, so both moves repeat it. Each has its own feed: 10 gives F600
    // for XY and 5 gives F300 for Z.
    EXPECT_EQ(Sent(), "G21\nG90\nG53 G1 X1Y2F600\nG53 G1 Z3F300\nG90\nM2\n");
}

TEST_F(MachineFixture, ZeroingAndWorkOffsetOverride)
{
    Bind("grbl");
    // Axis numbers run from 0 to 2, and -1 stands for all three. 3 and -2 lie just outside that
    // range and must leave nothing queued.
    EXPECT_FALSE(protocol.ZeroAxis(3));
    EXPECT_FALSE(protocol.ZeroAxis(-2));
    EXPECT_TRUE(protocol.jobChunks.isEmpty());
    ASSERT_TRUE(protocol.ZeroAxis(-1));
    EXPECT_TRUE(Sent().startsWith("G10 L20 P1 X0Y0Z0"));
    ASSERT_TRUE(protocol.ZeroAxis(1));
    EXPECT_TRUE(Sent().startsWith("G10 L20 P1 Y0"));
    // Zeroing uses L20, which works out the offset from the current position. The override uses
    // L2, which writes the offset value itself, and P0 selects the active coordinate system.
    ASSERT_TRUE(protocol.OverrideWorkpieceZero(2, 1.5f));
    EXPECT_EQ(Sent(), "G10 L2 P0 Z1.5");
    ASSERT_TRUE(protocol.OverrideWorkpieceZero(0, -12.25f));
    EXPECT_EQ(Sent(), "G10 L2 P0 X-12.25");
}

TEST_F(MachineFixture, ContinuousJogTargetsFollowOriginCornerAndDirection)
{
    // The jog aims at the end of the travel on the pressed side, which is 0 or 1 short of the
    // width: 400 gives 399. For origin 0, XDir 1 spans 0 to 399 and XDir 0 spans -399 to 0.
    // Origins 1 and 3 turn this round: XDir 1 ends at 0 on the plus side, XDir 0 at 399.
    struct Case
    {
        int origin, xDir, direction;
        const char* line;
    } cases[] = {
        { 0, 1, +1, "$J=G21 G53G90 X399 F600\n" },
        { 0, 1, -1, "$J=G21 G53G90 X0 F600\n" },
        { 0, 0, +1, "$J=G21 G53G90 X0 F600\n" },
        { 0, 0, -1, "$J=G21 G53G90 X-399 F600\n" },
        { 1, 1, +1, "$J=G21 G53G90 X0 F600\n" },
        { 3, 0, +1, "$J=G21 G53G90 X399 F600\n" },
    };
    for (const Case& c : cases) {
        Bind("grbl", {},
            QJsonObject {
                { "XYOrigin", c.origin }, { "XDir", c.xDir }, { "Width", 400 }, { "Height", 300 } });
        EXPECT_TRUE(protocol.ContinuousJogStart('X', c.direction, 10));
        EXPECT_EQ(protocol.pendingCommand, QByteArray(c.line))
            << c.origin << " " << c.xDir << " " << c.direction;
        // Frees the slot before the next case starts its own jog.
        Sent();
    }
}

// A default Grbl keeps its machine space below 0: a device set up with its
// travel from 0 up finds the machine past the edge it would jog back to.
TEST_F(MachineFixture, ContinuousJogNeverRunsAgainstThePressedDirection)
{
    // At X -5 the minus target is 0, which would mean moving towards plus, so nothing is sent,
    // while plus still goes to 399. At 399.5 the same holds for the plus side. Standing exactly on
    // the target, as at X 0 with minus, still sends the line.
    struct Case
    {
        char axis;
        float x, y;
        int direction;
        const char* line; // nullptr: nothing is sent
    } cases[] = {
        { 'X', -5, 10, -1, nullptr },
        { 'X', -5, 10, +1, "$J=G21 G53G90 X399 F600\n" },
        { 'X', 399.5f, 10, +1, nullptr },
        { 'X', 399.5f, 10, -1, "$J=G21 G53G90 X0 F600\n" },
        { 'X', 0, 10, -1, "$J=G21 G53G90 X0 F600\n" },
        { 'Y', 10, -2, -1, nullptr },
        { 'Y', 10, 50, -1, "$J=G21 G53G90 Y0 F600\n" },
    };
    for (const Case& c : cases) {
        Bind("grbl", {},
            QJsonObject {
                { "XYOrigin", 0 }, { "XDir", 1 }, { "YDir", 1 }, { "Width", 400 }, { "Height", 300 } });
        theApp.toolModel.state().UpdatePosition(AxisPosition(c.x, c.y, 0), OT_MACHINE, nullptr);
        // Reports success even when it sends nothing, so only the pending text tells the two
        // outcomes apart.
        EXPECT_TRUE(protocol.ContinuousJogStart(c.axis, c.direction, 10));
        EXPECT_EQ(protocol.pendingCommand, QByteArray(c.line ? c.line : ""))
            << c.axis << " at " << c.x << "," << c.y << " direction " << c.direction;
        if (c.line) Sent();
        // Nothing was started, so the release sends no jog cancel either.
        link->realtime.clear();
        EXPECT_TRUE(protocol.ContinuousJogStop());
        EXPECT_EQ(link->realtime.isEmpty(), c.line == nullptr) << c.axis << " " << c.x << " " << c.direction;
        theApp.toolModel.state().Clear();
    }
}

TEST_F(MachineFixture, ContinuousJogStopSendsOnlyAfterAStart)
{
    Bind("grbl", {}, QJsonObject { { "Width", 400 } });
    EXPECT_TRUE(protocol.ContinuousJogStop());
    EXPECT_TRUE(protocol.pendingCommand.isEmpty());
    EXPECT_TRUE(protocol.ContinuousJogStart('Y', 1, 5));
    Sent();
    EXPECT_TRUE(protocol.ContinuousJogStop());
    // 0x85 is Grbl's realtime jog cancel, so it appears among the realtime bytes and not as a
    // pending command. This stop uses up the started jog, and the next one sends nothing.
    EXPECT_EQ(link->realtime, QByteArray("\x85"));
    link->realtime.clear();
    EXPECT_TRUE(protocol.ContinuousJogStop());
    EXPECT_TRUE(link->realtime.isEmpty());
}

TEST_F(MachineFixture, ClampToTravel)
{
    // X and Y end 1 short of their size, so 300 gives 299 and 200 gives 199, while Z may use its
    // full depth: 95 becomes 80. With a depth of 0 the limit for Z is 10000. zOrigin 1 lets Z run
    // from 0 up and zOrigin 0 from 0 down, which is why 5 becomes 0 there.
    struct Case
    {
        float width, height, depth;
        int xyOrigin, zOrigin;
        int axis;
        float value, expected;
    } cases[] = {
        { 300, 200, 0, 3, 1, 2, 12000, 10000 },
        { 300, 200, 0, 3, 0, 2, -12000, -10000 },
        { 300, 200, 0, 3, 0, 2, 5, 0 },
        { 300, 200, 80, 3, 1, 2, 95, 80 },
        { 300, 200, 0, 0, 0, 0, 300, 299 },
        { 300, 200, 0, 2, 0, 1, -500, -199 },
    };
    for (const Case& c : cases) {
        Bind("grbl");
        // Changed after Bind has loaded the settings, so ClampAxis has to read the device's
        // present values.
        device.Width = c.width;
        device.Height = c.height;
        device.Depth = c.depth;
        device.XYOrigin = c.xyOrigin;
        device.ZOrigin = c.zOrigin;
        EXPECT_FLOAT_EQ(protocol.ClampAxis(c.axis, c.value), c.expected) << c.axis << " " << c.value;
    }
    Bind("grbl", {}, QJsonObject { { "Width", 300 }, { "Height", 200 }, { "XYOrigin", 0 } });
    // The result is rounded to three decimals, so 150.12345 becomes 150.123, and Y 250 is cut to
    // 199. Z was not given and must stay without a value; a 0 in its place would command a move.
    const AxisPosition clamped = protocol.ClampToMachine(AxisPosition(150.12345f, 250.0f), OT_MACHINE);
    EXPECT_FLOAT_EQ(clamped.x.value, 150.123f);
    EXPECT_FLOAT_EQ(clamped.y.value, 199.0f);
    EXPECT_FALSE(clamped.z.hasValue);
}

TEST_F(MachineFixture, HomeAxisAndRefusals)
{
    Bind("grbl");
    EXPECT_FALSE(protocol.HomeAxis(3, 10));
    EXPECT_TRUE(protocol.HomeAxis(1, 10));
    EXPECT_EQ(Sent(), "$HY\n");
    // The link is still up here, so this refusal does not come from the connection. The two below
    // run with it down.
    EXPECT_FALSE(protocol.JogXYZ(AxisPosition(1, 2, 3), 10, 5, 0, OT_RELATIVE));
    link->connected = false;
    EXPECT_FALSE(protocol.JogXY(1, 1, 0, 0, OT_RELATIVE));
    EXPECT_FALSE(protocol.JogXYZ(AxisPosition(1, 2, 3), 10, 5, 0, OT_MACHINE));
}

TEST_F(MachineFixture, AutoFocusRunsTheFocusBlockOnly)
{
    Bind("grbl");
    EXPECT_FALSE(protocol.AutoFocus(5)) << "the default block is empty";
    EXPECT_TRUE(protocol.pendingCommand.isEmpty());
    // The block's text is sent as it stands, without the header and the closing M2 that frames and
    // JogTo get.
    Bind("grbl", QJsonObject { { "GCodeBlocks", QJsonObject { { "focus_z", "G38.2 Z-20 F100" } } } });
    EXPECT_TRUE(protocol.SupportsProbing());
    ASSERT_TRUE(protocol.AutoFocus(5));
    EXPECT_EQ(Sent(), "G38.2 Z-20 F100\n");
    // A busy link refuses the command even though the block is now set.
    link->busy = true;
    EXPECT_FALSE(protocol.AutoFocus(5));
}

TEST_F(MachineFixture, FinishPositionOutsideTheWorkAreaAsksFirst)
{
    Bind("marlin", {}, QJsonObject { { "Width", 300 }, { "Height", 200 } });
    theApp.toolModel.state().UpdatePosition(AxisPosition(-1, 10, 0), OT_MACHINE, nullptr);
    QString asked;
    // Answers No, so the finish position must not be stored. The title is kept to show that the
    // question was asked at all.
    protocol.askYesNo = [&](const QString& title, const QString&) {
        asked = title;
        return false;
    };
    // The position query of this flavour is a line that needs an answer.
    link->advancing = true;
    // SetFinishPosition blocks this thread until its position query is answered, so a second
    // thread waits for the pending command and plays the reply. The loop gives up after 2000
    // rounds, so a query that never comes cannot hang the join.
    std::thread answer([&] {
        for (int i = 0; i < 2000 && !protocol.commandPending; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        protocol.commandPending = false;
        protocol.CompleteItem(true);
    });
    EXPECT_FALSE(protocol.SetFinishPosition());
    // Joined before the checks, so the thread is done with the protocol before the fixture is torn
    // down.
    answer.join();
    EXPECT_EQ(asked, "Coordinate out of bounds");
    EXPECT_FALSE(device.Settings.value("EnableUserFinish").toBool());
}

TEST_F(MachineFixture, RotarySettingsLiveInTheDeviceSettings)
{
    bool mode = true;
    int axis = 0;
    float steps = 0, diameter = 0;
    // No device is bound yet, so there is nothing to read the settings from.
    EXPECT_FALSE(protocol.GetRotarySettings(mode, axis, steps, diameter));
    Bind("grbl");
    ASSERT_TRUE(protocol.GetRotarySettings(mode, axis, steps, diameter));
    // A device that stores no rotary values reports these defaults: off, axis 1, 360 steps and a
    // diameter of 50.
    EXPECT_FALSE(mode);
    EXPECT_EQ(axis, 1);
    EXPECT_FLOAT_EQ(steps, 360);
    EXPECT_FLOAT_EQ(diameter, 50);
    ASSERT_TRUE(protocol.SetRotarySettings(true, 3, 200, 80));
    ASSERT_TRUE(protocol.GetRotarySettings(mode, axis, steps, diameter));
    EXPECT_TRUE(mode);
    EXPECT_EQ(axis, 3);
    EXPECT_FLOAT_EQ(diameter, 80);
}

// A frame traces the outline at the height the tool stands at, which may be
// on the stock: it lifts to the job's safe height first, and never lowers.
// A router's Z always cuts; a laser engraver's only when its focus axis is
// driven ("EnableZ"), and without one the frame never moves Z.
TEST_F(MachineFixture, FrameLiftsToTheSafeHeightFirst)
{
    const QJsonValue absent;
    // The lift text is expected between G54 and the trace, and an empty one means that Z must not
    // move. A tool at 12 with a safe height of 5 gets none, since going to 5 would lower it. NaN
    // stands for a job without a safe height.
    struct Case
    {
        const char* name;
        bool engraver;
        QJsonValue enableZ;
        float safeZ;
        bool zKnown;
        float toolZ;
        const char* lift;
    } cases[] = {
        { "on the stock top", false, true, 5, true, 0, "G90\nG0 Z5\n" },
        { "height unknown", false, true, 5, false, 0, "G90\nG0 Z5\n" },
        { "above the safe height", false, true, 5, true, 12, "" },
        { "router without EnableZ", false, absent, 5, true, 0, "G90\nG0 Z5\n" },
        { "router with EnableZ off", false, false, 5, true, 0, "G90\nG0 Z5\n" },
        { "laser with a focus axis", true, true, 5, true, 0, "G90\nG0 Z5\n" },
        { "no Z axis", true, false, 5, true, 0, "" },
        { "no Z axis, not set", true, absent, 5, true, 0, "" },
        { "no safe height", false, true, std::numeric_limits<float>::quiet_NaN(), true, 0, "" },
    };
    // The outline is left open, yet the expected trace still ends with "G1 Y0" on the first
    // corner: the frame closes itself.
    const QList<QPointF> square { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject settings { { "SuppressComments", true } };
        if (!c.enableZ.isUndefined()) settings.insert("EnableZ", c.enableZ);
        protocol.engraver = c.engraver;
        Bind("grbl", settings);
        // The last case left its height in the shared state, and "height unknown" needs a state
        // without one.
        theApp.toolModel.state().Clear();
        if (c.zKnown) theApp.toolModel.state().UpdatePosition(AxisPosition(0, 0, c.toolZ, 0), 2, nullptr);
        JobSettings job;
        job.originType = 2;
        job.safeZ = c.safeZ;
        ASSERT_TRUE(protocol.ShowTightFrame(square, job, 10, 0, false, false));
        EXPECT_EQ(Sent(),
            "G00 G17 G40\nG21\nG54\n" + QByteArray(c.lift)
                + "G90\nG1 X10Y0F600\nG1 Y10\nG1 X0\nG1 Y0\nG90\nM2\n");
    }
}

// The laser engravers' flavours say so; every other one drives a router or a mill.
TEST(FrameLift, OnlyTheLaserEngraversFlavoursAreEngravers)
{
    EXPECT_TRUE(Protocol_GCode_Custom(Flavor_WeCreat).IsLaserEngraver());
    for (int flavor : { Flavor_Grbl, Flavor_GrblHal, Flavor_LinuxCNC, Flavor_Masso, Flavor_Marlin })
        EXPECT_FALSE(Protocol_GCode_Custom(flavor).IsLaserEngraver()) << flavor;
}

TEST_F(MachineFixture, FrameTracesTheOutlineOnce)
{
    Bind("grbl", QJsonObject { { "SuppressComments", true } });
    JobSettings job;
    job.originType = 2;
    // Here the first corner is repeated at the end. The text is the same as for the open square,
    // so the extra point adds no move.
    const QList<QPointF> square { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } };
    // The head stands on the nearest corner: no positioning rapid, the first move is forced.
    ASSERT_TRUE(protocol.ShowTightFrame(square, job, 10, 0, false, false));
    EXPECT_EQ(Sent(), "G00 G17 G40\nG21\nG54\nG90\nG1 X10Y0F600\nG1 Y10\nG1 X0\nG1 Y0\nG90\nM2\n");
    // Relative to the current position, with the laser on and off around the trace.
    job.originType = 0;
    // With origin type 0 the frame is sent in G91, so corners become steps and the way back reads
    // X-10 and Y-10. A power of 50 becomes S500, switched on before the first move and off after
    // the last.
    ASSERT_TRUE(protocol.ShowTightFrame(square, job, 10, 50, false, false));
    EXPECT_EQ(Sent(),
        "G00 G17 G40\nG21\nG54\nG91\nM3\nG1 F100 S500\nG1 X10Y0F600\nG1 Y10\nG1 X-10\nG1 Y-10\n"
        "S0\nG0\nM5\nG0\nG90\nM2\n");
    // A single point has no outline to trace.
    EXPECT_FALSE(protocol.ShowTightFrame({ { 1, 1 } }, job, 10, 0, false, false));
}
