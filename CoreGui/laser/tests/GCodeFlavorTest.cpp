#include "CoreGui/laser/GCodeFlavor.h"

#include <gtest/gtest.h>

TEST(GCodeFlavor, KeysNamesAndLookups)
{
    EXPECT_EQ(GCodeFlavorFromKey("GRBL"), 0);
    EXPECT_EQ(GCodeFlavorFromKey(""), 0);
    EXPECT_EQ(GCodeFlavorFromKey("creality_falcon"), 14);
    EXPECT_EQ(GCodeFlavorName(0), "ERROR");
    EXPECT_EQ(GCodeFlavorName(9), "Marlin");
    EXPECT_TRUE(GCodeFlavorName(24).isEmpty());
    EXPECT_TRUE(GCodeFlavorKey(-1).isEmpty());
    for (int id = 0; id < Flavor_Count; ++id)
        EXPECT_EQ(GCodeFlavorFromKey(GCodeFlavorKey(id)), id) << id;
}

TEST(GCodeFlavor, KeyMapIsSharedAndOrderedByKey)
{
    const auto a = GCodeFlavorKeyMap();
    const auto b = GCodeFlavorKeyMap();
    EXPECT_EQ(a.data(), b.data());
    ASSERT_EQ(a->size(), 24);
    const QStringList keys = a->keys();
    EXPECT_EQ(keys.first(), "base");
    EXPECT_EQ(keys[8], "grbl");
    EXPECT_EQ(keys[9], "grbl_m3");
    EXPECT_EQ(keys.last(), "wecreat_http");
}

TEST(GCodeFlavor, SelectableListLeavesOutVendorFlavours)
{
    const QList<int>& ids = SelectableFlavors();
    EXPECT_EQ(ids.size(), 20);
    for (int hidden : { 0, 6, 7, 14 })
        EXPECT_FALSE(ids.contains(hidden));
    EXPECT_EQ(ids.indexOf(9), 6);
}
