#include "app/Profiles.h"
#include "app/SettingsPaths.h"

#include "app/tests/HomeSandbox.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

class ProfilesTest : public HomeSandbox
{
protected:
    void SetUp() override
    {
        HomeSandbox::SetUp();
        QDir().mkpath(GetProfileDir(QString()));
    }

    void writeProfiles(const QByteArray& bytes)
    {
        QFile file(GetProfilesFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QJsonObject storedProfiles()
    {
        QFile file(GetProfilesFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QString makeProfileFolder(const QString& key)
    {
        const QString folder = QDir::cleanPath(GetProfileDir(key));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/prefs.ini"));
        file.open(QIODevice::WriteOnly);
        file.write("{}");
        return folder;
    }
};

} // namespace

TEST_F(ProfilesTest, MissingFileMeansNoProfilesAndNoFlag)
{
    QVariantMap profiles { { "stale", 1 } };
    QString error;
    EXPECT_TRUE(LoadProfiles(profiles, error));
    EXPECT_TRUE(profiles.isEmpty());
}

TEST_F(ProfilesTest, ArrayIsMalformedButCoreEntryAndFlagAreAdded)
{
    writeProfiles("[]");
    QVariantMap profiles;
    QString error;
    EXPECT_FALSE(LoadProfiles(profiles, error));
    EXPECT_EQ(error, QStringLiteral("Profile config is malformed"));
    EXPECT_EQ(profiles.size(), 2);
    EXPECT_TRUE(profiles.contains(DefaultProfileKey));
    EXPECT_EQ(profiles.value(ShowAtStartKey), QVariant(false));
}

TEST_F(ProfilesTest, InvalidJsonFailsWithTheParserMessageAndEmptyMap)
{
    writeProfiles("{ nope");
    QVariantMap profiles;
    QString error;
    EXPECT_FALSE(LoadProfiles(profiles, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(profiles.isEmpty());
}

TEST_F(ProfilesTest, StoredCoreEntryIsReplacedAndNeverWrittenBack)
{
    writeProfiles(R"({"**default**": {"name": "Hacked", "icon": "x"},
                      "Ab12Cd34": {"name": "Router", "icon": "profile_1", "extra": 7}})");
    QVariantMap profiles;
    QString error;
    ASSERT_TRUE(LoadProfiles(profiles, error));
    EXPECT_EQ(profiles.value(DefaultProfileKey).toMap().value("name").toString(), DefaultProfileName());
    EXPECT_EQ(profiles.value(DefaultProfileKey).toMap().value("icon").toString(), DefaultProfileIcon);
    ASSERT_TRUE(SaveProfiles(profiles, error));
    const QJsonObject stored = storedProfiles();
    EXPECT_FALSE(stored.contains(DefaultProfileKey));
    EXPECT_EQ(stored.value("Ab12Cd34").toObject().value("extra").toInt(), 7);
    EXPECT_FALSE(stored.value(ShowAtStartKey).toBool(true));
}

TEST_F(ProfilesTest, ResolvesCoreAndNamedProfileFolders)
{
    writeProfiles(R"({"Ab12Cd34": {"name": "Router", "icon": "profile_1"}})");
    struct Case
    {
        QString settings;
        bool result;
        bool core;
        QString key;
        QString name;
    } cases[] = {
        { GetProfileDir(QString()), true, true, DefaultProfileKey, DefaultProfileName() },
        { QDir::cleanPath(GetProfileDir("Ab12Cd34")), true, false, "Ab12Cd34", "Router" },
        { GetProfileDir(QString()) + "_PreRelease", false, true, DefaultProfileKey, DefaultProfileName() },
    };
    for (const Case& c : cases) {
        theApp.settingsDir = c.settings;
        QString key, name, icon;
        bool core = false;
        EXPECT_EQ(ResolveProfileAtStartup(key, name, icon, core), c.result) << c.settings.toStdString();
        EXPECT_EQ(core, c.core);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(name, c.name);
    }
}

TEST(ProfileKeyTest, OnlyPlainNamesAreUsable)
{
    const struct
    {
        const char* key;
        bool usable;
    } cases[] = {
        { "Ab12Cd34", true },
        { "my profile", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "a/b", false },
        { "a\\b", false },
        { "../../x", false },
        { "/", false },
        { "**default**", false },
        { "**ShowAtStart**", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUsableProfileKey(QString::fromUtf8(c.key)), c.usable) << c.key;
}

TEST(ProfileKeyTest, MadeIdsAreEightLettersAndDigitsAndVary)
{
    const QRegularExpression form(QStringLiteral("^[a-zA-Z0-9]{8}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = MakeProfileId();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        EXPECT_TRUE(IsUsableProfileKey(id));
        seen.insert(id);
    }
    EXPECT_GT(seen.size(), 190);
}

TEST_F(ProfilesTest, DeleteRefusesKeysOutsideTheProfilesFolder)
{
    const QString core = GetProfileDir(QString());
    QFile keep(core + QStringLiteral("/prefs.ini"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    for (const char* key : { "", ".", "..", "../..", "a/../..", "/tmp" }) {
        QVariantMap profiles { { QString::fromUtf8(key), QVariantMap() } };
        QString error;
        EXPECT_FALSE(DeleteProfileFolder(QString::fromUtf8(key), profiles, error)) << key;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(profiles.contains(QString::fromUtf8(key)));
    }
    EXPECT_TRUE(QFile::exists(core + QStringLiteral("/prefs.ini")));
}

TEST_F(ProfilesTest, DeleteRemovesFolderAndEntry)
{
    const QString folder = makeProfileFolder("Ab12Cd34");
    QVariantMap profiles { { "Ab12Cd34", QVariantMap() }, { "Zz", QVariantMap() } };
    QString error;
    EXPECT_TRUE(DeleteProfileFolder("Ab12Cd34", profiles, error));
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_FALSE(profiles.contains("Ab12Cd34"));
    // A folder that was never created: only the entry goes.
    EXPECT_TRUE(DeleteProfileFolder("Zz", profiles, error));
    EXPECT_TRUE(profiles.isEmpty());
}

TEST_F(ProfilesTest, DeleteRemovesALinkButNotItsTarget)
{
    const QString outside = dir.filePath("outside");
    QDir().mkpath(outside);
    QFile precious(outside + "/precious.txt");
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.close();
    QDir().mkpath(GetProfileDir(QString()) + "/profiles");
    ASSERT_TRUE(QFile::link(outside, QDir::cleanPath(GetProfileDir("Link1234"))));
    QVariantMap profiles { { "Link1234", QVariantMap() } };
    QString error;
    EXPECT_TRUE(DeleteProfileFolder("Link1234", profiles, error));
    EXPECT_TRUE(QFile::exists(outside + "/precious.txt"));
}

TEST_F(ProfilesTest, DuplicateCopiesPreferencesUnderANewKey)
{
    makeProfileFolder("Ab12Cd34");
    QVariantMap profiles { { "Ab12Cd34", QVariantMap { { "name", "Router" }, { "icon", "profile_2" } } } };
    QString newKey, error;
    ASSERT_TRUE(DuplicateProfileFolder("Ab12Cd34", profiles, newKey, error)) << error.toStdString();
    EXPECT_EQ(newKey.size(), 8);
    EXPECT_TRUE(IsUsableProfileKey(newKey));
    EXPECT_TRUE(QFile::exists(QDir::cleanPath(GetProfileDir(newKey)) + "/prefs.ini"));
    EXPECT_EQ(profiles.value(newKey).toMap().value("icon").toString(), QStringLiteral("profile_2"));
    EXPECT_FALSE(DuplicateProfileFolder("../x", profiles, newKey, error));
}

TEST_F(ProfilesTest, DuplicatingTheDefaultProfileCopiesItsPreferences)
{
    QFile prefs(QDir(GetProfileDir(QString())).filePath("prefs.ini"));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("[General]\nunits=1\n");
    prefs.close();
    QVariantMap profiles { { DefaultProfileKey,
        QVariantMap { { "name", "Workshop" }, { "icon", "profile_1" }, { "extra", 7 } } } };
    QStringList keys;
    for (int i = 0; i < 2; ++i) {
        QString newKey, error;
        ASSERT_TRUE(DuplicateProfileFolder(DefaultProfileKey, profiles, newKey, error))
            << error.toStdString();
        EXPECT_EQ(newKey.size(), 8);
        EXPECT_FALSE(newKey.contains('+') || newKey.contains('/') || newKey.contains('='));
        QFile copy(QDir(GetProfileDir(newKey)).filePath("prefs.ini"));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), "[General]\nunits=1\n");
        // Exactly the name and the icon.
        EXPECT_EQ(profiles.value(newKey).toMap(),
            (QVariantMap { { "name", "Workshop" }, { "icon", "profile_1" } }));
        keys << newKey;
    }
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ(profiles.size(), 3);
}

TEST_F(ProfilesTest, ADeletedSourceFolderIsRecreated)
{
    QVariantMap profiles;
    QString newKey, error;
    ASSERT_FALSE(QFileInfo::exists(GetProfileDir("Gone1234")));
    ASSERT_TRUE(DuplicateProfileFolder("Gone1234", profiles, newKey, error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(GetProfileDir("Gone1234")).isDir());
    EXPECT_TRUE(QFileInfo(GetProfileDir(newKey)).isDir());
    EXPECT_FALSE(QFile::exists(QDir(GetProfileDir(newKey)).filePath("prefs.ini")));
    EXPECT_EQ(profiles.value(newKey).toMap(), (QVariantMap { { "name", "" }, { "icon", "" } }));
}

TEST_F(ProfilesTest, AFailedCopyNamesItsCauseAndLeavesNoRecord)
{
    makeProfileFolder("Ab12Cd34");
    QVariantMap profiles { { "Ab12Cd34", QVariantMap { { "name", "Router" } } } };
    // A folder in the place of the source's file cannot be copied.
    const QString source = QDir(GetProfileDir("Ab12Cd34")).filePath("prefs.ini");
    QFile::remove(source);
    ASSERT_TRUE(QDir().mkpath(source));
    QString newKey, error;
    EXPECT_FALSE(DuplicateProfileFolder("Ab12Cd34", profiles, newKey, error));
    EXPECT_EQ(error, "Error while copying the preferences!");
    EXPECT_EQ(newKey.size(), 8);
    EXPECT_FALSE(profiles.contains(newKey));
}

TEST(ProfileRestartTest, ArgumentsPointAtTheNewFolder)
{
    const QStringList current { "Quenmark", "--prefsdir", "/old", "a.qnpj", "--forcenew" };
    EXPECT_EQ(ProfileRestartArguments("/new", current, false),
        (QStringList { "--forcenew", "--prefsdir", "/new" }));
    EXPECT_EQ(ProfileRestartArguments("/new", current, true),
        (QStringList { "--forcenew", "--prefsdir", "/new", "a.qnpj" }));
}
