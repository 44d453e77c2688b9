#pragma once

#include "CoreGui/laser/FirmwareSettings.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The machine settings files ("qnset"): a controller's firmware settings as
// JSON, saved by the settings editor, loaded back as edits, and written as
// automatic backups before every write to the controller. Headless; the
// editor supplies the table and values and applies the edits to its tree.
namespace MachineSettingsFile {

inline constexpr const char* Extension = "qnset";
// Backups kept per device, the one about to be written included.
inline constexpr int MaxBackups = 50;

// "0x" and the id in lower-case hexadecimal without leading zeros ("0x64",
// "0xa0001"); negative ids as their 32-bit pattern.
QString FormatId(int id);
// Either letter case, with or without "0x"; text that is no hexadecimal
// number (or exceeds 32 bits) gives 0.
int ParseId(const QString& text);

// The root object: "Settings" (one object per table entry that has a value
// in the source, in table order, groups and text settings left out) and,
// when name is not null, "Name".
QJsonObject Build(
    const FirmwareSettingsTable& table, const FirmwareSettingValues& source, const QString& name);
// The document as saved: indented, keys in alphabetical order.
QByteArray Serialise(const QJsonObject& root);
// Replaces the file at once or not at all; false when it cannot be written.
bool Save(const QString& path, const QJsonObject& root);

// Reads and parses a file. False for an unreadable or empty file and for a
// parse error; error then says why (empty for an unreadable or empty file).
bool Read(const QString& path, QJsonObject& root, QString* error = nullptr);
// Whether a file belongs to the protocol: its "Name" must equal the name.
bool NameMatches(const QJsonObject& root, const QString& protocolName);

// A value of the file for the tree: a bool, an int, a double, or for an
// enum setting the index of the choice among the table's choices.
struct Edit
{
    int id = 0;
    QVariant value;
};

// The elements of "Settings" whose value differs from the current one, as
// tree values. An id without a current value is skipped silently; hasProperty
// says whether the tree shows an id; every mismatch is described in log.
QList<Edit> Edits(const QJsonObject& root, const FirmwareSettingsTable& table,
    const FirmwareSettingValues& current, const std::function<bool(int id)>& hasProperty,
    QStringList* log = nullptr);

// A device GUID that may name a backup folder: letters and digits only.
bool IsSafeGuid(const QString& guid);
// "yyyyMMdd_hhmmss.qnset" of a local time.
QString BackupName(const QDateTime& time);
// Deletes the oldest backups of the folder (by name) so that at most keep
// remain; only "*.qnset" files directly in it are touched. Answers how many
// were deleted.
int PruneBackups(const QString& folder, int keep = MaxBackups - 1);

} // namespace MachineSettingsFile
