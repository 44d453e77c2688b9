// The start-up work that needs the window on screen and a running event
// loop: the file of the command line, the first-run help, then the display
// and start-up checks; the crash recovery.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/SingleInstance.h"
#include "app/widgets/MessageBoxes.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "mainwindow/AutoSaveFiles.h"
#include "project/Project.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QTimer>

QString MainWindow::FileFromArguments(const QStringList& arguments)
{
    // The start-up acts on these itself; "--prefsdir" takes the next argument.
    static const QStringList options { QStringLiteral("-l"), QStringLiteral("-p"), QStringLiteral("-d"),
        QStringLiteral("--prefsdir"), QStringLiteral("--forcenew") };
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (options.contains(arguments.at(i))) continue;
        if (arguments.at(i).startsWith(QLatin1String("--memory-diagnostic"))) continue;
        if (i > 0 && arguments.at(i - 1) == QLatin1String("--prefsdir")) continue;
        positional << arguments.at(i);
    }
    return positional.size() > 1 ? positional.last() : QString();
}

void MainWindow::main_first_shown()
{
    // Two questions never stand on each other: the start-up work begins once
    // the window-size question has its answer.
    if (lowResolutionQuestionPending) {
        QTimer::singleShot(50, this, &MainWindow::main_first_shown);
        return;
    }
    if (restartRequested) return;
    RunFirstShow(QCoreApplication::arguments());
}

void MainWindow::RunFirstShow(const QStringList& arguments)
{
    if (DebugLogEnabled) qDebug() << "Main window showing";
    ApplyFontScale(m_preferences->envHighDpiScaling ? m_preferences->DisplayFontOffsetHDPI
                                                    : m_preferences->DisplayFontHeight);
    SelectStartupDevice();

    // Paths are opened as given: there are no short names to expand here.
    const QString path = FileFromArguments(arguments);
    if (!path.isEmpty()) LoadProject(path, true, true);

    if (prefsWereMissing && !VendorEditFileExists()) {
        ui->actionHelp_and_Notes->trigger();
        prefsWereMissing = false;
    }
    if (shxFolderMissing) {
        shxFolderMissing = false;
        ShowCritical(tr("SHX Font Load"),
            tr("SHX Font directory unavailable or does not exist: ") + m_preferences->SHXPath, false, false,
            this);
    }
    // The display check may restart the program at once; the start-up
    // checks follow it otherwise.
    QTimer::singleShot(0, this, [this] {
        postShowSettingsChecks();
        if (!restartRequested) runStartupChecks();
    });
    RebuildProfilesMenu();
    SetupRest();
    if (DebugLogEnabled) qDebug() << "Show window complete";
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
