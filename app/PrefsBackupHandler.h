#pragma once

#include "app/BackupHandler.h"

// The preferences backups ("qnprefs") of the settings folder.
class PrefsBackupHandler : public BackupHandler
{
public:
    static constexpr const char* Extension = "qnprefs";

    PrefsBackupHandler();
    // The backups of another preferences backup folder.
    explicit PrefsBackupHandler(const QString& folder);

    QString Describe(const QFileInfo& file) const override;
    QString Title() const override;
};
