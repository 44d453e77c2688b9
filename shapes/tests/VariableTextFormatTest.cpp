/*
 * Checks four text formatters against exact expected strings. Serial numbers run through a table
 * of cases, while the other tests call their formatter directly. Only the merge field test changes
 * shared state: it swaps the global rows and restores them at its end.
 */
#include "shapes/text/VariableTextFormat.h"
#include "core/VariableTextSettings.h"

#include <gtest/gtest.h>

TEST(VariableTextFormat, SerialNumbers)
{
    struct Case
    {
        const char* format;
        int value;
        const char* expected;
    };
    // The count of letters sets the width: a leading 0 pads 7 to 007, and 1234 in two places keeps
    // its last digits, 34. A second field gives the error text. A 0 that stands before no field
    // letter is plain text, so d0 with 5 gives 50.
    const Case cases[] = {
        { "0ddd", 7, "007" },
        { "ddd", 7, "7" },
        { "dd", 1234, "34" },
        { "0HH", 255, "FF" },
        { "hhhh", 255, "ff" },
        { "'SN'-0dddd", 42, "SN-0042" },
        { "d-d", 1, "bad serial format" },
        { "A0B", 5, "A0B" },
        { "d0", 5, "50" },
        { "it''s d", 3, "it's 3" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSerialNumber(QString::fromLatin1(c.format), c.value), QString::fromLatin1(c.expected))
            << c.format;
}

TEST(VariableTextFormat, MergeFields)
{
    const QList<QStringList> saved = GlobalVariableText.rows;
    // The checks below are EXPECT, not ASSERT, so a failing one still reaches the line that
    // restores the rows.
    GlobalVariableText.rows = { { QStringLiteral("x"), QStringLiteral("y"), QString() } };
    EXPECT_EQ(FormatMergeFields(QStringLiteral("%0, %1"), 0, false), QStringLiteral("x, y"));
    EXPECT_EQ(FormatMergeFields(QStringLiteral("100%%"), 0, false), QStringLiteral("100%"));
    // Row 3 does not exist, so even %0 is empty and only the bar is left.
    EXPECT_EQ(FormatMergeFields(QStringLiteral("%7|%0"), 3, false), QStringLiteral("|"));
    EXPECT_EQ(FormatMergeFields(QStringLiteral("%99999999999"), 0, false), QStringLiteral("---"));
    EXPECT_EQ(FormatMergeFields(QStringLiteral("a%"), 0, false), QStringLiteral("a"));
    // With true, a line that its fields leave empty is dropped along with its line feed; with
    // false it stays.
    EXPECT_EQ(FormatMergeFields(QStringLiteral("%0\n%2\n%1"), 0, true), QStringLiteral("x\ny"));
    EXPECT_EQ(FormatMergeFields(QStringLiteral("%2\n%1"), 0, true), QStringLiteral("y"));
    EXPECT_EQ(FormatMergeFields(QStringLiteral("%0\n%2\n%1"), 0, false), QStringLiteral("x\n\ny"));
    GlobalVariableText.rows = saved;
}

TEST(VariableTextFormat, DatesWithIsoWeeks)
{
    const QDateTime when(QDate(2026, 12, 17), QTime(9, 5));
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy"), when), QStringLiteral("2026"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("'Week 'w"), when), QStringLiteral("Week 51"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("W"), when), QStringLiteral("2026/51"));
    // Early January may still belong to the previous year's last week.
    EXPECT_EQ(FormatDateTime(QStringLiteral("W"), QDateTime(QDate(2027, 1, 1), QTime())),
        QStringLiteral("2026/53"));
}

TEST(VariableTextFormat, CutSettings)
{
    CutSettingFields f;
    f.hasOperation = true;
    f.name = QStringLiteral("Profile 1");
    f.speed = 20;
    f.speedScale = 60;
    f.speedUnit = QStringLiteral("mm/min");
    f.deviceName = QStringLiteral("Router");
    EXPECT_EQ(FormatCutSetting(QStringLiteral("c"), f), QStringLiteral("Profile 1"));
    // 20 times 60 gives 1200. The expected number uses the system locale too, as digit grouping
    // differs between machines.
    EXPECT_EQ(FormatCutSetting(QStringLiteral("S"), f),
        QLocale::system().toString(1200.0, 'g', 6) + QStringLiteral(" mm/min"));
    EXPECT_EQ(FormatCutSetting(QStringLiteral("L0,3"), f), QStringLiteral("Rou"));
    EXPECT_EQ(FormatCutSetting(QStringLiteral("L2"), f), QStringLiteral("uter"));
    // Start 9 lies past the six letters of Router, and the cut then begins at 0.
    EXPECT_EQ(FormatCutSetting(QStringLiteral("L9,2"), f), QStringLiteral("Ro"));
    EXPECT_EQ(FormatCutSetting(QStringLiteral("CI12|'c'"), f), QStringLiteral("|c"));
    f.hasOperation = false;
    EXPECT_EQ(FormatCutSetting(QStringLiteral("[c s]"), f), QStringLiteral("[ ]"));
}
