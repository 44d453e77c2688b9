// The hotkey manager over the main window's actions.

#include "mainwindow/MainWindowHotkeys.h"

#include "mainwindow/MainWindow.h"

#include "app/widgets/HotkeyManager.h"
#include "core/AppContext.h"

namespace {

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
        connect(this, &QObject::destroyed, [] {
            if (TheHotkeyTable) TheHotkeyTable->Clear();
        });
    }
    SetupMainWindowActions(*TheHotkeyTable);
    LoadActionShortcuts(*TheHotkeyTable, HotkeyFilePath());
}
