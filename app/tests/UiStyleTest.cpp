#include "app/Core_Theme.h"
#include "app/UiStyle.h"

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
    Core_Theme theme;
    UiStyle style;
};

TEST_F(UiStyleLight, ResolvesNamedSheets)
{
    EXPECT_EQ(style.styleSheet(QStringLiteral("LabelError")), QStringLiteral("QLabel { color : rgba( 231, 76, 60, 255 ); }"));
    EXPECT_EQ(style.styleSheet(QStringLiteral("LabelSettingsItemName")),
              QStringLiteral("QLabel {  font-size: 18px; font-weight: bold;  }"));
    EXPECT_EQ(style.styleSheet(QStringLiteral("LabelWizardMoveWarning")),
              QStringLiteral("QLabel {  font-size: 14.4px; font-weight: bold;  }"));
    EXPECT_EQ(style.styleSheet(QStringLiteral("LabelStatusNormal")),
              QStringLiteral("QLabel { color : rgba( 0, 0, 0, 255 ); background-color : rgba( 240, 240, 240, 255 ); }"));
    EXPECT_TRUE(style.styleSheet(QStringLiteral("SizeWidgetSpinBox")).isEmpty());
    EXPECT_TRUE(style.styleSheet(QStringLiteral("NoSuchStyle")).isEmpty());
}

TEST_F(UiStyleLight, LongerTokensAreNotHitByTheirPrefixes)
{
    const QString sheet = style.styleSheet(QStringLiteral("Diagram"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("border-color: rgba( 227, 227, 227, 255 );"))) << sheet.toStdString();
    EXPECT_FALSE(sheet.contains(QLatin1Char('$')));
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
    ASSERT_TRUE(theme.loadBuiltIn(true));
    const QString dark = style.styleSheet(QStringLiteral("PanelLabelX"));
    EXPECT_NE(light, dark);
    EXPECT_TRUE(dark.contains(QStringLiteral("rgba( 250, 135, 177, 255 )")));

    style.setBaseFontSize(10.0f);
    style.rebuild();
    EXPECT_TRUE(style.styleSheet(QStringLiteral("LabelCaption")).contains(QStringLiteral("font-size: 8.5px;")));
}

TEST(UiStyleNoTheme, GivesEmptySheets)
{
    UiStyle style;
    EXPECT_TRUE(style.styleSheet(QStringLiteral("LabelError")).isEmpty());
    EXPECT_TRUE(style.resolveTokens(QStringLiteral("$Mid$")).isEmpty());
}
