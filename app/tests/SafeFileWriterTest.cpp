#include "app/SafeFileWriter.h"

#include "app/tests/TakingTurns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList FilesIn(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(SafeFileWriterTest, StreamedContentReplacesTheFileOnlyWhenComplete)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(SafeFileWriter::write(path, QByteArray("old")));

    struct Case
    {
        const char* name;
        bool fillSucceeds;
        QByteArray expected;
    };
    const Case cases[] = {
        { "a writer that gives up half way", false, "old" },
        { "a complete writer", true, "new content" },
    };
    for (const Case& c : cases) {
        QString error;
        const bool ok = SafeFileWriter::write(
            path,
            [&](QIODevice& device) {
                device.write("new ");
                return c.fillSucceeds && device.write("content") == 7;
            },
            &error);
        EXPECT_EQ(ok, c.fillSucceeds) << c.name;
        EXPECT_EQ(error.isEmpty(), c.fillSucceeds) << c.name << error.toStdString();
        EXPECT_EQ(ReadAll(path), c.expected) << c.name;
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new"))) << c.name;
    }
    EXPECT_EQ(ReadAll(path + QStringLiteral(".old")), "old");
}

TEST(SafeFileWriterTest, AReplacementKeepsTheOldVersionAndItsPermissions)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("box.qnpj"));
    const auto fill = [](QIODevice& device) { return device.write("new content") == 11; };

    // A target that does not exist yet leaves nothing beside it.
    ASSERT_EQ(SafeFileWriter::replace(target, fill), SafeFileWriter::Outcome::Written);
    EXPECT_EQ(ReadAll(target), QByteArray("new content"));
    EXPECT_EQ(FilesIn(dir), QStringList { QStringLiteral("box.qnpj") });

    WriteFile(target, "old");
    const QFile::Permissions shared
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    ASSERT_TRUE(QFile::setPermissions(target, shared));
    ASSERT_EQ(SafeFileWriter::replace(target, fill), SafeFileWriter::Outcome::Written);
    EXPECT_EQ(ReadAll(target), QByteArray("new content"));
    EXPECT_EQ(QFile::permissions(target) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), shared);
    EXPECT_EQ(ReadAll(target + QStringLiteral(".old")), QByteArray("old"));
    EXPECT_EQ(FilesIn(dir), (QStringList { QStringLiteral("box.qnpj"), QStringLiteral("box.qnpj.old") }));
}

TEST(SafeFileWriterTest, AFailedReplacementSaysWhereItStoppedAndKeepsTheFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("box.qnpj"));
    WriteFile(target, "the old project");
    const QStringList before { QStringLiteral("box.qnpj") };
    QString error;

    const auto failing = [](QIODevice& device) {
        device.write("half a proj");
        return false;
    };
    EXPECT_EQ(SafeFileWriter::replace(target, failing, &error), SafeFileWriter::Outcome::WriteFailed);
    EXPECT_EQ(ReadAll(target), QByteArray("the old project"));
    EXPECT_EQ(FilesIn(dir), before);
    EXPECT_FALSE(error.isEmpty());

    // A folder that is not there is not made: nothing can be created.
    error.clear();
    EXPECT_EQ(SafeFileWriter::replace(
                  dir.filePath(QStringLiteral("missing/box.qnpj")), [](QIODevice&) { return true; }, &error),
        SafeFileWriter::Outcome::CannotCreate);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());

    // A folder of the target's name cannot be replaced: nothing is left behind.
    const QString folder = dir.filePath(QStringLiteral("taken.qnpj"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    EXPECT_EQ(SafeFileWriter::replace(folder, [](QIODevice& d) { return d.write("x") == 1; }),
        SafeFileWriter::Outcome::WriteFailed);
    EXPECT_EQ(FilesIn(dir), before);
}

TEST(SafeFileWriterTest, AnUnfinishedReplacementIsRemovedAndTheFileKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("job.qnpj"));
    const QString fresh = path + QStringLiteral(".new");
    WriteFile(path, "complete");
    WriteFile(fresh, "<QuenmarkProject><Sha");
    EXPECT_TRUE(SafeFileWriter::removeUnfinished(path));
    EXPECT_EQ(FilesIn(dir), QStringList { QStringLiteral("job.qnpj") });
    EXPECT_EQ(ReadAll(path), "complete");
    // Nothing to remove is no failure.
    EXPECT_TRUE(SafeFileWriter::removeUnfinished(path));
    EXPECT_TRUE(SafeFileWriter::removeUnfinished(dir.filePath(QStringLiteral("missing.qnpj"))));
    // A folder of that name is left alone.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("job.qnpj.new")));
    EXPECT_FALSE(SafeFileWriter::removeUnfinished(path));
    EXPECT_TRUE(QFileInfo(fresh).isDir());
}

