#include "mainwindow/ProjectAutoSave.h"

#include "app/LockFiles.h"
#include "mainwindow/AutoSaveFiles.h"
#include "project/Project.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class ProjectAutoSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("settings")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("documents")));
    }
    QString In(const char* name) const { return QDir(root.path()).filePath(QLatin1String(name)); }
    QString RestoreFile() const { return AutoSaveFiles::RestoreFilePath(In("settings")); }
    QByteArray Read(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir root;
    QString documents = In("documents");
    ProjectAutoSave autoSave { [this] { return In("settings"); }, [this] { return documents; }, 0x2a };
    Project project;
};

TEST_F(ProjectAutoSaveTest, UntitledBackupKeepsItsNameAndTheRestoreFileNamesIt)
{
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    autoSave.ChooseBackup(QString());
    const QString backup = QDir(documents).filePath(QStringLiteral("AutoSave_2a.qnpj"));
    EXPECT_EQ(autoSave.BackupPath(), backup);
    project.formatVersion = 7;
    ASSERT_TRUE(autoSave.Write(project, 1));
    EXPECT_EQ(project.formatVersion, 7) << "the backup leaves the version the project was read in";
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_GE(autoSave.LastSave(), before);
    EXPECT_EQ(Read(RestoreFile()), ("<untitled>\n" + backup + "\n").toUtf8());

    // The name stays for the life of the project, wherever the documents go.
    documents = In("elsewhere");
    autoSave.ChooseBackup(QStringLiteral("<untitled>"));
    EXPECT_EQ(autoSave.BackupPath(), backup);
}

// A fresh account has no documents folder: the untitled project's backup
// makes it rather than being lost.
TEST_F(ProjectAutoSaveTest, AnUntitledBackupMakesAMissingDocumentsFolder)
{
    documents = In("fresh/Documents");
    autoSave.ChooseBackup(QString());
    ASSERT_TRUE(autoSave.Write(project, 1));
    EXPECT_TRUE(QFile::exists(QDir(documents).filePath(QStringLiteral("AutoSave_2a.qnpj"))));
    EXPECT_FALSE(Read(RestoreFile()).isEmpty());
}

TEST_F(ProjectAutoSaveTest, SavedProjectBacksUpBesideItselfAndRemoveFilesTakesAllThree)
{
    project.fileName = In("work.qnpj");
    autoSave.ChooseBackup(project.fileName);
    const QString backup = In("work_backup.qnpj");
    ASSERT_EQ(autoSave.BackupPath(), backup);
    ASSERT_TRUE(autoSave.Write(project, 1));
    ASSERT_TRUE(autoSave.Write(project, 1)) << "a second write keeps the first as the earlier backup";
    ASSERT_TRUE(QFile::exists(backup + QStringLiteral(".old")));
    EXPECT_EQ(Read(RestoreFile()), (project.fileName + "\n" + backup + "\n").toUtf8());

    autoSave.RemoveFiles();
    EXPECT_FALSE(QFile::exists(RestoreFile()));
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(backup + QStringLiteral(".old")));
    EXPECT_TRUE(autoSave.BackupPath().isEmpty());
}

