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

void ProjectAutoSave::SetFallbacks(
    std::function<QStringList()> backupFolders, std::function<QString()> recordFolder)
{
    fallbackFolders = std::move(backupFolders);
    recordFallback = std::move(recordFolder);
}

QStringList ProjectAutoSave::AwayFolders() const
{
    QStringList folders { documentsDir() };
    if (fallbackFolders) folders += fallbackFolders();
    folders.removeAll(QString());
    folders.removeDuplicates();
    return folders;
}

QStringList ProjectAutoSave::RecordFolders() const
{
    QStringList folders { settingsDir() };
    if (recordFallback) folders << recordFallback();
    folders.removeAll(QString());
    folders.removeDuplicates();
    return folders;
}

QStringList ProjectAutoSave::Places() const
{
    QStringList places = AwayFolders();
    if (chosenFor != UntitledKey) places.prepend(QString());
    return places;
}

QString ProjectAutoSave::PathAt(const QString& folder) const
{
    if (folder.isEmpty()) return AutoSaveFiles::BackupPath(chosenFor, processId, QString(), 0);
    return AutoSaveFiles::BackupPath(QString(), processId, folder, 0);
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
    awayNotice.clear();
    placeFolder = project == UntitledKey ? documentsDir() : QString();
    backupPath = PathAt(placeFolder);
}

bool ProjectAutoSave::Write(Project& project, int saveVersion, QString* error)
{
    if (backupPath.isEmpty()) ChooseBackup(project.fileName);
    if (offerPending && !Owns(backupPath)) {
        if (error) *error = QStringLiteral("the backup of an earlier run waits to be offered");
        return false;
    }
    // From the place the last backup went to on, then the ones before it: a
    // project's folder that came back is used again once the others fail.
    QStringList places = Places();
    if (!places.contains(placeFolder)) places.prepend(placeFolder);
    const qsizetype start = std::max<qsizetype>(places.indexOf(placeFolder), 0);
    const QString before = backupPath;
    const QString beforeFolder = placeFolder;
    QStringList whys;
    for (qsizetype n = 0; n < places.size(); ++n) {
        const QString& folder = places.at((start + n) % places.size());
        if (n > 0 || folder != placeFolder) {
            placeFolder = folder;
            backupPath = PathAt(folder);
        }
        QString why;
        if (!WriteBackup(project, saveVersion, &why)) {
            whys << why;
            continue;
        }
        if (n > 0) {
            qWarning().noquote() << QStringLiteral(
                "Auto-save: the folder of %1 cannot take its backup (%2) - "
                "the backup goes to %3")
                                        .arg(AutoSaveFiles::IsUntitled(project.fileName) ? UntitledKey
                                                                                         : project.fileName,
                                            whys.join(QStringLiteral("; ")), backupPath);
            awayNotice = backupPath;
        }
        return true;
    }
    placeFolder = beforeFolder;
    backupPath = before;
    if (error) *error = whys.join(QStringLiteral("; "));
    return false;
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
    if (!placeFolder.isEmpty()) QDir().mkpath(placeFolder);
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
    const bool recorded = AutoSaveFiles::EditRestoreFile(
        AutoSaveFiles::RestoreFilePath(own.recordFolder), [&](QList<AutoSaveFiles::RestoreRecord>& records) {
            for (AutoSaveFiles::RestoreRecord& record : records) {
                if (QDir::cleanPath(record.backupPath) == key) {
                    record = mine;
                    return;
                }
            }
            records.append(mine);
        });
    // One record a project: the new one stands, the earlier ones go.
    if (recorded) RemoveSuperseded(key, QString());
    return true;
}

