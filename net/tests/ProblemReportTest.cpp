/*
 * Checks how a problem report is turned into form parts and how crash report files on disk are
 * listed, pruned and marked as sent. The file tests work in a temporary directory that is removed
 * when the test ends. A file's state is carried by its name alone: the ending .sent.txt marks a
 * report as sent, so the tests compare directory listings.
 */
#include "net/services/ProblemReport.h"
#include "net/services/CrashReportFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE leaves only this helper on failure, and the calling test goes on. The text reaches
// the disk when file closes at the end of the scope.
void touch(const QString& path, const QByteArray& text = "report")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// Only the last suffix is replaced, so a.b.c becomes a.b.qnpj. A name without a suffix gains one,
// and an empty path gives the default name.
TEST(ProblemReportTest, ProjectAttachmentName)
{
    const struct
    {
        const char* file;
        const char* name;
    } rows[] = {
        { "", "project.qnpj" },
        { "/jobs/table.old.qnpj", "table.old.qnpj" },
        { "/jobs/sign.kxpj", "sign.qnpj" },
        { "/jobs/a.b.c", "a.b.qnpj" },
        { "/jobs/noextension", "noextension.qnpj" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(ReportProjectFileName(QString::fromUtf8(row.file)), QString::fromUtf8(row.name))
            << row.file;
}

TEST(ProblemReportTest, UnreadableCrashReportsAreLeftOut)
{
    QTemporaryDir dir;
    touch(dir.filePath("Quenmark_Crash_A.txt"), "A");
    ProblemReportContent content;
    content.description = QStringLiteral(" d ");
    content.email = QStringLiteral("a@b.c");
    content.includeCrashReports = true;
    content.crashReports = { dir.filePath("Quenmark_Crash_A.txt"), dir.filePath("Quenmark_Crash_gone.txt") };
    content.includeSupportData = true; // but no text: no part
    const QList<FormPart> parts = BuildProblemReportParts(content);
    QStringList names;
    for (const FormPart& part : parts)
        names << part.name;
    // The missing crash file adds no part, and neither does the support data. The order matters
    // below, where parts[3] is taken as the description.
    EXPECT_EQ(
        names, (QStringList { "product", "version", "platform", "description", "contact", "crashlog" }));
    EXPECT_EQ(parts.last().fileName, "Quenmark_Crash_A.txt");
    EXPECT_EQ(parts.last().data, "A");
    EXPECT_EQ(parts[3].data, " d ");
    EXPECT_EQ(FormPartsSize(parts),
        qint64(parts[0].data.size() + parts[1].data.size() + parts[2].data.size() + 3 + 5 + 1));
}

TEST(CrashReportFilesTest, PruningKeepsTheTenNewestOfEachKind)
{
    QTemporaryDir dir;
    for (int i = 0; i < 12; ++i) {
        // The stamps sort by name in the order of i: 0 gives 20261200-120000, 9 gives
        // 20261200-120009 and 11 gives 20261201-120001.
        const QString stamp
            = QStringLiteral("2026120%1-1200%2").arg(i / 10).arg(i % 10, 2, 10, QLatin1Char('0'));
        touch(dir.filePath(QStringLiteral("Quenmark_Crash_%1.txt").arg(stamp)));
        touch(dir.filePath(QStringLiteral("Quenmark_Crash_%1b.sent.txt").arg(stamp)));
    }
    touch(dir.filePath("notes.txt"));
    const QStringList unsent = ListUnsentCrashReports(dir.path());
    ASSERT_EQ(unsent.size(), 10);
    // Of the twelve, i = 0 and i = 1 are dropped, so the oldest one left ends in 02.
    EXPECT_EQ(QFileInfo(unsent.first()).fileName(), "Quenmark_Crash_20261200-120002.txt");
    EXPECT_EQ(QFileInfo(unsent.last()).fileName(), "Quenmark_Crash_20261201-120001.txt");
    EXPECT_TRUE(QFileInfo(unsent.first()).isAbsolute());
    // Nothing but the listing call above ran, so that call also prunes the sent files, with a
    // count of their own.
    const QStringList sent = QDir(dir.path()).entryList({ "*.sent.txt" }, QDir::Files, QDir::Name);
    ASSERT_EQ(sent.size(), 10);
    EXPECT_EQ(sent.first(), "Quenmark_Crash_20261200-120002b.sent.txt");
    EXPECT_TRUE(QFile::exists(dir.filePath("notes.txt")));
    EXPECT_TRUE(ListUnsentCrashReports(dir.filePath("missing")).isEmpty());
}

TEST(CrashReportFilesTest, MarkingSentRenamesAndReplaces)
{
    QTemporaryDir dir;
    touch(dir.filePath("Quenmark_Crash_A.txt"), "new");
    touch(dir.filePath("Quenmark_Crash_A.sent.txt"), "old");
    touch(dir.filePath("Quenmark_Crash_B.sent.txt"), "kept");
    // The three paths cover a target name that already exists, a file already marked as sent and a
    // file that is gone.
    MarkCrashReportsSent({ dir.filePath("Quenmark_Crash_A.txt"), dir.filePath("Quenmark_Crash_B.sent.txt"),
        dir.filePath("Quenmark_Crash_gone.txt") });
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
        (QStringList { "Quenmark_Crash_A.sent.txt", "Quenmark_Crash_B.sent.txt" }));
    QFile a(dir.filePath("Quenmark_Crash_A.sent.txt"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    // The content shows that the older sent file was replaced, which the names alone could not
    // tell.
    EXPECT_EQ(a.readAll(), "new");
    EXPECT_TRUE(ListUnsentCrashReports(dir.path()).isEmpty());
}
