// The hotkey manager over the main window's actions.

#include "mainwindow/MainWindowHotkeys.h"

#include "mainwindow/MainWindow.h"

#include "app/widgets/HotkeyManager.h"
#include "core/AppContext.h"

namespace {

// The window whose actions the manager holds.
const QObject* hotkeyWindow = nullptr;

QString HotkeyFilePath()
{
    return theApp.settingsDir + QStringLiteral("/hotkeys.json");
}

} // namespace

void SetupMainWindowActions(HotkeyManager& manager)
{
    manager.Setup(MainWindowWidget, HotkeyFilePath());
}

void MainWindow::SetupHotkeys()
{
    if (!TheHotkeyTable) return;
    if (!hotkeysBound) {
        hotkeysBound = true;
        // The manager outlives the window; it must not keep its actions.
        connect(this, &QObject::destroyed, [window = static_cast<const QObject*>(this)] {
            if (hotkeyWindow != window) return;
            hotkeyWindow = nullptr;
            if (TheHotkeyTable) TheHotkeyTable->Clear();
        });
    }
    hotkeyWindow = this;
    SetupMainWindowActions(*TheHotkeyTable);
    LoadActionShortcuts(*TheHotkeyTable, HotkeyFilePath());
}
