#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// Settings profiles: named settings folders under "profiles" of the
// configuration folder, listed in "profiles.json" there. The core profile is
// the configuration folder itself and lives only in memory under its key.

extern const QString DefaultProfileKey; // "**default**"
extern const QString DefaultProfileIcon; // "profile_logo"
extern const QString ShowAtStartKey; // "**ShowAtStart**"
QString DefaultProfileName(); // "Default", translated

// Outputs of the start-up resolution; not changed afterwards.
extern QString CurrentProfileKey;
extern QString CurrentProfileName;
extern QString CurrentProfileIcon;
extern bool UsingCoreProfile;

// A key is joined into a folder that is deleted recursively, so only a plain
// folder name can be used: not empty, no separators, not "." or "..". Entries
// with other keys are kept in the file but cannot be chosen or changed.
bool IsUsableProfileKey(const QString& key);

// A missing file is no error and leaves the map empty. An unreadable or
// malformed file answers false with errorText set.
bool LoadProfiles(QVariantMap& profiles, QString& errorText);
bool SaveProfiles(QVariantMap profiles, QString& errorText);

// Which profile the cached settings folder belongs to.
bool ResolveProfileAtStartup(QString& key, QString& name, QString& icon, bool& core);

// Removes the profile's folder (when it exists) and its entry. Refuses keys
// that are not usable, and any folder that would not lie inside the profiles
// folder.
bool DeleteProfileFolder(const QString& key, QVariantMap& profiles, QString& errorText);

// 8 letters and digits cut at a random place from a new UUID's text.
QString MakeProfileId();
// A MakeProfileId not yet in the map nor naming an existing folder.
QString NewProfileKey(const QVariantMap& profiles);

// Whether the key's profile folder exists, creating it when missing.
bool EnsureProfileDir(const QString& key);

// Creates a new profile folder holding a copy of the source profile's
// "prefs.ini" (when it has one; a missing source folder is created), and an
// entry with the source's "name" and "icon". The new key is written to newKey
// first, also when duplicating fails; the entry is not saved.
bool DuplicateProfileFolder(const QString& key, QVariantMap& profiles, QString& newKey, QString& errorText);

// Arguments for a new instance on a settings folder: "--forcenew", then
// "--prefsdir" and the folder (when not empty), then either the current ones
// without their own "--forcenew" and "--prefsdir" choice (keepArguments) or
// the file to open (when not empty).
QStringList ProfileRestartArguments(const QString& folder, const QStringList& currentArguments,
    bool keepArguments, const QString& file = QString());
// Starts another instance; the running one goes on. False when it did not start.
bool RestartWithProfile(const QString& folder, bool keepArguments, const QString& file = QString());
// Starts a new instance on the profile of the key (empty: the core profile).
bool SwitchToProfile(const QString& key, bool keepArguments);
