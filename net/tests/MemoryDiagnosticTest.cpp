#include "net/services/MemoryDiagnostic.h"

#include <QMutexLocker>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Collects the debug lines written while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        current = this;
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            QMutexLocker lock(&current->mutex);
            current->lines << text;
        });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    QStringList taken()
    {
        QMutexLocker lock(&mutex);
        return lines;
    }

private:
    static inline LogCapture* current = nullptr;
    QtMessageHandler previous = nullptr;
    QMutex mutex;
    QStringList lines;
};

} // namespace

TEST(MemoryDiagnosticEntryTest, DescribesTheDifferingWords)
{
    MemoryDiagnosticEntry entry("probe");
    EXPECT_EQ(entry.firstDifference(), -1);
    EXPECT_EQ(entry.DescribeDifferences(32), QString(32, QLatin1Char('.')) + " (diff 0) ");
    entry.block[5] = 0x41424344;
    entry.block[6] = 0x41424344;
    entry.block[700] = 0;
    EXPECT_EQ(entry.firstDifference(), 5);
    EXPECT_EQ(entry.differenceCount(), 3);
    QString map(32, QLatin1Char('.'));
    map[0] = QLatin1Char('*');
    map[21] = QLatin1Char('*');
    EXPECT_EQ(entry.DescribeDifferences(32),
        map + " (diff 3) " + "5:\"DCBADCBA\" " + "700:\"\\x00\\x00\\x00\\x00\" ");
    // A last group that is not full still gets its character: 1024 words in
    // groups of 341 make four.
    EXPECT_TRUE(entry.DescribeDifferences(3).startsWith("*.*. (diff 3) "))
        << entry.DescribeDifferences(3).toStdString();
    // Words are written by their bytes in memory order; control bytes as \xNN.
    entry.block[1023] = 0x7F204120;
    EXPECT_TRUE(entry.DescribeDifferences(32).endsWith("1023:\" A \\x7F\" "));
}

TEST(MemoryDiagnosticEntryTest, LinesNameTheEntryAndItsState)
{
    LogCapture log;
    MemoryDiagnosticEntry entry("autoguard init 3");
    const QString address = QString::number(quintptr(&entry), 16);
    EXPECT_EQ(entry.Line(), "[  ok:" + address + " autoguard init 3]");
    EXPECT_EQ(entry.FullLine(), entry.Line());
    entry.block[2] = 1;
    entry.failedAt = 1;
    EXPECT_EQ(entry.Line(), "[FAIL:" + address + " autoguard init 3]");
    EXPECT_TRUE(entry.FullLine().startsWith(entry.Line() + "  *...")) << entry.FullLine().toStdString();
    entry.Verify();
    EXPECT_EQ(log.taken(),
        QStringList { "memory block failed integrity check:autoguard init 3 1 bytes different" });
}

TEST(MemoryDiagnosticTest, GrowsThePermanentBlocksThenRotatesTheOthers)
{
    MemoryDiagnostic diagnostic;
    diagnostic.loopComplete();
    ASSERT_EQ(diagnostic.initialEntries().size(), 1);
    EXPECT_EQ(diagnostic.initialEntries().first()->name, "autoguard init 0");
    EXPECT_TRUE(diagnostic.activeEntries().isEmpty());
    for (int pass = 2; pass <= 64; ++pass)
        diagnostic.loopComplete();
    EXPECT_EQ(diagnostic.initialEntries().size(), 64);
    EXPECT_EQ(diagnostic.initialEntries().last()->name, "autoguard init 63");
    EXPECT_TRUE(diagnostic.activeEntries().isEmpty());
    diagnostic.loopComplete(); // the 65th
    ASSERT_EQ(diagnostic.activeEntries().size(), 1);
    EXPECT_EQ(diagnostic.activeEntries().first()->name, "autoguard active 0");
    for (int pass = 66; pass <= 140; ++pass)
        diagnostic.loopComplete();
    EXPECT_EQ(diagnostic.activeEntries().size(), 64);
    EXPECT_EQ(diagnostic.activeEntries().last()->name, "autoguard active 75");
    QMutexLocker lock(&diagnostic.thread().mutex);
    // A rotated-out block is no longer watched.
    EXPECT_EQ(diagnostic.thread().watched.size(), 128);
}

TEST(MemoryDiagnosticTest, InjectionNeedsTwoBlocksAndSparesTheLastWord)
{
    MemoryDiagnostic diagnostic;
    diagnostic.loopComplete();
    for (int tick = 0; tick < 500; ++tick)
        diagnostic.injectFault();
    EXPECT_EQ(diagnostic.initialEntries().first()->firstDifference(), -1);

    diagnostic.loopComplete();
    for (int tick = 0; tick < 2000; ++tick)
        diagnostic.injectFault();
    int changed = 0;
    for (const auto& entry : diagnostic.initialEntries()) {
        EXPECT_EQ(entry->block[MemoryDiagnosticEntry::Words - 1], MemoryDiagnosticEntry::Pattern);
        changed += entry->differenceCount();
        EXPECT_GT(entry->differenceCount(), 0); // both are hit in 2000 draws
    }
    EXPECT_GT(changed, 1000);
}

TEST(MemoryDiagnosticTest, TheCheckerFindsACorruptedBlockOnce)
{
    LogCapture log;
    MemoryDiagnosticThread checker; // not started: passes run here
    auto first = checker.AddEntry("autoguard init 0");
    auto second = checker.AddEntry("autoguard init 1");
    auto third = checker.AddEntry("autoguard init 2");
    int failures = 0;
    QObject::connect(&checker, &MemoryDiagnosticThread::memoryFailure, [&] { ++failures; });
    checker.CheckPass();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(log.taken().isEmpty());
    second->block[700] = 0;
    checker.CheckPass();
    checker.CheckPass();
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(second->failed());
    EXPECT_FALSE(first->failed());
    const QStringList lines = log.taken();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "memory block failed integrity check:autoguard init 1 1 bytes different");
    EXPECT_EQ(lines.at(1), "Memory Diagnostic:(0) entries:3");
    // The failed block is listed with its neighbours in address order.
    QList<MemoryDiagnosticEntry*> ordered { first.get(), second.get(), third.get() };
    std::sort(ordered.begin(), ordered.end(), std::less<MemoryDiagnosticEntry*>());
    const qsizetype at = ordered.indexOf(second.get());
    QStringList expected { "Memory Diagnostic:(0) entries:3" };
    if (at > 0) expected << ordered[at - 1]->Line();
    expected << second->FullLine();
    if (at < 2) expected << ordered[at + 1]->Line();
    if (at == 0) // a group of intact blocks follows
        expected << "...";
    EXPECT_EQ(lines.mid(1), expected);
    EXPECT_FALSE(checker.VerifyAll());
    second->block[700] = MemoryDiagnosticEntry::Pattern;
    // A failed block stays failed.
    EXPECT_FALSE(checker.VerifyAll());
    (void)third;
}

TEST(MemoryDiagnosticTest, ReportsAtExitOnlyWhenAsked)
{
    for (const bool reportAtExit : { false, true }) {
        LogCapture log;
        {
            MemoryDiagnostic diagnostic(reportAtExit);
            diagnostic.loopComplete();
            diagnostic.loopComplete();
        }
        const QStringList lines = log.taken();
        if (!reportAtExit) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(lines[0].startsWith("Memory Diagnostic ("));
        EXPECT_TRUE(lines[1].startsWith("[  ok:"));
        EXPECT_TRUE(lines[2].startsWith("[  ok:"));
    }
}
