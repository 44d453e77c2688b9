/*
 * Pins down the shared constants by exact value: the build type table, the switch style sheet and
 * Pi. The tests only read them, so they share no state and can run in any order. A change to a
 * constant, even one space in the style sheet, has to be matched here.
 */
#include "core/SharedConstants.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <numbers>

namespace {

TEST(BuildTypeLevels, LookupIsExactAndCaseSensitive)
{
    struct Case
    {
        const char* name;
        int level; // -1: not in the table
    };
    const Case cases[] = { { "Dev", 0 }, { "Nightly", 1 }, { "Alpha", 2 }, { "Beta", 3 }, { "RC", 4 },
        { "Release", 5 }, { "release", -1 }, { "rc", -1 }, { "Release ", -1 }, { "", -1 } };
    for (const Case& c : cases)
        EXPECT_EQ(BuildTypeLevels.value(QString::fromLatin1(c.name), -1), c.level) << c.name;
    EXPECT_EQ(BuildTypeLevels.size(), 6);
}

TEST(BuildTypeLevels, NamesJoinInAscendingOrder)
{
    // The names come out in key order and not by level: Alpha (2) stands before Dev (0).
    EXPECT_EQ(QStringList(BuildTypeLevels.keys()).join('|'), "Alpha|Beta|Dev|Nightly|RC|Release");
}

TEST(SwitchStyleSheet, ExactShape)
{
    EXPECT_EQ(SwitchStyleSheet.size(), 1668);
    EXPECT_TRUE(SwitchStyleSheet.endsWith("padding-left: 2px; \n}\n"));
    const QStringList lines = SwitchStyleSheet.split('\n');
    ASSERT_EQ(lines.size(), 25); // 24 lines, each ending in a line feed
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines[0], "QCheckBox{ min-height: 1.25em; }");
    for (int i : { 18, 20, 21, 22 })
        EXPECT_TRUE(lines[i].endsWith(' ')) << "line " << i + 1;
    EXPECT_TRUE(lines[21].startsWith("background:  qlineargradient("));
    EXPECT_EQ(SwitchStyleSheet.count("url(:/res/icons/switch-"), 12);
}

TEST(SharedConstants, PiIsTheDoubleNearestToPi)
{
    EXPECT_EQ(Pi, std::numbers::pi);
}

} // namespace