TEST_F(ProjectAutoSaveTest, FailedBackupWritesNoRestoreFileAndKeepsTheClock)
{
    // A documents "folder" that is a file can be neither made nor written.
    QFile blocker(In("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    documents = In("blocked/folder");
    autoSave.ChooseBackup(QString());
    QString error;
    EXPECT_FALSE(autoSave.Write(project, 1, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(RestoreFile())) << "only a whole backup may be offered after a crash";
    EXPECT_EQ(autoSave.LastSave(), 0);
}

// What another run wrote (the last one's termination backup, which the
// start-up has yet to offer, or another instance's) is not this run's to
// remove, even under the same names.
TEST_F(ProjectAutoSaveTest, RemoveFilesTakesOnlyWhatThisRunWrote)
{
    project.fileName = In("work.qnpj");
    const QString backup = In("work_backup.qnpj");
    const QByteArray earlier = AutoSaveFiles::RestoreText(project.fileName, backup);
    for (const QString& path : { RestoreFile(), backup }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(path == backup ? QByteArray("the last run's work") : earlier);
    }
    autoSave.ChooseBackup(project.fileName);
    autoSave.RemoveFiles();
    EXPECT_EQ(Read(RestoreFile()), earlier);
    EXPECT_EQ(Read(backup), "the last run's work");

    // Another project's backup of this run: its record goes, the other
    // one's record and backup stay.
    Project untitled;
    autoSave.ChooseBackup(QString());
    ASSERT_TRUE(autoSave.Write(untitled, 1));
    const QString own = autoSave.BackupPath();
    EXPECT_EQ(Read(RestoreFile()), earlier + AutoSaveFiles::RestoreText(QString(), own));
    autoSave.RemoveFiles();
    EXPECT_FALSE(QFile::exists(own));
    EXPECT_EQ(Read(RestoreFile()), earlier);
    EXPECT_EQ(Read(backup), "the last run's work");
}

// Two copies of the program on one settings folder, each with a project of
// its own: each keeps its record, and a save or close of one never takes the
// other's. A copy that ends without either (here: gone without a word, as
// after a kill) leaves its record for the next start.
TEST_F(ProjectAutoSaveTest, TwoCopiesKeepARecordEachAndRemoveOnlyTheirOwn)
{
    auto first = std::make_unique<ProjectAutoSave>(
        [this] { return In("settings"); }, [this] { return documents; }, 0x2b);
    Project firstProject;
    first->ChooseBackup(QString());
    ASSERT_TRUE(first->Write(firstProject, 1));
    const QString firstBackup = first->BackupPath();

    project.fileName = In("work.qnpj");
    autoSave.ChooseBackup(project.fileName);
    ASSERT_TRUE(autoSave.Write(project, 1));
    const QString secondBackup = autoSave.BackupPath();
    const QByteArray firstRecord = AutoSaveFiles::RestoreText(QString(), firstBackup);
    EXPECT_EQ(Read(RestoreFile()), firstRecord + AutoSaveFiles::RestoreText(project.fileName, secondBackup));

    // The first one's next auto-save changes its own record only.
    ASSERT_TRUE(first->Write(firstProject, 1));
    EXPECT_EQ(Read(RestoreFile()), firstRecord + AutoSaveFiles::RestoreText(project.fileName, secondBackup));

    first.reset();
    autoSave.RemoveFiles();
    EXPECT_EQ(Read(RestoreFile()), firstRecord);
    EXPECT_TRUE(QFile::exists(firstBackup));
    EXPECT_FALSE(QFile::exists(secondBackup));
}

// One project open in two copies: their backups would have one name. The
// copy that wrote it first keeps it, running or crashed, until its record is
// gone; the other writes one of its own beside it, named with its process
// id, under a record of its own, so that a crash of either finds its work.
TEST_F(ProjectAutoSaveTest, ASecondCopyOfOneProjectWritesABackupOfItsOwn)
{
    using AutoSaveFiles::RestoreRecord;
    project.fileName = In("work.qnpj");
    auto first = std::make_unique<ProjectAutoSave>(
        [this] { return In("settings"); }, [this] { return documents; }, 0x2b);
    first->ChooseBackup(project.fileName);
    project.notes = QStringLiteral("the first copy's work");
    ASSERT_TRUE(first->Write(project, 1));
    const QString backup = In("work_backup.qnpj");
    ASSERT_EQ(first->BackupPath(), backup);
    const QByteArray firstBytes = Read(backup);
    const RestoreRecord firstRecord { project.fileName, backup };

    project.notes = QStringLiteral("the second copy's work");
    const QString own = In("work_backup_2a.qnpj");
    for (const char* when : { "while the first runs", "after the first crashed" }) {
        SCOPED_TRACE(when);
        autoSave.ChooseBackup(project.fileName);
        ASSERT_TRUE(autoSave.Write(project, 1));
        EXPECT_EQ(autoSave.BackupPath(), own);
        EXPECT_TRUE(Read(own).contains("the second copy's work"));
        EXPECT_EQ(Read(backup), firstBytes);
        EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(RestoreFile()),
            (QList<RestoreRecord> { firstRecord, { project.fileName, own } }));
        // Its next auto-save keeps to its own name and record.
        autoSave.ChooseBackup(project.fileName);
        ASSERT_TRUE(autoSave.Write(project, 1));
        EXPECT_EQ(autoSave.BackupPath(), own);
        EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(RestoreFile()).size(), 2);
        autoSave.RemoveFiles();
        EXPECT_FALSE(QFile::exists(own));
        EXPECT_EQ(Read(backup), firstBytes);
        EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(RestoreFile()), QList<RestoreRecord> { firstRecord });
        // Gone without a word, as after a kill: the lock goes, the record stays.
        first.reset();
    }

    // Once the offer of the next start has dropped the record, the name is
    // free again; the backup left there is no file of this run, and goes
    // aside rather than under the new backup.
    ASSERT_TRUE(AutoSaveFiles::EditRestoreFile(
        RestoreFile(), [](QList<RestoreRecord>& records) { records.clear(); }));
    autoSave.ChooseBackup(project.fileName);
    ASSERT_TRUE(autoSave.Write(project, 1));
    EXPECT_EQ(autoSave.BackupPath(), backup);
    EXPECT_TRUE(Read(backup).contains("the second copy's work"));
    EXPECT_EQ(Read(In("work_backup (kept).qnpj")), firstBytes);
}

