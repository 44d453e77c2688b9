/*
 * Records where the window stands, in device pixels of its screen, in the preference fields and
 * logs the figures when debug logging is on. Only the fields are set; writing them to disk is left
 * to the caller.
 */
#include "mainwindow/window/WindowGeometry.h"

#include "app/DebugLog.h"
#include "app/PixelHelpers.h"
#include "app/Preferences.h"
#include "mainwindow/ScreenHash.h"

#include <QDebug>
#include <QScreen>
#include <QWidget>

void StoreWindowGeometry(const QWidget& window, Preferences& preferences)
{
    QScreen* screen = window.screen();
    if (!screen) return;
    const qreal ratio = window.devicePixelRatioF();
    // Positions are kept relative to the available area, less the frame,
    // which is how the first show places the window again; both sides use
    // the same frame allowance, so the window comes back where it was.
    const QRect frame = window.frameGeometry();
    // The frame's borders on both sides count together in dx, the title bar and the lower border
    // in dy.
    const int dx = frame.width() - window.width();
    const int dy = frame.height() - window.height();
    QRect reference = screen->availableGeometry();
    reference.translate(dx, dy);
    // A maximised window keeps the rectangle it will return to, not the one that fills the screen.
    QRect placed = window.isMaximized() ? window.normalGeometry() : window.geometry();
    // With an available area from (0, 40) and a frame allowance of 16 by 39, the reference starts
    // at (16, 79), so a window at (216, 279) is stored at (200, 200) for a ratio of 1.
    placed.translate(-reference.topLeft());
    const qreal screenRatio = screen->devicePixelRatio();
    const QRect stored = toDeviceRect(placed, screenRatio);

    preferences.WindowPosX = float(stored.left());
    preferences.WindowPosY = float(stored.top());
    preferences.WindowSizeX = float(stored.width());
    preferences.WindowSizeY = float(stored.height());
    preferences.WindowIsMaximized = window.isMaximized();
    preferences.WindowScreenHash = ScreenHash(screen);
    preferences.WindowScale = float(ratio);

    if (!DebugLogEnabled) return;
    qDebug().noquote() << "\n\tSaving Main Window Position";
    qDebug().noquote() << "\t\t- Application Screen:\t" << screen->name() << "\tDPI:\t" << screenRatio;
    qDebug().noquote() << "\t\t- Current Screen Hash:\t\t" << preferences.WindowScreenHash;
    qDebug().noquote() << "\t\t- Screen Geometry:\t\tVirtual:\t" << reference << "\tPhysical:\t"
                       << toDeviceRect(reference, screenRatio);
    qDebug().noquote() << "\t\t- Window Geometry:\t\tVirtual:\t" << placed << "\tPhysical:\t" << stored;
    qDebug().noquote() << "\t\t- Window Scale:\t\t\t" << ratio << "\n";
}
