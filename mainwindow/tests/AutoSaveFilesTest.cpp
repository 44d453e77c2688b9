#include "mainwindow/AutoSaveFiles.h"

#include "app/LockFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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
        EXPECT_TRUE(AutoSaveFiles::IsBackupName(n.project, path, { documents })) << path.toStdString();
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
        // Where a saved project's backup goes when its folder cannot take it.
        { "/w/box.qnpj", "/home/u/Documents/AutoSave_1f.qnpj", true },
        { "/w/box.qnpj", "/home/u/Documents/AutoSave_1f (kept).qnpj", false },
        { "/w/box.qnpj", "/home/u/Documents/box_backup.qnpj", false },
        { "<untitled>", "/home/u/Documents/AutoSave_1f_2.qnpj", true },
        { "<untitled>", "/home/u/Documents/AutoSave_1f (kept).qnpj", false },
        { "<untitled>", "/home/u/Documents/AutoSave_1f.qnpj", true },
        { "<untitled>", "/home/u/Documents/AutoSave_.qnpj", false },
        { "<untitled>", "/home/u/Documents/AutoSave_1F.qnpj", false },
        { "<untitled>", "/home/u/Documents/thesis.qnpj", false },
        { "<untitled>", "/home/u/.bashrc", false },
        // Only where backups are written: another folder's "AutoSave_" file
        // is nobody's backup.
        { "/w/box.qnpj", "/w/AutoSave_1f.qnpj", false },
        { "<untitled>", "/home/u/Downloads/AutoSave_1f.qnpj", false },
        { "/w/box.qnpj", "/run/user/1000/Quenmark/AutoSave_1f.qnpj", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoSaveFiles::IsBackupName(QString::fromUtf8(c.project), QString::fromUtf8(c.backup),
                      { QStringLiteral("/home/u/Documents"), QStringLiteral("/run/user/1000/Quenmark") }),
            c.ours)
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
        // Declined at an offer, kept for the project's next auto-save.
        { "/w/a.qnpj\n<declined 1234 1700000000123456789> /w/a_backup.qnpj\n",
            { { "/w/a.qnpj", "/w/a_backup.qnpj", true, 1234, 1700000000123456789 } } },
        { "/w/a.qnpj\n<declined 12x4 17> /w/a_backup.qnpj\n",
            { { "/w/a.qnpj", "<declined 12x4 17> /w/a_backup.qnpj" } } },
        { "\n/w/b.qnpj\n/w/c.qnpj\n", { { "", "/w/b.qnpj" }, { "/w/c.qnpj", "" } } },
        { "", {} },
    };
    QTemporaryDir dir;
    const QString path = AutoSaveFiles::RestoreFilePath(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.constData());
        writeFile(path, c.text);
        EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(path), c.records);
        if (!c.records.isEmpty() && c.records.first().declined) {
            EXPECT_EQ(AutoSaveFiles::RestoreText(c.records), c.text);
        }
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

// A backup missing at a start: gone with its folder there, or only out of
// reach with its drive or share, whose record stays for a later start.
TEST(AutoSaveFilesTest, AMissingBackupIsOutOfReachWhenItsFolderIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("share/projects")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("mnt/stick")));
    writeFile(dir.filePath(QStringLiteral("share/projects/walk2.qnpj")), "another project");
    const struct
    {
        const char* backup;
        bool outOfReach;
    } cases[] = {
        { "share/projects/walk1_backup.qnpj", false },
        // A stick mounted under a folder the mount makes.
        { "media/STICK/walk1_backup.qnpj", true },
        // Nothing mounted on the mount point.
        { "mnt/stick/walk1_backup.qnpj", true },
        { "mnt/stick/projects/walk1_backup.qnpj", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoSaveFiles::CannotBeReached(dir.filePath(QLatin1String(c.backup))), c.outOfReach)
            << c.backup;
}

