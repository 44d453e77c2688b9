#include "core/DeviceTables.h"
#include "core/BeaconProfileRegistry.h"

#include <gtest/gtest.h>

namespace Beacon {
// The engine's record is not part of the core; any complete type serves to
// tell the factories apart here.
struct Profile
{
    int which;
};
} // namespace Beacon

namespace {
Beacon::Profile falcon()
{
    return { 1 };
}
Beacon::Profile xtoolV1()
{
    return { 2 };
}
Beacon::Profile xtoolV2()
{
    return { 3 };
}
} // namespace

TEST(BeaconProfileRegistry, BuiltInsReadFromTheHead)
{
    Beacon::RegisterBuiltInProfiles(falcon, xtoolV1, xtoolV2);
    EXPECT_EQ(Beacon::ProfileRegistry::Names(), (QStringList { "xtool.v2", "xtool.v1", "creality.falcon" }));
    ASSERT_NE(Beacon::ProfileRegistry::Find("xtool.v2"), nullptr);
    EXPECT_EQ(Beacon::ProfileRegistry::Find("xtool.v2")().which, 3);
    EXPECT_EQ(Beacon::ProfileRegistry::Find("creality.falcon")().which, 1);
    EXPECT_EQ(Beacon::ProfileRegistry::Find("XTOOL.V2"), nullptr) << "names compare exactly";
    EXPECT_EQ(Beacon::ProfileRegistry::Find("xtool"), nullptr);

    // A later registration shadows an earlier one of the same name.
    static Beacon::ProfileRegistration shadow("xtool.v1", falcon);
    EXPECT_EQ(Beacon::ProfileRegistry::Names().first(), "xtool.v1");
    EXPECT_EQ(Beacon::ProfileRegistry::Find("xtool.v1")().which, 1);
}

TEST(DeviceTables, TemplateCharacterClasses)
{
    EXPECT_EQ(TemplateCommandLetters.size(), 52);
    EXPECT_EQ(TemplateVariableChars.size(), 27);
    EXPECT_EQ(TemplateTokenStarts.size(), 55);
    EXPECT_TRUE(TemplateTokenStarts.startsWith("([\\"));
    EXPECT_TRUE(TemplateTokenStarts.endsWith(TemplateCommandLetters));
    EXPECT_FALSE(TemplateVariableChars.contains('A'));
    EXPECT_TRUE(TemplateVariableChars.contains('_'));
}

TEST(DeviceTables, SerialPortNames)
{
    struct Case
    {
        const char* name;
        bool counts;
    };
    const Case cases[] = {
        { "ttyUSB0", true },
        { "/dev/ttyUSB3", true },
        { "ttyACM1", true },
        { "/dev/ttyS0", true },
        { "/dev/pts/4", true },
        { "ttyusb0", false },
        { "TTYUSB0", false },
        { "/dev/ttyUSB", false },
        { "/dev/null", false },
        { "COM3", false },
        { "", false },
        { "lp0", false },
        { "/tmp/ttyUSB0", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSerialPortName(QString::fromLatin1(c.name)), c.counts) << c.name;
}

TEST(DeviceTables, RegistriesStartEmpty)
{
    EXPECT_TRUE(ConnectionTypeRegistry().isEmpty());
    EXPECT_TRUE(DescriptorIconCache().isEmpty());
}
