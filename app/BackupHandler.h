#pragma once

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>

// One folder of time-stamped settings backups ("yyyyMMdd_hhmmss.<ext>").
class BackupHandler
{
public:
    // Plain files of the folder with the handler's extension, by name (so
    // oldest first for valid backups).
    QFileInfoList List() const;
    // The time stamp of the name in the short locale format; empty when the
    // name is not a time stamp (the file is then no valid backup).
    static QString DateText(const QFileInfo& file);

    virtual QString Describe(const QFileInfo& file) const = 0;
    virtual QString Title() const = 0;

    const QDir& folder() const { return m_folder; }

protected:
    BackupHandler(const QString& folder, const QString& extension);
    ~BackupHandler() = default;
    BackupHandler(const BackupHandler&) = default;
    BackupHandler& operator=(const BackupHandler&) = default;

private:
    QDir m_folder;
};