namespace {

// A copy waits for the file its test makes to let it on; one whose test died
// first ends with it rather than waiting on.
void WaitForGo(const QString& go)
{
    const pid_t parent = ::getppid();
    while (!QFile::exists(go)) {
        if (::getppid() != parent) std::_Exit(1);
        QThread::msleep(5);
    }
}

void Say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

// Run by the test of copies that edit the restore file at once: adds the
// record of QM_RESTORE_EDIT_NAME. With QM_RESTORE_EDIT_HOLD it waits, inside
// its edit, for that file; with QM_RESTORE_EDIT_RELEASE, at the moment its
// release let go of the name and not yet of the lock, as a copy preempted
// there. It says each time it opens the lock's name.
TEST(RestoreFileEditChild, AddsItsRecord)
{
    const QString path = qEnvironmentVariable("QM_RESTORE_EDIT_PATH");
    if (path.isEmpty()) GTEST_SKIP() << "only run as a copy by the test of copies";
    const QString name = qEnvironmentVariable("QM_RESTORE_EDIT_NAME");
    const QString hold = qEnvironmentVariable("QM_RESTORE_EDIT_HOLD");
    const QString release = qEnvironmentVariable("QM_RESTORE_EDIT_RELEASE");
    LockFiles::SetMomentHookForTests([&](LockFiles::Moment moment, const QString&) {
        if (moment == LockFiles::Moment::Opened) Say("opened");
        if (moment == LockFiles::Moment::Released && !release.isEmpty()) {
            Say("releasing");
            WaitForGo(release);
        }
    });
    const bool edited
        = AutoSaveFiles::EditRestoreFile(path, [&](QList<AutoSaveFiles::RestoreRecord>& records) {
              records.append({ "/w/" + name + ".qnpj", "/w/" + name + "_backup.qnpj" });
              if (hold.isEmpty()) return;
              Say("editing");
              WaitForGo(hold);
          });
    LockFiles::SetMomentHookForTests({});
    Say(edited ? "edited" : "not edited");
}

namespace {

class EditingCopy
{
public:
    EditingCopy(const QString& restore, const QString& name, const QMap<QString, QString>& settings = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QM_RESTORE_EDIT_PATH"), restore);
        env.insert(QStringLiteral("QM_RESTORE_EDIT_NAME"), name);
        for (auto it = settings.begin(); it != settings.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=RestoreFileEditChild.AddsItsRecord") });
    }
    ~EditingCopy()
    {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(60000);
    }
    EditingCopy(const EditingCopy&) = delete;
    EditingCopy& operator=(const EditingCopy&) = delete;

    // Waits until the copy said the text that often, or ended.
    bool WaitFor(const QByteArray& text, int times = 1)
    {
        while (said.count(text) < times && process.state() != QProcess::NotRunning)
            if (process.waitForReadyRead(1000)) said += process.readAllStandardOutput();
        said += process.readAllStandardOutput();
        return said.count(text) >= times;
    }
    bool Ended()
    {
        // A copy may have ended already, while it was read.
        const bool ended = process.state() == QProcess::NotRunning || process.waitForFinished(-1);
        said += process.readAllStandardOutput();
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QProcess process;
    QByteArray said;
};

} // namespace

// Three copies add a record each. The first is preempted in its release,
// with the name of its lock let go of and the lock not yet; the second takes
// the lock meanwhile and holds it through its edit; the first's release goes
// on, and the third comes while the second still edits. No copy's lock is
// taken from it, and the file ends with the three records.
TEST(AutoSaveFilesTest, ThreeCopiesWhoseReleasesAndEditsMeetKeepEveryRecord)
{
    QTemporaryDir dir;
    const QString restore = AutoSaveFiles::RestoreFilePath(dir.path());
    const QString releaseGo = dir.filePath(QStringLiteral("release.go"));
    const QString holdGo = dir.filePath(QStringLiteral("hold.go"));

    EditingCopy first(
        restore, QStringLiteral("walk1"), { { QStringLiteral("QM_RESTORE_EDIT_RELEASE"), releaseGo } });
    ASSERT_TRUE(first.WaitFor("releasing")) << first.said.constData();
    EditingCopy second(
        restore, QStringLiteral("walk2"), { { QStringLiteral("QM_RESTORE_EDIT_HOLD"), holdGo } });
    ASSERT_TRUE(second.WaitFor("editing")) << second.said.constData();
    ASSERT_TRUE(QFile(releaseGo).open(QIODevice::WriteOnly));
    ASSERT_TRUE(first.Ended()) << first.said.constData();
    EXPECT_TRUE(first.said.contains("\nedited")) << first.said.constData();

    // The third found the lock held (it opened its name again), or, were the
    // second's lock taken from it, edited at once.
    EditingCopy third(restore, QStringLiteral("walk3"));
    third.WaitFor("opened", 2);
    ASSERT_TRUE(QFile(holdGo).open(QIODevice::WriteOnly));
    ASSERT_TRUE(second.Ended()) << second.said.constData();
    ASSERT_TRUE(third.Ended()) << third.said.constData();
    EXPECT_TRUE(second.said.contains("\nedited")) << second.said.constData();
    EXPECT_TRUE(third.said.contains("\nedited")) << third.said.constData();

    QStringList backups;
    for (const AutoSaveFiles::RestoreRecord& record : AutoSaveFiles::ReadRestoreRecords(restore))
        backups << record.backupPath;
    backups.sort();
    EXPECT_EQ(
        backups, (QStringList { "/w/walk1_backup.qnpj", "/w/walk2_backup.qnpj", "/w/walk3_backup.qnpj" }));
    EXPECT_FALSE(QFile::exists(restore + QStringLiteral(".lock")));
}

// A folder's name may hold any byte but "/" and NUL: no name splits a record
// or changes what it reads back as, and a line a hand edit dropped or added
// costs only the record it belonged to.
TEST(AutoSaveFilesTest, NoFileNameSplitsARecordAndABadLineCostsOnlyItsOwn)
{
    using AutoSaveFiles::RestoreRecord;
    QTemporaryDir dir;
    const QString path = AutoSaveFiles::RestoreFilePath(dir.path());
    RestoreRecord declined { "/w/a\nb/walk2.qnpj", "/w/a\nb/walk2_backup.qnpj" };
    declined.declined = true;
    declined.declinedSize = 12;
    declined.declinedModifiedNs = 34;
    const QList<RestoreRecord> named {
        { "/w/a\nb/walk1.qnpj", "/home/u/Documents/AutoSave_2a.qnpj" },
        { "/w/a\r\nb/walk1.qnpj", "/w/a\r\nb/walk1_backup.qnpj" },
        { "/w/ends in a space /walk1.qnpj ", "/w/ends in a space /walk1_backup.qnpj" },
        { "/w/100%/walk1.qnpj", "/w/100%/walk1_backup.qnpj" },
        declined,
        { "<untitled>", "/home/u/Documents/AutoSave_2b.qnpj" },
    };
    const QByteArray text = AutoSaveFiles::RestoreText(named);
    EXPECT_EQ(text.count('\n'), 2 * named.size());
    writeFile(path, text);
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(path), named);
    // Plain paths are written as they always were.
    EXPECT_TRUE(text.contains("\n/w/100%/walk1.qnpj\n/w/100%/walk1_backup.qnpj\n"));

