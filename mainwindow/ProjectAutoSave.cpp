#include "mainwindow/ProjectAutoSave.h"

#include "app/SafeFileWriter.h"
#include "mainwindow/AutoSaveFiles.h"
#include "project/Project.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

ProjectAutoSave::ProjectAutoSave(
    std::function<QString()> settingsDir, std::function<QString()> documentsDir, qint64 processId)
    : settingsDir(std::move(settingsDir))
    , documentsDir(std::move(documentsDir))
    , processId(processId)
{
}

ProjectAutoSave::~ProjectAutoSave() = default;
ProjectAutoSave::ProjectAutoSave(ProjectAutoSave&&) noexcept = default;
ProjectAutoSave& ProjectAutoSave::operator=(ProjectAutoSave&&) noexcept = default;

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
    const QString settings = settingsDir();
    const QString restorePath = AutoSaveFiles::RestoreFilePath(settings);
    const QString key = QDir::cleanPath(backupPath);
    const bool claimedNow = !Owns(key);
    if (claimedNow) {
        // The same name in another copy's record (two copies with one
        // project open, or a crashed copy's backup the next first start
        // offers) is that copy's work.
        for (const AutoSaveFiles::RestoreRecord& record : AutoSaveFiles::ReadRestoreRecords(restorePath)) {
            if (QDir::cleanPath(record.backupPath) == key) {
                if (error) *error = QStringLiteral("another copy of the program keeps its backup there");
                return false;
            }
        }
        std::unique_ptr<QLockFile> claim = ClaimRecord(settings, key);
        if (!claim) {
            if (error) *error = QStringLiteral("another running copy of the program writes that backup");
            return false;
        }
        ownBackups.emplace(key, std::move(claim));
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
        // A file of that name this run did not write is not its to remove.
        if (claimedNow) ownBackups.erase(key);
        if (error) *error = reason;
        return false;
    }
    MarkSaved();
    // Only a backup that is whole on disk may be offered at the next start.
    const AutoSaveFiles::RestoreRecord mine = AutoSaveFiles::RecordOf(project.fileName, backupPath);
    AutoSaveFiles::EditRestoreFile(restorePath, [&](QList<AutoSaveFiles::RestoreRecord>& records) {
        for (AutoSaveFiles::RestoreRecord& record : records) {
            if (QDir::cleanPath(record.backupPath) == key) {
                record = mine;
                return;
            }
        }
        records.append(mine);
    });
    return true;
}

void ProjectAutoSave::RemoveFiles()
{
    if (!ownBackups.empty()) {
        const bool edited = AutoSaveFiles::EditRestoreFile(
            AutoSaveFiles::RestoreFilePath(settingsDir()), [&](QList<AutoSaveFiles::RestoreRecord>& records) {
                records.removeIf(
                    [&](const AutoSaveFiles::RestoreRecord& record) { return Owns(record.backupPath); });
            });
        for (const auto& own : ownBackups)
            RemoveBackup(own.first);
        // A record still there stays this copy's, for its next write or
        // removal to mend; no other copy may take it for its own meanwhile.
        if (edited) ownBackups.clear();
    }
    backupPath.clear();
}

void ProjectAutoSave::LeaveForNextStart()
{
    ownBackups.clear();
    backupPath.clear();
}

void ProjectAutoSave::RemoveBackup(const QString& backup)
{
    QFile::remove(backup);
    QFile::remove(backup + QStringLiteral(".old"));
}

void ProjectAutoSave::TakeOver(const QString& backup, std::unique_ptr<QLockFile> claim)
{
    ownBackups[QDir::cleanPath(backup)] = std::move(claim);
}

bool ProjectAutoSave::Owns(const QString& backup) const
{
    return ownBackups.count(QDir::cleanPath(backup)) > 0;
}

std::unique_ptr<QLockFile> ProjectAutoSave::ClaimRecord(const QString& settingsDir, const QString& backup)
{
    auto claim = std::make_unique<QLockFile>(AutoSaveFiles::RecordLockPath(settingsDir, backup));
    // Held for as long as the copy runs: never stale by age, only once its
    // process has gone.
    claim->setStaleLockTime(0);
    if (!claim->tryLock(0)) return nullptr;
    return claim;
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
