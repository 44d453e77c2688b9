// Zip archives from files and from memory, entries by name and index, and the
// size limit against the directory and against the data.
#include "net/bundles/ZipReader.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString Dir = QStringLiteral(QM_TEST_DATA_DIR "/zip/");

QByteArray Bytes(const QString& name)
{
    QFile f(Dir + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

TEST(ZipReader, FileAndMemoryArchivesReadAlike)
{
    ZipReader fromFile(Dir + "plain.zip");
    ZipReader fromMemory(QStringLiteral("plain"), Bytes("plain.zip"));
    for (ZipReader* zip : { &fromFile, &fromMemory }) {
        ASSERT_TRUE(zip->IsValid());
        EXPECT_EQ(zip->FileCount(), 3);
        EXPECT_EQ(zip->FileName(1), QStringLiteral("Dir/Read Me.TXT"));
        EXPECT_EQ(zip->FileSize(2), 1000u);
        // Names match exactly, the whole path.
        EXPECT_EQ(zip->ReadFile(QStringLiteral("Dir/Read Me.TXT"), 100), QByteArray("hello, archive\n"));
        EXPECT_TRUE(zip->ReadFile(QStringLiteral("dir/read me.txt"), 100).isEmpty());
        EXPECT_TRUE(zip->ReadFile(QStringLiteral("Read Me.TXT"), 100).isEmpty());
        EXPECT_EQ(zip->ReadFile(1, 100), QByteArray("hello, archive\n"));
        // The limit: equal is read, one byte less is not.
        EXPECT_EQ(zip->ReadFile(2, 1000).size(), 1000);
        EXPECT_TRUE(zip->ReadFile(2, 999).isEmpty());
        EXPECT_TRUE(zip->ReadFile(7, 1000).isEmpty());
        EXPECT_TRUE(zip->FileName(7).isEmpty());
        EXPECT_EQ(zip->FileSize(-1), 0u);
    }
}

TEST(ZipReader, BadArchives)
{
    ZipReader missing(Dir + "no such file.zip");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.FileCount(), 0);
    EXPECT_TRUE(missing.ReadFile(0, 100).isEmpty());
    ZipReader junk(QStringLiteral("junk"), QByteArray("PK\3\4 this is no archive at all"));
    EXPECT_FALSE(junk.IsValid());
    // A directory that claims 10 bytes for an entry of 1000 passes the
    // directory check but not the reading.
    ZipReader lying(QStringLiteral("lying"), Bytes("lying.zip"));
    ASSERT_TRUE(lying.IsValid());
    EXPECT_EQ(lying.FileSize(0), 10u);
    EXPECT_TRUE(lying.ReadFile(0, 100).isEmpty());
}

} // namespace
