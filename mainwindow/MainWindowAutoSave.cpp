// The auto-save of a modified project into a backup file and the restore
// file that lets the next start offer it after a crash.

#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "app/SafeFileWriter.h"
#include "app/SettingsPaths.h"
#include "mainwindow/AutoSaveFiles.h"
#include "project/Project.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSaveFile>

void MainWindow::AutoSaveTick()
{
    if (!m_preferences || !m_project || !m_project->modified) return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A due save waits for the dialog, which may be editing the project.
    if (QApplication::activeModalWidget()) {
        autoSaveStart += 10;
        return;
    }
    if (m_preferences->AutoSaveSeconds != 0 && now - autoSaveStart >= m_preferences->AutoSaveSeconds) DoAutoSave();
}

void MainWindow::DoAutoSave()
{
    if (!m_project) return;
    if (!m_project->modified) {
        autoSaveStart = QDateTime::currentSecsSinceEpoch();
        return;
    }
    StopAutoSaveTimer();
    if (AutoSaveFiles::IsUntitled(m_project->fileName)) {
        if (autoSavePath.isEmpty())
            autoSavePath = AutoSaveFiles::UntitledBackupPath(QApplication::applicationPid(), GetDocumentsDir());
    } else {
        autoSavePath = AutoSaveFiles::ProjectBackupPath(m_project->fileName);
    }
    qInfo() << "DoAutoSave:" << autoSavePath;
    ShowHighlitMessage(tr("Auto-save in progress..."), true);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const qint32 version = m_project->formatVersion;
    QString error;
    const SafeFileWriter::Outcome result = SafeFileWriter::replace(
        autoSavePath,
        [&](QIODevice& device) { return m_project->Save(&device, m_preferences->ProjectSaveVersion, QString()); },
        &error);
    m_project->formatVersion = version;
    if (result == SafeFileWriter::Outcome::Written) {
        autoSaveStart = QDateTime::currentSecsSinceEpoch();
        // Only a backup that is whole on disk may be offered at the next start.
        QSaveFile restore(AutoSaveFiles::RestoreFilePath(GetSettingsDir()));
        const QByteArray text = AutoSaveFiles::RestoreText(m_project->fileName, autoSavePath);
        if (!restore.open(QIODevice::WriteOnly) || restore.write(text) != text.size() || !restore.commit())
            qWarning() << "Restore file not written:" << restore.errorString();
    } else {
        qWarning() << "Auto-save failed:" << error;
    }

    ClearHighlitMessage_Slot();
    if (!autoSaveTimerId && m_preferences->AutoSaveSeconds > 0) StartAutoSaveTimer();
}

void MainWindow::RemoveRestoreFiles()
{
    RemoveRestoreFile();
    if (!autoSavePath.isEmpty()) {
        // With the backup goes the earlier backup that its writes kept.
        QFile::remove(autoSavePath);
        QFile::remove(autoSavePath + QStringLiteral(".old"));
        autoSavePath.clear();
    }
}

void MainWindow::RemoveRestoreFile()
{
    QFile file(AutoSaveFiles::RestoreFilePath(GetSettingsDir()));
    if (file.exists() && !file.remove()) qWarning() << "Failed to remove restore file!" << file.errorString();
}
