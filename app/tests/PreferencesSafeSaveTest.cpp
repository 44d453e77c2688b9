#include "PreferencesTestSupport.h"

#include "app/Preferences.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

namespace {

const char* const ChildFolderVar = "QM_SAFE_SAVE_CHILD_FOLDER";

// Large enough that a save takes a while, so the kills land inside writes.
Preferences markedRecord(int marker)
{
    Preferences p;
    p.GridShade = marker;
    QJsonObject bulk;
    for (int i = 0; i < 4000; ++i)
        bulk.insert(
            QStringLiteral("entry%1").arg(i), QStringLiteral("value %1 of record %2").arg(i).arg(marker));
    p.Misc = bulk;
    return p;
}

} // namespace

// Run by the test below as a child process: saves two versions in turn, forever.
TEST(SafeSaveChild, SavesUntilKilled)
{
    const QString folder = qEnvironmentVariable(ChildFolderVar);
    if (folder.isEmpty()) GTEST_SKIP() << "only run as the child of SafeSave tests";
    Preferences versions[2] = { markedRecord(1), markedRecord(2) };
    for (int i = 0;; ++i) {
        versions[i % 2].Save(folder + QStringLiteral("/prefs.ini"));
        std::fputs("saved\n", stdout);
        std::fflush(stdout);
    }
}

using SafeSave = PreferencesTest;

TEST_F(SafeSave, KilledSavesAlwaysLeaveALoadableFile)
{
    const QString file = path(QStringLiteral("prefs.ini"));
    Preferences first = markedRecord(1);
    ASSERT_TRUE(first.Save(file));

    for (int round = 0; round < 12; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildFolderVar), dir.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=SafeSaveChild.SavesUntilKilled") });
        ASSERT_TRUE(child.waitForStarted());
        // Wait for a few completed saves, then kill at a random moment of a later one.
        int saves = 0;
        while (saves < 2 && child.waitForReadyRead(20000))
            saves += child.readAll().count("saved");
        ASSERT_GE(saves, 2);
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        child.kill();
        child.waitForFinished();

        Preferences loaded;
        ASSERT_EQ(loaded.Load(file), Preferences::Loaded) << "round " << round;
        EXPECT_TRUE(loaded.GridShade == 1 || loaded.GridShade == 2) << loaded.GridShade;
        EXPECT_EQ(loaded.Misc.size(), 4000);
    }
}