// "<name>_backup" is a natural name for a copy made by hand. A file at the
// backup's name that this run did not write and no record names is never
// written over or removed: it goes aside, under a name the program never
// removes, before the first write there; a backup this run declined at the
// offer is the one file there it may replace.
TEST_F(ProjectAutoSaveTest, AFileTheProgramDidNotWriteGoesAsideAndStays)
{
    project.fileName = In("walk1.qnpj");
    const QString backup = In("walk1_backup.qnpj");
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(backup, "the user's other design");
    write(In("walk1_backup (kept).qnpj"), "kept from before");

    autoSave.ChooseBackup(project.fileName);
    ASSERT_TRUE(autoSave.Write(project, 1));
    ASSERT_TRUE(autoSave.Write(project, 1));
    EXPECT_EQ(Read(In("walk1_backup (kept 2).qnpj")), "the user's other design");
    EXPECT_EQ(Read(In("walk1_backup (kept).qnpj")), "kept from before");
    EXPECT_TRUE(Read(backup).startsWith("<?xml"));
    EXPECT_TRUE(QFile::exists(backup + QStringLiteral(".old")));

    // A file put over the backup meanwhile is no version of this run's
    // either: the next write sets it aside, the removal leaves it.
    write(backup, "written there by someone else");
    ASSERT_TRUE(autoSave.Write(project, 1));
    EXPECT_EQ(Read(In("walk1_backup (kept 3).qnpj")), "written there by someone else");
    write(backup, "and once more");
    autoSave.RemoveFiles();
    EXPECT_EQ(Read(backup), "and once more");
    EXPECT_FALSE(QFile::exists(backup + QStringLiteral(".old")));
    EXPECT_FALSE(QFile::exists(RestoreFile()));
    for (const char* kept :
        { "walk1_backup (kept).qnpj", "walk1_backup (kept 2).qnpj", "walk1_backup (kept 3).qnpj" })
        EXPECT_TRUE(QFile::exists(In(kept))) << kept;

    // Declined at this run's offer: the next auto-save of its project
    // replaces it, and the removal takes it with the backup.
    write(backup, "a backup declined at the offer");
    autoSave.Declined(backup);
    autoSave.ChooseBackup(project.fileName);
    ASSERT_TRUE(autoSave.Write(project, 1));
    EXPECT_FALSE(QFile::exists(In("walk1_backup (kept 4).qnpj")));
    EXPECT_EQ(Read(backup + QStringLiteral(".old")), "a backup declined at the offer");
    autoSave.RemoveFiles();
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(backup + QStringLiteral(".old")));
}

