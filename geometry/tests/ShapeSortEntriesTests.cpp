#include "geometry/ShapeSortEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

TEST(ShapeSortEntries, BoundsSortDescendingByXThenYThenSize)
{
    std::vector<ShapeBoundsEntry> entries = {
        { 1, 2, 3, 1 },
        { 4, 0, 1, 1 },
        { 1, 2, 5, 1 },
        { 1, 7, 1, 1 },
        { 1, 2, 5, 9 },
        { 1, 2, 3, 1 },
    };
    std::qsort(entries.data(), entries.size(), sizeof(ShapeBoundsEntry), CompareBoundsDescending);
    const float expected[][4]
        = { { 4, 0, 1, 1 }, { 1, 7, 1, 1 }, { 1, 2, 5, 9 }, { 1, 2, 5, 1 }, { 1, 2, 3, 1 }, { 1, 2, 3, 1 } };
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].x, expected[i][0]) << i;
        EXPECT_EQ(entries[i].y, expected[i][1]) << i;
        EXPECT_EQ(entries[i].width, expected[i][2]) << i;
        EXPECT_EQ(entries[i].height, expected[i][3]) << i;
    }
}

TEST(ShapeSortEntries, BoundsComparisonCases)
{
    const ShapeBoundsEntry narrow { 0, 0, 3, 1 }, wide { 0, 0, 5, 1 }, nan { std::nanf(""), 0, 3, 1 };
    EXPECT_EQ(CompareBoundsDescending(&narrow, &wide), 1);
    EXPECT_EQ(CompareBoundsDescending(&wide, &narrow), -1);
    EXPECT_EQ(CompareBoundsDescending(&narrow, &narrow), 0);
    // A NaN x is neither larger nor smaller, so the next field decides.
    EXPECT_EQ(CompareBoundsDescending(&nan, &wide), 1);
    EXPECT_EQ(CompareBoundsDescending(&nan, &narrow), 0);
}

TEST(ShapeSortEntries, AxisKeysSortAscendingAndEqualKeysTie)
{
    DistributeEntry a, b, c;
    a.key = 3;
    b.key = -1;
    c.key = 3;
    EXPECT_TRUE(CompareAxisKey(b, a));
    EXPECT_FALSE(CompareAxisKey(a, b));
    EXPECT_FALSE(CompareAxisKey(a, c));
    EXPECT_FALSE(CompareAxisKey(c, a));
    std::vector<DistributeEntry> list = { a, b, c };
    std::stable_sort(list.begin(), list.end(), CompareAxisKey);
    EXPECT_EQ(list[0].key, -1);
    EXPECT_EQ(list[2].key, 3);
}
