/*
 * Checks crash reports from the crash itself to the text and file name. Two death tests crash a
 * child process and then read, in the parent, what the child left in a folder both know through
 * CrashFolder. The other tests call the writing, formatting, naming and searching functions
 * directly on temporary folders. The history source is shared by the whole process, so the test
 * that sets it also clears it.
 */
#include "app/CrashReport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pattern also matches ".sent.txt" partners; the tests that use this make none. Sorting by
// name gives a fixed order.
QStringList reportsIn(const QString& folder)
{
    return QDir(folder).entryList({ QStringLiteral("Quenmark_Crash_*.txt") }, QDir::Files, QDir::Name);
}

// Stands in for the application's undo and redo lists, with different lengths so that swapped
// lists would show up.
void history(QStringList& undo, QStringList& redo)
{
    undo << QStringLiteral("Move") << QStringLiteral("Add Shape");
    redo << QStringLiteral("Delete");
}

} // namespace

// Not static, so that the test binary exports its name to the stack trace.
[[gnu::noinline]] void touchInvalidMemory()
{
    // Address 16 lies in the unmapped first page, so the store faults. The two volatiles keep the
    // compiler from dropping the store or reasoning about the constant address.
    volatile int* volatile address = reinterpret_cast<int*>(16);
    *address = 1;
}

