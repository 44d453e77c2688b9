/*
 * Exercises the start-up display decisions with hand-built data, so no real screen or window is
 * needed. Screen() and Window() build a LowResolutionInputs, a test adjusts the fields it cares
 * about, and DecideLowResolution() returns the message kind, text, suggested sizes and a possible
 * move to another screen. A separate table covers DpiAwareCheckDone(), which reads a JSON history.
 * The tests share only constant strings, so they can run in any order.
 */
#include "mainwindow/DisplayCheckRules.h"

#include <gtest/gtest.h>

namespace {

// Takes 40 rows off the available height, so Screen(1920, 1080) leaves 1920 by 1040 for windows.
// The name comes from x, so screens in one list need different x values to be told apart by name.
ScreenDescription Screen(int width, int height, double ratio = 1.0, int x = 0)
{
    ScreenDescription s;
    s.name = QStringLiteral("S%1").arg(x);
    s.geometry = QRect(x, 0, width, height);
    s.availableGeometry = QRect(x, 0, width, height - 40);
    s.devicePixelRatio = ratio;
    return s;
}

// The frame is 4 wider and 31 taller than the window (1204 - 1200, 831 - 800). Later expectations
// depend on these two differences, so change the sizes together with them.
LowResolutionInputs Window(const QList<ScreenDescription>& screens, float font, int buttons)
{
    LowResolutionInputs in;
    in.screens = screens;
    in.displayFontHeight = font;
    in.toolButtonSize = buttons;
    in.initialFontPixelSize = 12;
    in.frameGeometry = QRect(0, 0, 1204, 831);
    in.windowSize = QSize(1200, 800);
    return in;
}

// These are matched as substrings of the message, leading spaces and line break included, so a
// wording change there must be repeated here.
const QString FontLine = QStringLiteral("  - Decrease the UI Font size.\n");
const QString ToolbarLine = QStringLiteral("  - Decrease the Toolbar Icon size.\n");
const QString DockLine = QStringLiteral("  - Use minimal dock layout.\n");
const QString HighDpiLine = QStringLiteral("  - Disable High DPI Scaling.\n");

} // namespace

TEST(DisplayCheckRulesTest, HighDpiCheckHasRunFromItsOwnVersionOn)
{
    const struct
    {
        QJsonObject history;
        bool done;
    } cases[] = {
        { {}, false },
        { { { "DpiAwareCheck", "0.9.01" } }, true },
        { { { "DpiAwareCheck", "0.9.02" } }, true },
        // The same version written differently is neither the text nor newer.
        { { { "DpiAwareCheck", "0.9.1" } }, false },
        { { { "DpiAwareCheck", "0.9.00" } }, false },
        { { { "DpiAwareCheck", 1 } }, false },
    };
    // A plain text comparison would rank "0.9.1" above "0.9.01", which the table rules out. The
    // failure message goes through toVariant() because QJsonValue::toString() gives an empty
    // string for the number 1.
    for (const auto& c : cases)
        EXPECT_EQ(DpiAwareCheckDone(c.history), c.done)
            << c.history.value("DpiAwareCheck").toVariant().toString().toStdString();
}

