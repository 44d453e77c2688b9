#include "PreferencesTestSupport.h"

#include "app/PreferenceHistory.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/ProcessStart.h"
#include "app/Profiles.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {

void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PreferenceFiles : public PreferencesTest
{
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        theApp.preferences = &global;
        backups = path(QStringLiteral("backup/prefs"));
        QDir().mkpath(backups);
    }
    void TearDown() override
    {
        theApp.preferences = nullptr;
        PreferencesTest::TearDown();
    }
    QStringList backupNames() const
    {
        return QDir(backups).entryList({ QStringLiteral("*.qnprefs") }, QDir::Files, QDir::Name);
    }
    Preferences global;
    QString backups;
};

} // namespace

TEST_F(PreferenceFiles, OneSaveTrimsThreeHundredBackupsToTwoHundredFifty)
{
    // Names are timestamps; their file times say nothing about their order.
    for (int i = 0; i < 300; ++i)
        writeFile(backups + QStringLiteral("/2020%1_000000.qnprefs").arg(i, 4, 10, QLatin1Char('0')), "{}");
    writeFile(path(QStringLiteral("prefs.ini")), R"({"GridShade": 1})");
    global.GridShade = 3;
    ASSERT_TRUE(SavePreferences(dir.path(), backups));
    const QStringList names = backupNames();
    ASSERT_EQ(names.size(), 250);
    // The 51 oldest went; the newest is the copy of the file before the save.
    EXPECT_EQ(names.first(), QStringLiteral("20200051_000000.qnprefs"));
    EXPECT_FALSE(names.contains(QStringLiteral("20200050_000000.qnprefs")));
    EXPECT_EQ(readFile(backups + QLatin1Char('/') + names.last()), R"({"GridShade": 1})");
}

TEST_F(PreferenceFiles, TwoSavesInOneSecondKeepOneBackup)
{
    // Retried in the unlikely case that the two saves straddle a second; each
    // attempt starts from the same file, as the one before has saved over it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        for (const QString& name : backupNames())
            QFile::remove(backups + QLatin1Char('/') + name);
        writeFile(path(QStringLiteral("prefs.ini")), R"({"GridShade": 1})");
        const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
        global.GridShade = 2;
        ASSERT_TRUE(SavePreferences(dir.path(), backups));
        global.GridShade = 3;
        ASSERT_TRUE(SavePreferences(dir.path(), backups));
        if (QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) != before) continue;
        const QStringList names = backupNames();
        ASSERT_EQ(names.size(), 1);
        // The first backup stays: it holds the file as it was before both.
        EXPECT_EQ(readFile(backups + QLatin1Char('/') + names.first()), R"({"GridShade": 1})");
        return;
    }
    GTEST_SKIP() << "the saves never fell into one second";
}

TEST_F(PreferenceFiles, DefaultsFileForcesItsKeysAndIsIgnoredWhenBroken)
{
    writeFile(path(QStringLiteral("prefs.ini")), R"({"SimpleMode": false, "GridShade": 4})");
    writeFile(path(QStringLiteral("defaultprefs.ini")), R"({"SimpleMode": true})");
    ASSERT_TRUE(LoadPreferences(dir.path()));
    EXPECT_TRUE(global.SimpleMode);
    EXPECT_EQ(global.GridShade, 4);

    writeFile(path(QStringLiteral("defaultprefs.ini")), "{ \"SimpleMode\": tru");
    ASSERT_TRUE(LoadPreferences(dir.path()));
    EXPECT_FALSE(global.SimpleMode);
    EXPECT_EQ(global.GridShade, 4);
}

