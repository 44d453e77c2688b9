// Archives written entry by entry, checked with Info-ZIP and read back; the
// reader's extraction to disk and its comparison with disk files.
#include "net/bundles/ZipWriter.h"
#include "net/bundles/ZipReader.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Info-ZIP's integrity test of the whole archive.
bool UnzipAccepts(const QString& path)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-tqq"), path });
    return unzip.waitForFinished(30000) && unzip.exitStatus() == QProcess::NormalExit
        && unzip.exitCode() == 0;
}

QByteArray Pattern(int size, char salt = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251 + salt) & 0xff);
    return bytes;
}

class ZipWriterTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ZipWriterTest, EntriesFromMemoryAndDiskReadBackAndPassUnzip)
{
    WriteFile(path("library.tools"), Pattern(70000));
    {
        ZipWriter writer(path("out.zip"));
        ASSERT_TRUE(writer.IsOpen());
        EXPECT_TRUE(writer.AddData("Settings.JSON", "{\"a\": 1}"));
        EXPECT_TRUE(writer.AddFile("library.tools", path("library.tools")));
        EXPECT_TRUE(writer.AddData("empty.txt", QByteArray()));
        EXPECT_TRUE(writer.close());
        // Once closed nothing more goes in.
        EXPECT_FALSE(writer.AddData("late.txt", "x"));
        EXPECT_FALSE(writer.close());
    }
    EXPECT_TRUE(UnzipAccepts(path("out.zip")));
    ZipReader reader(path("out.zip"));
    ASSERT_TRUE(reader.IsValid());
    ASSERT_EQ(reader.FileCount(), 3);
    EXPECT_EQ(reader.FileName(0), "Settings.JSON");
    EXPECT_EQ(reader.FileName(0).size(), 13);
    EXPECT_EQ(reader.ReadFile("Settings.JSON", 100), QByteArray("{\"a\": 1}"));
    EXPECT_TRUE(reader.ReadFile("settings.json", 100).isEmpty()); // names match exactly
    EXPECT_EQ(reader.ReadFile("library.tools", 100000), Pattern(70000));
    // A file entry carries the file's time, a memory entry the time it was
    // added; zip times have a resolution of two seconds.
    EXPECT_LE(
        qAbs(reader.FileTime(1) - QFileInfo(path("library.tools")).lastModified().toSecsSinceEpoch()), 2);
    EXPECT_GT(reader.FileTime(0), 1700000000);
}

TEST_F(ZipWriterTest, AWriterDestroyedAtOnceLeavesAnEmptyArchive)
{
    {
        ZipWriter writer(path("empty.zip"));
    }
    ZipReader reader(path("empty.zip"));
    EXPECT_TRUE(reader.IsValid());
    EXPECT_EQ(reader.FileCount(), 0);
}

TEST_F(ZipWriterTest, FailuresAreReported)
{
    ZipWriter nowhere(path("no such folder/out.zip"));
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_FALSE(nowhere.AddData("a.txt", "a"));
    EXPECT_FALSE(nowhere.close());

    ZipWriter writer(path("gone.zip"));
    EXPECT_FALSE(writer.AddFile("missing.txt", path("missing.txt")));
    // The zip library reads a file entry only on close: a source that went
    // away in between fails the close, not silently the entry.
    WriteFile(path("source.txt"), "soon gone");
    EXPECT_TRUE(writer.AddFile("source.txt", path("source.txt")));
    QFile::remove(path("source.txt"));
    EXPECT_FALSE(writer.close());
}

TEST_F(ZipWriterTest, ExtractAndCompare)
{
    const QByteArray big = Pattern(25000);
    QByteArray lastDiffers = big;
    lastDiffers[24999] = char(lastDiffers[24999] ^ 1);
    {
        ZipWriter writer(path("in.zip"));
        writer.AddData("empty", QByteArray());
        writer.AddData("big.bin", big);
        writer.AddData("ten", "0123456789");
        ASSERT_TRUE(writer.close());
    }
    WriteFile(path("empty.disk"), QByteArray());
    WriteFile(path("same.disk"), big);
    WriteFile(path("last.disk"), lastDiffers);
    WriteFile(path("short.disk"), big.left(24999));
    ZipReader reader(path("in.zip"));
    ASSERT_TRUE(reader.IsValid());

    struct Case
    {
        const char* entry;
        const char* file;
        bool same;
    };
    const Case cases[] = {
        { "empty", "empty.disk", false }, // two empty ones are not taken as equal
        { "big.bin", "same.disk", true }, // three chunks
        { "BIG.BIN", "same.disk", false }, // another name
        { "big.bin", "last.disk", false },
        { "big.bin", "short.disk", false },
        { "big.bin", "missing.disk", false },
        { "nothing", "same.disk", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(reader.CompareFile(c.entry, path(c.file)), c.same) << c.entry << " / " << c.file;

    EXPECT_TRUE(reader.ExtractFile("big.bin", path("out.bin"), 25000));
    EXPECT_EQ(FileBytes(path("out.bin")), big);
    EXPECT_TRUE(reader.ExtractFile("ten", path("out.bin"), 10));
    EXPECT_EQ(FileBytes(path("out.bin")), QByteArray("0123456789"));
    // Above the limit or missing: false, and the file is left as it was.
    EXPECT_FALSE(reader.ExtractFile("big.bin", path("out.bin"), 24999));
    EXPECT_FALSE(reader.ExtractFile("nothing", path("out.bin"), 100000));
    EXPECT_EQ(FileBytes(path("out.bin")), QByteArray("0123456789"));
    EXPECT_FALSE(reader.ExtractFile("big.bin", path("new.bin"), 100));
    EXPECT_FALSE(QFileInfo::exists(path("new.bin")));
}

TEST_F(ZipWriterTest, AMemoryReaderOutlivesTheCallersBytes)
{
    {
        ZipWriter writer(path("m.zip"));
        writer.AddData("a.txt", "alpha");
        ASSERT_TRUE(writer.close());
    }
    auto bytes = std::make_unique<QByteArray>(FileBytes(path("m.zip")));
    ZipReader reader("m", *bytes);
    bytes->fill('x');
    bytes.reset();
    EXPECT_EQ(reader.ReadFile("a.txt", 10), QByteArray("alpha"));
}

} // namespace