namespace {

// A save through symbolic links: where the links point, from the folder of
// the one saved through.
struct LinkedCase
{
    const char* name;
    // Each link in turn, the last naming the file; relative ones from the
    // link's own folder.
    QStringList links;
    QString file;
    bool fileThere;
};

class LinkedSaveTest : public ::testing::TestWithParam<LinkedCase>
{
};

} // namespace

// The file the link names gets the new content, with its ".new" and ".old"
// beside it; the links stay links to it, and nothing new is beside them.
TEST_P(LinkedSaveTest, ASaveThroughALinkWritesTheLinkedFileAndKeepsTheLink)
{
    const LinkedCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("projects")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere/deeper")));
    const QString file = dir.filePath(c.file);
    if (c.fileThere) WriteFile(file, "the old project");
    const QString saved = dir.filePath(QStringLiteral("projects/walk1.qnpj"));
    QString at = saved;
    for (const QString& link : c.links) {
        ASSERT_EQ(::symlink(QFile::encodeName(link).constData(), QFile::encodeName(at).constData()), 0)
            << at.toStdString();
        at = QDir::cleanPath(
            QFileInfo(link).isAbsolute() ? link : QFileInfo(at).absolutePath() + u'/' + link);
    }
    ASSERT_EQ(at, QDir::cleanPath(file));
    const QStringList besideLinks
        = QDir(dir.filePath(QStringLiteral("projects"))).entryList(QDir::System | QDir::Files);

    QString error;
    ASSERT_EQ(SafeFileWriter::replace(
                  saved, [](QIODevice& d) { return d.write("the work") == 8; }, &error),
        SafeFileWriter::Outcome::Written)
        << error.toStdString();
    EXPECT_TRUE(QFileInfo(saved).isSymLink());
    EXPECT_EQ(ReadAll(file), "the work");
    EXPECT_EQ(ReadAll(saved), "the work");
    EXPECT_EQ(
        ReadAll(file + QStringLiteral(".old")), c.fileThere ? QByteArray("the old project") : QByteArray());
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".new")));
    if (QFileInfo(file).absolutePath() != QFileInfo(saved).absolutePath()) {
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("projects"))).entryList(QDir::System | QDir::Files),
            besideLinks);
    }

    // The same for a whole file at once, and a cut write's leftover goes.
    ASSERT_TRUE(SafeFileWriter::write(saved, QByteArray("more work")));
    EXPECT_TRUE(QFileInfo(saved).isSymLink());
    EXPECT_EQ(ReadAll(file), "more work");
    WriteFile(file + QStringLiteral(".new"), "<QuenmarkProject><Sha");
    EXPECT_TRUE(SafeFileWriter::removeUnfinished(saved));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".new")));
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedSaveTest,
    ::testing::Values(LinkedCase { "Relative", { "walk1-real.qnpj" }, "projects/walk1-real.qnpj", true },
        LinkedCase {
            "IntoAnotherFolder", { "../elsewhere/deeper/walk1.qnpj" }, "elsewhere/deeper/walk1.qnpj", true },
        LinkedCase { "AChainOfTwo", { "../elsewhere/hop.qnpj", "deeper/walk1.qnpj" },
            "elsewhere/deeper/walk1.qnpj", true },
        LinkedCase { "ToAFileNotThereYet", { "../elsewhere/new.qnpj" }, "elsewhere/new.qnpj", false }),
    [](const ::testing::TestParamInfo<LinkedCase>& info) { return std::string(info.param.name); });

