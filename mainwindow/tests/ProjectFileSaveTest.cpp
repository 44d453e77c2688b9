#include "mainwindow/AutoSaveFiles.h"
#include "mainwindow/ProjectFileSave.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(ProjectFileSaveTest, TheTemporaryNameFollowsTheTarget)
{
    EXPECT_EQ(ProjectFileSave::TemporaryTemplate(QStringLiteral("/work/box.qnpj")),
              QStringLiteral("/work/box_XXXXXX.qnpj"));
    EXPECT_EQ(ProjectFileSave::TemporaryTemplate(QStringLiteral("/work/a.b.qnt")), QStringLiteral("/work/a.b_XXXXXX.qnt"));
}

TEST(ProjectFileSaveTest, AGoodWriteReplacesTheTargetAndLeavesNothingBeside)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("box.qnpj"));
    const auto fill = [](QIODevice& device) { return device.write("new content") == 11; };

    // A target that does not exist yet, then one that does.
    ASSERT_EQ(ProjectFileSave::Write(target, fill), ProjectFileSave::Written);
    EXPECT_EQ(contentOf(target), QByteArray("new content"));
    writeFile(target, "old");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    ASSERT_EQ(ProjectFileSave::Write(target, fill), ProjectFileSave::Written);
    EXPECT_EQ(contentOf(target), QByteArray("new content"));
    EXPECT_TRUE(QFile::permissions(target) & QFile::WriteGroup);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("box.qnpj") });
}

TEST(ProjectFileSaveTest, AFailedWriteLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("box.qnpj"));
    writeFile(target, "the old project");
    QString error;
    const auto failing = [](QIODevice& device) {
        device.write("half a proj");
        return false;
    };
    EXPECT_EQ(ProjectFileSave::Write(target, failing, &error), ProjectFileSave::WriteFailed);
    EXPECT_EQ(contentOf(target), QByteArray("the old project"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("box.qnpj") });

    // A folder that is not there cannot take the file at all.
    EXPECT_EQ(ProjectFileSave::Write(dir.filePath(QStringLiteral("missing/box.qnpj")),
                                     [](QIODevice&) { return true; }, &error),
              ProjectFileSave::CannotCreate);
    EXPECT_FALSE(error.isEmpty());

    // The rename over a folder of that name fails: nothing is left behind.
    const QString folder = dir.filePath(QStringLiteral("taken.qnpj"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    EXPECT_EQ(ProjectFileSave::Write(folder, [](QIODevice& d) { return d.write("x") == 1; }),
              ProjectFileSave::WriteFailed);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("box.qnpj") });
}

TEST(ProjectFileSaveTest, AutoSaveNames)
{
    struct Case
    {
        QString project;
        QString backup;
    };
    const Case cases[] = {
        { QStringLiteral("C:/work/box.qnpj"), QStringLiteral("C:/work/box_backup.qnpj") },
        { QStringLiteral("/work/a.b.qnpj"), QStringLiteral("/work/a.b_backup.qnpj") },
        { QStringLiteral("/work/drawing.kxpj"), QStringLiteral("/work/drawing_backup.qnpj") },
        { QStringLiteral("/work/noext"), QStringLiteral("/work/noext_backup.qnpj") },
    };
    for (const Case& c : cases) EXPECT_EQ(AutoSaveFiles::ProjectBackupPath(c.project), c.backup) << c.project.toStdString();
    EXPECT_EQ(AutoSaveFiles::UntitledBackupPath(4660, QStringLiteral("/home/u/Documents")),
              QStringLiteral("/home/u/Documents/AutoSave_1234.qnpj"));
    EXPECT_EQ(AutoSaveFiles::UntitledBackupPath(0xABCDEF, QStringLiteral("/d")), QStringLiteral("/d/AutoSave_abcdef.qnpj"));
    EXPECT_TRUE(AutoSaveFiles::IsUntitled(QString()));
    EXPECT_TRUE(AutoSaveFiles::IsUntitled(QStringLiteral("<untitled>")));
    EXPECT_FALSE(AutoSaveFiles::IsUntitled(QStringLiteral("/a.qnpj")));
}

TEST(ProjectFileSaveTest, RestoreFileHoldsTheProjectAndItsBackup)
{
    EXPECT_EQ(AutoSaveFiles::RestoreText(QStringLiteral("C:/work/box.qnpj"), QStringLiteral("C:/work/box_backup.qnpj")),
              QByteArray("C:/work/box.qnpj\nC:/work/box_backup.qnpj\n"));
    EXPECT_EQ(AutoSaveFiles::RestoreText(QString(), QStringLiteral("/d/AutoSave_1.qnpj")),
              QByteArray("<untitled>\n/d/AutoSave_1.qnpj\n"));

    QTemporaryDir dir;
    const QString path = AutoSaveFiles::RestoreFilePath(dir.path());
    EXPECT_EQ(path, dir.filePath(QStringLiteral("restore.qn")));
    QString project, backup;
    EXPECT_FALSE(AutoSaveFiles::ReadRestoreFile(path, project, backup));
    writeFile(path, AutoSaveFiles::RestoreText(QStringLiteral("/w/ä.qnpj"), QStringLiteral("/w/ä_backup.qnpj")));
    ASSERT_TRUE(AutoSaveFiles::ReadRestoreFile(path, project, backup));
    EXPECT_EQ(project, QStringLiteral("/w/ä.qnpj"));
    EXPECT_EQ(backup, QStringLiteral("/w/ä_backup.qnpj"));
    writeFile(path, "/w/a.qnpj\n\n");
    EXPECT_FALSE(AutoSaveFiles::ReadRestoreFile(path, project, backup));
}
