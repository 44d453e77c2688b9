// A discovered controller turned into a new device profile.
#include "ui/device/DiscoveredDeviceProfile.h"

#include "app/UserDeviceDef.h"
#include "cnc/sim/JobTimeEstimator.h"
#include "core/JsonMembers.h"

#include <QJsonArray>

#include <gtest/gtest.h>

// Fill draws on two sources: the plain fields of the record and the members of its profileJson.
// Each field is set to a value of its own, so one that is dropped or swapped shows up below.
TEST(DiscoveredDeviceProfile, FillsTheProfileFromTheRecord)
{
    DiscoveredDevice d;
    d.controllerName = QStringLiteral("GRBL");
    d.displayName = QStringLiteral("xTool D1");
    d.workWidth = 432;
    d.workHeight = 406;
    d.maxSpindle = 1000;
    d.baudRate = 230400;
    d.homingEnabled = true;
    d.needsDtr = true;
    d.motionLimits.MaxSpeedX = 123;
    // StartGCode arrives through the nested Settings object, while GCodeFlavor, BaudRate and the
    // others come from the record's fields. Both must end up in the same device.Settings, so
    // neither source may replace the other's keys.
    d.profileJson = QJsonObject { { "MirrorY", true },
        { "ReverseIntervals", QJsonArray { QJsonObject { { "LineShift", 0.08 }, { "Speed", 50 } } } },
        { "Settings", QJsonObject { { "StartGCode", "M106 S0" } } } };
    UserDeviceDef device;
    DiscoveredDeviceProfile::Fill(d, QStringLiteral("abc123"), device);

    // The controller name GRBL does not become the profile's Name. It decides GCodeFlavor instead.
    EXPECT_EQ(device.Name, QString("Custom GCode"));
    EXPECT_EQ(device.DisplayName, QString("xTool D1"));
    EXPECT_EQ(device.GUID, QString("abc123"));
    EXPECT_EQ(device.ConnectionType, 0);
    EXPECT_TRUE(device.HomeOnStartup);
    EXPECT_TRUE(device.MirrorY);
    EXPECT_FLOAT_EQ(device.Width, 432);
    EXPECT_FLOAT_EQ(device.Height, 406);
    ASSERT_EQ(device.ReverseIntervals.size(), 1);
    EXPECT_FLOAT_EQ(device.ReverseIntervals[0].Speed, 50);
    EXPECT_EQ(device.Settings.value("StartGCode").toString(), QString("M106 S0"));
    EXPECT_EQ(device.Settings.value("GCodeFlavor").toString(), QString("grbl"));
    EXPECT_EQ(device.Settings.value("BaudRate").toInt(), 230400);
    EXPECT_DOUBLE_EQ(device.Settings.value("S_Scale").toDouble(), 1000.0);
    EXPECT_TRUE(device.Settings.value("EnableDTR").toBool());
    // The speed limit is read back through LoadSimSettings, so what Fill writes has to be in the
    // form the time estimator reads.
    SimMotionLimits limits;
    JobTimeEstimator::LoadSimSettings(limits, &device.Settings);
    EXPECT_FLOAT_EQ(limits.MaxSpeedX, 123);
}

TEST(DiscoveredDeviceProfile, LeavesWhatTheRecordDoesNotSay)
{
    DiscoveredDevice d;
    d.controllerName = QStringLiteral("Smoothieware");
    // A baud rate of 0 counts as not known and writes no key. A false needsDtr likewise leaves
    // EnableDTR out instead of storing false.
    d.baudRate = 0;
    d.needsDtr = false;
    d.homingEnabled = false;
    UserDeviceDef device;
    DiscoveredDeviceProfile::Fill(d, QStringLiteral("g"), device);
    EXPECT_FALSE(device.Settings.contains("BaudRate"));
    EXPECT_FALSE(device.Settings.contains("S_Scale"));
    EXPECT_FALSE(device.Settings.contains("EnableDTR"));
    EXPECT_FALSE(device.HomeOnStartup);
    EXPECT_EQ(device.Settings.value("GCodeFlavor").toString(), QString("smoothie"));
}

TEST(DiscoveredDeviceProfile, FlavourByFirmware)
{
    const std::pair<const char*, const char*> cases[] = {
        { "GRBL", "grbl" },
        { "GRBL-M3 (1.1e or earlier)", "grbl_m3" },
        { "Gerbil-STM", "gerbil_stm" },
        { "iLaser", "grbl" },
        { "Smoothieware", "smoothie" },
        { "Rureredi Pro", "smoothie" },
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(DiscoveredDeviceProfile::FlavorKey(name), QString(key)) << name;
}
