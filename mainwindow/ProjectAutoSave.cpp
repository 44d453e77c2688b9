#include "mainwindow/ProjectAutoSave.h"

#include "app/LockFiles.h"
#include "app/SafeFileWriter.h"
#include "mainwindow/AutoSaveFiles.h"
#include "project/Project.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace {

const QString UntitledKey = QStringLiteral("<untitled>");

// Names tried for one copy's backup, and for a file moved aside, before the
// auto-save gives up.
constexpr int MaxNames = 100;

} // namespace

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
    const QString project
        = AutoSaveFiles::IsUntitled(projectPath) ? UntitledKey : QDir::cleanPath(projectPath);
    if (project == chosenFor && !backupPath.isEmpty()) return;
    chosenFor = project;
    awayFromProject = false;
    awayNotice.clear();
    backupPath = AutoSaveFiles::BackupPath(projectPath, processId, documentsDir(), 0);
}

bool ProjectAutoSave::Write(Project& project, int saveVersion, QString* error)
{
    if (backupPath.isEmpty()) ChooseBackup(project.fileName);
    if (offerPending && !Owns(backupPath)) {
        if (error) *error = QStringLiteral("the backup of an earlier run waits to be offered");
        return false;
    }
    QString why;
    if (WriteBackup(project, saveVersion, &why)) return true;
    if (chosenFor == UntitledKey || awayFromProject) {
        if (error) *error = why;
        return false;
    }
    // The project's folder cannot take its backup (a read-only share or
    // mount, another user's folder, a drive gone, a full disk): the work goes
    // where an untitled project's does, under a record naming the project.
    const QString beside = backupPath;
    awayFromProject = true;
    backupPath = AutoSaveFiles::BackupPath(QString(), processId, documentsDir(), 0);
    QString awayWhy;
    if (!WriteBackup(project, saveVersion, &awayWhy)) {
        awayFromProject = false;
        backupPath = beside;
        if (error) *error = why + QStringLiteral("; ") + awayWhy;
        return false;
    }
    qWarning().noquote() << QStringLiteral(
        "Auto-save: the folder of %1 cannot take its backup (%2) - the backup "
        "goes to %3")
                                .arg(project.fileName, why, backupPath);
    awayNotice = backupPath;
    return true;
}

