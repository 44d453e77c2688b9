/*
 * Runs the application settings dialog and carries the result into the running window. The menu
 * and tool bar commands both end in one method, which notes some preferences, lets the dialog
 * write the live object and then compares. Font, simple mode, camera and palette follow-ups run
 * only on a difference, while units, autosave, button size and the start button's focus are set
 * again each time, after Cancel too.
 */
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/UiStyle.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "machine/widgets/JobControlWidget.h"
#include "ui/widgets/settings/AppSettingsDialog.h"
#include "ui/widgets/settings/SettingsTable.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>

void MainWindow::on_actionSettingsMenu_triggered()
{
    ShowSettingsDialog();
}
void MainWindow::on_actionSettingsTool_triggered()
{
    ShowSettingsDialog();
}

void MainWindow::ShowSettingsDialog()
{
    Preferences& prefs = *m_preferences;
    // Chooses the preference by the scaling flag at each call, so switching that flag in the
    // dialog can also count as a font change.
    const auto fontValue = [&prefs] {
        return prefs.envHighDpiScaling ? prefs.DisplayFontOffsetHDPI : prefs.DisplayFontHeight;
    };
    // These are copies because prefs is the live object the dialog writes to. They must be taken
    // before it opens.
    const bool simpleMode = prefs.SimpleMode;
    const bool defaultCamera = prefs.UseDefaultCameraCapture;
    const bool paletteLabels = prefs.ShowPaletteLabels;
    const float fontSize = fontValue();
    {
        // The dialog writes the preferences itself; Cancel undoes its previews.
        AppSettingsDialog dialog(SettingsPages(), nullptr);
        dialog.setStyleSheet(styleSheet());
        dialog.exec();
    }
    if (theApp.appApiManager && checkFirewallPrompt) checkFirewallPrompt();
    theApp.designUnits.SetType(prefs.units);

    const float newFontSize = fontValue();
    // A not-a-number value never compares equal, so it counts as a change.
    const bool fontChanged = !(newFontSize == fontSize);
    if (fontChanged) ApplyFontScale(newFontSize);
    sendLaserEvent(LE_VIEW_OPTIONS);
    sendLaserEvent(LE_UNITS_CHANGED);

    StopAutoSaveTimer();
    StartAutoSaveTimer();

    if (prefs.SimpleMode != simpleMode) {
        ui->tbArrangeLong->setVisible(!prefs.SimpleMode);
        ui->tbArrangement->setVisible(prefs.SimpleMode);
        ApplySimpleMode(prefs.SimpleMode);
    }
    if (prefs.UseDefaultCameraCapture != defaultCamera)
        ShowInfo(tr("Camera system change"),
            tr("The camera system change will not take effect until you restart %1").arg(tr("Quenmark")));
    if (prefs.ShowPaletteLabels != paletteLabels || fontChanged) {
        design->Palette().UpdateIcons();
        sendLaserEvent(LE_LAYERS_CHANGED);
    }
    ApplyToolButtonSize(prefs.envHighDpiScaling ? prefs.ToolButtonSizeHDPI : prefs.ToolButtonSize);
    // NoFocus keeps keyboard focus off the start button, so a key press cannot trigger it that
    // way.
    if (JobControlWidget* dock = jobControlDock())
        if (auto* start = dock->findChild<QPushButton*>(QStringLiteral("pbStart")))
            start->setFocusPolicy(prefs.NoStartKeyboardFocus ? Qt::NoFocus : Qt::StrongFocus);
    SetUnits(prefs.units);
}
