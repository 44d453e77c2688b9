/*
 * Runs UiStyle against the two built-in themes and compares the style sheets and icon sizes it
 * hands out with literal values. A sheet is asked for by name; its dollar-sign tokens become theme
 * colours, and its font sizes are multiples of the base font size. UiStyle keeps working on the
 * Core_Theme object it was pointed at, so a test can reload that theme and see whether the sheets
 * follow. Icon sizes are tested without a theme.
 */
#include "app/UiStyle.h"
#include "app/Core_Theme.h"

#include <gtest/gtest.h>

class UiStyleLight : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(theme.loadBuiltIn(false));
        style.setBaseFontSize(12.0f);
        style.setTheme(&theme);
    }
    // Declared before the style, so it is destroyed after it: the style refers to this object and
    // must not outlive it.
    Core_Theme theme;
    UiStyle style;
};

TEST_F(UiStyleLight, ResolvesNamedSheets)
{
    EXPECT_EQ(style.styleSheet(QStringLiteral("LabelError")),
        QStringLiteral("QLabel { color : rgba( 231, 76, 60, 255 ); }"));
    EXPECT_EQ(style.styleSheet(QStringLiteral("LabelSettingsItemName")),
        QStringLiteral("QLabel {  font-size: 18px; font-weight: bold;  }"));
    // Sizes scale with the base of 12: 12 * 1.2 = 14.4 here, and 12 * 1.5 = 18 for the settings
    // name above.
    EXPECT_EQ(style.styleSheet(QStringLiteral("LabelWizardMoveWarning")),
        QStringLiteral("QLabel {  font-size: 14.4px; font-weight: bold;  }"));
    EXPECT_EQ(style.styleSheet(QStringLiteral("LabelStatusNormal")),
        QStringLiteral(
            "QLabel { color : rgba( 0, 0, 0, 255 ); background-color : rgba( 240, 240, 240, 255 ); }"));
    EXPECT_TRUE(style.styleSheet(QStringLiteral("SizeWidgetSpinBox")).isEmpty());
    // An unknown name gives an empty sheet just as the known SizeWidgetSpinBox does, so a caller
    // cannot tell the two apart by the result.
    EXPECT_TRUE(style.styleSheet(QStringLiteral("NoSuchStyle")).isEmpty());
}

TEST_F(UiStyleLight, LongerTokensAreNotHitByTheirPrefixes)
{
    const QString sheet = style.styleSheet(QStringLiteral("Diagram"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("border-color: rgba( 227, 227, 227, 255 );")))
        << sheet.toStdString();
    EXPECT_FALSE(sheet.contains(QLatin1Char('$')));
    // Mid begins Midlight, so a token has to match by its whole name; each gets its own gray, 160
    // and 227.
    EXPECT_EQ(style.resolveTokens(QStringLiteral("a $Mid$ $Midlight$ b")),
        QStringLiteral("a rgba( 160, 160, 160, 255 ) rgba( 227, 227, 227, 255 ) b"));
}

TEST_F(UiStyleLight, UnknownTokensAndPlainTextStay)
{
    EXPECT_EQ(style.resolveTokens(QStringLiteral("x $Unknown$ y")), QStringLiteral("x $Unknown$ y"));
    EXPECT_EQ(style.resolveTokens(QStringLiteral("no tokens")), QStringLiteral("no tokens"));
}

TEST_F(UiStyleLight, FollowsThemeAndFontSizeChanges)
{
    const QString light = style.styleSheet(QStringLiteral("PanelLabelX"));
    // No rebuild follows: the next styleSheet call has to notice the reloaded theme by itself.
    ASSERT_TRUE(theme.loadBuiltIn(true));
    const QString dark = style.styleSheet(QStringLiteral("PanelLabelX"));
    EXPECT_NE(light, dark);
    EXPECT_TRUE(dark.contains(QStringLiteral("rgba( 250, 135, 177, 255 )")));

    style.setBaseFontSize(10.0f);
    style.rebuild();
    EXPECT_TRUE(
        style.styleSheet(QStringLiteral("LabelCaption")).contains(QStringLiteral("font-size: 8.5px;")));
}

TEST(UiStyleNoTheme, GivesEmptySheets)
{
    UiStyle style;
    EXPECT_TRUE(style.styleSheet(QStringLiteral("LabelError")).isEmpty());
    // Without a theme the whole text is dropped, whereas an unknown token under a loaded theme
    // stays in place.
    EXPECT_TRUE(style.resolveTokens(QStringLiteral("$Mid$")).isEmpty());
}

TEST(UiStyleIcons, StepsThroughTablesOrAsOffsets)
{
    UiStyle style;
    const struct
    {
        bool offset;
        int step;
        bool button;
        int side;
    } cases[] = {
        { false, 0, false, 12 },
        { false, 3, false, 32 },
        { false, 6, false, 64 },
        { false, 9, false, 64 },
        { false, -2, true, 12 },
        { false, 2, true, 18 },
        { false, 6, true, 40 },
        { true, 0, false, 24 },
        { true, 9, false, 29 },
        { true, -9, false, 19 },
        { true, -9, true, 13 },
        { true, 3, true, 21 },
    };
    for (const auto& c : cases) {
        style.setOffsetIconMode(c.offset);
        EXPECT_EQ(style.iconSizeForStep(c.step, c.button), QSize(c.side, c.side))
            << c.offset << " " << c.step << " " << c.button;
    }

    style.setOffsetIconMode(false);
    style.setIconSizeStep(4);
    EXPECT_EQ(style.toolbarIconSize(), QSize(40, 40));
    EXPECT_EQ(style.buttonIconSize(), QSize(28, 28));
    // Switching the mode leaves the stored sizes until the next step.
    style.setOffsetIconMode(true);
    EXPECT_EQ(style.iconSize(0), QSize(40, 40));
    EXPECT_EQ(style.iconSize(1), QSize(28, 28));
    style.setIconSizeStep(-1);
    EXPECT_EQ(style.iconSize(0), QSize(23, 23));
    EXPECT_EQ(style.iconSize(1), QSize(17, 17));
}

TEST(UiStyleFont, BaseSizeHasAFloorAndOnlyAChangeRebuilds)
{
    Core_Theme theme;
    ASSERT_TRUE(theme.loadBuiltIn(false));
    UiStyle style;
    style.setTheme(&theme);
    style.setBaseFontSize(3.0f);
    EXPECT_EQ(style.baseFontSize(), 6.0f);
    EXPECT_TRUE(
        style.styleSheet(QStringLiteral("LabelCaption")).contains(QStringLiteral("font-size: 5.1px;")));
    const qint64 light = style.cachedThemeHash();

    ASSERT_TRUE(theme.loadBuiltIn(true));
    const qint64 dark = theme.hash();
    ASSERT_NE(dark, light);
    style.setBaseFontSize(6.0f); // unchanged: the sheets stay as they were built
    // Read before any styleSheet call, because such a call follows the new theme on its own and
    // would hide whether the setter rebuilt.
    EXPECT_EQ(style.cachedThemeHash(), light);
    style.setBaseFontSize(8.0f);
    EXPECT_EQ(style.cachedThemeHash(), dark);
    EXPECT_TRUE(
        style.styleSheet(QStringLiteral("LabelCaption")).contains(QStringLiteral("font-size: 6.8px;")));
}

TEST(UiStyleColors, RgbaTextCarriesAlpha)
{
    EXPECT_EQ(UiStyle::colorToCss(QColor(255, 0, 0, 128)), QStringLiteral("rgba( 255, 0, 0, 128 )"));
}