// A settings folder that cannot be written takes the restore file and the
// records' locks, not the backup: that is written beside the project, and
// the log tells why the record is missing.
TEST_F(ProjectAutoSaveTest, ASettingsFolderThatCannotBeWrittenStillGetsTheBackup)
{
    // A "folder" that is a file: no lock can be made in it, not even by root.
    QFile blocker(In("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ProjectAutoSave readOnly { [this] { return In("blocked/settings"); }, [this] { return documents; },
        0x2a };
    project.fileName = In("work.qnpj");
    readOnly.ChooseBackup(project.fileName);
    QString error;
    ASSERT_TRUE(readOnly.Write(project, 1, &error)) << error.toStdString();
    const QString backup = In("work_backup.qnpj");
    EXPECT_EQ(readOnly.BackupPath(), backup);
    EXPECT_TRUE(Read(backup).startsWith("<?xml"));
    EXPECT_FALSE(QFile::exists(In("blocked/settings/restore.qn")));
    bool held = true;
    QString why;
    EXPECT_EQ(ProjectAutoSave::ClaimRecord(In("blocked/settings"), backup, &held, &why), nullptr);
    EXPECT_FALSE(held) << "nobody holds it";
    EXPECT_FALSE(why.isEmpty());
    readOnly.RemoveFiles();
    EXPECT_FALSE(QFile::exists(backup));
}

// Ended by a termination, the copy leaves what it wrote for the next start:
// a close that comes afterwards removes none of it.
TEST_F(ProjectAutoSaveTest, LeftForTheNextStartTheRecordAndBackupStay)
{
    project.fileName = In("work.qnpj");
    autoSave.ChooseBackup(project.fileName);
    ASSERT_TRUE(autoSave.Write(project, 1));
    const QString backup = autoSave.BackupPath();
    autoSave.LeaveForNextStart();
    autoSave.RemoveFiles();
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_EQ(Read(RestoreFile()), AutoSaveFiles::RestoreText(project.fileName, backup));
    // Its lock went with it: the next start may claim the record.
    EXPECT_NE(ProjectAutoSave::ClaimRecord(In("settings"), backup), nullptr);
}

TEST_F(ProjectAutoSaveTest, WhileAnOfferWaitsNothingIsWrittenAndATakenBackupIsOwn)
{
    project.fileName = In("work.qnpj");
    const QString backup = In("work_backup.qnpj");
    {
        QFile file(backup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the last run's work");
    }
    autoSave.AwaitOffer(true);
    autoSave.ChooseBackup(project.fileName);
    QString error;
    EXPECT_FALSE(autoSave.Write(project, 1, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Read(backup), "the last run's work");
    EXPECT_FALSE(QFile::exists(RestoreFile()));
    EXPECT_EQ(autoSave.LastSave(), 0);

    // Offered and loaded: the backup is this run's now, written even while
    // the rest of the offer waits (a termination at a later question), and
    // gone with the next save or close.
    ASSERT_TRUE(
        AutoSaveFiles::EditRestoreFile(RestoreFile(), [&](QList<AutoSaveFiles::RestoreRecord>& records) {
            records << AutoSaveFiles::RestoreRecord { project.fileName, backup }
                    << AutoSaveFiles::RestoreRecord { QStringLiteral("<untitled>"),
                           In("documents/AutoSave_99.qnpj") };
        }));
    const QByteArray records = Read(RestoreFile());
    autoSave.TakeOver(project.fileName, backup, ProjectAutoSave::ClaimRecord(In("settings"), backup));
    autoSave.ChooseBackup(project.fileName);
    ASSERT_TRUE(autoSave.Write(project, 1, &error)) << error.toStdString();
    EXPECT_TRUE(Read(backup).startsWith("<?xml"));
    EXPECT_EQ(Read(backup + QStringLiteral(".old")), "the last run's work");
    EXPECT_EQ(Read(RestoreFile()), records) << "the same record, for the same backup";
    autoSave.RemoveFiles();
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(backup + QStringLiteral(".old")));
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(RestoreFile()).size(), 1);

    // An untitled one's auto-saves go on in the file it came from.
    autoSave.AwaitOffer(false);
    const QString untitled = In("documents/AutoSave_99.qnpj");
    {
        QFile file(untitled);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an untitled project's work");
    }
    autoSave.TakeOver(
        QStringLiteral("<untitled>"), untitled, ProjectAutoSave::ClaimRecord(In("settings"), untitled));
    autoSave.ChooseBackup(QString());
    Project unsaved;
    ASSERT_TRUE(autoSave.Write(unsaved, 1));
    EXPECT_EQ(autoSave.BackupPath(), untitled);
    EXPECT_FALSE(QFile::exists(In("documents/AutoSave_2a.qnpj")));
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(RestoreFile()).size(), 1);
}

TEST_F(ProjectAutoSaveTest, PostponeMovesTheLastSave)
{
    autoSave.MarkSaved();
    const qint64 saved = autoSave.LastSave();
    autoSave.Postpone(10);
    EXPECT_EQ(autoSave.LastSave(), saved + 10);
}

