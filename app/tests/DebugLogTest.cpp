/*
 * Checks the debug log: its line format, switching on and off, writing from many threads, and
 * passing messages on to the earlier Qt handler. The fixture installs a capturing handler and then
 * the log handler on top, so a message can be looked for both in the log file and in the captured
 * list. The tests send ordinary Qt messages, switch the log off and then read the file back. Each
 * switch-on adds a title line, which the line counts below include.
 */
#include "HomeSandbox.h"

#include "app/DebugLog.h"
#include "app/UiStyle.h"
#include "core/LaserEventDelivery.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTime>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Guards the captured list, since messages may arrive from several threads. Code holding it must
// not log a Qt message, because captureHandler would wait for the same lock.
QMutex capturedLock;
QStringList captured;

void captureHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&capturedLock);
    captured << message;
}

class DebugLogTest : public HomeSandbox
{
protected:
    void SetUp() override
    {
        HomeSandbox::SetUp();
        QDir().mkpath(home() + "/Documents");
        {
            QMutexLocker lock(&capturedLock);
            captured.clear();
        }
        // The order matters: the log handler passes messages to the handler it found at
        // installation, so the capturing one has to be there first.
        qInstallMessageHandler(captureHandler);
        InstallLogMessageHandler();
    }
    void TearDown() override
    {
        // The log is closed before the sandbox folder that holds it goes away.
        SetDebugLog(false);
        qInstallMessageHandler(nullptr);
        HomeSandbox::TearDown();
    }

    // Gives an empty list when the file cannot be opened. The text ends with a newline, so
    // splitting "a\nb\n" leaves an empty last piece, which is removed; blank lines elsewhere stay
    // and would fail the pattern check.
    static QList<QByteArray> logLines()
    {
        QFile file(DebugLogPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
};

const QRegularExpression linePattern(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  [DWCFI]: .*$"));

} // namespace

// Debug builds carry the function and line of each message, which the log
// appends in parentheses; the checks below allow for it.

TEST(DebugLogFormat, Lines)
{
    const QTime at(14, 3, 7, 45);
    // Without a function name the parentheses are left out altogether; the next check has one and
    // gets "(void f():12)".
    EXPECT_EQ(FormatLogLine(at, 'W', "Disk full", nullptr, 0), "14:03:07.045  W: Disk full\n");
    EXPECT_EQ(FormatLogLine(at, 'D', "x", "void f()", 12), "14:03:07.045  D: x (void f():12)\n");
    EXPECT_EQ(FormatLogLine(QTime(0, 0), 'I', "", nullptr, 0), "00:00:00.000  I: \n");

    const std::pair<QtMsgType, char> letters[] = {
        { QtDebugMsg, 'D' },
        { QtWarningMsg, 'W' },
        { QtCriticalMsg, 'C' },
        { QtFatalMsg, 'F' },
        { QtInfoMsg, 'I' },
    };
    for (const auto& [type, letter] : letters)
        EXPECT_EQ(LogLevelLetter(type), letter);
}

TEST_F(DebugLogTest, WritesWhileOnAndAlwaysPassesOn)
{
    qWarning("before");
    EXPECT_FALSE(QFile::exists(DebugLogPath())) << "nothing is written while the log is off";

    SetDebugLog(true);
    EXPECT_TRUE(DebugLogEnabled);
    EXPECT_EQ(DebugLogPath(), home() + "/Documents/QuenmarkLog.txt");
    qWarning("Disk full");
    qInfo("note");
    SetDebugLog(false);
    qWarning("after");
    SetDebugLog(true);
    qCritical("again");
    SetDebugLog(false);

    const QList<QByteArray> lines = logLines();
    // Two switch-ons give two title lines, plus "Disk full", "note" and "again". The messages sent
    // while the log was off are missing here but present in the captured list.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].contains("  D: \"")
        && lines[0].contains(QDate::currentDate().toString(Qt::TextDate).toUtf8()))
        << lines[0].constData();
    EXPECT_TRUE(lines[1].contains("  W: Disk full"));
    EXPECT_TRUE(lines[2].contains("  I: note"));
    EXPECT_TRUE(lines[3].contains("  D: \"")) << "switching on again starts with a title line";
    EXPECT_TRUE(lines[4].contains("  C: again"));
    for (const QByteArray& line : lines)
        EXPECT_TRUE(linePattern.match(QString::fromLocal8Bit(line)).hasMatch()) << line.constData();

    QMutexLocker lock(&capturedLock);
    EXPECT_TRUE(captured.contains("before"));
    EXPECT_TRUE(captured.contains("Disk full"));
    EXPECT_TRUE(captured.contains("after"));
}

// A new user has no documents folder yet: switching the log on makes it.
TEST_F(DebugLogTest, AMissingDocumentsFolderIsMade)
{
    // Undoes the folder made in SetUp().
    QDir(home() + "/Documents").removeRecursively();
    SetDebugLog(true);
    EXPECT_TRUE(DebugLogEnabled);
    qWarning("first line");
    SetDebugLog(false);
    const QList<QByteArray> lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains("  W: first line"));
}

