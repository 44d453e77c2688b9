#pragma once

#include <QJsonObject>
#include <QString>

// Small JSON side files of the settings folder ("pref_history.json" keeps
// which one-time checks have run) and the version that saved the preferences.

// True when the file exists, reads and holds a JSON object; its members then
// replace those of the object. Otherwise the object is left as it was.
bool ReadJsonFile(QJsonObject& object, const QString& path);
// Writes the object as compact JSON through "<path>.new", keeping the previous
// file as "<path>.old". False, writing nothing, for an empty object or a
// folder that does not exist; false, the file unchanged, when the write failed.
bool SafeReplaceFile(const QJsonObject& object, const QString& path);

// True when the global preferences were last saved by a version older than
// the given one, or by none that recorded itself.
bool PrefsSavedBefore(const QString& version);
bool PrefsSavedBefore(const QString& savedVersion, const QString& version);
