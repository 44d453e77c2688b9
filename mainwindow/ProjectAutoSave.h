#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class Project;
namespace LockFiles {
class Lock;
}

// The auto-save's files and clock: the backup of a modified project, its
// record in the restore file ("restore.qn" in the settings folder) that names
// it so that the next start can offer it after a crash, and the time of the
// last save. Several copies of the program may run on one settings folder:
// each holds a lock on the records it writes, and leaves every other record
// as it is. The window keeps the timer, the modal checks and the messages.
class ProjectAutoSave
{
public:
    // The folders are asked at every use: profiles and tests change them.
    ProjectAutoSave(
        std::function<QString()> settingsDir, std::function<QString()> documentsDir, qint64 processId);
    // Where a backup goes when neither the project's folder nor the
    // documents folder takes it, in turn (the program's own state and
    // settings folders a sandbox keeps writable, then the runtime folder),
    // and where the record goes when the settings folder cannot take it.
    void SetFallbacks(std::function<QStringList()> backupFolders, std::function<QString()> recordFolder);
    // The folders an untitled project's backup goes to, and a saved one's
    // whose folder cannot take it: the documents folder, then the fallbacks.
    QStringList AwayFolders() const;
    // The folders of the restore files: the settings folder, then the
    // fallback for the record.
    QStringList RecordFolders() const;
    ~ProjectAutoSave();
    ProjectAutoSave(ProjectAutoSave&&) noexcept;
    ProjectAutoSave& operator=(ProjectAutoSave&&) noexcept;

    // Picks the backup for the project: beside a saved project; for an
    // untitled one a name in the documents folder (made at the write when
    // missing). Once written, the name stays for the life of the project
    // (until RemoveFiles).
    void ChooseBackup(const QString& projectPath);
    // Writes the project into its backup and, once the backup is whole on
    // disk, its record in the restore file; the last save time moves only
    // then. While another copy of the program keeps its backup at the name
    // (running, or crashed and not offered yet), this copy writes one of its
    // own, named with its process id. A file at the name that this run did
    // not write and no record names goes aside first ("... (kept).qnpj"). A
    // record that cannot be written anywhere leaves the backup written, with
    // the reason in the log. A place that cannot take the backup (a
    // read-only share or mount, another user's folder, a drive gone, a full
    // disk) passes it to the next: beside the project, the documents folder,
    // the fallbacks; it stays at the place that took it for the life of the
    // project (TakeAwayNotice tells where, once). Written in a new place,
    // the backup replaces the project's earlier record and backup, and any
    // declined one of the project. False with the reasons of every place
    // when none took it, as while an earlier run's backup waits for its
    // offer: then only a backup the offer loaded is.
    bool Write(Project& project, int saveVersion, QString* error = nullptr);
    // The backup's path when the last write was the first to go away from
    // the project's folder, once; empty otherwise.
    QString TakeAwayNotice();
    // What this run wrote: its records in the restore file, then its backups
    // and the earlier versions their writes kept, each only while it is still
    // the file this run wrote; and every record of the project declined at
    // an offer that no running copy holds, with its backup while it is the
    // file declined. What a running copy keeps, or a run that ended left
    // for an offer not made yet, stays. The next backup is chosen afresh.
    // The project is the one saved or closed (the one the backup was chosen
    // for when none is given). A backup of this run's whose place refuses its
    // removal or is out of reach keeps a record, declined, until it can go.
    void RemoveFiles(const QString& projectPath = QString());
    // The program ends without a save: the records and backups written stay
    // for the next start's offer, which may take them over as soon as this
    // copy has ended; earlier backups that could not go get declined records.
    void LeaveForNextStart();

    // Removes the "<backup>.new" files in the folder that a write of a
    // backup of the project cut short (a kill) left, each one that no
    // running copy is writing.
    static void RemoveUnfinished(const QString& settingsDir, const QString& folder,
        const QString& projectPath, const QStringList& awayFolders);

    // The lock on a record of the restore file, held when no running copy
    // holds it already; null when one does (heldElsewhere) or when the lock
    // cannot be made (why, for the log).
    static std::unique_ptr<LockFiles::Lock> ClaimRecord(const QString& settingsDir, const QString& backup,
        bool* heldElsewhere = nullptr, QString* why = nullptr);

