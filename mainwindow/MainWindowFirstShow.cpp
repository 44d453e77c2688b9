// The window's side of the first show (window/FirstShow.h), and the crash
// recovery.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/SingleInstance.h"
#include "app/widgets/MessageBoxes.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "mainwindow/AutoSaveFiles.h"
#include "mainwindow/window/WindowShell.h"
#include "project/Project.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <utility>

class WindowFirstShowHost final : public FirstShowHost
{
public:
    explicit WindowFirstShowHost(MainWindow& window)
        : window(window)
    {
    }

    QWidget* FirstShowParent() override { return &window; }
    void ApplyStartupFontScale() override
    {
        const Preferences& prefs = *window.m_preferences;
        window.ApplyFontScale(
            prefs.envHighDpiScaling ? prefs.DisplayFontOffsetHDPI : prefs.DisplayFontHeight);
    }
    void SelectStartupDevice() override { window.SelectStartupDevice(); }
    void OpenStartupFile(const QString& path) override { window.LoadProject(path, true, true); }
    bool PreferencesWereMissing() const override { return window.prefsWereMissing; }
    void ForgetMissingPreferences() override { window.prefsWereMissing = false; }
    void OpenFirstRunHelp() override { window.ui->actionHelp_and_Notes->trigger(); }
    bool TakeShxFolderMissing() override { return std::exchange(window.shxFolderMissing, false); }
    QString ShxFolder() const override { return window.m_preferences->SHXPath; }
    void ScheduleChecks() override
    {
        QTimer::singleShot(0, &window, [&window = window] {
            window.postShowSettingsChecks();
            if (!window.RestartRequested()) window.runStartupChecks();
        });
    }
    void RebuildProfilesMenu() override { window.RebuildProfilesMenu(); }
    void SetupRest() override { window.SetupRest(); }

private:
    MainWindow& window;
};

std::unique_ptr<FirstShowHost> MakeWindowFirstShowHost(MainWindow& window)
{
    return std::make_unique<WindowFirstShowHost>(window);
}

QString MainWindow::FileFromArguments(const QStringList& arguments)
{
    return ::FileFromArguments(arguments);
}

void MainWindow::main_first_shown()
{
    // Two questions never stand on each other: the start-up work begins once
    // the window-size question has its answer.
    if (displayChecks.LowResolutionQuestionPending()) {
        QTimer::singleShot(50, this, &MainWindow::main_first_shown);
        return;
    }
    if (displayChecks.RestartRequested()) return;
    RunFirstShow(QCoreApplication::arguments());
}

void MainWindow::RunFirstShow(const QStringList& arguments)
{
    shell->firstShow.Run(arguments);
}

bool MainWindow::OfferRestoreFromBackup()
{
    // A second instance would offer the first one's backup.
    if (!IsFirstInstance()) return false;
    const QString restorePath = AutoSaveFiles::RestoreFilePath(GetSettingsDir());
    {
        QFile file(restorePath);
        if (!file.open(QIODevice::ReadOnly)) return false;
    }
    bool loaded = false;
    QString projectPath, backupPath;
    if (AutoSaveFiles::ReadRestoreFile(restorePath, projectPath, backupPath) && QFile::exists(backupPath)
        && ShowQuestion(tr("Restore File Found"),
            tr("It appears your last project wasn't closed properly, but we have a backup.\nWould you "
               "like to load it?\nProject: %1")
                .arg(projectPath),
            true, false, this)) {
        LoadProject(backupPath, false, true);
        if (m_project) {
            // Saving goes to the project's own file, not over the backup; a
            // project never saved stays without one, so that Save asks.
            m_project->fileName = projectPath == QLatin1String("<untitled>") ? QString() : projectPath;
            m_project->modified = true;
        }
        sendLaserEvent(LE_PROJECT_REPLACED);
        sendLaserEvent(LE_REDRAW);
        loaded = true;
    }
    // Read once: a backup refused now is not offered again.
    RemoveRestoreFile();
    return loaded;
}
