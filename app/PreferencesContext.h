#pragma once

#include <QString>

class Core_Theme;
class Preferences;
class UserDeviceDef;

// What the preferences need of the running application: the current device,
// the global record, the current theme and the folder helpers. The application
// context fills these in; a record used alone (tools, tests) sees none of them.
namespace PreferencesContext {

UserDeviceDef* CurrentDevice();
void SetCurrentDevice(UserDeviceDef* device);

Preferences* Global();
void SetGlobal(Preferences* preferences);

Core_Theme* CurrentTheme();
void SetCurrentTheme(Core_Theme* theme);

// Called with the "units" value read from a file.
void SetDesignUnitsHook(void (*hook)(int units));
void DesignUnitsRead(int units);

// Folder of the user's theme files and path of "theme.ini".
QString ThemesDir();
QString ThemeIniPath();
void SetThemesDir(const QString& folder);

QString AppVersionNumber();
QString AppVersionText();

// One canonical form for stored file paths.
QString NormalizeStoredPath(const QString& path);

} // namespace PreferencesContext
