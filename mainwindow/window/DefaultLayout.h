#pragma once

#include <QByteArray>

#include <functional>

class QDockWidget;
class QMainWindow;
namespace Ui {
class MainWindow;
}

// The default arrangement of the window's docks and toolbars, and the check
// whether the window fits its screen.
class DefaultLayout
{
public:
    DefaultLayout(QMainWindow& window, Ui::MainWindow& ui)
        : window(window)
        , ui(ui)
    {
    }

    // The dock layout recorded after construction.
    void SetDefaultState(const QByteArray& state) { defaultState = state; }
    const QByteArray& DefaultState() const { return defaultState; }

    // The window at its minimum height, with its frame, would leave less than
    // 50 pixels of the screen's available height.
    bool IsWindowTooTall() const;
    static bool IsWindowTooTall(int frameHeight, int minimumClientHeight, int availableHeight, qreal ratio);

    // The recorded layout; tabify stacks the operations and job docks as tabs.
    void RestoreDefaultDockLayout(bool tabify);
    // The recorded layout with every toolbar; the console, the macros and the
    // "Move" dock only where the device can use them.
    void ResetToDefault();
    // A window too tall for its screen gets the default layout with the
    // operations and job docks tabbed, unless they already count as tabbed.
    void WindowSizeCheck();

    // The layout checks the size check runs; tests put fakes in.
    std::function<bool()> windowTooTall = [this] { return IsWindowTooTall(); };
    std::function<void(bool tabify)> restoreDefaultDockLayout
        = [this](bool tabify) { RestoreDefaultDockLayout(tabify); };

private:
    // Widens the dock's area until the titles of its tab group fit.
    void FitTabsOf(QDockWidget* dock);

    QMainWindow& window;
    Ui::MainWindow& ui;
    QByteArray defaultState;
};
