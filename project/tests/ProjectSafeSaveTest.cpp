#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/XmlValues.h"
#include "project/tests/ProjectTestSupport.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

const char* const ChildFolderVar = "QM_PROJECT_SAFE_SAVE_CHILD_FOLDER";
constexpr int ShapesPerProject = 3000;

// Large enough that a save takes a while, so the kills land inside writes.
std::unique_ptr<Project> MarkedProject(int marker)
{
    auto p = std::make_unique<Project>();
    for (int i = 0; i < ShapesPerProject; ++i)
        p->AddShape(MakeSquare(float(i), float(marker), 1), false);
    p->notes = QString::number(marker);
    return p;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Run by the test below as a child process: saves two versions in turn, forever.
TEST(ProjectSafeSaveChild, SavesUntilKilled)
{
    const QString folder = qEnvironmentVariable(ChildFolderVar);
    if (folder.isEmpty()) GTEST_SKIP() << "only run as the child of ProjectSafeSave tests";
    ScopedLayerTable layers;
    std::unique_ptr<Project> versions[2] = { MarkedProject(1), MarkedProject(2) };
    for (int i = 0;; ++i) {
        if (!versions[i % 2]->Save(folder + QStringLiteral("/job.qnpj"), 1, QString())) std::abort();
        std::fputs("saved\n", stdout);
        std::fflush(stdout);
    }
}

TEST(ProjectSafeSave, KilledSavesAlwaysLeaveALoadableProject)
{
    ScopedLayerTable layers;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("job.qnpj"));
    ASSERT_TRUE(MarkedProject(1)->Save(file, 1, QString()));

    for (int round = 0; round < 8; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildFolderVar), dir.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=ProjectSafeSaveChild.SavesUntilKilled") });
        ASSERT_TRUE(child.waitForStarted());
        // Wait for a completed save, then kill at a random moment of a later one.
        int saves = 0;
        while (saves < 1 && child.waitForReadyRead(60000))
            saves += int(child.readAll().count("saved"));
        ASSERT_GE(saves, 1);
        QThread::usleep(QRandomGenerator::global()->bounded(300000));
        child.kill();
        child.waitForFinished();

        Project loaded;
        ProjectLoadWarnings.clear();
        ASSERT_TRUE(LoadProjectBytes(loaded, ReadAll(file))) << "round " << round;
        EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << ProjectLoadWarnings.join('\n').toStdString();
        EXPECT_TRUE(loaded.notes == "1" || loaded.notes == "2") << loaded.notes.toStdString();
        EXPECT_EQ(loaded.Page(0)->shapes.count, ShapesPerProject) << "round " << round;
    }
}

TEST(ProjectSafeSave, AFailedSaveReportsItAndKeepsThePreviousFile)
{
    ScopedLayerTable layers;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("job.qnpj"));
    Project first;
    first.AddShape(MakeSquare(0, 0, 1), false);
    ASSERT_TRUE(first.Save(file, 1, QString()));
    const QByteArray before = ReadAll(file);

    // A folder where the new content would go stops the save before the file.
    ASSERT_TRUE(QDir().mkdir(file + QStringLiteral(".new")));
    Project second;
    second.notes = "second";
    QString error;
    EXPECT_FALSE(second.Save(file, 1, QString(), &error));
    EXPECT_TRUE(error.contains("job.qnpj.new")) << error.toStdString();
    EXPECT_EQ(ReadAll(file), before);

    ASSERT_TRUE(QDir().rmdir(file + QStringLiteral(".new")));
    EXPECT_TRUE(second.Save(file, 1, QString(), &error));
    EXPECT_TRUE(ReadAll(file).contains("Notes=\"second\""));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".new")));
}
