// The Profiles menu over the profiles file.

#include "mainwindow/MainWindow.h"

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

class MainWindowProfilesMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.filePath(QStringLiteral("config"))));
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        window->switchToProfile = [this](const QString& name, bool) {
            switched << name;
            return true;
        };
    }
    void TearDown() override
    {
        window.reset();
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
    QList<QAction*> Entries() const
    {
        return window->findChild<QMenu*>(QStringLiteral("menuProfiles"))->actions();
    }
    QAction* Manager() const { return window->findChild<QAction*>(QStringLiteral("actionProfile_Manager")); }
    QAction* EntryFor(const QString& key) const
    {
        for (QAction* action : Entries())
            if (action->data().toString() == key) return action;
        return nullptr;
    }

    QTemporaryDir settings;
    QByteArray savedConfig;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    QStringList switched;
};

TEST_F(MainWindowProfilesMenuTest, NoFileLeavesOnlyTheManager)
{
    // The menu is the only way to the profile manager once the program runs.
    EXPECT_TRUE(window->findChild<QMenu*>(QStringLiteral("menuProfiles"))->menuAction()->isVisible());
    window->RebuildProfilesMenu();
    window->RebuildProfilesMenu();
    EXPECT_EQ(Entries(), QList<QAction*>({ Manager() }));
}

TEST_F(MainWindowProfilesMenuTest, TheStartSettingIsNoProfile)
{
    WriteProfiles(R"({"**ShowAtStart**": true})");
    window->RebuildProfilesMenu();
    const QList<QAction*> entries = Entries();
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries[0], Manager());
    EXPECT_TRUE(entries[1]->isSeparator());
    for (QAction* action : entries.mid(2)) {
        EXPECT_NE(action->data().toString(), ShowAtStartKey);
        EXPECT_EQ(action->data().toString(), DefaultProfileKey);
    }
}

TEST_F(MainWindowProfilesMenuTest, EntriesInKeyOrderSwitchToTheirProfile)
{
    WriteProfiles(R"({"zeta": {"name": "Shop", "icon": "router"}, "alpha": {"name": "Home"},
                      "../escape": {"name": "Bad"}})");
    window->RebuildProfilesMenu();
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

TEST_F(MainWindowProfilesMenuTest, AFileThatDoesNotLoadIsLoggedAndLeavesTheManager)
{
    WriteProfiles("{ not json");
    Logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Record);
    window->RebuildProfilesMenu();
    qInstallMessageHandler(previous);
    EXPECT_EQ(Entries(), QList<QAction*>({ Manager() }));
    EXPECT_TRUE(Logged.join('\n').contains("Profile load error:"));
}

} // namespace
