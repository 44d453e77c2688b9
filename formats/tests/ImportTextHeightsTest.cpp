#include "formats/registry/ImportTextHeights.h"

#include "shapes/text/TextShape.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ImportTextHeights, HeightsAreHeldToAWorkArea)
{
    const double max = TextShape::MaxHeight;
    struct Case
    {
        double height;
        double scale;
        bool kept;
        double result;
    };
    const Case cases[] = {
        { 25, 1, true, 25 },
        { max, 1, true, max },
        { -2 * max, 1, true, -max },
        { 1e8, 1, true, max },
        // In millimetres through the transform's scale, and in the text's
        // own units.
        { 1000, 100, true, max / 100 },
        { 2 * max, 0.001, true, max },
        { 1e39, 1, false, 1e39 },
        { std::numeric_limits<double>::infinity(), 1, false, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 1, false, 0 },
        { 1e30, 1e30, true, max / 1e30 },
    };
    for (const Case& c : cases) {
        ImportTextHeights heights;
        double h = c.height;
        EXPECT_EQ(heights.Bound(h, c.scale, 7, QStringLiteral("x")), c.kept) << c.height << " " << c.scale;
        if (c.kept) {
            EXPECT_DOUBLE_EQ(h, c.result) << c.height << " " << c.scale;
        }
        EXPECT_EQ(heights.IsEmpty(), c.kept && c.result == c.height) << c.height << " " << c.scale;
    }
}

TEST(ImportTextHeights, OneWarningListsTheFirstTexts)
{
    ImportTextHeights heights;
    for (int line = 1; line <= ImportTextHeights::MaxNotes + 3; ++line) {
        double h = 1e6;
        heights.Bound(h, 1, line, QStringLiteral("1e6"));
    }
    const QStringList lines = heights.Text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), ImportTextHeights::MaxNotes + 1);
    EXPECT_EQ(lines[0],
        QStringLiteral(
            "Line 1 : the text height '1e6' does not fit a work area; the text was made 15000 mm high"));
    EXPECT_EQ(lines.last(), QStringLiteral("... and 3 more text(s) like these"));
    heights.Clear();
    EXPECT_TRUE(heights.IsEmpty());
    EXPECT_TRUE(heights.Text().isEmpty());
}

} // namespace