// A write the system refuses half way (here: past the largest file this
// process may write, as a full disk refuses it) says the system's reason,
// not Qt's "Unknown error" nor that the content could not be made, and keeps
// the file: from a writer that checks each write, and from one that carries
// on after a refused write and only says at its end that it failed (as an
// XML writer does).
TEST(SafeFileWriterTest, AWriteTheSystemRefusesSaysWhy)
{
    const struct
    {
        const char* name;
        std::function<bool(QIODevice&)> fill;
    } writers[] = {
        { "checking each write",
            [](QIODevice& device) {
                const QByteArray line(1000, 'x');
                for (int i = 0; i < 200; ++i)
                    if (device.write(line) != line.size()) return false;
                return true;
            } },
        { "saying only at its end",
            [](QIODevice& device) {
                QXmlStreamWriter xml(&device);
                xml.writeStartDocument();
                xml.writeStartElement(QStringLiteral("QuenmarkProject"));
                for (int i = 0; i < 20000; ++i)
                    xml.writeTextElement(QStringLiteral("Shape"), QString(40, u's'));
                xml.writeEndDocument();
                return !xml.hasError();
            } },
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("box.qnpj"));
        WriteFile(target, "the old project");
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        rlimit small = limit;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const SafeFileWriter::Outcome outcome = SafeFileWriter::replace(target, w.fill, &error);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(outcome, SafeFileWriter::Outcome::WriteFailed);
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("Unknown error"))) << error.toStdString();
        EXPECT_EQ(ReadAll(target), "the old project");
        EXPECT_FALSE(QFile::exists(target + QStringLiteral(".new")));
    }
}

// A name or a path as long as the system takes: the temporary file beside it
// must fit too, and a leftover of it is known again.
TEST(SafeFileWriterTest, TheLongestLegalNamesSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Folders of 200 bytes down to the length that makes the whole path
    // 4,093 bytes, one byte short of the longest the system takes with
    // room for ".qnpj".
    QString deep = dir.path();
    const QString file = QStringLiteral("a.qnpj");
    while (QFile::encodeName(deep).size() + 1 + 200 + 1 + file.size() <= 4093)
        deep += u'/' + QString(200, u'd');
    deep += u'/' + QString(4093 - QFile::encodeName(deep).size() - 2 - file.size(), u'e');
    ASSERT_TRUE(QDir().mkpath(deep));
    const struct
    {
        const char* name;
        QString path;
    } cases[] = {
        { "a name of 255 bytes",
            dir.filePath(QStringLiteral("one/") + QString(250, u'n') + QStringLiteral(".qnpj")) },
        { "a name of 83 letters of three bytes each",
            dir.filePath(QStringLiteral("two/") + QString(83, QChar(0x6F22)) + QStringLiteral(".qnpj")) },
        { "a path of 4,093 bytes", deep + u'/' + file },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.path).path()));
        ASSERT_LE(QFile::encodeName(QFileInfo(c.path).fileName()).size(), 255);
        ASSERT_LE(QFile::encodeName(c.path).size(), 4093);
        QString error;
        for (const QByteArray& content : { QByteArray("first"), QByteArray("second") }) {
            EXPECT_EQ(SafeFileWriter::replace(
                          c.path, [&](QIODevice& d) { return d.write(content) == content.size(); }, &error),
                SafeFileWriter::Outcome::Written)
                << error.toStdString();
            EXPECT_EQ(ReadAll(c.path), content);
        }
        ASSERT_TRUE(SafeFileWriter::write(c.path, QByteArray("third"), &error)) << error.toStdString();
        EXPECT_EQ(ReadAll(c.path), "third");
        const QFileInfo info(c.path);
        EXPECT_EQ(QDir(info.path()).entryList(QDir::Files | QDir::Hidden), QStringList { info.fileName() })
            << "no temporary file is left";
        // What a killed write leaves under the short name goes at the next open.
        const QStringList temporary = SafeFileWriter::temporaryPaths(c.path);
        ASSERT_EQ(temporary.size(), 2);
        EXPECT_LE(QFile::encodeName(temporary.last()).size(), QFile::encodeName(c.path).size());
        WriteFile(temporary.last(), "<QuenmarkProject><Sha");
        EXPECT_TRUE(SafeFileWriter::removeUnfinished(c.path));
        EXPECT_FALSE(QFile::exists(temporary.last()));
        EXPECT_EQ(ReadAll(c.path), "third");
    }
}

