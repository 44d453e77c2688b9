// The Profiles menu over the profiles file.

#include "mainwindow/window/ProfilesMenu.h"
#include "mainwindow/ActionRegistry.h"

#include "app/Profiles.h"
#include "app/SettingsPaths.h"
#include "core/AppContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList Logged;
void Record(QtMsgType, const QMessageLogContext&, const QString& text)
{
    Logged << text;
}

class ProfilesMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.filePath(QStringLiteral("config"))));
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        managerAction.setObjectName(QStringLiteral("actionProfile_Manager"));
        menu.setObjectName(QStringLiteral("menuProfiles"));
        menu.addAction(manager);
        actions.Register(&menu);
        actions.Register(manager);
        profiles.switchToProfile = [this](const QString& name, bool) {
            switched << name;
            return true;
        };
    }
    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    static void WriteProfiles(const QByteArray& json)
    {
        const QString path = GetProfilesFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    void Rebuild() { profiles.Rebuild(); }
    QList<QAction*> Entries() const { return menu.actions(); }
    QAction* Manager() const { return manager; }
    QAction* EntryFor(const QString& key) const
    {
        for (QAction* action : Entries())
            if (action->data().toString() == key) return action;
        return nullptr;
    }

    QTemporaryDir settings;
    QByteArray savedConfig;
    RecordingMessageBoxResponder answers;
    // The form's manager entry, which the menu keeps and does not own.
    QAction managerAction { QStringLiteral("Profile Manager") };
    QAction* const manager = &managerAction;
    QMenu menu;
    ActionRegistry actions;
    ProfilesMenu profiles { actions };
    QStringList switched;
};

TEST_F(ProfilesMenuTest, NoFileLeavesOnlyTheManager)
{
    Rebuild();
    Rebuild();
    EXPECT_EQ(Entries(), QList<QAction*>({ Manager() }));
}

TEST_F(ProfilesMenuTest, TheStartSettingIsNoProfile)
{
    WriteProfiles(R"({"**ShowAtStart**": true})");
    Rebuild();
    const QList<QAction*> entries = Entries();
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries[0], Manager());
    EXPECT_TRUE(entries[1]->isSeparator());
    for (QAction* action : entries.mid(2)) {
        EXPECT_NE(action->data().toString(), ShowAtStartKey);
        EXPECT_EQ(action->data().toString(), DefaultProfileKey);
    }
}

TEST_F(ProfilesMenuTest, EntriesInKeyOrderSwitchToTheirProfile)
{
    WriteProfiles(R"({"zeta": {"name": "Shop", "icon": "router"}, "alpha": {"name": "Home"},
                      "../escape": {"name": "Bad"}})");
    Rebuild();
    QStringList keys;
    for (QAction* action : Entries().mid(2))
        keys << action->data().toString();
    EXPECT_EQ(keys, QStringList({ DefaultProfileKey, "alpha", "zeta" }));
    EXPECT_EQ(EntryFor("zeta")->text(), "Shop");
    EXPECT_EQ(EntryFor("zeta")->property("iconPath").toString(), ":/res/icons/router.svg");
    EXPECT_EQ(EntryFor("alpha")->property("iconPath").toString(), ":/res/icons/.svg");

    EntryFor("alpha")->trigger();
    EntryFor(DefaultProfileKey)->trigger();
    EXPECT_EQ(switched, QStringList({ "alpha", "" }));
}

TEST_F(ProfilesMenuTest, AFileThatDoesNotLoadIsLoggedAndLeavesTheManager)
{
    WriteProfiles("{ not json");
    Logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Record);
    Rebuild();
    qInstallMessageHandler(previous);
    EXPECT_EQ(Entries(), QList<QAction*>({ Manager() }));
    EXPECT_TRUE(Logged.join('\n').contains("Profile load error:"));
}

} // namespace

TEST(ProfilesMenu, AWindowWithoutTheMenuIsLeftAlone)
{
    ActionRegistry none;
    ProfilesMenu profiles { none };
    profiles.Rebuild(); // no menu registered: nothing to do, nothing to crash on
    profiles.Select(nullptr);
    SUCCEED();
}
