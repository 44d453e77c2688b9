/*
 * Holds the program-wide pointers, the themes folder and the unit hook in one shared State, and
 * turns paths into a canonical form. The setters only store what they are given, so the pointers
 * are null until set and nothing here deletes what they point to.
 */
#include "app/PreferencesContext.h"

#include <QDir>
#include <QFileInfo>

namespace PreferencesContext {

namespace {

struct State
{
    UserDeviceDef* device = nullptr;
    Preferences* global = nullptr;
    Core_Theme* theme = nullptr;
    void (*designUnitsHook)(int) = nullptr;
    QString themesDir;
};

// Built on first use, so it can be called during the static initialization of other files.
State& state()
{
    static State s;
    return s;
}

} // namespace

UserDeviceDef* CurrentDevice() { return state().device; }
void SetCurrentDevice(UserDeviceDef* device) { state().device = device; }
Preferences* Global() { return state().global; }
void SetGlobal(Preferences* preferences) { state().global = preferences; }
Core_Theme* CurrentTheme() { return state().theme; }
void SetCurrentTheme(Core_Theme* theme) { state().theme = theme; }
void SetDesignUnitsHook(void (*hook)(int)) { state().designUnitsHook = hook; }

void DesignUnitsRead(int units)
{
    if (state().designUnitsHook)
        state().designUnitsHook(units);
}

QString ThemesDir() { return state().themesDir; }
QString ThemeIniPath() { return state().themesDir.isEmpty() ? QString() : state().themesDir + QStringLiteral("/theme.ini"); }
void SetThemesDir(const QString& folder) { state().themesDir = folder; }

QString AppVersionNumber() { return QStringLiteral("1.0.00"); }
QString AppVersionText() { return AppVersionNumber(); }

QString NormalizeStoredPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    // For a file that does not exist, the folder's links are still resolved: with /a/link leading
    // to /b, "/a/link/new" becomes "/b/new". If the folder is missing too, the path is only made
    // absolute and cleaned.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return folder + QLatin1Char('/') + info.fileName();
}

} // namespace PreferencesContext