// A saved project whose folder cannot take its backup: the backup goes
// where an untitled project's does, under a record naming the project, the
// log and a notice, once, tell where; later writes stay there, and a save or
// close removes it as any backup of this run.
TEST_F(ProjectAutoSaveTest, AProjectWhoseFolderCannotTakeTheBackupHasItAmongTheDocuments)
{
    const struct
    {
        const char* name;
        // Made into a folder that cannot take the backup after a first
        // write beside the project, or before any.
        bool firstWriteBeside;
    } cases[] = {
        // A "folder" that is a file: nothing can be made in it, not even by
        // root (a read-only mount is the window tests').
        { "a folder that is no folder", false },
        // The stick the project is on is pulled while the program runs.
        { "a drive gone", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir stick;
        ProjectAutoSave run { [this] { return In("settings"); }, [this] { return documents; }, 0x2a };
        const QString folder = stick.filePath(QStringLiteral("projects"));
        project.fileName = folder + QStringLiteral("/walk1.qnpj");
        if (c.firstWriteBeside) {
            ASSERT_TRUE(QDir().mkpath(folder));
            run.ChooseBackup(project.fileName);
            ASSERT_TRUE(run.Write(project, 1));
            EXPECT_EQ(run.BackupPath(), folder + QStringLiteral("/walk1_backup.qnpj"));
            EXPECT_TRUE(run.TakeAwayNotice().isEmpty());
            ASSERT_TRUE(QDir(folder).removeRecursively());
        } else {
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        run.ChooseBackup(project.fileName);
        QString error;
        ASSERT_TRUE(run.Write(project, 1, &error)) << error.toStdString();
        const QString away = QDir(documents).filePath(QStringLiteral("AutoSave_2a.qnpj"));
        EXPECT_EQ(run.BackupPath(), away);
        EXPECT_TRUE(Read(away).startsWith("<?xml"));
        const AutoSaveFiles::RestoreRecord record { project.fileName, away };
        EXPECT_TRUE(AutoSaveFiles::ReadRestoreRecords(RestoreFile()).contains(record));
        EXPECT_TRUE(AutoSaveFiles::IsBackupName(project.fileName, away, run.AwayFolders()));
        EXPECT_EQ(run.TakeAwayNotice(), away);
        EXPECT_TRUE(run.TakeAwayNotice().isEmpty()) << "told once";

        run.ChooseBackup(project.fileName);
        ASSERT_TRUE(run.Write(project, 1));
        EXPECT_EQ(run.BackupPath(), away);
        EXPECT_TRUE(run.TakeAwayNotice().isEmpty());
        run.RemoveFiles();
        EXPECT_FALSE(QFile::exists(away));
        EXPECT_FALSE(QFile::exists(away + QStringLiteral(".old")));
        EXPECT_FALSE(AutoSaveFiles::ReadRestoreRecords(RestoreFile()).contains(record));
    }
}

// A backup declined at an earlier start stays, its record marked: the next
// run knows it for its own and replaces it, however many starts declined
// it, rather than setting it aside as someone else's. One changed since it
// was declined is someone else's.
TEST_F(ProjectAutoSaveTest, ABackupDeclinedAtAnEarlierStartIsTheProgramsOwn)
{
    const struct
    {
        const char* name;
        bool changedSince;
    } cases[] = {
        { "as declined", false },
        { "written over since", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        project.fileName = folder.filePath(QStringLiteral("walk1.qnpj"));
        const QString backup = folder.filePath(QStringLiteral("walk1_backup.qnpj"));
        {
            QFile file(backup);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("a backup declined at the offer");
        }
        AutoSaveFiles::RestoreRecord record { project.fileName, backup };
        ASSERT_TRUE(AutoSaveFiles::MarkDeclined(record));
        ASSERT_TRUE(AutoSaveFiles::EditRestoreFile(
            RestoreFile(), [&](QList<AutoSaveFiles::RestoreRecord>& records) { records = { record }; }));
        EXPECT_EQ(
            AutoSaveFiles::ReadRestoreRecords(RestoreFile()), QList<AutoSaveFiles::RestoreRecord> { record });
        if (c.changedSince) {
            QFile file(backup);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(", and the user's work on it");
        }
        const QByteArray there = Read(backup);

        ProjectAutoSave later { [this] { return In("settings"); }, [this] { return documents; }, 0x2a };
        later.ChooseBackup(project.fileName);
        ASSERT_TRUE(later.Write(project, 1));
        EXPECT_EQ(later.BackupPath(), backup);
        EXPECT_TRUE(Read(backup).startsWith("<?xml"));
        const QString aside = folder.filePath(QStringLiteral("walk1_backup (kept).qnpj"));
        EXPECT_EQ(Read(aside), c.changedSince ? there : QByteArray());
        EXPECT_EQ(Read(backup + QStringLiteral(".old")), c.changedSince ? QByteArray() : there);
        EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(RestoreFile()),
            (QList<AutoSaveFiles::RestoreRecord> { { project.fileName, backup } }));
        later.RemoveFiles();
        EXPECT_FALSE(QFile::exists(backup));
        EXPECT_FALSE(QFile::exists(backup + QStringLiteral(".old")));
        EXPECT_FALSE(QFile::exists(RestoreFile()));
        EXPECT_EQ(Read(aside), c.changedSince ? there : QByteArray());
    }
}

// The restored project is saved before its first auto-save: the backup it
// came from goes, and with it the earlier version its last write kept.
TEST_F(ProjectAutoSaveTest, ATakenOverBackupGoesWithItsEarlierVersion)
{
    project.fileName = In("walk1.qnpj");
    const QString backup = In("walk1_backup.qnpj");
    for (const QString& path : { backup, backup + QStringLiteral(".old") }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the last run's work");
    }
    autoSave.TakeOver(project.fileName, backup, ProjectAutoSave::ClaimRecord(In("settings"), backup));
    autoSave.RemoveFiles();
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(backup + QStringLiteral(".old")));
}

// What a first write of a backup cut short by a kill left has no record:
// opening the project, or the offer, removes it, unless a running copy is
// writing it (it holds the claim on its record).
TEST_F(ProjectAutoSaveTest, UnfinishedBackupsThatNoCopyWritesGo)
{
    const QString project = In("walk1.qnpj");
    const auto write = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<QuenmarkProject><Sha");
    };
    const char* const gone[] = { "walk1_backup.qnpj.new", "walk1_backup_1f.qnpj.new" };
    // An untitled project's name beside the project is no backup's: they go
    // to the documents folder and the program's own.
    const char* const kept[] = { "walk1_backup_2c.qnpj.new", "walk1.qnpj.new", "walk2_backup.qnpj.new",
        "walk1_backup (kept).qnpj.new", "AutoSave_2b.qnpj.new" };
    for (const char* name : gone)
        write(In(name));
    for (const char* name : kept)
        write(In(name));
    const auto writing = ProjectAutoSave::ClaimRecord(In("settings"), In("walk1_backup_2c.qnpj"));
    ASSERT_NE(writing, nullptr);
    ProjectAutoSave::RemoveUnfinished(In("settings"), root.path(), project, autoSave.AwayFolders());
    for (const char* name : gone)
        EXPECT_FALSE(QFile::exists(In(name))) << name;
    for (const char* name : kept)
        EXPECT_TRUE(QFile::exists(In(name))) << name;
}