bool ProjectAutoSave::RemoveSuperseded(const QString& keep, const QString& projectPath)
{
    bool removed = true;
    if (keep.isEmpty()) {
        for (auto it = leftBehind.begin(); it != leftBehind.end();) {
            OwnBackup was;
            was.versions = it->second.versions;
            RemoveBackup(it->first, was);
            it = QFileInfo(QFileInfo(it->first).absolutePath()).isDir() && !IsOwnVersion(was, it->first)
                ? leftBehind.erase(it)
                : std::next(it);
        }
    }
    for (auto it = ownBackups.begin(); it != ownBackups.end();) {
        if (it->first == keep) {
            ++it;
            continue;
        }
        const QString backup = it->first;
        OwnBackup& own = it->second;
        RemoveBackup(backup, own);
        const bool reachable = QFileInfo(QFileInfo(backup).absolutePath()).isDir();
        // Its place refuses the removal (a share turned read-only): the
        // record stays, declined, until the file can go; without it the
        // file would be nobody's, and set aside as the user's.
        const bool refused = reachable && IsOwnVersion(own, backup);
        QString recordedFor;
        bool gone = !own.claim;
        if (own.claim)
            gone = AutoSaveFiles::EditRestoreFile(AutoSaveFiles::RestoreFilePath(own.recordFolder),
                [&](QList<AutoSaveFiles::RestoreRecord>& records) {
                    for (qsizetype i = records.size() - 1; i >= 0; --i) {
                        AutoSaveFiles::RestoreRecord& record = records[i];
                        if (QDir::cleanPath(record.backupPath) != backup) continue;
                        recordedFor = record.projectPath;
                        if (!refused || !AutoSaveFiles::MarkDeclined(record)) records.removeAt(i);
                    }
                });
        // A backup whose place is away now (a stick pulled), or one with no
        // record whose place refuses, goes once it can, at the save or
        // close; a declined record keeps it known after that.
        if (!reachable || (refused && !own.claim))
            leftBehind[backup]
                = { own.versions, recordedFor.isEmpty() ? QString() : own.recordFolder, recordedFor };
        // A record still there stays this copy's, for its next write or
        // removal to mend; no other copy may take it for its own meanwhile.
        if (gone) {
            it = ownBackups.erase(it);
        } else {
            removed = false;
            ++it;
        }
    }
    // What the user declined of this project at an offer is older than what
    // was kept or saved since.
    const QString project = AutoSaveFiles::ProjectKey(!projectPath.isEmpty() ? projectPath
            : chosenFor == UntitledKey                                       ? QString()
                                                                             : chosenFor);
    if (project.isEmpty()) return removed;
    const QStringList away = AwayFolders();
    for (const QString& folder : RecordFolders()) {
        const QString restorePath = AutoSaveFiles::RestoreFilePath(folder);
        const QList<AutoSaveFiles::RestoreRecord> records = AutoSaveFiles::ReadRestoreRecords(restorePath);
        const auto stale = [&](const AutoSaveFiles::RestoreRecord& record) {
            return record.declined && QDir::cleanPath(record.backupPath) != keep
                && !ownBackups.count(QDir::cleanPath(record.backupPath))
                && AutoSaveFiles::ProjectKey(record.projectPath) == project;
        };
        if (std::none_of(records.begin(), records.end(), stale)) continue;
        AutoSaveFiles::EditRestoreFile(restorePath, [&](QList<AutoSaveFiles::RestoreRecord>& all) {
            all.removeIf([&](const AutoSaveFiles::RestoreRecord& record) {
                if (!stale(record)) return false;
                // A running copy that took it over holds its claim.
                const std::unique_ptr<LockFiles::Lock> claim = ClaimRecord(folder, record.backupPath);
                if (!claim) return false;
                // A record goes only with its file: one out of reach, or in a
                // place that refuses its removal, stays until it can go.
                if (!QFileInfo(record.backupPath).isSymLink() && !QFileInfo::exists(record.backupPath)
                    && AutoSaveFiles::BackupOutOfReach(record, away))
                    return false;
                if (AutoSaveFiles::IsTheFileDeclined(record)
                    && AutoSaveFiles::IsBackupName(record.projectPath, record.backupPath, away)) {
                    QFile::remove(record.backupPath);
                    QFile::remove(record.backupPath + QStringLiteral(".old"));
                    if (AutoSaveFiles::IsTheFileDeclined(record)) return false;
                    qInfo().noquote() << "Auto-save: the declined backup" << record.backupPath << "of"
                                      << record.projectPath << "goes with its record";
                }
                declined.erase(QDir::cleanPath(record.backupPath));
                return true;
            });
        });
    }
    return removed;
}

std::unique_ptr<LockFiles::Lock> ProjectAutoSave::ClaimInRecordFolder(
    const QString& backup, QString& folder, bool& heldElsewhere, QString& why) const
{
    QStringList whys;
    for (const QString& candidate : RecordFolders()) {
        bool held = false;
        QString reason;
        if (candidate != settingsDir()) QDir().mkpath(candidate);
        std::unique_ptr<LockFiles::Lock> claim = ClaimRecord(candidate, backup, &held, &reason);
        if (claim) {
            folder = candidate;
            if (!whys.isEmpty())
                qInfo().noquote() << "Auto-save: the record of" << backup << "goes to" << candidate << "-"
                                  << whys.join(QStringLiteral("; "));
            return claim;
        }
        if (held) {
            heldElsewhere = true;
            why = reason;
            return nullptr;
        }
        whys << reason;
    }
    why = whys.join(QStringLiteral("; "));
    return nullptr;
}

