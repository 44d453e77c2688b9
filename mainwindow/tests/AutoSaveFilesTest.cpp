#include "mainwindow/AutoSaveFiles.h"

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(AutoSaveFilesTest, AutoSaveNames)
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
    for (const Case& c : cases)
        EXPECT_EQ(AutoSaveFiles::ProjectBackupPath(c.project), c.backup) << c.project.toStdString();
    EXPECT_EQ(AutoSaveFiles::UntitledBackupPath(4660, QStringLiteral("/home/u/Documents")),
        QStringLiteral("/home/u/Documents/AutoSave_1234.qnpj"));
    EXPECT_EQ(AutoSaveFiles::UntitledBackupPath(0xABCDEF, QStringLiteral("/d")),
        QStringLiteral("/d/AutoSave_abcdef.qnpj"));
    // A copy whose first name another copy's backup has: its own, by its
    // process id, then numbered.
    const QString work = QStringLiteral("/work/box.qnpj");
    const QString documents = QStringLiteral("/d");
    const struct
    {
        QString project;
        int attempt;
        QString backup;
    } names[] = {
        { work, 0, QStringLiteral("/work/box_backup.qnpj") },
        { work, 1, QStringLiteral("/work/box_backup_2a.qnpj") },
        { work, 2, QStringLiteral("/work/box_backup_2a_2.qnpj") },
        { QString(), 0, QStringLiteral("/d/AutoSave_2a.qnpj") },
        { QString(), 1, QStringLiteral("/d/AutoSave_2a_2.qnpj") },
        { QStringLiteral("<untitled>"), 2, QStringLiteral("/d/AutoSave_2a_3.qnpj") },
    };
    for (const auto& n : names) {
        const QString path = AutoSaveFiles::BackupPath(n.project, 0x2a, documents, n.attempt);
        EXPECT_EQ(path, n.backup) << n.attempt;
        EXPECT_TRUE(AutoSaveFiles::IsBackupName(n.project, path)) << path.toStdString();
    }
    EXPECT_EQ(AutoSaveFiles::KeptAsidePath(QStringLiteral("/w/walk1_backup.qnpj"), 1),
        QStringLiteral("/w/walk1_backup (kept).qnpj"));
    EXPECT_EQ(AutoSaveFiles::KeptAsidePath(QStringLiteral("/w/walk1_backup.qnpj"), 2),
        QStringLiteral("/w/walk1_backup (kept 2).qnpj"));
    EXPECT_TRUE(AutoSaveFiles::IsUntitled(QString()));
    EXPECT_TRUE(AutoSaveFiles::IsUntitled(QStringLiteral("<untitled>")));
    EXPECT_FALSE(AutoSaveFiles::IsUntitled(QStringLiteral("/a.qnpj")));
}

TEST(AutoSaveFilesTest, RestoreFileHoldsTheProjectAndItsBackup)
{
    EXPECT_EQ(AutoSaveFiles::RestoreText(
                  QStringLiteral("C:/work/box.qnpj"), QStringLiteral("C:/work/box_backup.qnpj")),
        QByteArray("C:/work/box.qnpj\nC:/work/box_backup.qnpj\n"));
    EXPECT_EQ(AutoSaveFiles::RestoreText(QString(), QStringLiteral("/d/AutoSave_1.qnpj")),
        QByteArray("<untitled>\n/d/AutoSave_1.qnpj\n"));

    QTemporaryDir dir;
    const QString path = AutoSaveFiles::RestoreFilePath(dir.path());
    EXPECT_EQ(path, dir.filePath(QStringLiteral("restore.qn")));
    QString project, backup;
    EXPECT_FALSE(AutoSaveFiles::ReadRestoreFile(path, project, backup));
    writeFile(
        path, AutoSaveFiles::RestoreText(QStringLiteral("/w/ä.qnpj"), QStringLiteral("/w/ä_backup.qnpj")));
    ASSERT_TRUE(AutoSaveFiles::ReadRestoreFile(path, project, backup));
    EXPECT_EQ(project, QStringLiteral("/w/ä.qnpj"));
    EXPECT_EQ(backup, QStringLiteral("/w/ä_backup.qnpj"));
    writeFile(path, "/w/a.qnpj\n\n");
    EXPECT_FALSE(AutoSaveFiles::ReadRestoreFile(path, project, backup));
}

