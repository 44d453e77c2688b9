#include "app/SafeFileWriter.h"

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