namespace {

QStringList* logged = nullptr;

void Collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (logged) logged->append(text);
}

} // namespace

// Someone's file at the backup's name, and every name to set it aside to
// taken: this copy's backup goes to a name of its own, and the log says why,
// blaming no other copy.
TEST_F(ProjectAutoSaveTest, WithEveryKeptNameTakenTheLogSaysSo)
{
    project.fileName = In("walk1.qnpj");
    const QString backup = In("walk1_backup.qnpj");
    for (int attempt = 0; attempt <= 100; ++attempt) {
        QFile file(attempt == 0 ? backup : AutoSaveFiles::KeptAsidePath(backup, attempt));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's");
    }
    QStringList lines;
    logged = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(Collect);
    autoSave.ChooseBackup(project.fileName);
    const bool written = autoSave.Write(project, 1);
    qInstallMessageHandler(previous);
    logged = nullptr;
    ASSERT_TRUE(written);
    EXPECT_EQ(autoSave.BackupPath(), In("walk1_backup_2a.qnpj"));
    EXPECT_EQ(Read(backup), "the user's");
    const QString all = lines.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("walk1_backup (kept 100).qnpj, is taken"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("another copy"))) << all.toStdString();
}

} // namespace

namespace {

// A place that takes nothing, not even from root: a file where its folder
// would be.
void Refuse(const QString& folder)
{
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
}

QList<AutoSaveFiles::RestoreRecord> AllRecords(const ProjectAutoSave& run)
{
    QList<AutoSaveFiles::RestoreRecord> records;
    for (const QString& folder : run.RecordFolders())
        records += AutoSaveFiles::ReadRestoreRecords(AutoSaveFiles::RestoreFilePath(folder));
    return records;
}

} // namespace