// The threadsafe death test runs the test again in a new process; the folder
// is handed to it through the environment so that both look at one place.
class CrashFolder
{
public:
    // The parent finds the variable unset, makes the folder and publishes its path. The child
    // inherits the variable and takes the path from it, without owning the folder.
    CrashFolder()
    {
        if (qEnvironmentVariableIsSet(Variable)) {
            m_path = qEnvironmentVariable(Variable);
        } else {
            m_dir = std::make_unique<QTemporaryDir>();
            // A subfolder that is not made here, so the report writer has to make it.
            m_path = m_dir->filePath(QStringLiteral("crash_reports"));
            qputenv(Variable, m_path.toLocal8Bit());
        }
    }
    ~CrashFolder()
    {
        // Just the process that made the folder clears the variable. Without this, the next death
        // test would take the path of a folder that is already deleted.
        if (m_dir) qunsetenv(Variable);
    }
    const QString& path() const { return m_path; }

private:
    static constexpr const char* Variable = "QM_CRASH_TEST_FOLDER";
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

TEST(CrashReportDeathTest, InvalidMemoryAccessWritesAReportAndExitsWithOne)
{
    // The child starts the test again from the top, so everything before the death statement runs
    // in both processes and must give the same folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CrashFolder crashFolder;
    const QString folder = crashFolder.path();
    // The handler must turn the fault into a normal exit with code 1; dying from the signal itself
    // would fail this check.
    EXPECT_EXIT(
        {
            InstallCrashHandler(folder);
            touchInvalidMemory();
        },
        ::testing::ExitedWithCode(1), "");

    // Reached in the parent alone, after the child has ended, so the report is complete by now.
    const QStringList reports = reportsIn(folder);
    ASSERT_EQ(reports.size(), 1);
    const QByteArray text = readAll(folder + QLatin1Char('/') + reports.first());
    EXPECT_TRUE(text.startsWith("Crash Log Stack Trace for Quenmark v"));
    EXPECT_TRUE(text.contains("touchInvalidMemory")) << text.constData();
    EXPECT_TRUE(text.contains("\n\nUndo Stack:\n"));
    EXPECT_TRUE(text.contains("\n\nRedo Stack:\n"));
}

TEST(CrashReportDeathTest, AbortWritesNoReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CrashFolder crashFolder;
    const QString folder = crashFolder.path();
    EXPECT_DEATH(
        {
            InstallCrashHandler(folder);
            std::abort();
        },
        "");
    // An abort ends the process without passing through the report writer, unlike the memory fault
    // above.
    EXPECT_TRUE(reportsIn(folder).isEmpty());
}

TEST(CrashReportTest, TwoReportsInOneSecondKeepApart)
{
    QTemporaryDir dir;
    // The two calls normally fall within one second and so share a time stamp. The second must
    // then pick another name and leave the first report whole.
    const QString first = WriteCrashReport(dir.path(), QStringLiteral("frame a\n"));
    const QString second = WriteCrashReport(dir.path(), QStringLiteral("frame b\n"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(readAll(first).contains("frame a"));
    EXPECT_TRUE(readAll(second).contains("frame b"));
    for (const QString& name : reportsIn(dir.path()))
        EXPECT_TRUE(
            name.startsWith(QStringLiteral("Quenmark_Crash_")) && name.endsWith(QStringLiteral(".txt")));
}

TEST(CrashReportTest, NamesKeepPrefixStampAndExtension)
{
    const QDateTime time(QDate(2024, 1, 2), QTime(3, 4, 5));
    EXPECT_EQ(CrashReportFileName(time, 0), QStringLiteral("Quenmark_Crash_20240102-030405.txt"));
    // The second argument counts earlier tries: 0 adds nothing, and 1 gives "_2", for the second
    // report of that second.
    EXPECT_EQ(CrashReportFileName(time, 1), QStringLiteral("Quenmark_Crash_20240102-030405_2.txt"));
}

TEST(CrashReportTest, ContentOrderHistoryAndSupportData)
{
    // Each history entry is preceded by one newline, so "Move" and "Add" give "Undo
    // Stack:\n\nMove\nAdd". An empty history keeps its heading, and the support section appears
    // just when there is support data.
    struct Case
    {
        QStringList undo;
        QStringList redo;
        QString support;
        QByteArray tail;
    } cases[] = {
        { {}, {}, {}, "stack\n\nUndo Stack:\n\n\nRedo Stack:\n" },
        { { "Move", "Add" }, { "Delete" }, {}, "stack\n\nUndo Stack:\n\nMove\nAdd\n\nRedo Stack:\n\nDelete" },
        { {}, {}, QStringLiteral("KXSD1:abc"), "\n\nRedo Stack:\n\n\nSupport Data:\nKXSD1:abc\n\n" },
    };
    for (const Case& c : cases) {
        const QByteArray text = FormatCrashReport(QStringLiteral("stack"), c.undo, c.redo, c.support);
        EXPECT_TRUE(text.endsWith(c.tail)) << text.constData();
        // The stack follows a heading, a blank line and one space, whatever the history holds.
        EXPECT_TRUE(text.contains(":\n\n stack"));
    }
}

TEST(CrashReportTest, HistorySeamFillsTheHeadings)
{
    QTemporaryDir dir;
    SetCrashHistorySource(history);
    const QString path = WriteCrashReport(dir.path(), QStringLiteral("s"));
    // Cleared before the check, so later reports in this process do not pick up the test history.
    SetCrashHistorySource(nullptr);
    EXPECT_TRUE(readAll(path).contains("Undo Stack:\n\nMove\nAdd Shape\n\nRedo Stack:\n\nDelete"));
}

TEST(CrashReportTest, UnsentReportsHaveNoSentCompanion)
{
    QTemporaryDir dir;
    // The report ending in 000001 has a sent partner and drops out, the partner itself is not
    // taken for a report, and notes.txt lacks the prefix. That leaves 000000.
    for (const char* name : { "Quenmark_Crash_20240101-000000.txt", "Quenmark_Crash_20240101-000001.txt",
             "Quenmark_Crash_20240101-000001.sent.txt", "notes.txt" }) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList unsent = FindUnsentCrashReports(dir.path());
    ASSERT_EQ(unsent.size(), 1);
    EXPECT_TRUE(unsent.first().endsWith(QStringLiteral("Quenmark_Crash_20240101-000000.txt")));
    EXPECT_EQ(SentCompanionName(QStringLiteral("Quenmark_Crash_x.txt")),
        QStringLiteral("Quenmark_Crash_x.sent.txt"));
}

TEST(CrashReportTest, UnwritableFolderWritesNothing)
{
    QTemporaryDir dir;
    // A plain file stands where a parent folder is needed, so "file/sub" cannot be made; the
    // failure comes back as an empty path.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(WriteCrashReport(dir.filePath(QStringLiteral("file/sub")), QStringLiteral("s")).isEmpty());
}