// home/projects is a link to ../drive/a/projects, and in it walk1.qnpj links
// to ../elsewhere/walk1.qnpj: the system climbs from drive/a/projects, so the
// file is drive/a/elsewhere/walk1.qnpj, never home/elsewhere/walk1.qnpj (by
// text), which belongs to someone else. Saves, settings writes and the
// folder a write makes all follow the system.
TEST(SafeFileWriterTest, ALinkInALinkedFolderClimbsFromWhereItReallyIs)
{
    for (const bool targetFolderThere : { true, false }) {
        SCOPED_TRACE(targetFolderThere ? "the target's folder is there" : "the target's folder is missing");
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("home/elsewhere")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("drive/a/projects")));
        const QString real = dir.filePath(QStringLiteral("drive/a/elsewhere/walk1.qnpj"));
        if (targetFolderThere) {
            ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("drive/a/elsewhere")));
            WriteFile(real, "the old project");
        }
        const QString decoy = dir.filePath(QStringLiteral("home/elsewhere/walk1.qnpj"));
        WriteFile(decoy, "someone else's");
        ASSERT_EQ(::symlink("../drive/a/projects",
                      QFile::encodeName(dir.filePath(QStringLiteral("home/projects"))).constData()),
            0);
        ASSERT_EQ(
            ::symlink("../elsewhere/walk1.qnpj",
                QFile::encodeName(dir.filePath(QStringLiteral("drive/a/projects/walk1.qnpj"))).constData()),
            0);
        const QString opened = dir.filePath(QStringLiteral("home/projects/walk1.qnpj"));
        EXPECT_EQ(QFileInfo(SafeFileWriter::resolvedTarget(opened)).absoluteFilePath(),
            QFileInfo(real).absoluteFilePath());

        QString error;
        const SafeFileWriter::Outcome outcome = SafeFileWriter::replace(
            opened, [](QIODevice& d) { return d.write("the work") == 8; }, &error);
        if (targetFolderThere) {
            EXPECT_EQ(outcome, SafeFileWriter::Outcome::Written) << error.toStdString();
            EXPECT_EQ(ReadAll(real), "the work");
            EXPECT_EQ(ReadAll(real + QStringLiteral(".old")), "the old project");
        } else {
            EXPECT_EQ(outcome, SafeFileWriter::Outcome::CannotCreate);
            EXPECT_TRUE(error.contains(QStringLiteral("drive/a/"))) << error.toStdString();
        }
        // A settings file behind the same links makes the folder the system
        // resolves, and is written there.
        ASSERT_TRUE(SafeFileWriter::write(opened, QByteArray("settings"), &error)) << error.toStdString();
        EXPECT_EQ(ReadAll(real), "settings");
        EXPECT_EQ(ReadAll(opened), "settings");
        EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("drive/a/projects/walk1.qnpj"))).isSymLink());
        EXPECT_EQ(ReadAll(decoy), "someone else's");
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("home/elsewhere"))).entryList(QDir::Files),
            QStringList { QStringLiteral("walk1.qnpj") });
    }
}

