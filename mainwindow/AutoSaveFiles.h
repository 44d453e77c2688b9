#pragma once

#include <QByteArray>
#include <QString>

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
// The backup path is one the auto-save makes for the project: beside a saved
// project under its name, an untitled one's "AutoSave_<hex>.qnpj". A restore
// file names any path; only such a one is removed when its offer is declined.
bool IsBackupName(const QString& projectPath, const QString& backupPath);

// "restore.qn" in the settings folder.
QString RestoreFilePath(const QString& settingsDir);
// Two lines: the project's path ("<untitled>" without one) and the backup's.
QByteArray RestoreText(const QString& projectPath, const QString& backupPath);
// False when the file cannot be read, or either line is empty.
bool ReadRestoreFile(const QString& path, QString& projectPath, QString& backupPath);

} // namespace AutoSaveFiles