// Each place a backup may go, in turn: beside the project, the documents
// folder, the program's state and settings folders, the runtime folder. The
// first that takes it has it, under the one record of the project (in the
// runtime folder where the settings folder takes no record); where none
// does, the write fails with every place's reason.
TEST_F(ProjectAutoSaveTest, ABackupGoesToTheFirstPlaceThatTakesIt)
{
    const struct
    {
        const char* name;
        int refusing;
        bool settingsRefuses;
    } cases[] = {
        { "the project's folder takes it", 0, false },
        { "the documents folder", 1, false },
        { "the state folder", 2, false },
        { "the settings folder's own", 3, false },
        { "the runtime folder", 4, false },
        { "the runtime folder, and the record too", 4, true },
        { "no place at all", 5, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir world;
        const auto in = [&](const char* name) { return world.filePath(QLatin1String(name)); };
        const QStringList places { in("share"), in("home/Documents"),
            in("home/.local/state/Quenmark/AutoSave"), in("settings/AutoSave"), in("run/Quenmark") };
        if (c.settingsRefuses)
            Refuse(in("settings"));
        else
            ASSERT_TRUE(QDir().mkpath(in("settings")));
        for (int i = 0; i < c.refusing; ++i)
            if (!c.settingsRefuses || i != 3) Refuse(places[i]);
        if (c.refusing == 0) {
            ASSERT_TRUE(QDir().mkpath(places[0]));
        }
        ProjectAutoSave run { [&] { return in("settings"); }, [&] { return in("home/Documents"); }, 0x2a };
        run.SetFallbacks([&] { return places.mid(2); }, [&] { return in("run/Quenmark"); });
        project.fileName = in("share/walk1.qnpj");
        run.ChooseBackup(project.fileName);
        QString error;
        const bool written = run.Write(project, 1, &error);
        if (c.refusing == 5) {
            EXPECT_FALSE(written);
            EXPECT_EQ(error.count(QStringLiteral("; ")), 4)
                << "every place's reason: " << error.toStdString();
            EXPECT_TRUE(AllRecords(run).isEmpty());
            continue;
        }
        ASSERT_TRUE(written) << error.toStdString();
        EXPECT_EQ(QFileInfo(run.BackupPath()).absolutePath(), places[c.refusing]);
        EXPECT_TRUE(Read(run.BackupPath()).startsWith("<?xml"));
        EXPECT_EQ(AllRecords(run),
            (QList<AutoSaveFiles::RestoreRecord> { { project.fileName, run.BackupPath() } }));
        EXPECT_EQ(QFile::exists(AutoSaveFiles::RestoreFilePath(in("run/Quenmark"))), c.settingsRefuses);
        EXPECT_TRUE(AutoSaveFiles::IsBackupName(project.fileName, run.BackupPath(), run.AwayFolders()));
        EXPECT_EQ(run.TakeAwayNotice().isEmpty(), c.refusing == 0);
        run.RemoveFiles();
        EXPECT_TRUE(AllRecords(run).isEmpty());
        EXPECT_FALSE(QFile::exists(run.BackupPath()));
    }
}

// The project's folder takes one backup and refuses the next (a stick
// pulled): the next goes to the documents folder and replaces the first's
// record; once the stick is back, the save takes the first backup too.
TEST_F(ProjectAutoSaveTest, AFolderThatRefusesTheNextBackupLeavesOneRecord)
{
    ASSERT_TRUE(QDir().mkpath(In("stick")));
    project.fileName = In("stick/walk1.qnpj");
    autoSave.ChooseBackup(project.fileName);
    ASSERT_TRUE(autoSave.Write(project, 1));
    const QString beside = In("stick/walk1_backup.qnpj");
    ASSERT_EQ(autoSave.BackupPath(), beside);
    ASSERT_TRUE(QDir().rename(In("stick"), In("pulled")));
    Refuse(In("stick"));
    QString error;
    ASSERT_TRUE(autoSave.Write(project, 1, &error)) << error.toStdString();
    const QString away = QDir(documents).filePath(QStringLiteral("AutoSave_2a.qnpj"));
    EXPECT_EQ(autoSave.BackupPath(), away);
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(RestoreFile()),
        (QList<AutoSaveFiles::RestoreRecord> { { project.fileName, away } }));

    ASSERT_TRUE(QFile::remove(In("stick")));
    ASSERT_TRUE(QDir().rename(In("pulled"), In("stick")));
    ASSERT_TRUE(QFile::exists(beside));
    autoSave.RemoveFiles(project.fileName);
    EXPECT_FALSE(QFile::exists(RestoreFile()));
    EXPECT_FALSE(QFile::exists(away));
    EXPECT_FALSE(QFile::exists(beside)) << "the earlier backup goes once its place is back";
}

// Declined at an earlier start, a backup of the project (in the documents
// folder, or a second copy's name beside it) goes with its record when the
// project is saved or closed; another project's stays.
TEST_F(ProjectAutoSaveTest, DeclinedBackupsOfTheProjectGoWhenItIsSaved)
{
    project.fileName = In("walk1.qnpj");
    const QString other = In("walk2.qnpj");
    QList<AutoSaveFiles::RestoreRecord> records {
        { project.fileName, QDir(documents).filePath(QStringLiteral("AutoSave_1f.qnpj")) },
        { project.fileName, In("walk1_backup_1e.qnpj") },
        { other, In("walk2_backup.qnpj") },
    };
    for (AutoSaveFiles::RestoreRecord& record : records) {
        QFile file(record.backupPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>");
        file.close();
        ASSERT_TRUE(AutoSaveFiles::MarkDeclined(record));
    }
    ASSERT_TRUE(AutoSaveFiles::EditRestoreFile(RestoreFile(), [&](auto& all) { all = records; }));
    autoSave.RemoveFiles(project.fileName);
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(RestoreFile()), records.mid(2));
    EXPECT_FALSE(QFile::exists(records[0].backupPath));
    EXPECT_FALSE(QFile::exists(records[1].backupPath));
    EXPECT_TRUE(QFile::exists(records[2].backupPath));
}

