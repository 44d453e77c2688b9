#include "app/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
