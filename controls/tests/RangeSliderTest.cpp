/*
 * Drives a slider whose scale is divided into ranges, using real key and mouse events, and reads
 * back its value, signal and painted pixels. Ctrl with an arrow key jumps between range
 * boundaries, and a drag snaps to a boundary that is close enough. Each test starts at 50 on a
 * scale of 0 to 250, with ranges meeting at 100. Snapping is defined in pixels, so those tests
 * first rescale the slider to one value per pixel.
 */
#include "controls/RangeSlider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

class RangeSliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The range comes before the value, since a slider clamps its value to the current range.
        // The window must be shown for the key events to take their normal path.
        slider.setRange(0, 250);
        slider.resize(520, 30);
        slider.setRanges({ { 0, 100 }, { 100, 250 } });
        slider.setValue(50);
        slider.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    }
    // Presses on the handle, then drags the pointer to x.
    void dragTo(int x)
    {
        // The press has to land on the handle, so its place is worked out from the current value.
        // sendEvent delivers at once, and the value can be checked as soon as this returns.
        const QPointF handle(slider.pixelForValue(slider.value()), slider.height() / 2);
        const QPointF to(x, handle.y());
        QMouseEvent press(QEvent::MouseButtonPress, handle, slider.mapToGlobal(handle), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &press);
        // As in real input, a move names no button of its own but lists the left one as held; the
        // release does the reverse.
        QMouseEvent move(
            QEvent::MouseMove, to, slider.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, slider.mapToGlobal(to), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &release);
    }

    RangeSlider slider;
};

TEST_F(RangeSliderTest, CtrlArrowsJumpBetweenBoundaries)
{
    QSignalSpy reached(&slider, &RangeSlider::rangeBoundaryReached);
    // From 50 the jumps go to 100 and 250; the third has nowhere to go and leaves the value alone.
    const int expectRight[] = { 100, 250, 250 };
    for (int expected : expectRight) {
        QTest::keyClick(&slider, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(slider.value(), expected);
    }
    ASSERT_EQ(reached.count(), 2) << "nothing beyond the last boundary, and no signal for it";
    EXPECT_EQ(reached.at(0).at(0).toInt(), 100);
    EXPECT_EQ(reached.at(1).at(0).toInt(), 250);
    QTest::keyClick(&slider, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(slider.value(), 100);
    // The start of the first range is a target as well, not just the ends.
    QTest::keyClick(&slider, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(slider.value(), 0);
}

TEST_F(RangeSliderTest, BoundaryBeyondTheMaximumIsNeverATarget)
{
    slider.setRanges({ { 0, 100 }, { 100, 400 } });
    slider.setValue(100);
    // The value stays at 100 instead of being clamped to 250: a boundary at 400 is ignored, not
    // moved to the end of the scale.
    QTest::keyClick(&slider, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(slider.value(), 100);
}

TEST_F(RangeSliderTest, WithoutRangesCtrlRightIsASingleStep)
{
    slider.setRanges({});
    slider.setSingleStep(3);
    QTest::keyClick(&slider, Qt::Key_Right, Qt::ControlModifier);
    // The fallback is the ordinary single step, 50 + 3.
    EXPECT_EQ(slider.value(), 53);
}

// One value per pixel, so that distances in pixels are exact.
void onePixelPerValue(RangeSlider& slider)
{
    // The distance between the two end positions is the handle's travel, which is shorter than the
    // widget. Call this before setting ranges that use maximum(), because it changes the maximum.
    const int span = slider.pixelForValue(slider.maximum()) - slider.pixelForValue(slider.minimum());
    slider.setRange(0, span);
}

TEST_F(RangeSliderTest, DragSnapsWithinFivePixels)
{
    onePixelPerValue(slider);
    slider.setRanges({ { 0, 100 }, { 100, slider.maximum() } });
    const int boundary = slider.pixelForValue(100);
    for (int offset : { -5, 5, -1 }) {
        // Going back to 50 each round keeps a 100 left from the previous drag from passing the
        // check.
        slider.setValue(50);
        dragTo(boundary + offset);
        EXPECT_EQ(slider.value(), 100) << offset;
    }
    // One pixel further out there is no snap, so the value follows the pointer to about 94 or 106.
    // The tolerance of 1 absorbs rounding between pixels and values.
    for (int offset : { -6, 6 }) {
        slider.setValue(50);
        dragTo(boundary + offset);
        EXPECT_NEAR(slider.value(), 100 + offset, 1) << offset;
    }
}

TEST_F(RangeSliderTest, TiedBoundariesGoToTheEarlierRange)
{
    onePixelPerValue(slider);
    // A drag to 100 is 4 pixels from both 96 and 104, inside the snap distance of either, so the
    // order of the ranges has to decide.
    slider.setRanges({ { 0, 96 }, { 104, slider.maximum() } });
    dragTo(slider.pixelForValue(100));
    EXPECT_EQ(slider.value(), 96);
}

TEST_F(RangeSliderTest, CurrentRangeOverTheList)
{
    const struct
    {
        int value;
        // A shared boundary belongs to the range it ends: 100 is still range 0, and 101 is the
        // first value of range 1.
        int range;
    } cases[] = { { 0, 0 }, { 100, 0 }, { 101, 1 }, { 250, 1 } };
    for (const auto& c : cases) {
        slider.setValue(c.value);
        EXPECT_EQ(slider.currentRange(), c.range) << c.value;
    }
    slider.setRanges({ { 10, 20 }, { 30, 40 } });
    slider.setValue(25);
    // A value in the gap between ranges, or before the first, has no range. Beyond the last one,
    // 45 still counts as the last range.
    EXPECT_EQ(slider.currentRange(), -1);
    slider.setValue(5);
    EXPECT_EQ(slider.currentRange(), -1);
    slider.setValue(45);
    EXPECT_EQ(slider.currentRange(), 1);
    slider.setRanges({});
    EXPECT_EQ(slider.currentRange(), -1);
}

TEST_F(RangeSliderTest, PaintsAlternatingBandsAndSeparators)
{
    slider.setRanges({ { 0, 80 }, { 80, 160 }, { 160, 250 } });
    QPalette palette = slider.palette();
    // Strongly different colours let the checks compare red with blue instead of exact shades, so
    // blending or shading by the painter does no harm.
    palette.setColor(QPalette::Highlight, Qt::red);
    palette.setColor(QPalette::AlternateBase, Qt::blue);
    palette.setColor(QPalette::WindowText, Qt::black);
    slider.setPalette(palette);
    slider.setValue(250); // keeps the handle away from the bands sampled
    const QImage image = slider.grab().toImage();
    auto colourAt = [&](int value) {
        const int y = slider.height() / 2;
        return image.pixelColor(slider.pixelForValue(value), y);
    };
    // Samples well inside each band, away from the separators at 80 and 160.
    const QColor first = colourAt(40);
    const QColor second = colourAt(120);
    const QColor third = colourAt(200);
    EXPECT_GT(first.red(), first.blue());
    EXPECT_GT(second.blue(), second.red());
    EXPECT_GT(third.red(), third.blue());
    // Compared with the band it closes, because the separator need not be pure black.
    EXPECT_LT(colourAt(80).lightness(), first.lightness()) << "a separator at the end of the first range";
    EXPECT_LT(colourAt(160).lightness(), second.lightness());
}

} // namespace
