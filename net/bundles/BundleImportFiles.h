#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>

class ZipActionModel;
class ZipReader;

// The folder of one kind of library ("ToolLibraries", "ArtLibraries",
// "OperationLibraries", "CorFiles") in the program's documents folder, or in
// the settings folder while a vendor bundle is edited; created when missing,
// ending with "/"; empty when it cannot be created.
QString DataFolder(const QString& kind);

// Bundles carry bare file names: no separator, no "..", not absolute, not
// empty. Anything else could point a write outside the data folders.
bool IsBareFileName(const QString& name);

// The path no other item of the model holds and no different file occupies.
QString ReserveTargetPath(ZipActionModel& model, const QString& folder, const QString& fileName);

// The key, or "key (i)" with the smallest i up to limit the object lacks;
// empty when all are taken.
QString FreeKeyName(const QJsonObject& object, const QString& key, int limit);

// A file in the "CorFiles" folder holding the bytes: an identical one stored
// before is reused. Empty when it could not be written.
QString StoreCorrectionFile(const QString& kind, const QString& fileName, const QByteArray& bytes);

// Whether the entry is an art library as the program writes one: the header
// names a directory at the end, the directory's records lie inside the
// file, and their thumbnails and data fill the data area. Read through
// without being kept or written; false for an entry over limit.
bool IsArtLibraryEntry(ZipReader& reader, const QString& entry, uint64_t limit);

// Writes the entry as a new file beside the target and renames it into
// place, so a link at the target is replaced rather than written through.
// False, with the target untouched, when the entry is missing, over the
// limit or damaged, or the folder cannot be written.
bool ExtractEntryInPlace(ZipReader& reader, const QString& entry, const QString& target, uint64_t limit);
// The same for bytes made here.
bool WriteFileInPlace(const QString& target, const QByteArray& bytes);
