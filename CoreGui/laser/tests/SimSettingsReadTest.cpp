// The time-estimate limits read from a Grbl controller's "$$" listing, over a
// pseudo-terminal to the test controller.
#include "FakeController.h"
#include "StreamTestSupport.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "app/UserDeviceDef.h"
#include "cnc/sim/SimMotionLimits.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

namespace {

// One row of the table. Its settings follow the controller's own lines, and the later line for a
// number wins: a row with "$110=500.000" expects an X rate of 500, while a row without "$110"
// expects 1000.
struct Listing
{
    const char* name;
    const char* flavor;
    QList<QByteArray> settings; // after the test controller's own "$0", "$13" and "$110=1000.000"
    std::optional<SimMotionLimits> expected; // none: the read fails
};

// Takes rates per minute, as Grbl lists them, and divides by 60 because the limits hold speeds per
// second: 3000 becomes 50. Accelerations pass through unscaled.
SimMotionLimits Limits(
    float rateX, float rateY, float rateZ, float accelX, float accelY, float accelZ, float deviation)
{
    SimMotionLimits l;
    l.MaxSpeedX = rateX / 60.0f;
    l.MaxSpeedY = rateY / 60.0f;
    l.MaxSpeedZ = rateZ / 60.0f;
    // The listing has one acceleration per axis, so the general and the scan limit must both come
    // out of it.
    l.MaxAccelX = l.ScanAccelX = accelX;
    l.MaxAccelY = l.ScanAccelY = accelY;
    l.MaxAccelZ = l.ScanAccelZ = accelZ;
    // The mean of the X and Y speeds, already per second: rates of 3000 and 2400 give (50 + 40) /
    // 2 = 45.
    l.RapidSpeed = (l.MaxSpeedX + l.MaxSpeedY) / 2.0f;
    l.CornerTolerance = deviation;
    l.MinCornerSpeed = 0.0f;
    l.FastWhiteScanSpeed = 0.0f;
    return l;
}

} // namespace

TEST(SimSettingsRead, TheLimitsComeFromTheSettingsListing)
{
    // The last two rows fail for different reasons. A missing Y acceleration is not filled in from
    // X or Z, and a rate of zero is refused even though the controller's own 1000 came earlier in
    // the listing.
    const Listing listings[] = {
        { "a small router", "grbl",
            { "$11=0.010", "$110=500.000", "$111=500.000", "$112=500.000", "$120=10.000", "$121=10.000",
                "$122=10.000" },
            Limits(500, 500, 500, 10, 10, 10, 0.01f) },
        { "grblHAL with its own deviation", "grblhal",
            { "$11=0.020", "$110=3000.000", "$111=2400.000", "$112=600.000", "$120=200.000", "$121=150.000",
                "$122=50.000" },
            Limits(3000, 2400, 600, 200, 150, 50, 0.02f) },
        // Z missing: it takes Y's; no $11 keeps the default deviation.
        { "no Z and no deviation", "grbl", { "$111=600.000", "$120=30.000", "$121=20.000" },
            Limits(1000, 600, 600, 30, 20, 20, 0.01f) },
        { "no Y acceleration", "grbl", { "$111=600.000", "$112=500.000", "$120=30.000", "$122=5.000" },
            std::nullopt },
        { "a rate of zero", "grbl", { "$110=0.000", "$111=600.000", "$120=30.000", "$121=20.000" },
            std::nullopt },
    };
    for (const Listing& c : listings) {
        SCOPED_TRACE(c.name);
        // Controller, protocol and connection are new for each row, so neither settings nor the
        // count of "$$" lines carry over.
        FakeController fake;
        fake.extraSettings = c.settings;
        fake.fullSettingsListing = false;
        const QString path = fake.OpenPty();
        ASSERT_FALSE(path.isEmpty());
        UserDeviceDef device;
        device.HomeOnStartup = false;
        // The count of exactly one "$$" further down holds only if connecting does not ask for the
        // listing as well.
        device.Settings = QJsonObject { { "GCodeFlavor", c.flavor }, { "TargetPort", path },
            { "AllowSettingsFetch", false } };
        Protocol_GCode_Custom protocol(1);
        // The read's wait for "$$" gives up after ten polls without
        // progress: 3 s here, which a loaded machine does not miss.
        protocol.pollIntervalMs = 300;
        RecordingCallback messages;
        protocol.msgCallback = &messages;
        protocol.SetDevice(&device);
        Connection_Serial_Async serial;
        protocol.SetConnection(&serial);
        serial.Connect();
        ASSERT_TRUE(protocol.Init());
        auto* thread = static_cast<Protocol_GCode_Thread*>(protocol.StreamThread());
        // The read has to start on an idle link, so this waits up to 8 s for the connect steps to
        // pass and the protocol to stop being busy.
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return protocol.IsConnected() && thread->ConnectStep() >= 6 && !protocol.IsBusy(); }, 8000))
            << messages.Dump().toStdString();
        ASSERT_TRUE(protocol.CanReadSimSettings());

        // A limit the listing lacks never keeps what the caller had.
        SimMotionLimits read;
        // In the row without Z, 1234 must give way to Y's 600 / 60 = 10, and the corner speed of 7
        // must become 0.
        read.MaxSpeedZ = 1234.0f;
        read.MinCornerSpeed = 7.0f;
        const bool ok = protocol.ReadSimSettings(read);
        // Checked for failing rows too: the refusal must come from the content of one listing,
        // without a second request.
        EXPECT_EQ(fake.CountLines("$$"), 1);
        // Stops the test on a mismatch, because the block below dereferences the expected limits
        // whenever the read succeeded.
        ASSERT_EQ(ok, c.expected.has_value()) << messages.Dump().toStdString();
        if (ok) {
            const SimMotionLimits& e = *c.expected;
            // Single fields come first so that a failure names the one that differs; the whole
            // comparison at the end also covers accelerations and scan values.
            EXPECT_FLOAT_EQ(read.MaxSpeedX, e.MaxSpeedX);
            EXPECT_FLOAT_EQ(read.MaxSpeedY, e.MaxSpeedY);
            EXPECT_FLOAT_EQ(read.MaxSpeedZ, e.MaxSpeedZ);
            EXPECT_FLOAT_EQ(read.CornerTolerance, e.CornerTolerance);
            EXPECT_EQ(read, e);
        }
        protocol.Shutdown();
        serial.Close();
    }
}

TEST(SimSettingsRead, FluidNCAndAProtocolWithoutALinkReadNothing)
{
    // The 42 makes a failed read that resets the struct to defaults show up as a difference.
    SimMotionLimits untouched;
    untouched.MaxSpeedX = 42.0f;
    SimMotionLimits read = untouched;

    // Its "$$" lists settings by name, never the numbered rates.
    UserDeviceDef device;
    device.Settings = QJsonObject { { "GCodeFlavor", "fluidnc" } };
    Protocol_GCode_Custom fluid(1);
    fluid.SetDevice(&device);
    // A true answer here does not promise a successful read, as the next line shows.
    EXPECT_TRUE(fluid.CanReadSimSettings());
    EXPECT_FALSE(fluid.ReadSimSettings(read));
    EXPECT_EQ(read, untouched);

    device.Settings = QJsonObject { { "GCodeFlavor", "grbl" } };
    Protocol_GCode_Custom unconnected(1);
    unconnected.SetDevice(&device);
    EXPECT_FALSE(unconnected.ReadSimSettings(read));
    EXPECT_EQ(read, untouched);
}
