#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The names and the restore record of the auto-save.
namespace AutoSaveFiles {

// An untitled project's backup: "AutoSave_<pid in lower-case hex>.qnpj" in
// the documents folder.
QString UntitledBackupPath(qint64 processId, const QString& documentsDir);
// A saved project's backup beside it: its name up to the last dot, then
// "_backup.qnpj".
QString ProjectBackupPath(const QString& projectPath);
// Empty and "<untitled>" both mean a project never saved.
bool IsUntitled(const QString& projectPath);
// The names one copy of the program tries in turn for a project's backup:
// the one above first (attempt 0); while another copy keeps its backup
// there, one carrying this copy's process id ("box_backup_<hex>.qnpj",
// "AutoSave_<hex>_2.qnpj"), and then numbered ones after it.
QString BackupPath(const QString& projectPath, qint64 processId, const QString& documentsDir, int attempt);
// The backup path is one the auto-save makes for the project (any of the
// names above): beside a saved project under its name, or an untitled one's
// "AutoSave_<hex>.qnpj" in one of the folders a backup goes to when it has
// no folder of its own (awayFolders: the documents folder and the program's
// own), which a saved project's folder that cannot take its backup gets too.
// A restore file names any path; only such a one is offered, taken over or
// removed.
bool IsBackupName(const QString& projectPath, const QString& backupPath, const QStringList& awayFolders);
// The same file or folder: compared where the system resolves them, links
// followed, or by their clean text where one cannot be reached.
bool SamePlace(const QString& a, const QString& b);
// The project a record names, as the file it resolves to; empty for an
// untitled one, which is no other record's project.
QString ProjectKey(const QString& projectPath);
// Where a file at a backup's name that the program did not write goes
// before the auto-save writes there: "box_backup (kept).qnpj", then
// "box_backup (kept 2).qnpj", ...; no name the program ever removes.
QString KeptAsidePath(const QString& path, int attempt);

// "restore.qn" in the settings folder.
QString RestoreFilePath(const QString& settingsDir);

// One backup the restore file names, as its two lines read: the project's
// path ("<untitled>" without one) and the backup's.
struct RestoreRecord
{
    QString projectPath;
    QString backupPath;
    // Declined at an offer, the backup stays on disk as the program's own
    // while it is the file declined, of that size and modification time: it
    // is not offered again, and the project's next auto-save replaces it. Its
    // second line reads "<declined SIZE MTIME-NS> " and the backup's path.
    bool declined = false;
    qint64 declinedSize = 0;
    qint64 declinedModifiedNs = 0;

    bool IsComplete() const { return !projectPath.isEmpty() && !backupPath.isEmpty(); }
    bool operator==(const RestoreRecord&) const = default;
};
// Marks the record declined, with its backup as it is on disk now; false
// when the backup is not there.
bool MarkDeclined(RestoreRecord& record);
// The backup a declined record names is still the file declined.
bool IsTheFileDeclined(const RestoreRecord& record);
// A file missing at the path may only be out of reach: its folder is gone
// or cannot be read (a drive or a share not mounted), or is empty (a mount
// point with nothing mounted on it). False when the folder is there with
// other files in it: then the file itself is gone.
bool CannotBeReached(const QString& path);
// A record's backup that is missing is out of reach only where its folder
// may be a drive away: not in one of the program's own folders, nor beside
// a project file that is there.
bool BackupOutOfReach(const RestoreRecord& record, const QStringList& awayFolders);

// The record of a project's backup; a project never saved has an empty path.
RestoreRecord RecordOf(const QString& projectPath, const QString& backupPath);
// The two lines of that one record.
QByteArray RestoreText(const QString& projectPath, const QString& backupPath);
// The first record; false when the file cannot be read, or either of its
// first two lines is empty.
bool ReadRestoreFile(const QString& path, QString& projectPath, QString& backupPath);

// Each running copy of the program keeps a record of its own backup in the
// one restore file, each record the two lines above, one after another: with
// one copy the file reads as it always has. A line that a line feed, a
// carriage return or its own first character would split or change is
// written as "%" and the line with those bytes (and "%") in percent form.
// A line that pairs with no other (a hand edit that dropped or added one)
// costs only its own record; records with an empty line are read as they
// are, for the start-up to drop.
QList<RestoreRecord> ReadRestoreRecords(const QString& path);
QByteArray RestoreText(const QList<RestoreRecord>& records);
// Changes the records under a lock of the file's own, since two copies may
// change it at the same moment, and writes them whole or not at all; the
// file goes once no record is left. False, with the reason logged, when the
// lock could not be had or the file not be written: then it is as it was.
bool EditRestoreFile(const QString& path, const std::function<void(QList<RestoreRecord>&)>& edit);

// The lock a running copy holds on each record it writes, in the settings
// folder: while it is held, no other copy offers that backup, writes over it
// or removes it. A copy that ended without its save or close (a crash, a
// kill) left its lock to be taken over.
QString RecordLockPath(const QString& settingsDir, const QString& backupPath);

} // namespace AutoSaveFiles