// A second copy opens the project while the first still writes it: the
// first's temporary file is no leftover, and its save goes through.
TEST(SafeFileWriterTest, ATemporaryFileBeingWrittenIsNoLeftover)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("walk1.qnpj"));
    WriteFile(target, "the old project");
    bool removedWhileWriting = true;
    QString error;
    EXPECT_EQ(SafeFileWriter::replace(
                  target,
                  [&](QIODevice& device) {
                      device.write("the new project");
                      removedWhileWriting = SafeFileWriter::removeUnfinished(target);
                      return true;
                  },
                  &error),
        SafeFileWriter::Outcome::Written)
        << error.toStdString();
    EXPECT_FALSE(removedWhileWriting);
    EXPECT_EQ(ReadAll(target), "the new project");
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".new")));
}

namespace {

// The ways the program saves a file: a document streamed in small writes
// (the project save and the auto-save), a settings file handed over whole,
// and one streamed.
using SaveForm = std::function<bool(const QString& path, const QByteArray& content, QString* error)>;

bool StreamedDocument(const QString& path, const QByteArray& content, QString* error)
{
    return SafeFileWriter::replace(
               path,
               [&](QIODevice& device) {
                   for (qsizetype at = 0; at < content.size(); at += 4096)
                       if (device.write(content.mid(at, 4096)) < 0) return false;
                   return true;
               },
               error)
        == SafeFileWriter::Outcome::Written;
}

bool WholeSettings(const QString& path, const QByteArray& content, QString* error)
{
    return SafeFileWriter::write(path, content, error);
}

bool StreamedSettings(const QString& path, const QByteArray& content, QString* error)
{
    return SafeFileWriter::write(
        path,
        [&](QIODevice& device) {
            for (qsizetype at = 0; at < content.size(); at += 64 * 1024)
                if (device.write(content.mid(at, 64 * 1024)) < 0) return false;
            return true;
        },
        error);
}

} // namespace

// Two copies of the program save one file at the same moment (a library both
// write at a logout, one project open in both), each in pieces while the
// other writes: the file is one save whole, never a mix of both, the save
// shut out says so, and ".old" is the version before both. Through each way
// the program saves, under a name of its own length or one that takes the
// short temporary name, and through a link to the file.
TEST(SafeFileWriterTest, TwoSavesOfOneFileAtOnceNeverMix)
{
    const QString longName = QString(250, u'n') + QStringLiteral(".qnpj");
    const struct
    {
        const char* name;
        SaveForm first;
        SaveForm second;
        QString file;
        // The second save goes through a link to the file.
        bool secondThroughLink;
        // A name so long that no ".old" fits beside it.
        bool oldFits;
    } cases[] = {
        { "two project saves", StreamedDocument, StreamedDocument, QStringLiteral("walk1.qnpj"), false,
            true },
        { "two settings files written whole", WholeSettings, WholeSettings, QStringLiteral("library.json"),
            false, true },
        { "a settings file streamed and a document", StreamedSettings, StreamedDocument,
            QStringLiteral("tools.json"), false, true },
        { "a long name's short temporary file", StreamedDocument, WholeSettings, longName, false, false },
        { "one of them through a link", WholeSettings, StreamedDocument, QStringLiteral("walk2.qnpj"), true,
            true },
    };
    const QByteArray before = "the version before both saves";
    const QByteArray firstContent = "first " + QByteArray(5 * 256 * 1024, 'A');
    const QByteArray secondContent = "second " + QByteArray(4 * 256 * 1024, 'B');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(c.file);
        WriteFile(path, before);
        QString secondPath = path;
        if (c.secondThroughLink) {
            secondPath = dir.filePath(QStringLiteral("link.qnpj"));
            ASSERT_EQ(
                ::symlink(QFile::encodeName(c.file).constData(), QFile::encodeName(secondPath).constData()),
                0);
        }

        TakingTurns turns;
        bool firstSaved = false;
        bool secondSaved = true;
        QString firstError;
        QString secondError;
        std::thread first([&] {
            turns.join(0);
            firstSaved = c.first(path, firstContent, &firstError);
            turns.leave(0);
        });
        std::thread second([&] {
            turns.awaitFirstPiece(0);
            turns.join(1);
            secondSaved = c.second(secondPath, secondContent, &secondError);
            turns.leave(1);
        });
        first.join();
        second.join();

        EXPECT_GT(turns.piecesOf(0), 2) << "the first save went in pieces";
        EXPECT_TRUE(firstSaved) << firstError.toStdString();
        EXPECT_FALSE(secondSaved);
        EXPECT_TRUE(secondError.contains(QStringLiteral("another save"))) << secondError.toStdString();
        const QByteArray after = ReadAll(path);
        EXPECT_EQ(after.size(), firstContent.size());
        EXPECT_TRUE(after == firstContent) << "the file is the first save whole";
        EXPECT_EQ(ReadAll(path + QStringLiteral(".old")), c.oldFits ? before : QByteArray());
        for (const QString& temporary : SafeFileWriter::temporaryPaths(path))
            EXPECT_FALSE(QFileInfo(temporary).exists()) << temporary.toStdString();
        if (c.secondThroughLink) {
            EXPECT_TRUE(QFileInfo(secondPath).isSymLink());
        }

        // The next save, with nobody else writing, goes through.
        QString error;
        EXPECT_TRUE(c.second(secondPath, secondContent, &error)) << error.toStdString();
        EXPECT_TRUE(ReadAll(path) == secondContent);
        EXPECT_EQ(ReadAll(path + QStringLiteral(".old")), c.oldFits ? firstContent : QByteArray());
    }
}

