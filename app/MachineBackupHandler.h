#pragma once

#include "app/BackupHandler.h"

class QJsonValue;

// The firmware settings backups ("qnset") of one device.
class MachineBackupHandler : public BackupHandler
{
public:
    static constexpr const char* Extension = "qnset";

    explicit MachineBackupHandler(const QString& deviceGuid);
    // The backups of a given folder.
    MachineBackupHandler(const QString& folder, bool);

    QString Describe(const QFileInfo& file) const override;
    QString Title() const override;

    // Numbers with five decimals, whole ones without ("250", "0.50000").
    static QString ValueText(const QJsonValue& value);
};