TEST(DisplayCheckRulesTest, SmallScreenOffersOnlyWhatCanStillShrink)
{
    const struct
    {
        const char* name;
        QList<ScreenDescription> screens;
        float font;
        int buttons;
        bool hiDpi;
        int dockRows;
        LowResolutionOutcome::Kind kind;
        QStringList lines;
        // Compared only for ProposeChange; in the ResolutionNotice row they have no effect.
        int suggestedFont, suggestedStep;
        const char* opening;
    } cases[] = {
        { "defaults on 1024 by 768", { Screen(1024, 768) }, 7.0f, 2, false, 1,
            LowResolutionOutcome::ProposeChange, { FontLine, ToolbarLine }, 8, 0, "The connected display" },
        { "already smallest", { Screen(1024, 768) }, 8.0f, 0, false, 1,
            LowResolutionOutcome::ResolutionNotice, {}, 8, 0, "The connected display" },
        // 768 rows are two short of usable.
        { "1366 by 768", { Screen(1366, 808) }, 8.0f, 3, false, 2, LowResolutionOutcome::ProposeChange,
            { ToolbarLine, DockLine }, 8, 0, "The connected display" },
        { "two small screens", { Screen(1024, 768), Screen(1280, 800, 1.0, 1024) }, 8.0f, 0, true, 1,
            LowResolutionOutcome::ProposeChange, { HighDpiLine }, 8, 0, "None of the connected displays" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LowResolutionInputs in = Window(c.screens, c.font, c.buttons);
        in.highDpiScaling = c.hiDpi;
        in.dockRows = c.dockRows;
        const LowResolutionOutcome out = DecideLowResolution(in);
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_TRUE(out.text.startsWith(QLatin1String(c.opening))) << out.text.toStdString();
        // Checks both directions: a listed line must appear and an unlisted one must not. With
        // dockRows 2 the dock line is expected, with 1 it is not.
        for (const QString& line : { FontLine, ToolbarLine, DockLine, HighDpiLine })
            EXPECT_EQ(out.text.contains(line), c.lines.contains(line)) << line.toStdString();
        if (c.kind == LowResolutionOutcome::ProposeChange) {
            EXPECT_TRUE(out.text.endsWith(QLatin1String("Click Ignore to continue.\n")));
            EXPECT_EQ(out.fontSize, c.suggestedFont);
            EXPECT_EQ(out.buttonStep, c.suggestedStep);
        }
        // Holds for the two-screen row too, where neither screen is usable and so there is nowhere
        // better to go.
        EXPECT_EQ(out.moveToScreen, -1);
    }
}

TEST(DisplayCheckRulesTest, UsableScreenTooSmallForTheWindowOffersTheFittingSizes)
{
    LowResolutionInputs in = Window({ Screen(1920, 1080) }, 16.0f, 3);
    // The frame is larger than the 1920 by 1040 that is available.
    in.frameGeometry = QRect(0, 0, 2004, 1231);
    in.windowSize = QSize(2000, 1200);
    const LowResolutionOutcome out = DecideLowResolution(in);
    ASSERT_EQ(out.kind, LowResolutionOutcome::ProposeChange);
    int font = 0, step = 0;
    // The expected sizes come from the room left inside the frame, 1916 by 1009, because the frame
    // adds 2004 - 2000 = 4 columns and 1231 - 1200 = 31 rows.
    FindFittingUiSizes(1920 - 4, 1040 - 31, 1, font, step);
    EXPECT_EQ(out.fontSize, font);
    EXPECT_EQ(out.buttonStep, step);
    EXPECT_TRUE(out.text.startsWith(QLatin1String("Current user settings may cause")));
    EXPECT_TRUE(out.text.contains(FontLine));
    EXPECT_TRUE(out.text.contains(ToolbarLine));
    EXPECT_FALSE(out.text.contains(DockLine));

    // A window that fits asks nothing.
    in.frameGeometry = QRect(0, 0, 1204, 831);
    in.windowSize = QSize(1200, 800);
    EXPECT_EQ(DecideLowResolution(in).kind, LowResolutionOutcome::Nothing);

    // Neither font, buttons nor scaling left to change: nothing to offer.
    in = Window({ Screen(1920, 1080) }, 8.0f, 0);
    in.frameGeometry = QRect(0, 0, 2004, 1231);
    EXPECT_EQ(DecideLowResolution(in).kind, LowResolutionOutcome::Nothing);
}

// The width fits (1204 in 1280) but the height does not (831 in 680). The expected suggestion is 7
// and 2, unlike the 8 and 0 of the unscaled small screens.
TEST(DisplayCheckRulesTest, ScaledScreenSuggestsTheSmallFontAndStepTwo)
{
    // 1280 by 680 logical at 150 % is usable, yet too small for the window.
    LowResolutionInputs in = Window({ Screen(1280, 720, 1.5) }, 13.0f, 4);
    in.highDpiScaling = true;
    in.windowRatio = 1.5;
    const LowResolutionOutcome out = DecideLowResolution(in);
    ASSERT_EQ(out.kind, LowResolutionOutcome::ProposeChange);
    EXPECT_TRUE(out.text.startsWith(QLatin1String("The current OS display scale settings")));
    EXPECT_EQ(out.fontSize, 7);
    EXPECT_EQ(out.buttonStep, 2);
    EXPECT_TRUE(out.text.contains(HighDpiLine));
}

TEST(DisplayCheckRulesTest, WindowOnASmallScreenMovesToTheLargestUsableOne)
{
    const QList<ScreenDescription> screens { Screen(1024, 768), Screen(1920, 1080, 1.0, 1024),
        Screen(2560, 1440, 1.0, 2944) };
    LowResolutionInputs in = Window(screens, 8.0f, 0);
    in.frameGeometry = QRect(10, 10, 1204, 831);
    const LowResolutionOutcome out = DecideLowResolution(in);
    // Index into the screens list: 2560 by 1400 available beats 1920 by 1040, although both are
    // usable.
    EXPECT_EQ(out.moveToScreen, 2);
    // Fitted into the larger screen's area less the frame's extra size.
    EXPECT_EQ(out.movedFrameGeometry, QRect(2948, 31, 1204, 831));
    EXPECT_EQ(out.kind, LowResolutionOutcome::Nothing);

    // A window already on the usable screen it was saved on stays there.
    in.windowScreen = 1;
    in.storedScreen = 1;
    EXPECT_EQ(DecideLowResolution(in).moveToScreen, -1);
}