namespace {

// The content of a save, as the project save streams it.
const std::function<bool(QIODevice&)> Mine = [](QIODevice& device) { return device.write("mine") == 4; };

} // namespace

// A window saves the version it read: whoever wrote the file since (another
// window's save, a program writing in place, a removal, a file made where
// there was none) keeps their file, and the save says what is there now;
// asked, the user may replace that. Written while this save made its
// content, it is found just before the replacement.
TEST(SafeFileWriterTest, AReplacementOfTheVersionReadStopsWhereSomeoneWroteSince)
{
    const struct
    {
        const char* name;
        // The file as it was read; none: there was no file.
        const char* read;
        // What someone else does before the save, or while it makes its content.
        std::function<void(const QString& path)> meddle;
        bool whileWriting;
        bool replaced;
        // The file afterwards; null: none.
        const char* after;
        const char* old;
    } cases[] = {
        { "nobody wrote it", "read", nullptr, false, true, "mine", "read" },
        { "another window saved it", "read",
            [](const QString& path) { ASSERT_TRUE(SafeFileWriter::write(path, QByteArray("theirs"))); },
            false, false, "theirs", "read" },
        { "a program wrote it in place", "read", [](const QString& path) { WriteFile(path, "theirs"); },
            false, false, "theirs", nullptr },
        { "it was removed", "read", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, false,
            false, nullptr, nullptr },
        { "there was none and now there is", nullptr, [](const QString& path) { WriteFile(path, "theirs"); },
            false, false, "theirs", nullptr },
        { "there was none and still is none", nullptr, nullptr, false, true, "mine", nullptr },
        { "replaced while this save made its content", "read",
            [](const QString& path) {
                ASSERT_TRUE(QFile::remove(path));
                WriteFile(path, "theirs");
            },
            true, false, "theirs", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("walk1.qnpj"));
        if (c.read) WriteFile(path, c.read);
        const SafeFileWriter::Version read = SafeFileWriter::versionOf(path);
        EXPECT_EQ(read.exists, c.read != nullptr);
        if (c.meddle && !c.whileWriting) c.meddle(path);
        SafeFileWriter::Version found;
        SafeFileWriter::Version written;
        QString error;
        const auto fill = [&](QIODevice& device) {
            if (c.meddle && c.whileWriting) c.meddle(path);
            return Mine(device);
        };
        const SafeFileWriter::Outcome outcome
            = SafeFileWriter::replaceVersion(path, read, fill, &error, &found, &written);
        EXPECT_EQ(outcome, c.replaced ? SafeFileWriter::Outcome::Written : SafeFileWriter::Outcome::Changed)
            << error.toStdString();
        EXPECT_EQ(QFile::exists(path), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(ReadAll(path), c.after);
        }
        EXPECT_EQ(QFile::exists(path + QStringLiteral(".old")), c.old != nullptr);
        if (c.old) {
            EXPECT_EQ(ReadAll(path + QStringLiteral(".old")), c.old);
        }
        for (const QString& temporary : SafeFileWriter::temporaryPaths(path))
            EXPECT_FALSE(QFileInfo::exists(temporary)) << temporary.toStdString();
        if (c.replaced) {
            EXPECT_EQ(written, SafeFileWriter::versionOf(path)) << "what the save put there";
            continue;
        }
        EXPECT_EQ(found, SafeFileWriter::versionOf(path)) << "what is there now";
        EXPECT_TRUE(error.contains(QStringLiteral("written by someone else"))) << error.toStdString();
        // The user agreed to replace what is there now.
        EXPECT_EQ(SafeFileWriter::replaceVersion(path, found, Mine, &error, nullptr, &written),
            SafeFileWriter::Outcome::Written)
            << error.toStdString();
        EXPECT_EQ(ReadAll(path), "mine");
        if (c.after) {
            EXPECT_EQ(ReadAll(path + QStringLiteral(".old")), c.after);
        }
    }
}

