#pragma once

#include <QString>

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
    // only then. False with the reason when the backup was not written.
    bool Write(Project& project, int saveVersion, QString* error = nullptr);
    // The restore file, then the backup and the earlier backup its writes
    // kept; the next backup is chosen afresh.
    void RemoveFiles();
    void RemoveRestoreFile() const;
    static void RemoveRestoreFile(const QString& settingsDir);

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
    qint64 lastSave = 0;
};
