/*
 * Lists the available themes and keeps the user's choice. RefreshThemeList fills themeNames and
 * themePaths together; SetTheme looks the name up there and records the theme's path, not its
 * name, in the theme ini file. GetThemeName answers with a choice made in this record before it
 * looks at the theme in use.
 */
#include "app/Core_Theme.h"
#include "app/Preferences.h"
#include "app/SafeFileWriter.h"
#include "app/SettingsPaths.h"
#include "core/AppContext.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

QStringList Preferences::RefreshThemeList()
{
    themeNames.clear();
    themePaths.clear();
    themeNames.append(systemThemeName);
    themePaths.insert(systemThemeName, QStringLiteral("SYSTEM"));

    QStringList paths;
    const QString resources = QLatin1String(Core_Theme::ResourceFolder);
    Core_Theme probe; // makes sure the built-in themes are registered
    for (const QString& file :
        QDir(resources).entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::NoSort))
        paths.append(resources + QLatin1Char('/') + file);
    const QString userFolder = GetThemesDir();
    if (!userFolder.isEmpty() && QDir(userFolder).exists())
        for (const QString& file :
            QDir(userFolder).entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::NoSort))
            paths.append(userFolder + QLatin1Char('/') + file);

    for (const QString& path : paths) {
        const QString name = Core_Theme(path).name();
        // The first theme of a name wins. Built-in themes are listed before the user's, so a user
        // file cannot replace a built-in theme by taking its name.
        if (!themeNames.contains(name)) {
            themeNames.append(name);
            themePaths.insert(name, path);
        }
    }
    return themeNames;
}

void Preferences::SetTheme(const QString& name)
{
    if (name != ThemeName) themeChanged = true;
    if (themeNames.isEmpty() || themePaths.isEmpty()) RefreshThemeList();
    // An unknown name leaves ThemeName, ThemePath and the ini file as they were.
    if (!themeNames.contains(name)) return;
    ThemeName = name;
    ThemePath = themePaths.value(name);
    const QString ini = GetThemeIniPath();
    if (ini.isEmpty()) return;
    // "SYSTEM" is a marker and not a path: the system theme is recorded by having no ini file.
    if (ThemePath == QLatin1String("SYSTEM")) {
        QFile::remove(ini);
        return;
    }
    QString why;
    if (!SafeFileWriter::write(ini, ThemePath.toUtf8(), &why))
        qDebug().noquote() << "Unable to record the theme choice:" << why;
}

QString Preferences::GetThemeName()
{
    Core_Theme* current = theApp.theme;
    // Renames the theme to the entry RefreshThemeList puts first, so that the answer can be found
    // in the list.
    if (current && current->name() == QLatin1String("System")) {
        qDebug().noquote() << "Updating System Theme Name: From - " + current->name() + " To - "
                + systemThemeName;
        current->setName(systemThemeName);
    }
    if (themeChanged) return ThemeName;
    if (current && current->isApplied()) return current->name();
    return systemThemeName;
}
