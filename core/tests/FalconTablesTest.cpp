#include "core/FalconTables.h"

#include <gtest/gtest.h>

namespace {

TEST(FalconTables, ReportedLaserTypesAndTheirKeys)
{
    struct Case
    {
        const char* reported;
        int id;
        const char* key;
    };
    const Case cases[] = {
        { "BLUE-20W-UNKONW", 1, "A1_Blue_20W" },
        { "RED-1.2W-IR", 2, "T1_IR_1W" },
        { "RED-20W-FIBER", 4, "T1_IR_20W" },
        { "MOPA-60W-MOPA", 10, "T1_MOPA_60W" },
        { "blue-20w-unkonw", 0, "" },
        { "BLUE-20W-UNKNOWN", 0, "" },
        { "BLUE-20W-UNKONW ", 0, "" },
        { "", 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        const int id = FalconLaserFromType(QString::fromLatin1(c.reported));
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(FalconLaserKey(id), QString::fromLatin1(c.key));
    }
}

TEST(FalconTables, KeysRoundTripToTheirIds)
{
    for (int id = 0; id <= 10; ++id)
        EXPECT_EQ(FalconLaserFromKey(FalconLaserKey(id)), id) << id;
    EXPECT_EQ(FalconLaserFromKey("T1_IR_1W"), 2);
    EXPECT_EQ(FalconLaserFromKey("t1_ir_1w"), 0);
    EXPECT_EQ(FalconLaserFromKey("Unknown"), 0);
    EXPECT_EQ(FalconLaserByKey.size(), 11);
    EXPECT_EQ(FalconLaserByType.size(), 10);
}

TEST(FalconTables, Models)
{
    struct Case
    {
        const char* reported;
        int id;
        const char* key;
    };
    const Case cases[] = {
        { "Creality Falcon A1 Pro", 1, "A1_Pro" },
        { "Creality Falcon A1C", 2, "A1_C" },
        { "Creality Falcon T1", 3, "T1" },
        { "Creality Falcon A1", 0, "" },
        { "creality falcon t1", 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        const int id = FalconModelFromName(QString::fromLatin1(c.reported));
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(FalconModelKey(id), QString::fromLatin1(c.key));
    }
}

TEST(FalconTables, IdsOutsideTheTablesGiveTheEmptyKey)
{
    for (int id : { -1, 4, 100 })
        EXPECT_TRUE(FalconModelKey(id).isEmpty()) << id;
    for (int id : { -1, 11, 100 })
        EXPECT_TRUE(FalconLaserKey(id).isEmpty()) << id;
    EXPECT_TRUE(FalconModelKey(0).isEmpty());
    EXPECT_TRUE(FalconLaserKey(0).isEmpty());
}

TEST(FalconTables, FieldLenses)
{
    EXPECT_EQ(FalconLensFromName("FLT_Red_Blue"), 1);
    EXPECT_EQ(FalconLensFromName("FLT_Ultraviolet_F254"), 2);
    EXPECT_EQ(FalconLensFromName("FLT_Ultraviolet_F130"), 3);
    EXPECT_EQ(FalconLensFromName(""), 0);
    EXPECT_EQ(FalconLensFromName("flt_red_blue"), 0);
}

} // namespace