bool ProjectAutoSave::WriteBackup(Project& project, int saveVersion, QString* error)
{
    bool claimedNow = false;
    if (!Owns(backupPath)) {
        if (!Settle(claimedNow, error)) return false;
    } else if (QString why; !ClearWayFor(backupPath, &ownBackups.at(QDir::cleanPath(backupPath)), &why)) {
        if (error) *error = backupPath + QStringLiteral(": ") + why;
        return false;
    }
    const QString key = QDir::cleanPath(backupPath);

    // The backup's write must not change the version the project was read in.
    const qint32 version = project.formatVersion;
    // A fresh account may have no documents folder yet; a saved project's
    // folder is the user's, and is never made here.
    if (chosenFor == UntitledKey || awayFromProject) QDir().mkpath(QFileInfo(backupPath).absolutePath());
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
    OwnBackup& own = ownBackups.at(key);
    Version written;
    // Every version is kept: the ".old" of a later write may be any of them
    // once someone else's file came between.
    if (VersionOf(backupPath, written)) own.versions.append(written);
    MarkSaved();

    // Only a backup that is whole on disk may be offered at the next start,
    // and only under a lock this copy holds: a record without one would be
    // offered while the copy still runs.
    if (!own.claim) {
        qWarning().noquote() << "Restore file not written:" << own.unrecorded;
        return true;
    }
    const AutoSaveFiles::RestoreRecord mine = AutoSaveFiles::RecordOf(project.fileName, backupPath);
    AutoSaveFiles::EditRestoreFile(
        AutoSaveFiles::RestoreFilePath(settingsDir()), [&](QList<AutoSaveFiles::RestoreRecord>& records) {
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

bool ProjectAutoSave::Settle(bool& claimed, QString* error)
{
    const QString settings = settingsDir();
    const QList<AutoSaveFiles::RestoreRecord> records
        = AutoSaveFiles::ReadRestoreRecords(AutoSaveFiles::RestoreFilePath(settings));
    const QString project = chosenFor == UntitledKey || awayFromProject ? QString() : chosenFor;
    const QString documents = documentsDir();
    const QString first = AutoSaveFiles::BackupPath(project, processId, documents, 0);
    // Why the first name was passed over, for the log.
    QString passedOver;
    for (int attempt = 0; attempt < MaxNames; ++attempt) {
        const QString path = AutoSaveFiles::BackupPath(project, processId, documents, attempt);
        const QString key = QDir::cleanPath(path);
        if (Owns(key)) {
            backupPath = path;
            return true;
        }
        // The same name in another copy's record (two copies with one
        // project open, or a crashed copy's backup the next first start
        // offers, or one whose drive was away then) is that copy's work. A
        // backup declined at an earlier start is the program's own while it
        // is the file declined.
        const auto recorded
            = std::find_if(records.begin(), records.end(), [&](const AutoSaveFiles::RestoreRecord& record) {
                  return QDir::cleanPath(record.backupPath) == key;
              });
        if (recorded != records.end()) {
            if (!recorded->declined) {
                if (passedOver.isEmpty())
                    passedOver = QStringLiteral("the restore file names it for another copy of the program, "
                                                "running or ended without a save");
                continue;
            }
            Version there;
            if (AutoSaveFiles::IsTheFileDeclined(*recorded) && VersionOf(path, there)) declined[key] = there;
        }
        bool heldElsewhere = false;
        QString why;
        std::unique_ptr<LockFiles::Lock> claim = ClaimRecord(settings, key, &heldElsewhere, &why);
        if (!claim && heldElsewhere) {
            if (passedOver.isEmpty())
                passedOver = QStringLiteral("another copy of the program that runs holds it");
            continue;
        }
        QString inTheWay;
        if (!ClearWayFor(path, nullptr, &inTheWay)) {
            if (passedOver.isEmpty()) passedOver = inTheWay;
            continue;
        }
        if (attempt > 0)
            qInfo().noquote() << "Auto-save:" << first << "is taken:" << passedOver
                              << "- this copy's backup goes to" << path;
        OwnBackup& own = ownBackups[key];
        own.claim = std::move(claim);
        own.unrecorded = why;
        // A declined backup there is replaced, and its ".old" goes with the
        // backup as any of this run's versions.
        if (const auto declinedHere = declined.find(key); declinedHere != declined.end()) {
            own.versions.append(declinedHere->second);
            declined.erase(declinedHere);
        }
        backupPath = path;
        claimed = true;
        return true;
    }
    if (error) *error = QStringLiteral("no name left beside %1 for this copy's backup").arg(first);
    return false;
}

bool ProjectAutoSave::ClearWayFor(const QString& path, const OwnBackup* own, QString* why)
{
    Version there;
    if (!VersionOf(path, there)) return true;
    if (own && own->versions.contains(there)) return true;
    const auto declinedHere = declined.find(QDir::cleanPath(path));
    if (declinedHere != declined.end() && declinedHere->second == there) return true;
    // Someone's own file under that name (a copy made by hand, another
    // design): it is never written over, nor removed with the backup.
    QString reason;
    for (int attempt = 1; attempt <= MaxNames; ++attempt) {
        const QString aside = AutoSaveFiles::KeptAsidePath(path, attempt);
        const QFileInfo taken(aside);
        if (taken.exists() || taken.isSymLink()) continue;
        QFile file(path);
        if (file.rename(aside)) {
            qWarning().noquote() << "Auto-save: a file the program did not write was at" << path
                                 << "- moved to" << aside;
            return true;
        }
        reason = QStringLiteral("a file the program did not write is there and cannot be moved to %1: %2")
                     .arg(aside, file.errorString());
        break;
    }
    if (reason.isEmpty())
        reason
            = QStringLiteral("a file the program did not write is there, and every name to move it to, %1 to "
                             "%2, is taken")
                  .arg(QFileInfo(AutoSaveFiles::KeptAsidePath(path, 1)).fileName(),
                      QFileInfo(AutoSaveFiles::KeptAsidePath(path, MaxNames)).fileName());
    qWarning().noquote() << "Auto-save:" << path << "-" << reason;
    if (why) *why = reason;
    return false;
}

void ProjectAutoSave::RemoveFiles()
{
    if (!ownBackups.empty()) {
        const QString restorePath = AutoSaveFiles::RestoreFilePath(settingsDir());
        const auto mine = [&](const AutoSaveFiles::RestoreRecord& record) { return Owns(record.backupPath); };
        const QList<AutoSaveFiles::RestoreRecord> records = AutoSaveFiles::ReadRestoreRecords(restorePath);
        const bool edited = std::none_of(records.begin(), records.end(), mine)
            || AutoSaveFiles::EditRestoreFile(
                restorePath, [&](QList<AutoSaveFiles::RestoreRecord>& all) { all.removeIf(mine); });
        for (const auto& [backup, own] : ownBackups)
            RemoveBackup(backup, own);
        // A record still there stays this copy's, for its next write or
        // removal to mend; no other copy may take it for its own meanwhile.
        if (edited) ownBackups.clear();
    }
    backupPath.clear();
    chosenFor.clear();
    awayFromProject = false;
    awayNotice.clear();
}

void ProjectAutoSave::LeaveForNextStart()
{
    ownBackups.clear();
    backupPath.clear();
    chosenFor.clear();
    awayFromProject = false;
    awayNotice.clear();
}

QString ProjectAutoSave::TakeAwayNotice()
{
    return std::exchange(awayNotice, QString());
}

void ProjectAutoSave::RemoveUnfinished(
    const QString& settingsDir, const QString& folder, const QString& projectPath)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList({ QStringLiteral("*.qnpj.new") }, QDir::Files | QDir::Hidden)) {
        const QString backup = dir.filePath(name.chopped(4));
        if (!AutoSaveFiles::IsBackupName(projectPath, backup)) continue;
        // A copy writing it holds the claim on its record from before the
        // write: one that can be claimed was cut short.
        if (ClaimRecord(settingsDir, backup)) SafeFileWriter::removeUnfinished(backup);
    }
}

void ProjectAutoSave::RemoveBackup(const QString& backup, const OwnBackup& own)
{
    for (const QString& path : { backup, backup + QStringLiteral(".old") }) {
        if (IsOwnVersion(own, path)) QFile::remove(path);
    }
}

bool ProjectAutoSave::IsOwnVersion(const OwnBackup& own, const QString& path)
{
    Version version;
    return VersionOf(path, version) && own.versions.contains(version);
}

bool ProjectAutoSave::VersionOf(const QString& path, Version& version)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    version.device = quint64(info.st_dev);
    version.inode = quint64(info.st_ino);
    version.size = qint64(info.st_size);
    version.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

void ProjectAutoSave::TakeOver(
    const QString& projectPath, const QString& backup, std::unique_ptr<LockFiles::Lock> claim)
{
    const QString key = QDir::cleanPath(backup);
    OwnBackup& own = ownBackups[key];
    own.claim = std::move(claim);
    own.versions.clear();
    // The earlier version its last write kept is that run's too.
    for (const QString& path : { backup, backup + QStringLiteral(".old") }) {
        Version version;
        if (VersionOf(path, version)) own.versions.append(version);
    }
    declined.erase(key);
    // The project's auto-saves go on in the backup it came from, under the
    // record the offer found.
    backupPath = backup;
    const bool untitled = AutoSaveFiles::IsUntitled(projectPath);
    chosenFor = untitled ? UntitledKey : QDir::cleanPath(projectPath);
    awayFromProject = !untitled
        && QDir::cleanPath(QFileInfo(backup).absolutePath())
            != QDir::cleanPath(QFileInfo(projectPath).absolutePath());
    awayNotice.clear();
}

void ProjectAutoSave::Declined(const QString& backup)
{
    Version version;
    if (VersionOf(backup, version)) declined[QDir::cleanPath(backup)] = version;
}

bool ProjectAutoSave::Owns(const QString& backup) const
{
    return ownBackups.count(QDir::cleanPath(backup)) > 0;
}

std::unique_ptr<LockFiles::Lock> ProjectAutoSave::ClaimRecord(
    const QString& settingsDir, const QString& backup, bool* heldElsewhere, QString* why)
{
    auto claim = std::make_unique<LockFiles::Lock>(AutoSaveFiles::RecordLockPath(settingsDir, backup));
    if (claim->tryLock()) return claim;
    if (heldElsewhere) *heldElsewhere = claim->error() == LockFiles::Lock::Error::Held;
    if (why) *why = LockFiles::FailureText(*claim);
    return nullptr;
}

void ProjectAutoSave::MarkSaved()
{
    lastSave = QDateTime::currentSecsSinceEpoch();
}