namespace {

// A folder nothing can be added to or removed from, not even by root, as a
// share turned read-only refuses: its immutable flag set while this lives.
// Not every file system has the flag (IsSet says).
class ImmutableFolder
{
public:
    explicit ImmutableFolder(const QString& folder)
        : fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        int flags = 0;
        if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~ImmutableFolder()
    {
        Release();
        if (fd >= 0) ::close(fd);
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool IsSet() const { return set; }
    void Release()
    {
        int flags = 0;
        if (!set || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags &= ~FS_IMMUTABLE_FL;
        set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0;
    }

private:
    int fd = -1;
    bool set = false;
};

} // namespace

// The project's folder takes one backup, then refuses to take the next or
// to let the first go (a share turned read-only, a stick pulled): the next
// goes to the documents folder, and the newer work is saved. The first is
// this program's file still: it keeps a record, declined, so that no start
// offers it and no run sets it aside as someone else's; once the place is
// back, the project's next auto-save replaces it and its save removes it.
TEST_F(ProjectAutoSaveTest, ABackupWhosePlaceRefusesItsRemovalKeepsADeclinedRecord)
{
    using AutoSaveFiles::RestoreRecord;
    for (const bool pulled : { true, false }) {
        SCOPED_TRACE(pulled ? "a stick pulled" : "a share turned read-only");
        QTemporaryDir world;
        const QString share = world.filePath(QStringLiteral("share"));
        ASSERT_TRUE(QDir().mkpath(share));
        ProjectAutoSave run { [this] { return In("settings"); }, [this] { return documents; }, 0x2a };
        project.fileName = share + QStringLiteral("/walk1.qnpj");
        project.notes = QStringLiteral("960 circles");
        run.ChooseBackup(project.fileName);
        ASSERT_TRUE(run.Write(project, 1));
        const QString beside = share + QStringLiteral("/walk1_backup.qnpj");
        ASSERT_EQ(run.BackupPath(), beside);
        const QByteArray older = Read(beside);

        std::optional<ImmutableFolder> readOnly;
        if (pulled) {
            ASSERT_TRUE(QDir().rename(share, world.filePath(QStringLiteral("pulled"))));
            Refuse(share);
        } else {
            readOnly.emplace(share);
            if (!readOnly->IsSet()) GTEST_SKIP() << "no immutable folders on this file system";
        }
        project.notes = QStringLiteral("1,920 circles");
        QString error;
        ASSERT_TRUE(run.Write(project, 1, &error)) << error.toStdString();
        const QString away = QDir(documents).filePath(QStringLiteral("AutoSave_2a.qnpj"));
        ASSERT_EQ(run.BackupPath(), away);
        // One record offers the project's newest backup; the first one's is
        // declined where it can be read.
        QList<RestoreRecord> records = AutoSaveFiles::ReadRestoreRecords(RestoreFile());
        EXPECT_EQ(
            std::count_if(records.begin(), records.end(), [](const RestoreRecord& r) { return !r.declined; }),
            1);
        EXPECT_TRUE(records.contains(RestoreRecord { project.fileName, away }));

        // The newer work is saved while the place still refuses.
        run.RemoveFiles(project.fileName);
        EXPECT_FALSE(QFile::exists(away));
        records = AutoSaveFiles::ReadRestoreRecords(RestoreFile());
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records.first().backupPath, beside);
        EXPECT_TRUE(records.first().declined);

        if (pulled) {
            ASSERT_TRUE(QFile::remove(share));
            ASSERT_TRUE(QDir().rename(world.filePath(QStringLiteral("pulled")), share));
        } else {
            EXPECT_EQ(Read(beside), older);
            readOnly->Release();
        }
        EXPECT_TRUE(AutoSaveFiles::IsTheFileDeclined(records.first()));

        // A later run: its auto-save writes over the program's own file.
        ProjectAutoSave later { [this] { return In("settings"); }, [this] { return documents; }, 0x2a };
        later.ChooseBackup(project.fileName);
        ASSERT_TRUE(later.Write(project, 1, &error)) << error.toStdString();
        EXPECT_EQ(later.BackupPath(), beside);
        EXPECT_FALSE(QFile::exists(AutoSaveFiles::KeptAsidePath(beside, 1))) << "nothing set aside";
        EXPECT_TRUE(Read(beside).contains("1,920 circles"));
        EXPECT_EQ(Read(beside + QStringLiteral(".old")), older);
        EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(RestoreFile()),
            (QList<RestoreRecord> { { project.fileName, beside } }));
        later.RemoveFiles(project.fileName);
        EXPECT_EQ(QDir(share).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_FALSE(QFile::exists(RestoreFile()));
    }
}
