#include "PreferencesTestSupport.h"

#include "app/InstanceOptions.h"
#include "app/JsonDocumentFile.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "core/AppContext.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {

void writeJson(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

class GlobalRecord : public PreferencesTest
{
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        theApp.preferences = &global;
    }
    void TearDown() override
    {
        theApp.preferences = nullptr;
        PreferencesTest::TearDown();
    }
    Preferences global;
};

} // namespace

TEST_F(GlobalRecord, DefaultPreferencesOverrideTheUsersFile)
{
    QDir().mkpath(path(QStringLiteral("second")));
    writeJson(path(QStringLiteral("prefs.ini")), R"({"GridShade": 1, "AnchorH": 2, "ShowPageTabs": false})");
    writeJson(path(QStringLiteral("defaultprefs.ini")), R"({"GridShade": 2})");
    writeJson(path(QStringLiteral("second/defaultprefs.ini")), R"({"AnchorH": 0})");
    ASSERT_TRUE(LoadPreferences(dir.path(), path(QStringLiteral("second"))));
    EXPECT_EQ(global.GridShade, 2);
    EXPECT_EQ(global.AnchorH, 0);
    EXPECT_FALSE(global.ShowPageTabs);
}

TEST_F(GlobalRecord, MissingOrBrokenFileLeavesTheRecord)
{
    global.GridShade = 77;
    EXPECT_FALSE(LoadPreferences(dir.path()));
    writeJson(path(QStringLiteral("prefs.ini")), "{ broken");
    EXPECT_FALSE(LoadPreferences(dir.path()));
    EXPECT_EQ(global.GridShade, 77);
}

TEST_F(GlobalRecord, LastGoodCopyIsUsedWhenTheFileIsGone)
{
    writeJson(path(QStringLiteral("prefs.ini.old")), R"({"GridShade": 5})");
    ASSERT_TRUE(LoadPreferences(dir.path()));
    EXPECT_EQ(global.GridShade, 5);
}

TEST_F(GlobalRecord, SaveKeepsDatedBackupsUpToTheLimit)
{
    const QString backups = path(QStringLiteral("backups"));
    QDir().mkpath(backups);
    for (int i = 0; i < 260; ++i)
        writeJson(backups + QStringLiteral("/2020%1.qnprefs").arg(i, 4, 10, QLatin1Char('0')), "{}");
    global.GridShade = 3;
    ASSERT_TRUE(SavePreferences(dir.path(), backups)); // no file yet: nothing to back up
    EXPECT_EQ(QDir(backups).entryList({ QStringLiteral("*.qnprefs") }, QDir::Files).size(), 260);
    ASSERT_TRUE(SavePreferences(dir.path(), backups));
    EXPECT_EQ(QDir(backups).entryList({ QStringLiteral("*.qnprefs") }, QDir::Files).size(), 250);
    Preferences loaded;
    ASSERT_EQ(loaded.Load(path(QStringLiteral("prefs.ini"))), Preferences::Loaded);
    EXPECT_EQ(loaded.GridShade, 3);
}

using JsonFileRecord = PreferencesTest;

TEST_F(JsonFileRecord, ReadTellsUnopenedFromUnparsable)
{
    JsonDocumentFile missing;
    EXPECT_FALSE(missing.Load(path(QStringLiteral("none.json"))));
    EXPECT_FALSE(missing.IsOpened());
    EXPECT_TRUE(missing.ErrorText().startsWith(QStringLiteral("Unable to open file: ")));

    writeJson(path(QStringLiteral("bad.json")), "[1,");
    JsonDocumentFile bad;
    EXPECT_FALSE(bad.Load(path(QStringLiteral("bad.json"))));
    EXPECT_TRUE(bad.IsOpened());
    EXPECT_FALSE(bad.ErrorText().isEmpty());
}

