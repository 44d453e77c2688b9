#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>

class Project;
class QLockFile;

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
    // missing) that stays for the life of the project (until RemoveFiles).
    void ChooseBackup(const QString& projectPath);
    // Writes the project into the chosen backup and, once the backup is
    // whole on disk, its record in the restore file; the last save time moves
    // only then. False with the reason when the backup was not written: while
    // an earlier run's backup waits for its offer, and when the restore file
    // names the same backup for another copy of the program, running or not
    // yet offered.
    bool Write(Project& project, int saveVersion, QString* error = nullptr);
    // What this run wrote: its records in the restore file, then its backups
    // and the earlier versions their writes kept. What another run or another
    // running copy left stays. The next backup is chosen afresh.
    void RemoveFiles();
    // The program ends without a save: the records and backups written stay
    // for the next start's offer, which may take them over as soon as this
    // copy has ended.
    void LeaveForNextStart();
    // A backup and the earlier version its write kept.
    static void RemoveBackup(const QString& backup);
    static void RemoveRestoreFile(const QString& settingsDir);

    // The lock on a record of the restore file, held when no running copy
    // holds it already; null when one does.
    static std::unique_ptr<QLockFile> ClaimRecord(const QString& settingsDir, const QString& backup);

    // A restore file that an earlier run left and the start-up has not
    // offered yet: until the offer is over nothing is written, so that
    // neither the backup it names nor the record of it is replaced.
    void AwaitOffer(bool waiting) { offerPending = waiting; }
    bool OfferPending() const { return offerPending; }
    // The backup the offer loaded, with the claim on its record, becomes
    // this run's: the project's next save or close removes it as one of its
    // own.
    void TakeOver(const QString& backup, std::unique_ptr<QLockFile> claim);
    bool Owns(const QString& backup) const;

    QString BackupPath() const { return backupPath; }
    // Whole seconds since the epoch of the last save or auto-save.
    qint64 LastSave() const { return lastSave; }
    void MarkSaved();
    void Postpone(qint64 seconds) { lastSave += seconds; }

private:
    std::function<QString()> settingsDir;
    std::function<QString()> documentsDir;
    qint64 processId = 0;
    QString backupPath;
    bool untitled = false;
    bool offerPending = false;
    // The backups this run wrote or took over since the last removal, by
    // their clean paths, each with the lock on its record.
    std::map<QString, std::unique_ptr<QLockFile>> ownBackups;
    qint64 lastSave = 0;
};
