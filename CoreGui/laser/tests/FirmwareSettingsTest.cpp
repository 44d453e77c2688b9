#include "CoreGui/laser/FirmwareSettings.h"

#include <gtest/gtest.h>

TEST(FirmwareSettings, TablesHaveTheirRows)
{
    FirmwareSettingsTable grbl, marlin;
    FillGrblSettingsTable(grbl);
    FillMarlinSettingsTable(marlin);
    ASSERT_EQ(grbl.size(), 59);
    ASSERT_EQ(marlin.size(), 25);
    EXPECT_EQ(grbl[1].id, 10 * 65536);
    EXPECT_EQ(grbl[1].type, FST_Choice);
    EXPECT_EQ(grbl[1].reference, 0.0);
    EXPECT_EQ(grbl[21].id, -2);
    EXPECT_EQ(grbl[21].name, "Outputs setup");
    EXPECT_EQ(grbl[27].id, 2 * 65536);
    EXPECT_EQ(grbl[27].name, "X Step pin invert ($2)");
    EXPECT_EQ(grbl.last().name, "A driver current (amps) ($143)");
    EXPECT_EQ(grbl[18].decimals, 2); // $34
    EXPECT_EQ(marlin[1].type, FST_Text);
    EXPECT_EQ(marlin[4].name, "X Max feedrate (<unit>/sec)");
    EXPECT_EQ(marlin[17].name, "Advanced Settings");
}

TEST(FirmwareSettings, GrblValuesBecomeTypedRowsWithBits)
{
    FirmwareSettingValues v;
    ConvertGrblSettings(
        { { 2, 5 }, { 10, 3 }, { 13, 1 }, { 26, 25.7f }, { 130, 299.5f }, { 7, 1 }, { 150, 4 } }, v);
    EXPECT_EQ(v.value(2), QVariant(5));
    EXPECT_EQ(v.value(131072), QVariant(true));
    EXPECT_EQ(v.value(131073), QVariant(false));
    EXPECT_EQ(v.value(131074), QVariant(true));
    EXPECT_EQ(v.value(131075), QVariant(false));
    EXPECT_EQ(v.value(10), QVariant(3));
    EXPECT_EQ(v.value(655360), QVariant(true));
    EXPECT_EQ(v.value(655361), QVariant(true));
    EXPECT_FALSE(v.contains(655362));
    EXPECT_EQ(v.value(13), QVariant(true));
    EXPECT_EQ(v.value(26), QVariant(25));
    EXPECT_DOUBLE_EQ(v.value(130).toDouble(), 299.5);
    EXPECT_FALSE(v.contains(7));
    EXPECT_FALSE(v.contains(150));
}

TEST(FirmwareSettings, GrblWritePutsHomingFirstAndMergesBits)
{
    const FirmwareSettingValues v { { 2, 5 }, { 131073, true }, { 22, true }, { 130, 300.0 } };
    EXPECT_EQ(GrblSettingsCommands(v), (QList<QByteArray> { "$22=1\n", "$2=7\n", "$130=300.000000\n" }));
    // A bit row without its mask starts from 0; a cleared bit is cleared.
    const FirmwareSettingValues bits { { 23 * 65536 + 2, true }, { 3, 3 }, { 3 * 65536, false },
        { 1, QString("x") } };
    EXPECT_EQ(GrblSettingsCommands(bits), (QList<QByteArray> { "$3=2\n", "$23=4\n" }));
}

TEST(FirmwareSettings, MarlinReportLines)
{
    struct Case
    {
        QStringList lines;
        FirmwareSettingValues expected;
    } cases[] = {
        { { "echo:; Steps per unit:", "  M92 X80.00 Y80.00 Z400.00 ; steps", "G21 ; units" },
            { { 1, "mm" }, { 256, 80.0 }, { 272, 80.0 }, { 288, 400.0 } } },
        { { "M92 X80.00 Z400.00", "G20" }, { { 1, "inch" }, { 256, 80.0 }, { 288, 400.0 } } },
        { { "M205 B20000.00 S0.00 T0.00 J0.02", "M206 X-5 Y0 Z0", "M900 K0.2" },
            { { 336, 20000.0 }, { 337, 0.0 }, { 338, 0.0 }, { 339, double(0.02f) }, { 368, -5.0 },
                { 369, 0.0 }, { 370, 0.0 } } },
        { { "; M92 X1", "M92 Xabc", "" }, {} },
    };
    for (const Case& c : cases) {
        FirmwareSettingValues v;
        ParseMarlinSettings(v, c.lines);
        EXPECT_EQ(v, c.expected) << c.lines.join('|').toStdString();
    }
}

TEST(FirmwareSettings, MarlinWriteGroupsByCode)
{
    const FirmwareSettingValues v { { 256, 80.0 }, { 288, 400.0 }, { 368, -5.0 }, { 339, 0.025 } };
    EXPECT_EQ(MarlinSettingsCommands(v, 3),
        (QList<QByteArray> { "M92 X80 Z400\n", "M205 J0.025\n", "M206 X-5\n" }));
    EXPECT_TRUE(MarlinSettingsCommands({}, 3).isEmpty());
}
