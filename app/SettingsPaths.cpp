#include "app/SettingsPaths.h"
#include "core/StartupTables.h"

#include "app/BuildInfo.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>

namespace {

QString ensureFolder(const QString& path)
{
    QDir dir(path);
    if (!dir.exists()) dir.mkpath(QStringLiteral("."));
    return path;
}

QString configLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

} // namespace

QString FixUntitled(const QString& path)
{
    static const QString untitled = QStringLiteral("<untitled>");
    QString result = path;
    if (result.contains(untitled)) return result.replace(untitled, ProductName);
    const QString translated = QObject::tr("<untitled>");
    if (!translated.isEmpty() && result.contains(translated)) result.replace(translated, ProductName);
    return result;
}

QString ResolvePrefsDir(const QStringList& arguments, const QByteArray& environmentValue)
{
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--prefsdir")) return arguments.at(i + 1);
    }
    return QString::fromLocal8Bit(environmentValue);
}

QString GetPrefsDir()
{
    return ResolvePrefsDir(QCoreApplication::arguments(), qgetenv("KX_SETTINGSFOLDER"));
}

QString ResolveSettingsDir(const QString& prefsDir, const QString& configLocation, const QString& suffix)
{
    const QString folder = prefsDir.isEmpty() ? FixUntitled(configLocation + suffix) : prefsDir;
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString GetSettingsDir(bool noSuffix)
{
    return ResolveSettingsDir(GetPrefsDir(), configLocation(), noSuffix ? QString() : PreReleaseSuffix());
}

QString GetSettingsDir()
{
    if (theApp.settingsDir.isEmpty()) theApp.settingsDir = GetSettingsDir(false);
    return theApp.settingsDir;
}

QString GetDocumentsDir()
{
    return FixUntitled(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString GetDocumentsAppDir()
{
    return ensureFolder(GetDocumentsDir() + QLatin1Char('/') + ProductName + QLatin1Char('/'));
}

QString GetToolLibrariesDir()
{
    return ensureFolder(GetDocumentsAppDir() + QStringLiteral("/ToolLibraries/"));
}

QString GetAppDir()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
}

QString GetEnvFolder()
{
    const QString folder = QDir::cleanPath(
        QStringLiteral("%1%2.%3").arg(QDir::homePath(), QString(QDir::separator()), ProductName));
    return ensureFolder(QDir(folder).absolutePath());
}

bool VendorEditFileExists()
{
    return QFileInfo::exists(QDir(GetSettingsDir()).absoluteFilePath(QStringLiteral("vendor-edit.json")));
}

QString GetPrefHistoryPath()
{
    return QDir(GetSettingsDir()).absoluteFilePath(QStringLiteral("pref_history.json"));
}

QString GetPresetsDir()
{
    return ensureFolder(QDir(GetSettingsDir() + QStringLiteral("/presets/")).absolutePath());
}

QString GetProfileDir(const QString& profileKey)
{
    const QString root = configLocation();
    if (profileKey.isEmpty()) return root;
    return root + QStringLiteral("//profiles//") + profileKey + QStringLiteral("//");
}

QString GetProfilesFilePath()
{
    return configLocation() + QStringLiteral("//profiles.json");
}

QString GetBackupDir()
{
    return ensureFolder(QDir(GetSettingsDir() + QStringLiteral("/backup/")).absolutePath());
}

QString GetBackupSubdir(const QString& name)
{
    return ensureFolder(QDir(GetBackupDir() + QLatin1Char('/') + name + QLatin1Char('/')).absolutePath());
}

QString GetPrefsBackupDir()
{
    return GetBackupSubdir(QStringLiteral("prefs"));
}

QString GetMachineSettingsBackupDir()
{
    return GetBackupSubdir(QStringLiteral("machine_settings"));
}

QString GetMachineSettingsBackupSubdir(const QString& name)
{
    return GetBackupSubdir(QStringLiteral("machine_settings") + QLatin1Char('/') + name);
}

QString GetThemesDir()
{
    return ensureFolder(GetSettingsDir() + QStringLiteral("/themes"));
}

QString GetThemeIniPath()
{
    return GetThemesDir() + QStringLiteral("/theme.ini");
}

QString GetCurrentThemeFile()
{
    const QString iniPath = GetThemeIniPath();
    QFile ini(iniPath);
    if (!ini.open(QIODevice::ReadOnly)) return QString();
    const QByteArray firstLine = ini.readLine();
    ini.close();
    const QString themeFile = QString::fromUtf8(firstLine);
    if (!themeFile.isEmpty() && QFileInfo::exists(themeFile)) return themeFile;
    QFile::remove(iniPath);
    return QString();
}

bool MoveFileIntoDir(const QFileInfo& file, const QDir& target)
{
    return QFile::rename(file.absoluteFilePath(), target.absoluteFilePath(file.fileName()));
}
