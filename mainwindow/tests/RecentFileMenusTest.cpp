#include "mainwindow/RecentFileMenus.h"

#include "app/Preferences.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RecentFileMenusTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    QString Touch(const char* name) const
    {
        const QString path = QDir(root.path()).filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    static QList<QAction*> Shown(QMenu* menu)
    {
        QList<QAction*> shown;
        for (QAction* a : menu->actions())
            if (a->isVisible()) shown << a;
        return shown;
    }

    QTemporaryDir root;
    QMenu file;
    QAction* open = file.addAction(QStringLiteral("Open"));
    QStringList opened;
    RecentFileMenus menus { &file, open, [this](const QString& path) { opened << path; } };
};

TEST_F(RecentFileMenusTest, BothMenusStandBeforeTheGivenActionAndStartDisabled)
{
    const QList<QAction*> items = file.actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->menu(), menus.Projects());
    EXPECT_EQ(items[1]->menu(), menus.Templates());
    EXPECT_EQ(items[2], open);
    EXPECT_EQ(menus.Projects()->objectName(), "menuRecentProjects");
    EXPECT_EQ(menus.Templates()->objectName(), "menuRecentTemplates");
    EXPECT_EQ(menus.Projects()->actions().size(), Preferences::MaxRecentFiles);
    EXPECT_TRUE(Shown(menus.Projects()).isEmpty());
    menus.Update(nullptr);
    EXPECT_FALSE(menus.Projects()->isEnabled());
    EXPECT_FALSE(menus.Templates()->isEnabled());
}

TEST_F(RecentFileMenusTest, GoneFilesAreDroppedAndEntriesAreNumberedAndOpen)
{
    Preferences preferences;
    QStringList projects;
    for (int i = 0; i < 10; ++i)
        projects << Touch(QStringLiteral("p%1.qnpj").arg(i).toLatin1().constData());
    projects.insert(1, QDir(root.path()).filePath(QStringLiteral("gone.qnpj")));
    preferences.RecentFiles = projects;
    preferences.RecentTemplates = { QDir(root.path()).filePath(QStringLiteral("gone.qnt")) };
    menus.Update(&preferences);

    ASSERT_EQ(preferences.RecentFiles.size(), 10) << "the missing project leaves the list";
    EXPECT_FALSE(preferences.RecentFiles.contains(projects[1]));
    EXPECT_TRUE(preferences.RecentTemplates.isEmpty());
    EXPECT_TRUE(menus.Projects()->isEnabled());
    EXPECT_FALSE(menus.Templates()->isEnabled());

    const QList<QAction*> shown = Shown(menus.Projects());
    ASSERT_EQ(shown.size(), 10);
    EXPECT_EQ(shown[0]->text(), "&1 | " + preferences.RecentFiles[0]);
    EXPECT_EQ(shown[8]->text(), "&9 | " + preferences.RecentFiles[8]);
    EXPECT_EQ(shown[9]->text(), "10 | " + preferences.RecentFiles[9]) << "no mnemonic past nine";

    shown[2]->trigger();
    EXPECT_EQ(opened, QStringList { preferences.RecentFiles[2] });

    // A shorter list hides the entries past its end.
    preferences.RecentFiles = preferences.RecentFiles.mid(0, 2);
    menus.Update(&preferences);
    EXPECT_EQ(Shown(menus.Projects()).size(), 2);
}

} // namespace