TEST_F(DebugLogTest, UnopenableFileLeavesTheLogOff)
{
    // A file where the documents folder should be: neither it nor the log
    // inside it can be made.
    QDir(home() + "/Documents").removeRecursively();
    QFile blocker(home() + "/Documents");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetDebugLog(true);
    EXPECT_FALSE(DebugLogEnabled);
    qWarning("still passed on");
    QMutexLocker lock(&capturedLock);
    EXPECT_TRUE(captured.contains("still passed on"));
}

TEST_F(DebugLogTest, ManyThreadsLoseAndInterleaveNoLine)
{
    // Switched on before the threads start and off after they are joined, so no message can miss
    // the log.
    SetDebugLog(true);
    constexpr int threads = 8, perThread = 400;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                qDebug("thread %d message %d with some padding to make lines long", t, i);
        });
    for (std::thread& w : workers)
        w.join();
    SetDebugLog(false);

    const QList<QByteArray> lines = logLines();
    // One title line and 8 * 400 messages: 3201 lines.
    ASSERT_EQ(lines.size(), 1 + threads * perThread);
    QSet<QByteArray> seen;
    // Starts at 1 to pass over the title line.
    for (qsizetype k = 1; k < lines.size(); ++k) {
        ASSERT_TRUE(linePattern.match(QString::fromLocal8Bit(lines[k])).hasMatch()) << lines[k].constData();
        // The prefix "14:03:07.045  D: " is 17 characters long. Without it the text depends on
        // thread and message number alone, so a set of 3200 entries proves that none was lost or
        // doubled.
        seen.insert(lines[k].mid(17));
    }
    EXPECT_EQ(seen.size(), threads * perThread);
}

TEST_F(DebugLogTest, SwitchingOffWhileOthersWriteIsSafe)
{
    std::atomic<bool> stop { false };
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&stop, t] {
            int i = 0;
            while (!stop.load())
                qDebug("writer %d line %d", t, i++);
        });
    // The writers keep logging throughout, so opening and closing the file falls among their
    // messages again and again.
    for (int round = 0; round < 40; ++round) {
        SetDebugLog(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        SetDebugLog(false);
    }
    stop = true;
    for (std::thread& w : workers)
        w.join();

    const QList<QByteArray> lines = logLines();
    EXPECT_GE(lines.size(), 40) << "one title line per switch-on at least";
    // How many messages get in depends on timing, so the check is that every line is whole, not
    // how many there are.
    for (const QByteArray& line : lines)
        ASSERT_TRUE(linePattern.match(QString::fromLocal8Bit(line)).hasMatch()) << line.constData();
}

TEST_F(DebugLogTest, FatalIsWrittenBeforeTheAbort)
{
    SetDebugLog(true);
    // The fatal message ends a child process, and the parent then finds the line in the file. It
    // must have reached the file before the abort, as nothing is flushed afterwards.
    EXPECT_DEATH(qFatal("boom %d", 42), "");
    SetDebugLog(false);
    const QList<QByteArray> lines = logLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains("  F: boom 42")) << lines.last().constData();
}

TEST_F(DebugLogTest, EventTraceGoesThroughTheLog)
{
    ConnectEventTraceToLog();
    QObject receiver;
    MainWindowReceiver = &receiver;
    sendLaserEvent(1029); // log off: no trace
    SetDebugLog(true);
    sendLaserEvent(1030);
    SetDebugLog(false);
    // The receiver is a local object, so the shared pointer is cleared before it goes out of
    // scope; the trace hook is removed for the same reason of shared state.
    MainWindowReceiver = nullptr;
    SetLaserEventTrace(nullptr, nullptr);

    const QList<QByteArray> lines = logLines();
    // The title line and event 1030. Event 1029 was sent with the log off and must leave no trace.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(QRegularExpression("  D: EV: 1030 took \\d+ uS( \\(.*\\))?$")
                    .match(QString::fromLatin1(lines[1]))
                    .hasMatch())
        << lines[1].constData();
}

TEST(AppFrameObjects, ThemeAndStyleArePublishedBeforeMain)
{
    // No fixture and no set-up here: both pointers must have been filled in during static
    // initialisation.
    ASSERT_NE(theApp.theme, nullptr);
    ASSERT_NE(theApp.uiStyle, nullptr);
    EXPECT_EQ(theApp.uiStyle, &UiStyle::global());
}
