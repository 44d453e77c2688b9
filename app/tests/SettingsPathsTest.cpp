#include "HomeSandbox.h"

#include "app/SettingsPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

struct PrefsCase
{
    const char* name;
    QStringList arguments;
    QByteArray environment;
    QString expected;
};

} // namespace

TEST(SettingsPathsResolve, PrefsDirFromArgumentsThenEnvironment)
{
    const PrefsCase cases[] = {
        { "option wins over environment", { "prog", "--prefsdir", "/opt/a", "file.qnp" }, "/env/b",
            "/opt/a" },
        { "first option wins", { "prog", "--prefsdir", "/one", "--prefsdir", "/two" }, "", "/one" },
        { "option as last argument is ignored", { "prog", "x", "--prefsdir" }, "/env/b", "/env/b" },
        { "option as last argument without environment", { "prog", "--prefsdir" }, "", "" },
        { "option is case-sensitive", { "prog", "--PrefsDir", "/opt/a" }, "", "" },
        { "environment alone", { "prog" }, "/env/b", "/env/b" },
        { "nothing given", { "prog" }, "", "" },
    };
    for (const PrefsCase& c : cases)
        EXPECT_EQ(ResolvePrefsDir(c.arguments, c.environment), c.expected) << c.name;
}

TEST(SettingsPathsResolve, SuffixOnlyOnTheConfigurationLocation)
{
    const QString cwd = QDir::currentPath();
    struct Case
    {
        const char* name;
        QString prefs, config, suffix, expected;
    };
    const Case cases[] = {
        { "explicit folder is cleaned, no suffix", "/opt/x/../y/", "/cfg/Q", "_PreRelease", "/opt/y" },
        { "relative explicit folder made absolute", "rel/dir", "/cfg/Q", "_PreRelease", cwd + "/rel/dir" },
        { "suffix glued to the folder name", "", "/cfg/Quenmark", "_PreRelease", "/cfg/Quenmark_PreRelease" },
        { "release mode has no suffix", "", "/cfg/Quenmark", "", "/cfg/Quenmark" },
        { "untitled application name", "", "/cfg/<untitled>", "", "/cfg/Quenmark" },
        { "untitled kept in an explicit folder", "/opt/<untitled>", "/cfg", "", "/opt/<untitled>" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveSettingsDir(c.prefs, c.config, c.suffix), c.expected) << c.name;
}

using SettingsPathsTest = HomeSandbox;

TEST_F(SettingsPathsTest, ThreeSourcesAndTheCache)
{
    // Configuration location: pre-release suffix while release mode is off.
    EXPECT_EQ(GetSettingsDir(false), QDir::cleanPath(configLocation() + "_PreRelease"));
    EXPECT_EQ(GetSettingsDir(true), QDir::cleanPath(configLocation()));
    theApp.releaseMode = true;
    EXPECT_EQ(GetSettingsDir(false), QDir::cleanPath(configLocation()));
    theApp.releaseMode = false;

    // Environment variable: used as given.
    const QString envFolder = dir.path() + "/envprefs";
    qputenv("KX_SETTINGSFOLDER", QFile::encodeName(envFolder + "/./"));
    EXPECT_EQ(GetSettingsDir(false), envFolder);

    // The cached form keeps its first answer, also when release mode or the
    // environment change later.
    EXPECT_EQ(GetSettingsDir(), envFolder);
    qunsetenv("KX_SETTINGSFOLDER");
    theApp.releaseMode = true;
    EXPECT_EQ(GetSettingsDir(), envFolder);
    EXPECT_FALSE(QFileInfo::exists(envFolder)) << "resolving must not create the folder";
}

TEST_F(SettingsPathsTest, CachedBeforeReleaseModeKeepsTheSuffix)
{
    const QString cached = GetSettingsDir();
    theApp.releaseMode = true;
    EXPECT_EQ(GetSettingsDir(), cached);
    EXPECT_TRUE(cached.endsWith("_PreRelease"));
}

TEST_F(SettingsPathsTest, DerivedPathsFollowTheirRoots)
{
    const QString s = dir.path() + "/settings";
    qputenv("KX_SETTINGSFOLDER", QFile::encodeName(s));
    ASSERT_EQ(GetSettingsDir(), s);
    const QString c = configLocation();
    const QString d = home() + "/Documents";

    struct Case
    {
        const char* name;
        QString actual, expected;
        bool creates;
    };
    const Case cases[] = {
        { "documents", GetDocumentsDir(), d, false },
        { "documents app", GetDocumentsAppDir(), d + "/Quenmark/", true },
        { "tool libraries", GetToolLibrariesDir(), d + "/Quenmark//ToolLibraries/", true },
        { "env folder", GetEnvFolder(), home() + "/.Quenmark", true },
        { "pref history", GetPrefHistoryPath(), s + "/pref_history.json", false },
        { "presets", GetPresetsDir(), s + "/presets", true },
        { "core profile", GetProfileDir(QString()), c, false },
        { "profile", GetProfileDir("k1"), c + "//profiles//k1//", false },
        { "profiles file", GetProfilesFilePath(), c + "//profiles.json", false },
        { "backup", GetBackupDir(), s + "/backup", true },
        { "backup subdir", GetBackupSubdir("x"), s + "/backup/x", true },
        { "prefs backup", GetPrefsBackupDir(), s + "/backup/prefs", true },
        { "machine backup", GetMachineSettingsBackupDir(), s + "/backup/machine_settings", true },
        { "machine backup subdir", GetMachineSettingsBackupSubdir("dev"), s + "/backup/machine_settings/dev",
            true },
        { "themes", GetThemesDir(), s + "/themes", true },
        { "theme ini", GetThemeIniPath(), s + "/themes/theme.ini", false },
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.actual, k.expected) << k.name;
        if (k.creates) {
            EXPECT_TRUE(QFileInfo(k.actual).isDir()) << k.name;
        }
    }
    EXPECT_FALSE(c.startsWith(s)) << "profiles never live under an explicit settings folder";
    EXPECT_FALSE(c.endsWith("_PreRelease"));
    EXPECT_EQ(GetBackupSubdir("x"), s + "/backup/x") << "a second call returns the same text";
}

