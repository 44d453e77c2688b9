/*
 * Checks on real, shown windows how FitWidgetOnScreen sizes and places a window within the
 * screen's available area. Expected sizes are client sizes, to which the frame margins measured on
 * a window are added before comparing. With shrink an oversized window is resized and centred;
 * without it the window is only moved.
 */
#include "app/widgets/FitWidgetOnScreen.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A plain QWidget without a layout has no valid size hint, so the tests set one here.
class HintedWidget : public QWidget
{
public:
    QSize hint;
    QSize sizeHint() const override { return hint; }
};

// The frame's thickness on each side. Needs a window that has been shown, as the frame is not
// known before. QRect's right and bottom lie one pixel inside the true edge, but that cancels out
// in the differences.
QMargins frameMargins(const QWidget& w)
{
    const QRect f = w.frameGeometry();
    const QRect g = w.geometry();
    return { g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom() };
}

} // namespace

TEST(FitWidgetOnScreen, ShrinksAnOversizedWindowAndCentresIt)
{
    struct Case
    {
        const char* name;
        QSize hint, minimum, expected; // expected: client size; -1 means "area less 40 less margins"
    };
    HintedWidget probe;
    probe.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
    const QRect area = probe.screen()->availableGeometry();
    const QMargins m = frameMargins(probe);
    const int mx = m.left() + m.right();
    const int my = m.top() + m.bottom();
    probe.hide();

    // With an area of 1920 x 1080 the second case expects a client of 1880 x 1040. In the third
    // the minimum width of 1930 wins over 1880, while the height still goes down to 1040.
    const Case cases[] = {
        { "hint smaller than the area", { 300, 200 }, { 100, 100 }, { 300, 200 } },
        { "hint larger: area less 40", { 5000, 5000 }, { 100, 100 },
            { area.width() - 40, area.height() - 40 } },
        { "never below the minimum", { 5000, 5000 }, { area.width() + 10, 50 },
            { area.width() + 10, area.height() - 40 } },
    };
    for (const Case& c : cases) {
        HintedWidget w;
        w.hint = c.hint;
        w.setMinimumSize(c.minimum);
        // Larger than the area both ways, so every case starts with a window that has to shrink.
        w.resize(area.width() + 200, area.height() + 200);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        FitWidgetOnScreen(&w, true);
        EXPECT_EQ(w.frameGeometry().size(), QSize(c.expected.width() + mx, c.expected.height() + my))
            << c.name;
        EXPECT_EQ(w.frameGeometry().center(), area.center()) << c.name;
    }
}

TEST(FitWidgetOnScreen, LeavesAFittingWindowAndOnlyMovesWithoutShrink)
{
    HintedWidget w;
    w.hint = { 100, 100 };
    w.resize(200, 150);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect area = w.screen()->availableGeometry();
    // The window lies wholly inside the area. Its hint of 100 x 100 is smaller than its size, yet
    // it must not shrink to it.
    w.move(area.topLeft() + QPoint(30, 20));
    const QRect before = w.geometry();
    FitWidgetOnScreen(&w, true);
    EXPECT_EQ(w.geometry(), before) << "a window that fits is not moved";

    // Half off the screen: placed back in the middle at its own size.
    w.move(area.right() - 50, area.top() + 10);
    FitWidgetOnScreen(&w, false);
    EXPECT_EQ(w.size(), QSize(200, 150));
    EXPECT_EQ(w.frameGeometry().center(), area.center());

    // Too large without shrink: centred, size kept.
    w.resize(area.width() + 100, 150);
    FitWidgetOnScreen(&w, false);
    EXPECT_EQ(w.width(), area.width() + 100);
    // Only the width exceeds the area, so the horizontal centre is the one of interest.
    EXPECT_EQ(w.frameGeometry().center().x(), area.center().x());

    FitWidgetOnScreen(nullptr, true); // nothing to do, and no crash
}