bool ProjectAutoSave::Settle(bool& claimed, QString* error)
{
    QList<AutoSaveFiles::RestoreRecord> records;
    for (const QString& folder : RecordFolders())
        records += AutoSaveFiles::ReadRestoreRecords(AutoSaveFiles::RestoreFilePath(folder));
    const QString project = placeFolder.isEmpty() ? chosenFor : QString();
    const QString documents = placeFolder;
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
        QString recordFolder;
        std::unique_ptr<LockFiles::Lock> claim = ClaimInRecordFolder(key, recordFolder, heldElsewhere, why);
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
        own.recordFolder = recordFolder;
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

void ProjectAutoSave::RecordLeftBehind()
{
    for (auto it = leftBehind.begin(); it != leftBehind.end(); it = leftBehind.erase(it)) {
        const QString& backup = it->first;
        const LeftBehind& left = it->second;
        if (left.recordFolder.isEmpty() || left.versions.isEmpty()) continue;
        Version there;
        const bool present = VersionOf(backup, there);
        if (present ? !left.versions.contains(there)
                    : !AutoSaveFiles::CannotBeReached(backup) || QFileInfo(backup).isSymLink())
            continue;
        AutoSaveFiles::RestoreRecord record = AutoSaveFiles::RecordOf(left.projectPath, backup);
        record.declined = true;
        const Version& stamp = present ? there : left.versions.last();
        record.declinedSize = stamp.size;
        record.declinedModifiedNs = stamp.modifiedNs;
        AutoSaveFiles::EditRestoreFile(AutoSaveFiles::RestoreFilePath(left.recordFolder),
            [&](QList<AutoSaveFiles::RestoreRecord>& records) {
                records.removeIf([&](const AutoSaveFiles::RestoreRecord& other) {
                    return QDir::cleanPath(other.backupPath) == backup;
                });
                records.append(record);
            });
        qInfo().noquote() << "Auto-save: the earlier backup" << backup
                          << "could not be removed now; its record stays, declined, until it can go";
    }
}

void ProjectAutoSave::RemoveFiles(const QString& projectPath)
{
    RemoveSuperseded(QString(), AutoSaveFiles::IsUntitled(projectPath) ? QString() : projectPath);
    RecordLeftBehind();
    backupPath.clear();
    chosenFor.clear();
    placeFolder.clear();
    awayNotice.clear();
}

void ProjectAutoSave::LeaveForNextStart()
{
    RecordLeftBehind();
    ownBackups.clear();
    backupPath.clear();
    chosenFor.clear();
    placeFolder.clear();
    awayNotice.clear();
}

QString ProjectAutoSave::TakeAwayNotice()
{
    return std::exchange(awayNotice, QString());
}

void ProjectAutoSave::RemoveUnfinished(const QString& settingsDir, const QString& folder,
    const QString& projectPath, const QStringList& awayFolders)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList({ QStringLiteral("*.qnpj.new") }, QDir::Files | QDir::Hidden)) {
        const QString backup = dir.filePath(name.chopped(4));
        if (!AutoSaveFiles::IsBackupName(projectPath, backup, awayFolders)) continue;
        // A copy writing it holds the claim on its record from before the
        // write, and the flock on the file while it writes.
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

void ProjectAutoSave::TakeOver(const QString& projectPath, const QString& backup,
    std::unique_ptr<LockFiles::Lock> claim, const QString& recordFolder)
{
    const QString key = QDir::cleanPath(backup);
    OwnBackup& own = ownBackups[key];
    own.claim = std::move(claim);
    own.recordFolder = recordFolder.isEmpty() ? settingsDir() : recordFolder;
    own.versions.clear();
    // The earlier version its last write kept is that run's too; the file at
    // the path comes last, as after a write.
    for (const QString& path : { backup + QStringLiteral(".old"), backup }) {
        Version version;
        if (VersionOf(path, version)) own.versions.append(version);
    }
    declined.erase(key);
    // The project's auto-saves go on in the backup it came from, under the
    // record the offer found.
    backupPath = backup;
    const bool untitled = AutoSaveFiles::IsUntitled(projectPath);
    chosenFor = untitled ? UntitledKey : QDir::cleanPath(projectPath);
    const QString folder = QFileInfo(backup).absolutePath();
    placeFolder = !untitled && AutoSaveFiles::SamePlace(folder, QFileInfo(projectPath).absolutePath())
        ? QString()
        : folder;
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
