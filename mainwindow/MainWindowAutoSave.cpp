// The auto-save of a modified project into a backup file and the restore
// file that lets the next start offer it after a crash.

#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "project/Project.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>

ProjectAutoSave MainWindow::MakeAutoSave()
{
    return ProjectAutoSave(
        [] { return GetSettingsDir(); }, [] { return GetDocumentsDir(); }, QApplication::applicationPid());
}

void MainWindow::AutoSaveTick()
{
    if (!m_preferences || !m_project || !m_project->modified) return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A due save waits for the dialog, which may be editing the project.
    if (QApplication::activeModalWidget()) {
        autoSave.Postpone(10);
        return;
    }
    if (m_preferences->AutoSaveSeconds != 0 && now - autoSave.LastSave() >= m_preferences->AutoSaveSeconds)
        DoAutoSave();
}

void MainWindow::DoAutoSave()
{
    if (!m_project) return;
    if (!m_project->modified) {
        autoSave.MarkSaved();
        return;
    }
    StopAutoSaveTimer();
    autoSave.ChooseBackup(m_project->fileName);
    qInfo() << "DoAutoSave:" << autoSave.BackupPath();
    ShowHighlitMessage(tr("Auto-save in progress..."), true);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QString error;
    if (!autoSave.Write(*m_project, m_preferences->ProjectSaveVersion, &error))
        qWarning() << "Auto-save failed:" << error;

    ClearHighlitMessage_Slot();
    if (!autoSaveTimerId && m_preferences->AutoSaveSeconds > 0) StartAutoSaveTimer();
}

void MainWindow::RemoveRestoreFiles()
{
    autoSave.RemoveFiles();
}

void MainWindow::RemoveRestoreFile()
{
    ProjectAutoSave::RemoveRestoreFile(GetSettingsDir());
}