// Only a path of the auto-save's own making is removed when the offer of a
// restore file is declined: the file names any path.
TEST(AutoSaveFilesTest, BackupNamesOfTheAutoSaveOnly)
{
    const struct
    {
        const char* project;
        const char* backup;
        bool ours;
    } cases[] = {
        { "/w/box.qnpj", "/w/box_backup.qnpj", true },
        { "/w/box.qnpj", "/w/./box_backup.qnpj", true },
        { "/w/box.qnpj", "/w/box.qnpj", false },
        { "/w/box.qnpj", "/other/box_backup.qnpj", false },
        // A second copy's own names, and what a file in their way became.
        { "/w/box.qnpj", "/w/box_backup_2a.qnpj", true },
        { "/w/box.qnpj", "/w/box_backup_2a_3.qnpj", true },
        { "/w/box.qnpj", "/w/box_backup_2A.qnpj", false },
        { "/w/box.qnpj", "/w/box_backup_.qnpj", false },
        { "/w/box.qnpj", "/w/box_backup (kept).qnpj", false },
        { "/w/box.qnpj", "/w/box_backup_2a (kept 2).qnpj", false },
        { "/w/a+b.qnpj", "/w/a+b_backup.qnpj", true },
        { "/w/a+b.qnpj", "/w/aab_backup.qnpj", false },
        { "<untitled>", "/home/u/Documents/AutoSave_1f_2.qnpj", true },
        { "<untitled>", "/home/u/Documents/AutoSave_1f (kept).qnpj", false },
        { "<untitled>", "/home/u/Documents/AutoSave_1f.qnpj", true },
        { "<untitled>", "/home/u/Documents/AutoSave_.qnpj", false },
        { "<untitled>", "/home/u/Documents/AutoSave_1F.qnpj", false },
        { "<untitled>", "/home/u/Documents/thesis.qnpj", false },
        { "<untitled>", "/home/u/.bashrc", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            AutoSaveFiles::IsBackupName(QString::fromUtf8(c.project), QString::fromUtf8(c.backup)), c.ours)
            << c.project << " " << c.backup;
}

// Copies of the program that auto-save at the same time keep a record each,
// one after the other; one record alone reads as the file always has.
TEST(AutoSaveFilesTest, RestoreRecordsFollowOneAnother)
{
    using AutoSaveFiles::RestoreRecord;
    const struct
    {
        QByteArray text;
        QList<RestoreRecord> records;
    } cases[] = {
        { "/w/a.qnpj\n/w/a_backup.qnpj\n", { { "/w/a.qnpj", "/w/a_backup.qnpj" } } },
        { "/w/a.qnpj\n/w/a_backup.qnpj\n<untitled>\n/d/AutoSave_2b.qnpj\n",
            { { "/w/a.qnpj", "/w/a_backup.qnpj" }, { "<untitled>", "/d/AutoSave_2b.qnpj" } } },
        // Written by hand or cut short: read as they are, for the start-up
        // to drop.
        { "/w/a.qnpj\r\n/w/a_backup.qnpj", { { "/w/a.qnpj", "/w/a_backup.qnpj" } } },
        { "only one line", { { "only one line", "" } } },
        { "\n/w/b.qnpj\n/w/c.qnpj\n", { { "", "/w/b.qnpj" }, { "/w/c.qnpj", "" } } },
        { "", {} },
    };
    QTemporaryDir dir;
    const QString path = AutoSaveFiles::RestoreFilePath(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.constData());
        writeFile(path, c.text);
        EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(path), c.records);
    }
    EXPECT_EQ(AutoSaveFiles::RestoreText({ { "/w/a.qnpj", "/w/a_backup.qnpj" } }),
        AutoSaveFiles::RestoreText(QStringLiteral("/w/a.qnpj"), QStringLiteral("/w/a_backup.qnpj")));
}

TEST(AutoSaveFilesTest, EditingTheRecordsRewritesOrRemovesTheFile)
{
    using AutoSaveFiles::RestoreRecord;
    QTemporaryDir dir;
    const QString path = AutoSaveFiles::RestoreFilePath(dir.path());
    const RestoreRecord a { "/w/a.qnpj", "/w/a_backup.qnpj" };
    const RestoreRecord b { "<untitled>", "/d/AutoSave_2b.qnpj" };
    ASSERT_TRUE(AutoSaveFiles::EditRestoreFile(path, [&](QList<RestoreRecord>& records) {
        EXPECT_TRUE(records.isEmpty());
        records << a << b;
    }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), AutoSaveFiles::RestoreText({ a, b }));
    file.close();
    ASSERT_TRUE(
        AutoSaveFiles::EditRestoreFile(path, [&](QList<RestoreRecord>& records) { records.removeAll(a); }));
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(path), QList<RestoreRecord> { b });
    ASSERT_TRUE(
        AutoSaveFiles::EditRestoreFile(path, [&](QList<RestoreRecord>& records) { records.clear(); }));
    EXPECT_FALSE(QFile::exists(path));
    // Nothing left behind beside it: neither its lock nor a file half written.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
