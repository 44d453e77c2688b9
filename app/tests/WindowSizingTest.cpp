#include "app/WindowSizing.h"

#include <gtest/gtest.h>

TEST(WindowSizingTest, MinimumSizesAreTablePrefixesClampedToTheirRanges)
{
    const struct
    {
        int font, step, rows, width, height;
    } cases[] = {
        { 12, 2, 2, 1043, 811 },
        { 8, 0, 1, 889, 529 },
        { 8, 0, 2, 889, 728 },
        // Outside the ranges the nearest row counts.
        { 4, -3, 0, 889, 529 },
        { 30, 9, 5, 889 + 41 + 23 + 62 + 15 + 47 + 45 + 31 + 37 + 46 + 54 + 23 + 54 + 27 + 53 + 37 + 51 + 93,
            728 + 5 + 13 + 12 + 17 + 20 + 44 + 26 + 26 + 29 + 49 + 50 + 24 + 24 + 52 + 26 + 24 + 334 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << "/" << c.step << "/" << c.rows);
        EXPECT_EQ(MinimumWindowWidth(c.font, c.step), c.width);
        EXPECT_EQ(MinimumWindowHeight(c.font, c.step, c.rows), c.height);
    }
}

TEST(WindowSizingTest, FittingSizesAreTheLargestStrictlySmallerWindow)
{
    const struct
    {
        int width, height, rows, font, step;
    } cases[] = {
        // Everything fits: step 6 with its largest font.
        { 5000, 5000, 1, 24, 6 },
        // Nothing fits, not even the smallest window (sizes must be smaller).
        { 889, 529, 1, 8, 0 },
        { 100, 100, 2, 8, 0 },
        // 889 + 41 + 23 = 953 wide, 529 + 5 + 13 = 547 high at font 10, step 0.
        { 954, 548, 1, 10, 0 },
        { 953, 548, 1, 9, 0 },
        // A 1366 by 728 client with one row of docks.
        { 1366, 728, 1, 15, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        int font = -1, step = -1;
        FindFittingUiSizes(c.width, c.height, c.rows, font, step);
        EXPECT_EQ(font, c.font);
        EXPECT_EQ(step, c.step);
        if (c.font > 8) {
            EXPECT_LT(MinimumWindowWidth(font, step), c.width);
            EXPECT_LT(MinimumWindowHeight(font, step, c.rows), c.height);
        }
    }
}

TEST(WindowSizingTest, FitRectIntoKeepsTheRectangleInsideTheBounds)
{
    const QRect bounds(100, 50, 1000, 800);
    const struct
    {
        QRect wanted;
        bool relative;
        QRect result;
    } cases[] = {
        { { 200, 100, 400, 300 }, false, { 200, 100, 400, 300 } },
        { { 200, 100, 400, 300 }, true, { 100, 50, 400, 300 } },
        // Left of and above the area: moved to its edges.
        { { 0, 0, 400, 300 }, false, { 100, 50, 400, 300 } },
        // Past the right edge: centred across instead ((1000 - 400) / 2).
        { { 900, 100, 400, 300 }, false, { 400, 100, 400, 300 } },
        // Past the bottom: centred down ((800 - 300) / 2).
        { { 200, 700, 400, 300 }, false, { 200, 300, 400, 300 } },
        // Larger than the area: shrunk to it.
        { { 150, 60, 3000, 2000 }, false, { 100, 50, 1000, 800 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wanted.x() << "," << c.wanted.y());
        EXPECT_EQ(FitRectInto(bounds, c.wanted, c.relative), c.result);
    }
}

TEST(WindowSizingTest, WindowScaleComesFromTheRatioOrTheTitleBar)
{
    const struct
    {
        double ratio;
        bool fullScreen;
        int frame;
        bool known;
        float scale;
    } cases[] = {
        { 1.0, false, 31, true, 1.0f }, { 1.0, false, 39, true, 1.25f }, // 39 / 31 * 4 = 5.03
        { 1.0, false, 46, true, 1.5f }, // 46 / 31 * 4 = 5.94
        { 2.0, true, 0, true, 2.0f }, // the ratio wins even in full screen
        { 1.0, true, 46, false, 0 }, { 1.0, false, 9, false, 0 }, // no real frame
        { 1.0, false, 20, false, 0 }, // thinner than at 100 %
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << "/" << c.frame);
        float scale = -1;
        EXPECT_EQ(EstimateWindowScale(c.ratio, c.fullScreen, 600 + c.frame, 600, scale), c.known);
        if (c.known) {
            EXPECT_FLOAT_EQ(scale, c.scale);
        }
    }
}

TEST(WindowSizingTest, HighDpiProposalIsTheLargestOffsetThatFits)
{
    const struct
    {
        QSize screen, available;
        float scale;
        int offset;
    } cases[] = {
        // Large screens take the defaults without a fit.
        { { 3840, 2160 }, { 100, 100 }, 1.0f, 0 },
        { { 1920, 1080 }, { 1920, 1040 }, 1.0f, 0 },
        // 811 rows are needed at offset 0, 774 at -1.
        { { 1920, 1080 }, { 1920, 800 }, 1.0f, -1 },
        // At 125 % even the smallest window (762 rows, 952 scaled) does not
        // fit 1040 / 1.25 = 832 rows: the smallest offset stays.
        { { 1920, 1080 }, { 1920, 1040 }, 1.25f, -2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.available.width() << "x" << c.available.height() << "@" << c.scale);
        const UiSizeProposal p = ProposeHighDpiSizes(c.screen, c.available, c.scale);
        EXPECT_EQ(p.fontOffset, c.offset);
        EXPECT_EQ(p.buttonStep, c.offset);
    }
}

TEST(WindowSizingTest, FontFixScalesTheStoredFontOnce)
{
    EXPECT_EQ(FontDpiFixValue(7.0f, 1.5f), 18); // 7 and less stand for 12
    EXPECT_EQ(FontDpiFixValue(20.0f, 1.5f), 24); // 30, clamped
    EXPECT_EQ(FontDpiFixValue(9.7f, 1.0f), 9);
    EXPECT_EQ(FontDpiFixValue(7.0f, 0.75f), 0);
    EXPECT_FLOAT_EQ(QuarterScaleOfHeight(1080), 1.0f);
    EXPECT_FLOAT_EQ(QuarterScaleOfHeight(1440), 1.25f); // 5.33 quarters
    EXPECT_FLOAT_EQ(QuarterScaleOfHeight(2160), 2.0f);
}

TEST(WindowSizingTest, ScreensAreUsableFromElevenHundredElevenBySevenHundredSeventyDevicePixels)
{
    const struct
    {
        QSize available;
        double ratio;
        bool usable;
    } cases[] = {
        { { 1366, 768 }, 1.0, false }, { { 1111, 770 }, 1.0, true }, { { 1024, 768 }, 1.0, false },
        { { 1024, 600 }, 1.5, true }, // 1536 by 900 device pixels
    };
    for (const auto& c : cases) {
        ScreenDescription s;
        s.availableGeometry = QRect(QPoint(0, 0), c.available);
        s.devicePixelRatio = c.ratio;
        EXPECT_EQ(IsUsableScreen(s), c.usable) << c.available.width() << "x" << c.available.height();
    }
}

TEST(WindowSizingTest, StoredWindowComesBackInLogicalPixelsInsideTheScreen)
{
    ScreenDescription screen;
    screen.availableGeometry = QRect(0, 0, 1706, 1100);
    screen.devicePixelRatio = 1.5;
    // 1500 by 900 device pixels on a 150 % screen, 30 by 45 from the corner.
    EXPECT_EQ(
        RestoredWindowGeometry(QRect(30, 45, 1500, 900), screen, QSize(0, 0)), QRect(20, 30, 1000, 600));
    // The frame's extra size moves the area in and makes it smaller.
    EXPECT_EQ(
        RestoredWindowGeometry(QRect(30, 45, 1500, 900), screen, QSize(2, 31)), QRect(22, 61, 1000, 600));
    // Past the right edge: centred in the area.
    EXPECT_EQ(
        RestoredWindowGeometry(QRect(2400, 0, 1500, 900), screen, QSize(0, 0)), QRect(353, 0, 1000, 600));
    // On a second screen left of the first one a negative position moves in.
    screen.availableGeometry = QRect(-1920, 0, 1920, 1080);
    screen.devicePixelRatio = 1.0;
    EXPECT_EQ(
        RestoredWindowGeometry(QRect(-50, 10, 800, 600), screen, QSize(0, 0)), QRect(-1920, 10, 800, 600));
    EXPECT_EQ(ScaleSize(QSize(301, 201), 1.5), QSize(452, 302));
}
