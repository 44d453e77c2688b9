#include "CoreGui/laser/ProtocolHooks.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/RotaryConfigs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct HookFixture : ::testing::Test
{
    void SetUp() override
    {
        device.Settings.insert("GCodeFlavor", "grbl");
        protocol.SetDevice(&device);
        theApp.protocol = &protocol;
    }
    void TearDown() override
    {
        theApp.protocol = nullptr;
        theApp.preferences = nullptr;
        SetCurrentDeviceClearedHook({});
    }
    UserDeviceDef device;
    Protocol_GCode_Custom protocol { 1 };
};

} // namespace

TEST_F(HookFixture, LoadingPreferencesTakesTheDeviceFromTheProtocol)
{
    InstallProtocolHooks();
    QTemporaryDir dir;
    QFile prefs(dir.filePath("prefs.ini"));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("{}");
    prefs.close();
    Preferences global;
    theApp.preferences = &global;
    ASSERT_TRUE(LoadPreferences(dir.path()));
    EXPECT_EQ(protocol.Device(), nullptr);
}

TEST_F(HookFixture, ProjectRotarySettingsReachTheDevice)
{
    Project project;
    ConnectProjectToProtocol(project);
    GantryRotaryConfig rotary;
    rotary.enabled = true;
    rotary.axis = 2;
    rotary.stepsPerRotation = 200;
    rotary.diameter = 75;
    ASSERT_TRUE(project.applyGantryRotary);
    project.applyGantryRotary(rotary);
    EXPECT_TRUE(device.Settings.value("rotaryMode").toBool());
    EXPECT_EQ(device.Settings.value("rotaryAxis").toInt(), 2);
    EXPECT_DOUBLE_EQ(device.Settings.value("rotarySteps").toDouble(), 200);
    EXPECT_DOUBLE_EQ(device.Settings.value("rotaryDiameter").toDouble(), 75);
}