TEST_F(SettingsPathsTest, CurrentThemeFile)
{
    qputenv("KX_SETTINGSFOLDER", QFile::encodeName(dir.path() + "/settings"));
    EXPECT_EQ(GetCurrentThemeFile(), QString()) << "no theme.ini";
    EXPECT_TRUE(QFileInfo(GetThemesDir()).isDir());

    const QString theme = GetThemesDir() + "/mine.json";
    QFile(theme).open(QIODevice::WriteOnly);
    auto writeIni = [](const QByteArray& content) {
        QFile ini(GetThemeIniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(content);
    };

    writeIni(theme.toUtf8());
    EXPECT_EQ(GetCurrentThemeFile(), theme);
    EXPECT_TRUE(QFileInfo::exists(GetThemeIniPath()));

    // A line end is part of the name, which then names no file.
    writeIni(theme.toUtf8() + "\n");
    EXPECT_EQ(GetCurrentThemeFile(), QString());
    EXPECT_FALSE(QFileInfo::exists(GetThemeIniPath()));

    writeIni((GetThemesDir() + "/gone.json").toUtf8());
    EXPECT_EQ(GetCurrentThemeFile(), QString());
    EXPECT_FALSE(QFileInfo::exists(GetThemeIniPath())) << "a theme.ini naming a missing file is deleted";
}

TEST_F(SettingsPathsTest, VendorEditModeFollowsItsMarkerFile)
{
    const QString s = dir.path() + "/settings";
    qputenv("KX_SETTINGSFOLDER", QFile::encodeName(s));
    ASSERT_EQ(GetSettingsDir(), s);
    EXPECT_FALSE(VendorEditFileExists()) << "no settings folder yet";
    QDir().mkpath(s);
    EXPECT_FALSE(VendorEditFileExists());
    QFile(s + "/vendor-edit.json").open(QIODevice::WriteOnly);
    EXPECT_TRUE(VendorEditFileExists());
    QFile::remove(s + "/vendor-edit.json");
    EXPECT_FALSE(VendorEditFileExists());
}

TEST_F(SettingsPathsTest, MoveFileIntoDir)
{
    QDir(dir.path()).mkpath("from");
    QDir(dir.path()).mkpath("to");
    const QString source = dir.path() + "/from/a.bak";
    QFile(source).open(QIODevice::WriteOnly);
    EXPECT_TRUE(MoveFileIntoDir(QFileInfo(source), QDir(dir.path() + "/to")));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/to/a.bak"));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_FALSE(MoveFileIntoDir(QFileInfo(source), QDir(dir.path() + "/to"))) << "source is gone";
}

// The real command line reaches the resolution only through the application
// object, so these run the test program itself with the arguments to check.
TEST(SettingsPathsChild, PrintsTheSettingsFolder)
{
    if (!qEnvironmentVariableIsSet("QM_SETTINGS_CHILD"))
        GTEST_SKIP() << "only run as the child of SettingsPathsTest.CommandLine";
    std::printf("SETTINGS=%s\n", GetSettingsDir().toLocal8Bit().constData());
    std::fflush(stdout);
}

TEST_F(SettingsPathsTest, CommandLine)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
        QString environment;
        QString expected;
    };
    const QString opt = dir.path() + "/opt";
    const QString env = dir.path() + "/env";
    const Case cases[] = {
        { "option", { "--prefsdir", opt + "/./" }, env, opt },
        { "option as the last argument is ignored", { "--prefsdir" }, env, env },
        { "environment", {}, env, env },
        { "configuration location with the suffix", { "--prefsdir" }, QString(),
            QDir::cleanPath(configLocation() + "_PreRelease") },
    };
    for (const Case& c : cases) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QM_SETTINGS_CHILD", "1");
        if (c.environment.isEmpty())
            environment.remove("KX_SETTINGSFOLDER");
        else
            environment.insert("KX_SETTINGSFOLDER", c.environment);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
            QStringList { "--gtest_filter=SettingsPathsChild.PrintsTheSettingsFolder" } + c.arguments);
        ASSERT_TRUE(child.waitForFinished(60000)) << c.name;
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        const qsizetype at = out.indexOf("SETTINGS=");
        ASSERT_GE(at, 0) << c.name << ": " << out.toStdString();
        EXPECT_EQ(out.mid(at + 9).section('\n', 0, 0), c.expected) << c.name;
    }
}