TEST_F(JsonFileRecord, WriteReplacesSafelyAndReadsBack)
{
    const QString file = path(QStringLiteral("sub/profiles.json"));
    // The save makes no folders; the profiles code makes its own.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("sub"))));
    JsonDocumentFile out;
    out.SetRoot(QVariantMap {
        { QStringLiteral("a"), 1 }, { QStringLiteral("list"), QVariantList { 1, QStringLiteral("x") } } });
    ASSERT_TRUE(out.Save(file));
    out.SetRoot(QVariantMap { { QStringLiteral("a"), 2 } });
    ASSERT_TRUE(out.Save());
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(".old")));
    JsonDocumentFile in;
    ASSERT_TRUE(in.Load(file));
    EXPECT_EQ(in.Root().toMap().value(QStringLiteral("a")).toInt(), 2);

    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("blocked.json"))));
    EXPECT_FALSE(out.Save(path(QStringLiteral("blocked.json"))));
    EXPECT_EQ(
        out.ErrorText(), QStringLiteral("Unable to open file: %1").arg(path(QStringLiteral("blocked.json"))));
}

TEST_F(JsonFileRecord, InstanceOptionsTakeOnlyTypedMembers)
{
    const QString file = path(QStringLiteral("instance.json"));
    writeJson(
        file, R"({"UseProxyServer": "yes", "ProxyAddress": "proxy:8080", "ReuseSingleInstance": false})");
    InstanceOptions o;
    ASSERT_TRUE(o.Load(file));
    EXPECT_FALSE(o.UseProxyServer);
    EXPECT_EQ(o.ProxyAddress, QStringLiteral("proxy:8080"));
    EXPECT_FALSE(o.ReuseSingleInstance);
    o.UseProxyServer = true;
    ASSERT_TRUE(o.Save(file));
    InstanceOptions back;
    back.Load(file);
    EXPECT_TRUE(back.UseProxyServer);

    writeJson(file, "not json");
    InstanceOptions untouched;
    untouched.ProxyAddress = QStringLiteral("kept");
    EXPECT_FALSE(untouched.Load(file));
    EXPECT_EQ(untouched.ProxyAddress, QStringLiteral("kept"));
}

TEST_F(GlobalRecord, BrokenFileFallsBackToTheNewestBackup)
{
    const QString backups = path(QStringLiteral("backup"));
    QDir().mkpath(backups);
    writeJson(backups + QStringLiteral("/20240101_100000.qnprefs"), R"({"GridShade": 1})");
    writeJson(backups + QStringLiteral("/20250101_100000.qnprefs"), R"({"GridShade": 3})");
    writeJson(backups + QStringLiteral("/20241231_235959.qnprefs"), R"({"GridShade": 2})");
    writeJson(path(QStringLiteral("prefs.ini")), "{ broken");
    ASSERT_TRUE(LoadPreferencesOrBackup(dir.path(), QString(), backups));
    EXPECT_EQ(global.GridShade, 3);
    // The backup now is the preferences file.
    EXPECT_TRUE(LoadPreferences(dir.path()));
    EXPECT_EQ(global.GridShade, 3);
}

TEST_F(GlobalRecord, NoFileAndNoBackupFailsWithoutApplyingDefaults)
{
    global.GridShade = 77;
    writeJson(path(QStringLiteral("defaultprefs.ini")), R"({"GridShade": 2})");
    EXPECT_FALSE(LoadPreferencesOrBackup(dir.path(), QString(), path(QStringLiteral("backup"))));
    EXPECT_EQ(global.GridShade, 77);
}

TEST_F(GlobalRecord, RestoreReplacesThePreferencesFileOnlyFromAnExistingFile)
{
    writeJson(path(QStringLiteral("prefs.ini")), R"({"GridShade": 1})");
    writeJson(path(QStringLiteral("chosen.qnprefs")), R"({"GridShade": 4})");
    // Neither an empty nor a missing path may cost the user the current file.
    RestorePrefsFromFile(QString(), dir.path());
    RestorePrefsFromFile(path(QStringLiteral("missing.qnprefs")), dir.path());
    RestorePrefsFromFile(path(QStringLiteral("prefs.ini")), dir.path());
    ASSERT_TRUE(LoadPreferences(dir.path()));
    EXPECT_EQ(global.GridShade, 1);
    RestorePrefsFromFile(path(QStringLiteral("chosen.qnprefs")), dir.path());
    ASSERT_TRUE(LoadPreferences(dir.path()));
    EXPECT_EQ(global.GridShade, 4);
}
