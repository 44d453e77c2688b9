#include "app/PixelHelpers.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cmath>

TEST(PixelHelpers, ScaleAndTruncateTowardZero)
{
    EXPECT_EQ(toDevicePixels(QPoint(10, -7), 1.5), QPoint(15, -10));
    EXPECT_EQ(toDeviceSize(QSize(16, 16), 1.25), QSize(20, 20));
    EXPECT_EQ(toDeviceSize(QSize(3, 5), 1.5), QSize(4, 7));
    EXPECT_EQ(toLogicalPixels(QPoint(15, -10), 1.5), QPoint(10, -6));
    EXPECT_EQ(toLogicalSize(QSize(21, 5), 2.0), QSize(10, 2));
    EXPECT_EQ(toLogicalPixels(QPoint(301, -301), 2.0), QPoint(150, -150));
    const QPointF f = toDevicePixelsF(QPointF(0.1, 2.5), 3.0);
    // Exactly the floats the preferences store (0.1 x 3 is 0.30000000000000004).
    EXPECT_EQ(f.x(), double(0.3f));
    EXPECT_EQ(f.y(), 7.5);
}

TEST(PixelHelpers, RectanglesConvertTheirCorners)
{
    // Both corners are converted, so the width follows the corners, not width x ratio.
    const QRect device = toDeviceRect(QRect(QPoint(1, 1), QPoint(10, 20)), 2.0);
    EXPECT_EQ(device.topLeft(), QPoint(2, 2));
    EXPECT_EQ(device.bottomRight(), QPoint(20, 40));
    const QRect logical = toLogicalRect(QRect(QPoint(3, 3), QPoint(21, 41)), 2.0);
    EXPECT_EQ(logical.topLeft(), QPoint(1, 1));
    EXPECT_EQ(logical.bottomRight(), QPoint(10, 20));
    // A stored window position at 150 %, and back.
    const QRect window = toDeviceRect(QRect(QPoint(10, 10), QPoint(20, 30)), 1.5);
    EXPECT_EQ(window.topLeft(), QPoint(15, 15));
    EXPECT_EQ(window.bottomRight(), QPoint(30, 45));
    EXPECT_EQ(toLogicalRect(window, 1.5), QRect(QPoint(10, 10), QPoint(20, 30)));
}

TEST(PixelHelpers, RatioNotAboveZeroMeansTheApplicationRatio)
{
    const double appRatio = qGuiApp->devicePixelRatio();
    const QSize expected(static_cast<int>(40 * appRatio), static_cast<int>(30 * appRatio));
    for (double ratio : { 0.0, -1.0, std::nan("") }) {
        EXPECT_EQ(toDeviceSize(QSize(40, 30), ratio), expected) << ratio;
        EXPECT_EQ(toDevicePixels(QPoint(40, 30), ratio), QPoint(expected.width(), expected.height()))
            << ratio;
    }
}