    const QByteArray a = "/w/a.qnpj\n/w/a_backup.qnpj\n";
    const QByteArray b = "/w/b.qnpj\n/w/b_backup.qnpj\n";
    const QByteArray c = "<untitled>\n/d/AutoSave_2b.qnpj\n";
    const RestoreRecord ra { "/w/a.qnpj", "/w/a_backup.qnpj" };
    const RestoreRecord rb { "/w/b.qnpj", "/w/b_backup.qnpj" };
    const RestoreRecord rc { "<untitled>", "/d/AutoSave_2b.qnpj" };
    const struct
    {
        const char* name;
        QByteArray text;
        QList<RestoreRecord> records;
    } edits[] = {
        { "a backup's line dropped", "/w/a.qnpj\n" + b + c, { rb, rc } },
        { "a project's line dropped", "/w/a_backup.qnpj\n" + b + c, { rb, rc } },
        { "an empty line between records", a + "\n" + b + c, { ra, rb, rc } },
        { "an empty line inside a record", "/w/a.qnpj\n\n/w/a_backup.qnpj\n" + b + c,
            { { "/w/a.qnpj", "" }, rb, rc } },
        { "a stray line at the end", a + b + c + "stray\n", { ra, rb, rc, { "stray", "" } } },
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        writeFile(path, e.text);
        EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(path), e.records);
    }
}

// Another machine's edit lock left beside the restore file (its holder
// crashed mid-edit, a home copied from it): stale after its time, so the
// record is written, not lost at every auto-save.
TEST(AutoSaveFilesTest, AnOldEditLockOfAnotherMachineStopsNoRecord)
{
    QTemporaryDir dir;
    const QString path = AutoSaveFiles::RestoreFilePath(dir.path());
    {
        QFile lock(path + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("4242\nQuenmark\nfarhost\nanother-machine-id\nanother-boot\n");
    }
    const timespec old { std::time(nullptr) - 600, 0 };
    const timespec times[2] = { old, old };
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path + QStringLiteral(".lock")).constData(), times, 0), 0);
    const AutoSaveFiles::RestoreRecord record { "/w/a.qnpj", "/w/a_backup.qnpj" };
    EXPECT_TRUE(AutoSaveFiles::EditRestoreFile(
        path, [&](QList<AutoSaveFiles::RestoreRecord>& records) { records << record; }));
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(path), QList<AutoSaveFiles::RestoreRecord> { record });
}

