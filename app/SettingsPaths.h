#pragma once

#include <QString>
#include <QStringList>

class QDir;
class QFileInfo;

// Where the program keeps its per-user files. Every other part asks these for
// its paths instead of composing the roots itself. Functions that "create"
// make the folder with its parents when missing; a failure to create is not
// reported and the path is returned all the same.

// "--prefsdir <folder>" (not as the last argument), else KX_SETTINGSFOLDER.
QString GetPrefsDir();
// The same rule over a given argument list and environment value.
QString ResolvePrefsDir(const QStringList& arguments, const QByteArray& environmentValue);

// Resolves the settings folder afresh. The pre-release suffix is appended to
// the configuration location unless noSuffix is set; an explicit folder never
// gets it.
QString GetSettingsDir(bool noSuffix);
// The cached settings folder, resolved once with the suffix rule and never
// refreshed.
QString GetSettingsDir();
// Pure form of the resolution, for a given explicit folder, configuration
// location and suffix.
QString ResolveSettingsDir(const QString& prefsDir, const QString& configLocation, const QString& suffix);

// Replaces "<untitled>" (or its translation) in a path Qt made up for an
// application without a name.
QString FixUntitled(const QString& path);

QString GetDocumentsDir();
QString GetDocumentsAppDir(); // creates
QString GetToolLibrariesDir(); // creates
QString GetAppDir();
QString GetEnvFolder(); // creates
QString GetPrefHistoryPath();
QString GetPresetsDir(); // creates
QString GetProfileDir(const QString& profileKey);
QString GetProfilesFilePath();
QString GetBackupDir(); // creates
QString GetBackupSubdir(const QString& name); // creates
QString GetPrefsBackupDir(); // creates
QString GetMachineSettingsBackupDir(); // creates
QString GetMachineSettingsBackupSubdir(const QString& name); // creates
QString GetThemesDir(); // creates
QString GetThemeIniPath(); // creates the themes folder
// The theme file named by "theme.ini", or empty. A "theme.ini" naming a file
// that no longer exists is deleted.
QString GetCurrentThemeFile();

// Vendor-bundle edit mode: the settings folder holds "vendor-edit.json".
bool VendorEditFileExists();

bool MoveFileIntoDir(const QFileInfo& file, const QDir& target);
