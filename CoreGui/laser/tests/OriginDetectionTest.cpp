/*
 * Checks how a Grbl protocol works out its origin corner and compares the machine's travel with
 * the device profile. Bind loads a profile and settings and attaches a stream thread; Reply feeds
 * it lines as if the board had sent them. Values from settings lines are checked after
 * OnMachineIdle(), while a position after homing is judged as its status line is parsed. Results
 * show up in the bound device, in the protocol's flags and in the recorded messages.
 */
#include "StreamTestSupport.h"

#include "CoreGui/laser/MachineOrigin.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "app/DeviceProfile.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A Grbl protocol with a stream thread that is never started: replies are fed
// to its parser directly.
struct OriginFixture : ::testing::Test
{
    void Bind(QJsonObject settings = {}, QJsonObject profile = {})
    {
        // Read as a stored profile is; the settings given here replace its own.
        DeviceProfile::FromJson(device, profile);
        device.Settings = settings;
        device.Settings.insert("GCodeFlavor", "grbl");
        protocol.SetDevice(&device);
        protocol.msgCallback = &messages;
        thread = CreateStreamThread(&protocol, protocol.Flavor());
        protocol.AttachStreamThread(thread);
    }
    void Reply(const char* text)
    {
        QByteArray line(text);
        thread->ParseStatusReply(line, false, false);
    }
    // The tool state belongs to the application and not to the fixture, so it is cleared to keep
    // one test from affecting the next.
    void TearDown() override
    {
        protocol.Shutdown();
        theApp.toolModel.state().Clear();
    }
    UserDeviceDef device;
    Protocol_GCode_Custom protocol { 1 };
    RecordingCallback messages;
    Protocol_GCode_Thread* thread = nullptr;
};

} // namespace

TEST_F(OriginFixture, HomingDirectionsGiveTheOriginCorner)
{
    // The corner is 3 minus the two lowest bits of the value: 1 gives 2, and 7 has both bits set
    // and gives 0. 9 is not accepted and changes nothing.
    struct Case
    {
        const char* setting;
        int corner; // -1: unchanged
    } cases[] = { { "$23=0", 3 }, { "$23=1", 2 }, { "$23=2", 1 }, { "$23=3", 0 }, { "$23=4", 3 },
        { "$23=7", 0 }, { "$23=9", -1 } };
    for (const Case& c : cases) {
        // 5 is not one of the corners 0 to 3, so an untouched value cannot be mistaken for a
        // detected one.
        Bind({}, QJsonObject { { "XYOrigin", 5 } });
        Reply(c.setting);
        protocol.OnMachineIdle();
        EXPECT_EQ(device.XYOrigin, c.corner < 0 ? 5 : c.corner) << c.setting;
        EXPECT_EQ(device.Settings.value("DeviceOriginDetected").toBool(), c.corner >= 0) << c.setting;
        protocol.Shutdown();
    }
}

TEST_F(OriginFixture, DetectionHappensOnceAndCanBeSwitchedOff)
{
    // $23=3 would give corner 0, so an origin that stays 1 shows that detection was skipped.
    Bind(QJsonObject { { "DisableOriginDetection", true } }, QJsonObject { { "XYOrigin", 1 } });
    Reply("$23=3");
    protocol.OnMachineIdle();
    EXPECT_EQ(device.XYOrigin, 1);
    protocol.Shutdown();

    Bind(QJsonObject { { "DeviceOriginDetected", true } }, QJsonObject { { "XYOrigin", 1 } });
    Reply("$23=3");
    protocol.OnMachineIdle();
    EXPECT_EQ(device.XYOrigin, 1);
}

TEST_F(OriginFixture, TravelIsComparedRounded)
{
    // With a width of 300, 299.6 rounds to 300 and fits, while 299.4 rounds to 299 and is too
    // small. Travel beyond the width, such as 400, is no mismatch.
    struct Case
    {
        const char* travelX;
        bool mismatch;
    } cases[]
        = { { "$130=299.6", false }, { "$130=299.4", true }, { "$130=300", false }, { "$130=400", false } };
    for (const Case& c : cases) {
        Bind({}, QJsonObject { { "Width", 300 }, { "Height", 200 }, { "Depth", 50 } });
        Reply(c.travelX);
        Reply("$131=200");
        Reply("$132=75");
        protocol.OnMachineIdle();
        EXPECT_EQ(protocol.sizeMismatch, c.mismatch) << c.travelX;
        EXPECT_EQ(messages.Has(-3, "Machine size mismatch"), c.mismatch) << c.travelX;
        // The depth is taken from $132 in every case, even when the width does not match.
        EXPECT_DOUBLE_EQ(double(device.Depth), 75);
        messages.Clear();
        protocol.Shutdown();
    }
    // Without the travel settings there is no check and the depth stays.
    Bind({}, QJsonObject { { "Width", 300 }, { "Depth", 50 } });
    Reply("$131=100");
    protocol.OnMachineIdle();
    EXPECT_FALSE(protocol.sizeMismatch);
    EXPECT_DOUBLE_EQ(double(device.Depth), 50);
}

TEST_F(OriginFixture, PositionAfterHomingDecides)
{
    // A negative X adds 1 to the corner and a negative Y adds 2, so 5 and -3 give 2.
    struct Case
    {
        const char* status;
        int corner;
    } cases[] = { { "<Idle|MPos:-1.000,-1.000,0.000>", 3 }, { "<Idle|MPos:299.000,1.000,0.000>", 0 },
        { "<Idle|MPos:5.000,-3.000,0.000>", 2 }, { "<Idle|MPos:-5.000,3.000,0.000>", 1 } };
    for (const Case& c : cases) {
        Bind({}, QJsonObject { { "XYOrigin", 9 } });
        protocol.lastJobComplete = true;
        thread->originCheckPending = true;
        Reply(c.status);
        EXPECT_EQ(device.XYOrigin, c.corner) << c.status;
        EXPECT_FALSE(thread->originCheckPending);
        protocol.Shutdown();
    }
    // A homing that ended in an alarm decides nothing.
    Bind({}, QJsonObject { { "XYOrigin", 9 } });
    // The pending check is used up all the same, so a later status line does not decide the corner
    // either.
    protocol.lastJobComplete = false;
    thread->originCheckPending = true;
    Reply("<Idle|MPos:-1.000,-1.000,0.000>");
    EXPECT_EQ(device.XYOrigin, 9);
    EXPECT_FALSE(thread->originCheckPending);
}
