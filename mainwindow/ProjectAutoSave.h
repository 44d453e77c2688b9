#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Project;

// The auto-save's files and clock: the backup of a modified project, the
// restore file ("restore.qn" in the settings folder) that names it so that
// the next start can offer it after a crash, and the time of the last save.
// The window keeps the timer, the modal checks and the messages.
class ProjectAutoSave
{
public:
    // The folders are asked at every use: profiles and tests change them.
    ProjectAutoSave(
        std::function<QString()> settingsDir, std::function<QString()> documentsDir, qint64 processId);

    // Picks the backup for the project: beside a saved project; for an
    // untitled one a name in the documents folder (made at the write when
    // missing) that stays for the life of the project (until RemoveFiles).
    void ChooseBackup(const QString& projectPath);
    // Writes the project into the chosen backup and, once the backup is
    // whole on disk, the restore file naming it; the last save time moves
    // only then. False with the reason when the backup was not written, also
    // while an earlier run's backup waits for its offer.
    bool Write(Project& project, int saveVersion, QString* error = nullptr);
    // What this run wrote: the restore file while it still names one of its
    // backups, then those backups and the earlier versions their writes kept.
    // A restore file and a backup another run left stay for the start-up's
    // offer. The next backup is chosen afresh.
    void RemoveFiles();
    // A backup and the earlier version its write kept.
    static void RemoveBackup(const QString& backup);
    void RemoveRestoreFile() const;
    static void RemoveRestoreFile(const QString& settingsDir);

    // A restore file that an earlier run left and the start-up has not
    // offered yet: until the offer is over nothing is written, so that
    // neither the backup it names nor the record of it is replaced.
    void AwaitOffer(bool waiting) { offerPending = waiting; }
    bool OfferPending() const { return offerPending; }
    // The backup the offer loaded becomes this run's: the project's next
    // save or close removes it as one of its own.
    void TakeOver(const QString& backup);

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
    // The backups this run wrote or took over since the last removal.
    QStringList ownBackups;
    qint64 lastSave = 0;
};