    // A restore file that an earlier run left and the start-up has not
    // offered yet: until the offer is over nothing but a backup it loaded is
    // written, so that neither a backup it names nor the record of it is
    // replaced.
    void AwaitOffer(bool waiting) { offerPending = waiting; }
    bool OfferPending() const { return offerPending; }
    // The backup the offer loaded, with the claim on its record, becomes
    // this run's: the project's next auto-save writes it and its record, its
    // next save or close removes both as its own.
    void TakeOver(const QString& projectPath, const QString& backup, std::unique_ptr<LockFiles::Lock> claim,
        const QString& recordFolder = QString());
    // A backup the offer found and the user declined: the next auto-save of
    // its project may write over it, as long as it is the file declined.
    void Declined(const QString& backup);
    bool Owns(const QString& backup) const;

    QString BackupPath() const { return backupPath; }
    // Whole seconds since the epoch of the last save or auto-save.
    qint64 LastSave() const { return lastSave; }
    void MarkSaved();
    void Postpone(qint64 seconds) { lastSave += seconds; }

private:
    // A version of a file on disk: a file put in its place by anybody else
    // is another.
    struct Version
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Version&) const = default;
    };
    static bool VersionOf(const QString& path, Version& version);
    // A backup this run wrote or took over, the lock on its record (none
    // where the lock cannot be made) in the folder of its restore file, and
    // the versions of it this run wrote,
    // took over or replaced: only those it removes, as the backup or its
    // ".old".
    struct OwnBackup
    {
        std::unique_ptr<LockFiles::Lock> claim;
        QString recordFolder;
        // Why there is no claim, for the log.
        QString unrecorded;
        QList<Version> versions;
    };
    static bool IsOwnVersion(const OwnBackup& own, const QString& path);
    // One write of the backup at the chosen place.
    bool WriteBackup(Project& project, int saveVersion, QString* error);
    // Settles the name of a backup not yet this run's and claims its record
    // (claimed: a name not this run's before).
    bool Settle(bool& claimed, QString* error);
    // A file at the backup's name that this run did not write goes aside;
    // false, with why, when it is there and could not be moved.
    bool ClearWayFor(const QString& path, const OwnBackup* own, QString* why = nullptr);
    static void RemoveBackup(const QString& backup, const OwnBackup& own);
    // The claim on a backup's record in the first record folder where a lock
    // can be made; heldElsewhere when a running copy holds it there.
    std::unique_ptr<LockFiles::Lock> ClaimInRecordFolder(
        const QString& backup, QString& folder, bool& heldElsewhere, QString& why) const;
    // This run's backups other than keep (all with an empty keep), their
    // records and files; and the declined records of the project that no
    // running copy holds, with their backups while they are the files
    // declined. False when a record of this run's could not be removed.
    bool RemoveSuperseded(const QString& keep, const QString& projectPath);
    // The backups left behind that are still there, or cannot be reached,
    // get a declined record each: no start offers them, the project's next
    // auto-save may replace them and its next save or close removes them.
    void RecordLeftBehind();
    // The backup's path at a place: beside the project (an empty folder) or
    // in an away folder.
    QString PathAt(const QString& folder) const;
    QStringList Places() const;

    std::function<QString()> settingsDir;
    std::function<QString()> documentsDir;
    std::function<QStringList()> fallbackFolders;
    std::function<QString()> recordFallback;
    qint64 processId = 0;
    // The backup and the project it was chosen for ("<untitled>" or the
    // project's clean path).
    QString backupPath;
    QString chosenFor;
    // The folder of the place the backup is written to: empty beside a
    // saved project.
    QString placeFolder;
    QString awayNotice;
    bool offerPending = false;
    // The backups this run wrote or took over since the last removal, by
    // their clean paths.
    std::map<QString, OwnBackup> ownBackups;
    // This run's backups whose records went while their place was away (or,
    // without a record, refused their removal), by the versions it wrote
    // (the last one the file at the path) and the record they had: removed
    // once the place is back, or recorded as declined where this run stops
    // knowing them, so that no later run takes its own file for the user's.
    struct LeftBehind
    {
        QList<Version> versions;
        QString recordFolder;
        QString projectPath;
    };
    std::map<QString, LeftBehind> leftBehind;
    // The backups declined at the offer, each as it was then.
    std::map<QString, Version> declined;
    qint64 lastSave = 0;
};
