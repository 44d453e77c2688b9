#include "app/GCodeLineToHtml.h"
#include "app/Core_Theme.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <gtest/gtest.h>

namespace {

// A theme whose syntax colours all differ: role r is #ff<r>1020.
class GCodeColouring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(theme.loadBuiltIn(false));
        QColor colors[ThemeColorRoleCount];
        QColor layers[Core_Theme::LayerCount];
        for (int role = 0; role < ThemeColorRoleCount; ++role)
            colors[role] = QColor(role, 0x10, 0x20);
        theme.setWorkspaceColors(colors, layers, layers);
        saved = theApp.theme;
        theApp.theme = &theme;
    }
    void TearDown() override
    {
        theApp.theme = saved;
        theApp.currentDevice = nullptr;
    }
    Core_Theme theme;
    Core_Theme* saved = nullptr;
};

QString color(ThemeColorRole role)
{
    return QStringLiteral("#ff%1").arg(int(role), 2, 16, QLatin1Char('0')) + QStringLiteral("1020");
}

QString span(ThemeColorRole role, const QString& text)
{
    return QStringLiteral("<span style='color:") + color(role) + QStringLiteral("'>") + text
        + QStringLiteral("</span>");
}

QString italic(const QString& text)
{
    return QStringLiteral("<span style='font-style: italic;color:") + color(GCodeSyntaxComment)
        + QStringLiteral("'>") + text + QStringLiteral("</span>");
}

QString token(ThemeColorRole role, const QString& text)
{
    return QStringLiteral("\r[") + color(role) + QLatin1Char('\r') + text;
}

QString div(const QString& line)
{
    return QStringLiteral("<div>") + line + QStringLiteral("</div>");
}

} // namespace

TEST_F(GCodeColouring, WordsCommentsHintsAndCodes)
{
    const struct
    {
        QString input;
        bool annotate;
        bool tokenForm;
        QString expected;
    } cases[] = {
        { "G1 X10 Y5", false, false,
            div(span(GCodeSyntaxG1, "G1") + " " + span(GCodeSyntaxX, "X10") + " "
                + span(GCodeSyntaxY, "Y5")) },
        { "G1 X10 Y5", true, false,
            div(span(GCodeSyntaxG1, "G1 ") + " " + span(GCodeSyntaxX, "X10 ") + " "
                + span(GCodeSyntaxY, "Y5 ")) },
        { "G1.00001 G0", false, false,
            div(span(GCodeSyntaxG1, "G1.00001") + " " + span(GCodeSyntaxG, "G0")) },
        { "G4P1", true, false,
            div(span(GCodeSyntaxG, "G4 ") + span(GCodeSyntaxP, "P1 ") + italic(";Dwell")) },
        { "G4 P1 ;Dwell 2s", true, false,
            div(span(GCodeSyntaxG, "G4 ") + " " + span(GCodeSyntaxP, "P1 ") + " " + italic(";Dwell 2s")) },
        { "M3 S0 ;laser", true, false,
            div(span(GCodeSyntaxM, "M3 ") + " " + span(GCodeSyntaxFS, "S0 ") + " " + italic(";laser")
                + italic(", Start Spindle CW, DRAG")) },
        { "G33.1", true, false, div(span(GCodeSyntaxG, "G33.1 ") + italic(";Rapid Tapping")) },
        { "G17.1", true, false, div(span(GCodeSyntaxG, "G17.1 ")) },
        { "M6 T2", true, false,
            div(span(GCodeSyntaxM, "M6 ") + " " + span(GCodeSyntaxT, "T2 ")
                + italic(";Tool Change, Change Tool")) },
        { "g1 x2", false, false, div(span(GCodeSyntaxText, "g1") + " " + span(GCodeSyntaxText, "x2")) },
        { "$ $32=1", false, false, div("$ " + span(GCodeSyntaxDOLLAR, "$32") + span(GCodeSyntaxText, "=1")) },
        { "A^12ab^B", false, false, div("A" + span(GCodeSyntaxESC, "^12ab^") + "B") },
        { "X1 ^open", false, false, div(span(GCodeSyntaxX, "X1") + " " + span(GCodeSyntaxESC, "^open")) },
        { QString::fromUtf8("a\tb") + QChar(0x85) + QChar(0x200b), false, false, div("a\\x09b\\x85\\x00") },
        { "G0 ;a<b", false, false, div(span(GCodeSyntaxG, "G0") + " " + italic(";a&lt;b")) },
        { "G0 ;a<b", false, true,
            token(GCodeSyntaxG, "G0") + " \r[I" + color(GCodeSyntaxComment) + "\r;a&lt;b" },
        { "%;start", true, false, div("% " + italic(";start")) },
        { "%;start", false, false, div("%" + italic(";start")) },
        { "G1 X1\n\nG0", false, false,
            div(span(GCodeSyntaxG1, "G1") + " " + span(GCodeSyntaxX, "X1")) + div("")
                + div(span(GCodeSyntaxG, "G0")) },
        { "G1 X1\nG0", false, true,
            token(GCodeSyntaxG1, "G1") + " " + token(GCodeSyntaxX, "X1") + "\n" + token(GCodeSyntaxG, "G0") },
        { "G4P1", true, true,
            token(GCodeSyntaxG, "G4 ") + token(GCodeSyntaxP, "P1 ") + "\r[I" + color(GCodeSyntaxComment)
                + "\r;Dwell" },
        { "F1200 S-.x Z", false, false,
            div(span(GCodeSyntaxFS, "F1200") + " " + span(GCodeSyntaxFS, "S-.") + "x Z") },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GCodeLineToHtml(c.input, c.annotate, c.tokenForm), c.expected)
            << c.input.toStdString() << " annotate " << c.annotate << " token " << c.tokenForm;
    }
}

TEST_F(GCodeColouring, ColoursAreOpaqueHexAndFollowTheTheme)
{
    QColor colors[ThemeColorRoleCount];
    QColor layers[Core_Theme::LayerCount];
    colors[GCodeSyntaxX] = QColor(1, 2, 3, 40); // alpha is not written
    theme.setWorkspaceColors(colors, layers, layers);
    theme.setName(QStringLiteral("Changed")); // a new fingerprint
    EXPECT_EQ(GCodeLineToHtml(QStringLiteral("X1"), false, true), QStringLiteral("\r[#ff010203\rX1"));
}

TEST_F(GCodeColouring, EscapeCharacterComesFromTheDevice)
{
    UserDeviceDef device;
    device.Settings.insert(QStringLiteral("EscapeChar"), QStringLiteral("|x"));
    theApp.currentDevice = &device;
    EXPECT_EQ(
        GCodeLineToHtml(QStringLiteral("^a|b|"), false, false), div("^a" + span(GCodeSyntaxESC, "|b|")));
    device.Settings.insert(QStringLiteral("EscapeChar"), QString());
    EXPECT_EQ(GCodeLineToHtml(QStringLiteral("^a^"), false, false), div(span(GCodeSyntaxESC, "^a^")));
}
