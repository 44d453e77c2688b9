#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/UiStyle.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "ui/widgets/settings/AppSettingsDialog.h"
#include "ui/widgets/settings/SettingsTable.h"

#include <QApplication>
#include <QProcess>
#include <QToolBar>

void MainWindow::on_actionSettingsMenu_triggered() { ShowSettingsDialog(); }
void MainWindow::on_actionSettingsTool_triggered() { ShowSettingsDialog(); }

void MainWindow::ShowSettingsDialog()
{
    const float fontSize = m_preferences->DisplayFontHeight;
    {
        AppSettingsDialog dialog(SettingsPages(), nullptr);
        dialog.setStyleSheet(styleSheet());
        dialog.exec();
    }
    // The previews were undone on Cancel; what was kept is applied again.
    if (m_preferences->DisplayFontHeight != fontSize) ApplyFontScale(m_preferences->DisplayFontHeight);
    ApplyToolButtonSize(m_preferences->ToolButtonSize);
    sendLaserEvent(LE_VIEW_OPTIONS);
    sendLaserEvent(LE_UNITS_CHANGED);
}

void MainWindow::ReloadShxFonts()
{
    LoadShxFonts();
}

void MainWindow::RestartRestServers()
{
    // No application API server runs in this build.
}

void MainWindow::RequestRestart()
{
    RequestRestart(true, false);
}
