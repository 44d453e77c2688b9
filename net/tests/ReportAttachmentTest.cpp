/*
 * Checks the rules for files attached to a problem report: the form of the contact address, the
 * content type by suffix, the total size limit, the text of a list row and the reading of a file.
 * The reading test brings these together, since ReadReportFile fills in an attachment only if the
 * file can be read and fits beside those already listed. The limit applies to the sum of all
 * attachments, not to each file.
 */
#include "net/services/ReportAttachment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// EXPECT_TRUE is used because ASSERT_TRUE cannot be used in a function that returns a value. The
// file is closed on return, so its full size is on disk before the caller reads it.
QString writeFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
    return path;
}

ReportAttachment ofSize(qint64 size)
{
    return { QStringLiteral("attachment"), QByteArray(size, 'a'), QStringLiteral("a.bin"),
        "application/octet-stream" };
}

} // namespace

// Spaces and tabs around the address are ignored, but not inside it. There must be exactly one @
// with text before it, and the part after it needs a dot with text on both sides.
TEST(ReportAttachmentTest, EmailRule)
{
    const struct
    {
        const char* address;
        bool valid;
    } rows[] = {
        { "ann@example.org", true },
        { "  ann@example.org \t", true },
        { "a@b.c", true },
        { "ann@example", false },
        { "ann.smith@example", false },
        { "ann@@example.org", false },
        { "ann@ex@ample.org", false },
        { "ann smith@example.org", false },
        { "ann@example .org", false },
        { "@example.org", false },
        { "ann@.org", false },
        { "ann@example.", false },
        { "", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsReportEmail(QString::fromUtf8(row.address)), row.valid) << row.address;
}

// The last suffix decides, in any letter case, so archive.png.zip is not an image. A bare "png"
// has no suffix and gets the general type, as unknown suffixes do.
TEST(ReportAttachmentTest, MimeTypeBySuffix)
{
    const struct
    {
        const char* name;
        const char* type;
    } rows[] = {
        { "shot.png", "image/png" },
        { "PHOTO.JPG", "image/jpeg" },
        { "a.jpeg", "image/jpeg" },
        { "a.GIF", "image/gif" },
        { "a.bmp", "image/bmp" },
        { "logo.svg", "image/svg+xml" },
        { "manual.pdf", "application/pdf" },
        { "notes.txt", "text/plain" },
        { "run.Log", "text/plain" },
        { "set.tar.gz", "application/octet-stream" },
        { "png", "application/octet-stream" },
        { "job.nc", "application/octet-stream" },
        { "archive.png.zip", "application/octet-stream" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(ReportMimeType(QString::fromUtf8(row.name)), QByteArray(row.type)) << row.name;
}

TEST(ReportAttachmentTest, SizeLimitCountsEveryListedAttachment)
{
    // 25 * 1024 * 1024 bytes; a total of exactly this size still fits.
    EXPECT_EQ(ReportSizeLimit, 26214400);
    EXPECT_TRUE(ReportAttachmentFits({}, 26214400));
    EXPECT_FALSE(ReportAttachmentFits({}, 26214401));
    // Together 1024 bytes, so a file of the limit less 1024 just fits and one byte more does not.
    const QList<ReportAttachment> listed { ofSize(1000), ofSize(24) };
    EXPECT_TRUE(ReportAttachmentFits(listed, ReportSizeLimit - 1024));
    EXPECT_FALSE(ReportAttachmentFits(listed, ReportSizeLimit - 1023));
}

// The size is divided by 1024 without rounding up: 5119 bytes are one short of 5 KB and show as 4
// KB.
TEST(ReportAttachmentTest, RowShowsWholeKilobytesRoundedDown)
{
    const struct
    {
        qint64 size;
        const char* row;
    } rows[] = { { 0, "a.bin (0 KB)" }, { 1023, "a.bin (0 KB)" }, { 1024, "a.bin (1 KB)" },
        { 5119, "a.bin (4 KB)" } };
    for (const auto& row : rows)
        EXPECT_EQ(ReportAttachmentRow(ofSize(row.size)), QString::fromUtf8(row.row));
}

TEST(ReportAttachmentTest, ReadingFiles)
{
    QTemporaryDir dir;
    ReportAttachment read;
    const QString exact = writeFile(dir, QStringLiteral("Big.JPG"), ReportSizeLimit);
    // ASSERT is needed here because read serves further down as the attachment that already fills
    // the limit.
    ASSERT_EQ(ReadReportFile(exact, {}, &read), ReportFileResult::Added);
    EXPECT_EQ(read.name, QStringLiteral("attachment"));
    EXPECT_EQ(read.fileName, QStringLiteral("Big.JPG"));
    EXPECT_EQ(read.contentType, QByteArray("image/jpeg"));
    EXPECT_EQ(read.data.size(), ReportSizeLimit);

    // Passed to each refused call in turn and checked at the end, so a refusal must leave the
    // output alone.
    ReportAttachment untouched;
    EXPECT_EQ(ReadReportFile(writeFile(dir, QStringLiteral("over.bin"), ReportSizeLimit + 1), {}, &untouched),
        ReportFileResult::TooLarge);
    // A single byte is too much here, since read already takes up the whole limit.
    EXPECT_EQ(ReadReportFile(writeFile(dir, QStringLiteral("one.txt"), 1), { read }, &untouched),
        ReportFileResult::TooLarge);
    EXPECT_EQ(ReadReportFile(dir.filePath(QStringLiteral("missing.txt")), {}, &untouched),
        ReportFileResult::Skipped);
    // A path to a directory is skipped just like a missing file.
    EXPECT_EQ(ReadReportFile(dir.path(), {}, &untouched), ReportFileResult::Skipped);

    const QString locked = writeFile(dir, QStringLiteral("locked.txt"), 10);
    // Takes away all access to the file. Where the platform or the user can still open it, the
    // probe succeeds and the check is left out.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    QFile probe(locked);
    if (!probe.open(QIODevice::ReadOnly)) { // root reads anything
        EXPECT_EQ(ReadReportFile(locked, {}, &untouched), ReportFileResult::Skipped);
    }
    EXPECT_TRUE(untouched.data.isEmpty());
    EXPECT_TRUE(untouched.fileName.isEmpty());
}
