#include "mainwindow/ProjectAutoSave.h"

#include "app/SafeFileWriter.h"
#include "mainwindow/AutoSaveFiles.h"
#include "project/Project.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

ProjectAutoSave::ProjectAutoSave(
    std::function<QString()> settingsDir, std::function<QString()> documentsDir, qint64 processId)
    : settingsDir(std::move(settingsDir))
    , documentsDir(std::move(documentsDir))
    , processId(processId)
{
}

void ProjectAutoSave::ChooseBackup(const QString& projectPath)
{
    untitled = AutoSaveFiles::IsUntitled(projectPath);
    if (untitled) {
        if (backupPath.isEmpty()) backupPath = AutoSaveFiles::UntitledBackupPath(processId, documentsDir());
    } else {
        backupPath = AutoSaveFiles::ProjectBackupPath(projectPath);
    }
}

bool ProjectAutoSave::Write(Project& project, int saveVersion, QString* error)
{
    if (offerPending) {
        if (error) *error = QStringLiteral("the backup of an earlier run waits to be offered");
        return false;
    }
    // The backup's write must not change the version the project was read in.
    const qint32 version = project.formatVersion;
    // A fresh account may have no documents folder yet; a saved project's
    // folder is the user's, and is never made here.
    if (untitled) QDir().mkpath(QFileInfo(backupPath).absolutePath());
    QString reason;
    const SafeFileWriter::Outcome result = SafeFileWriter::replace(
        backupPath, [&](QIODevice& device) { return project.Save(&device, saveVersion, QString()); },
        &reason);
    project.formatVersion = version;
    if (result != SafeFileWriter::Outcome::Written) {
        if (error) *error = reason;
        return false;
    }
    if (!ownBackups.contains(backupPath)) ownBackups << backupPath;
    MarkSaved();
    // Only a backup that is whole on disk may be offered at the next start.
    QSaveFile restore(AutoSaveFiles::RestoreFilePath(settingsDir()));
    const QByteArray text = AutoSaveFiles::RestoreText(project.fileName, backupPath);
    if (!restore.open(QIODevice::WriteOnly) || restore.write(text) != text.size() || !restore.commit())
        qWarning() << "Restore file not written:" << restore.errorString();
    return true;
}

void ProjectAutoSave::RemoveFiles()
{
    QString project, named;
    if (AutoSaveFiles::ReadRestoreFile(AutoSaveFiles::RestoreFilePath(settingsDir()), project, named)
        && ownBackups.contains(named))
        RemoveRestoreFile();
    for (const QString& backup : std::as_const(ownBackups))
        RemoveBackup(backup);
    ownBackups.clear();
    backupPath.clear();
}

void ProjectAutoSave::RemoveBackup(const QString& backup)
{
    QFile::remove(backup);
    QFile::remove(backup + QStringLiteral(".old"));
}

void ProjectAutoSave::TakeOver(const QString& backup)
{
    if (!ownBackups.contains(backup)) ownBackups << backup;
}

void ProjectAutoSave::RemoveRestoreFile() const
{
    RemoveRestoreFile(settingsDir());
}

void ProjectAutoSave::RemoveRestoreFile(const QString& settingsDir)
{
    QFile file(AutoSaveFiles::RestoreFilePath(settingsDir));
    if (file.exists() && !file.remove()) qWarning() << "Failed to remove restore file!" << file.errorString();
}

void ProjectAutoSave::MarkSaved()
{
    lastSave = QDateTime::currentSecsSinceEpoch();
}
