// The window's place for the next run: relative to the screen's available
// area, in device pixels, with its screen and scale.
#include "mainwindow/window/WindowGeometry.h"

#include "app/Preferences.h"
#include "mainwindow/ScreenHash.h"

#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

TEST(WindowGeometry, TheWindowIsStoredRelativeToTheAvailableArea)
{
    QWidget window;
    QScreen* screen = window.screen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    window.setGeometry(area.x() + 30, area.y() + 40, 320, 200);
    window.show();
    Preferences prefs;
    StoreWindowGeometry(window, prefs);
    const QRect frame = window.frameGeometry();
    const int dx = frame.width() - window.width();
    const int dy = frame.height() - window.height();
    const qreal ratio = screen->devicePixelRatio();
    EXPECT_FLOAT_EQ(prefs.WindowSizeX, float(qRound(320 * ratio)));
    EXPECT_FLOAT_EQ(prefs.WindowSizeY, float(qRound(200 * ratio)));
    EXPECT_FLOAT_EQ(prefs.WindowPosX, float(qRound((window.geometry().x() - area.x() - dx) * ratio)));
    EXPECT_FLOAT_EQ(prefs.WindowPosY, float(qRound((window.geometry().y() - area.y() - dy) * ratio)));
    EXPECT_FALSE(prefs.WindowIsMaximized);
    EXPECT_EQ(prefs.WindowScreenHash, ScreenHash(screen));
    EXPECT_FLOAT_EQ(prefs.WindowScale, float(window.devicePixelRatioF()));
}