// The temporary file a save holds the lock of is this save's own until it
// takes the path's place. Another writer may come between the opening of the
// shared name and its lock (its save done, its temporary file renamed over
// the path), or give the name to another file while this save writes: the
// file then locked is the project itself, and the file renamed into place
// would be someone else's.
TEST(SafeFileWriterTest, ATemporaryFileNoLongerThisSavesIsNeitherEmptiedNorPutInPlace)
{
    {
        SCOPED_TRACE("another save put its temporary file in place before the lock");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("walk1.qnpj"));
        WriteFile(path, "before");
        // The other save's content, written and about to take the path's place.
        WriteFile(path + QStringLiteral(".new"), "theirs");
        bool renamed = false;
        SafeFileWriter::setOpenedObserver([&] {
            if (std::exchange(renamed, true)) return;
            ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                          QFile::encodeName(path).constData()),
                0);
        });
        QString error;
        const SafeFileWriter::Outcome outcome = SafeFileWriter::replace(path, Mine, &error);
        SafeFileWriter::setOpenedObserver(nullptr);
        ASSERT_TRUE(renamed);
        EXPECT_EQ(outcome, SafeFileWriter::Outcome::Written) << error.toStdString();
        EXPECT_EQ(ReadAll(path), "mine");
        EXPECT_EQ(ReadAll(path + QStringLiteral(".old")), "theirs") << "the other save, whole";
    }
    {
        SCOPED_TRACE("the name went to another file while this save wrote");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("walk1.qnpj"));
        const QString fresh = path + QStringLiteral(".new");
        WriteFile(path, "before");
        QString error;
        const SafeFileWriter::Outcome outcome = SafeFileWriter::replace(
            path,
            [&](QIODevice& device) {
                EXPECT_TRUE(QFile::remove(fresh));
                WriteFile(fresh, "someone else's");
                return Mine(device);
            },
            &error);
        EXPECT_EQ(outcome, SafeFileWriter::Outcome::WriteFailed);
        EXPECT_TRUE(error.contains(QStringLiteral("removed or replaced"))) << error.toStdString();
        EXPECT_EQ(ReadAll(path), "before");
        EXPECT_EQ(ReadAll(fresh), "someone else's") << "left to whoever made it";
    }
}
