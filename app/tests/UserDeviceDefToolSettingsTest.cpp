// The jog and tool values a device gives the machine panels: its own
// defaults until the panels saved values into its settings object.
#include "app/UserDeviceDef.h"

#include <QJsonObject>

#include <gtest/gtest.h>

// Each key is decided separately: a saved value is taken if it has the right type and range,
// otherwise the device's own member fills in.
TEST(UserDeviceDefToolSettings, SavedValuesWinAndTheRecordFillsTheRest)
{
    UserDeviceDef fresh;
    const QJsonObject own = fresh.ToolSettingsValues();
    EXPECT_EQ(own.value("MoveJogDistance").toDouble(), 10.0) << "a new device has saved nothing";
    EXPECT_EQ(own.value("MoveJogZDistance").toDouble(), 10.0);
    // Compared as float, since the member is a float and its widened value differs from the double
    // 13.333333.
    EXPECT_FLOAT_EQ(float(own.value("MoveJogSpeed").toDouble()), 13.333333f);
    EXPECT_FLOAT_EQ(float(own.value("MoveJogZSpeed").toDouble()), 4.1666f);
    EXPECT_EQ(own.value("ToolPower").toDouble(), 0.0);
    EXPECT_TRUE(own.value("MoveJogFromOrigin").toBool());
    EXPECT_FALSE(own.value("JogContinuous").toBool());
    // The seven keys are the ones read above; a further key in the result has to raise this count.
    EXPECT_EQ(own.size(), 7) << "nothing else of the settings object";

    const struct
    {
        const char* name;
        const char* key;
        QJsonValue saved;
        QJsonValue taken;
    } cases[] = {
        { "a saved step", "MoveJogDistance", 2.5, 2.5 },
        { "a saved Z step", "MoveJogZDistance", 0.5, 0.5 },
        { "a step of 0 moves nothing", "MoveJogDistance", 0.0, 3.0 },
        { "a Z step of 0 moves nothing", "MoveJogZDistance", 0.0, 4.0 },
        { "a negative step", "MoveJogZDistance", -1.0, 4.0 },
        { "a step that is no number", "MoveJogDistance", "ten", 3.0 },
        { "a saved speed", "MoveJogSpeed", 40.0, 40.0 },
        // 0 is the machine's own rate.
        { "a speed of 0", "MoveJogZSpeed", 0.0, 0.0 },
        { "a speed that is no number", "MoveJogSpeed", true, 20.0 },
        { "a saved power", "ToolPower", 12000.0, 12000.0 },
        { "a saved frame", "MoveJogFromOrigin", false, false },
        { "a frame that is no flag", "MoveJogFromOrigin", 1, true },
        { "a saved continuous jog", "JogContinuous", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDeviceDef device;
        // Chosen to differ from both the saved values and the defaults of a new device (10 and
        // 13.33), so a result of 3, 4 or 20 can only have come from these members.
        device.MoveJogDistance = 3.0f;
        device.MoveJogZDistance = 4.0f;
        device.MoveJogSpeed = 20.0f;
        device.Settings.insert(QLatin1StringView(c.key), c.saved);
        // Compares QJsonValue objects, so the type counts as well: the saved number 1 must come
        // back as the flag true, not as 1.
        EXPECT_EQ(device.ToolSettingsValues().value(QLatin1StringView(c.key)), c.taken);
    }
}
