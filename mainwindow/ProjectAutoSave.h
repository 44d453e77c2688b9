#pragma once

#include <QList>
#include <QString>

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
    // record that cannot be written (a settings folder that is read-only)
    // leaves the backup written, with the reason in the log. A saved
    // project whose folder cannot take the backup has it where an untitled
    // project's goes, under a record naming the project, from then on for
    // the life of the project (TakeAwayNotice tells where, once). False with
    // the reason when the backup was not written, as while an earlier run's
    // backup waits for its offer: then only a backup the offer loaded is.
    bool Write(Project& project, int saveVersion, QString* error = nullptr);
    // The backup's path when the last write was the first to go away from
    // the project's folder, once; empty otherwise.
    QString TakeAwayNotice();
    // What this run wrote: its records in the restore file, then its backups
    // and the earlier versions their writes kept, each only while it is still
    // the file this run wrote. What another run or another running copy left
    // stays. The next backup is chosen afresh.
    void RemoveFiles();
    // The program ends without a save: the records and backups written stay
    // for the next start's offer, which may take them over as soon as this
    // copy has ended.
    void LeaveForNextStart();

    // Removes the "<backup>.new" files in the folder that a write of a
    // backup of the project cut short (a kill) left, each one that no
    // running copy is writing.
    static void RemoveUnfinished(
        const QString& settingsDir, const QString& folder, const QString& projectPath);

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
    void TakeOver(const QString& projectPath, const QString& backup, std::unique_ptr<LockFiles::Lock> claim);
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
    // where the lock cannot be made) and the versions of it this run wrote,
    // took over or replaced: only those it removes, as the backup or its
    // ".old".
    struct OwnBackup
    {
        std::unique_ptr<LockFiles::Lock> claim;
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

    std::function<QString()> settingsDir;
    std::function<QString()> documentsDir;
    qint64 processId = 0;
    // The backup and the project it was chosen for ("<untitled>" or the
    // project's clean path).
    QString backupPath;
    QString chosenFor;
    // A saved project's backups go where an untitled one's do.
    bool awayFromProject = false;
    QString awayNotice;
    bool offerPending = false;
    // The backups this run wrote or took over since the last removal, by
    // their clean paths.
    std::map<QString, OwnBackup> ownBackups;
    // The backups declined at the offer, each as it was then.
    std::map<QString, Version> declined;
    qint64 lastSave = 0;
};
