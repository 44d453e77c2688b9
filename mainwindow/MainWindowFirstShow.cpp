// The window's side of the first show (window/FirstShow.h).

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "mainwindow/machine/JobControlLink.h"
#include "mainwindow/window/WindowShell.h"

#include <QCoreApplication>
#include <QTimer>

// Carries the main window's part of the first show: the host passes each step of the start-up
// sequence on to the window, its machine side, its form or its preferences. main_first_shown holds
// the sequence back while the window-size question is open and drops it when a restart is
// requested. Otherwise RunFirstShow hands the program's arguments to the shell's firstShow object.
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
        // ApplyFontScale reads its argument in two ways, so the preference has to match the
        // scaling mode: an offset to the measured font with high-DPI scaling, a pixel size without
        // it.
        const Preferences& prefs = *window.m_preferences;
        window.ApplyFontScale(
            prefs.envHighDpiScaling ? prefs.DisplayFontOffsetHDPI : prefs.DisplayFontHeight);
    }
    void SelectStartupDevice() override { window.machine->JobControl().SelectStartupDevice(); }
    void OpenStartupFile(const QString& path) override { window.LoadProject(path, true, true); }
    bool PreferencesWereMissing() const override { return window.prefsWereMissing; }
    void ForgetMissingPreferences() override { window.prefsWereMissing = false; }
    void OpenFirstRunHelp() override { window.ui->actionHelp_and_Notes->trigger(); }
    QString ShxFolder() const override { return window.m_preferences->SHXPath; }
    void ScheduleChecks() override
    {
        // The zero delay lets the current event finish before the checks run. The window is the
        // timer's context object, so a pending call is dropped if the window is destroyed first.
        // The restart flag is read after the settings checks, so a restart requested by then skips
        // the start-up checks.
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

bool MainWindow::ShxFolderMissing() const
{
    return shell->firstShow.ShxFolderMissing();
}

void MainWindow::main_first_shown()
{
    // Two questions never stand on each other: the start-up work begins once
    // the window-size question has its answer.
    if (displayChecks.LowResolutionQuestionPending()) {
        // Comes back to this method every 50 ms until the question is answered, without blocking
        // the event loop.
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