// A record whose backup is missing: gone, and its record with it, where the
// backup's folder is plainly there (one of the folders backups go to, emptied
// by a user who deleted the backup by hand); kept for a later start where
// that folder may be a drive not plugged in (missing, or an empty mount
// point).
TEST(AutoSaveFilesTest, AMissingBackupIsGoneUnlessItsFolderMayBeAway)
{
    QTemporaryDir dir;
    const auto in = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    for (const char* folder : { "Documents", "state/Quenmark/AutoSave", "media/stick" })
        ASSERT_TRUE(QDir().mkpath(in(folder)));
    ASSERT_TRUE(QDir().mkpath(in("projects")));
    writeFile(in("projects/walk1.qnpj"), "<?xml version=\"1.0\"?>");
    const QStringList away { in("Documents"), in("state/Quenmark/AutoSave") };
    const struct
    {
        const char* name;
        AutoSaveFiles::RestoreRecord record;
        bool outOfReach;
    } cases[] = {
        { "deleted from the documents folder",
            { in("projects/walk1.qnpj"), in("Documents/AutoSave_2a.qnpj") }, false },
        { "an untitled one deleted from the documents folder",
            { "<untitled>", in("Documents/AutoSave_2b.qnpj") }, false },
        { "deleted from the program's own folder",
            { in("projects/walk1.qnpj"), in("state/Quenmark/AutoSave/AutoSave_2a.qnpj") }, false },
        { "deleted beside its project", { in("projects/walk1.qnpj"), in("projects/walk1_backup.qnpj") },
            false },
        { "on a stick whose folder is missing", { in("stick/walk1.qnpj"), in("stick/walk1_backup.qnpj") },
            true },
        { "on a stick whose mount point is empty",
            { in("media/stick/walk1.qnpj"), in("media/stick/walk1_backup.qnpj") }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoSaveFiles::BackupOutOfReach(c.record, away), c.outOfReach) << c.name;
}