TEST_F(PreferenceFiles, FileThatFailsIsKeptBesideTheBackupsBeforeTheNewestReplacesIt)
{
    writeFile(backups + QStringLiteral("/20240101_100000.qnprefs"), R"({"GridShade": 1})");
    writeFile(backups + QStringLiteral("/20250101_100000.qnprefs"), R"({"GridShade": 3})");
    writeFile(path(QStringLiteral("prefs.ini")), "{ \"GridShade\": 9, broken");
    ASSERT_TRUE(LoadPreferencesOrBackup(dir.path(), QString(), backups));
    EXPECT_EQ(global.GridShade, 3);
    const QStringList kept = QDir(backups).entryList({ QStringLiteral("*.failed.ini") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readFile(backups + QLatin1Char('/') + kept.first()), "{ \"GridShade\": 9, broken");
    // The kept copy is not a backup that a later fallback would load.
    EXPECT_EQ(backupNames().size(), 2);

    // A missing file has nothing to keep; the newest backup still loads.
    QFile::remove(path(QStringLiteral("prefs.ini")));
    QFile::remove(path(QStringLiteral("prefs.ini.old")));
    global.GridShade = 0;
    ASSERT_TRUE(LoadPreferencesOrBackup(dir.path(), QString(), backups));
    EXPECT_EQ(global.GridShade, 3);
    EXPECT_EQ(QDir(backups).entryList({ QStringLiteral("*.failed.ini") }, QDir::Files).size(), 1);
}

TEST_F(PreferenceFiles, ExportReplacesTheTargetAndNeedsAFileToCopy)
{
    const QString target = path(QStringLiteral("out/mine.qnprefs"));
    QDir().mkpath(path(QStringLiteral("out")));
    writeFile(target, "older export");
    // Nothing to export: the old export stays.
    EXPECT_FALSE(ExportPreferencesTo(target, dir.path()));
    EXPECT_EQ(readFile(target), "older export");

    writeFile(path(QStringLiteral("prefs.ini")), R"({"GridShade": 6})");
    EXPECT_TRUE(ExportPreferencesTo(target, dir.path()));
    EXPECT_EQ(readFile(target), R"({"GridShade": 6})");
    // Onto itself: the file survives.
    EXPECT_TRUE(ExportPreferencesTo(path(QStringLiteral("prefs.ini")), dir.path()));
    EXPECT_EQ(readFile(path(QStringLiteral("prefs.ini"))), R"({"GridShade": 6})");
}

TEST_F(PreferenceFiles, HistoryFileIsReadAsAnObjectAndReplacedSafely)
{
    const QString history = path(QStringLiteral("pref_history.json"));
    QJsonObject object { { "Kept", 1 } };
    EXPECT_FALSE(ReadJsonFile(object, history)); // missing
    writeFile(history, "[1, 2]");
    EXPECT_FALSE(ReadJsonFile(object, history)); // not an object
    writeFile(history, "{ broken");
    EXPECT_FALSE(ReadJsonFile(object, history));
    EXPECT_EQ(object, (QJsonObject { { "Kept", 1 } }));

    writeFile(history, R"({"FontDpiFix": true, "Kept": 2})");
    ASSERT_TRUE(ReadJsonFile(object, history));
    EXPECT_EQ(object, (QJsonObject { { "Kept", 2 }, { "FontDpiFix", true } }));

    object.insert(QStringLiteral("DpiAwareCheck"), QStringLiteral("0.9.01"));
    ASSERT_TRUE(SafeReplaceFile(object, history));
    EXPECT_EQ(QJsonDocument::fromJson(readFile(history)).object(), object);
    EXPECT_EQ(readFile(history + QStringLiteral(".old")), R"({"FontDpiFix": true, "Kept": 2})");

    // An empty object or a missing folder writes nothing.
    EXPECT_FALSE(SafeReplaceFile(QJsonObject(), history));
    EXPECT_EQ(QJsonDocument::fromJson(readFile(history)).object(), object);
    EXPECT_FALSE(SafeReplaceFile(object, path(QStringLiteral("nowhere/pref_history.json"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("nowhere"))));
}

TEST(PrefsSavedBeforeTest, MissingVersionsCountAsOlder)
{
    const struct
    {
        const char* saved;
        const char* version;
        bool before;
    } cases[] = {
        { "0", "0.9.01", true },
        { "", "0.9.01", true },
        { "0.9.00", "0.9.01", true },
        { "0.9.01", "0.9.01", false },
        { "0.9.1", "0.9.01", false },
        { "0.9.02", "0.9.01", false },
        { "1.0.00", "0.9.02", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrefsSavedBefore(QString::fromLatin1(c.saved), QString::fromLatin1(c.version)), c.before)
            << c.saved << " before " << c.version;
}

TEST(ProfileRestartTest, OptionsComeFirstTheOldFolderGoesAndTheFileComesLast)
{
    // The program was started on P with a project file F.
    const QStringList current { "Quenmark", "--prefsdir", "/P", "--forcenew", "/F.qnpj" };
    EXPECT_EQ(ProfileRestartArguments("/Q", current, true, QString()),
        (QStringList { "--forcenew", "--prefsdir", "/Q", "/F.qnpj" }));
    // Without the old arguments the file to open comes last.
    EXPECT_EQ(ProfileRestartArguments("/Q", current, false, "/G.qnpj"),
        (QStringList { "--forcenew", "--prefsdir", "/Q", "/G.qnpj" }));
    // Kept arguments already name what to open.
    EXPECT_EQ(ProfileRestartArguments("/Q", current, true, "/G.qnpj"),
        (QStringList { "--forcenew", "--prefsdir", "/Q", "/F.qnpj" }));
    // No folder: the new instance finds its own.
    EXPECT_EQ(ProfileRestartArguments(QString(), current, false, QString()), QStringList { "--forcenew" });
}

TEST(ProfileRestartTest, RestartStartsTheRunningProgramThroughTheStarter)
{
    QString program;
    QStringList arguments;
    bool started = true;
    SetProcessStarter([&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        return started;
    });
    EXPECT_TRUE(RestartWithProfile(QStringLiteral("/settings"), false, QStringLiteral("/a.qnpj")));
    EXPECT_EQ(program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(arguments, (QStringList { "--forcenew", "--prefsdir", "/settings", "/a.qnpj" }));
    started = false;
    EXPECT_FALSE(RestartWithProfile(QStringLiteral("/settings"), false));
    SetProcessStarter({});
}
