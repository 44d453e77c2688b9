/*
 * Runs the checking loop on its own thread and writes what it finds to the debug log. Each round
 * checks the watched entries, raises loopComplete and sleeps; a newly damaged entry is stamped
 * with the time, and that stamp keeps later passes from reporting it again. The mutex guards the
 * watched list and the entries' state, and Report and byAddress rely on the caller holding it.
 */
#include "net/services/MemoryDiagnosticThread.h"

#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <functional>

MemoryDiagnosticThread::MemoryDiagnosticThread(QObject* parent)
    : QThread(parent)
{
}

std::shared_ptr<MemoryDiagnosticEntry> MemoryDiagnosticThread::AddEntry(const QByteArray& name)
{
    // Allocated and filled before it is listed, so a pass cannot meet a half-filled block. The
    // caller must keep the entry alive until it is out of watched.
    auto entry = std::make_shared<MemoryDiagnosticEntry>(name);
    QMutexLocker lock(&mutex);
    watched.append(entry.get());
    return entry;
}

void MemoryDiagnosticThread::run()
{
    // Read once per round, so a stop takes effect only after the current pass and the sleep.
    while (running) {
        CheckPass();
        ++loopCount;
        emit loopComplete();
        msleep(100);
    }
}

void MemoryDiagnosticThread::CheckPass()
{
    QMutexLocker lock(&mutex);
    for (MemoryDiagnosticEntry* entry : std::as_const(watched)) {
        if (entry->failed() || !entry->block || entry->firstDifference() < 0) continue;
        // Stamped before Report, which would otherwise take the entry for a new find and log it a
        // second time.
        entry->failedAt = QDateTime::currentMSecsSinceEpoch();
        entry->Verify();
        Report();
        // Emitted with the mutex held: a slot that locks it must be connected across threads, so
        // that it runs later, or it would deadlock.
        emit memoryFailure();
    }
}

QList<MemoryDiagnosticEntry*> MemoryDiagnosticThread::byAddress() const
{
    QList<MemoryDiagnosticEntry*> ordered = watched;
    // std::less orders unrelated pointers reliably. The order is that of the entry objects, not of
    // their blocks.
    std::sort(ordered.begin(), ordered.end(), std::less<MemoryDiagnosticEntry*>());
    return ordered;
}

void MemoryDiagnosticThread::Report()
{
    const QList<MemoryDiagnosticEntry*> ordered = byAddress();
    qDebug().noquote()
        << QStringLiteral("Memory Diagnostic:(%1) entries:%2").arg(loopCount.load()).arg(ordered.size());
    // Prints each failed entry with its neighbours and shortens the rest. Of seven entries with
    // only number 3 failed (from 0), the log shows 2, 3, 4 and then "...".
    bool printedLast = false;
    bool previousFailed = true;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        MemoryDiagnosticEntry* entry = ordered[i];
        // Catches damage that came after the pass had looked at this entry; CheckPass then skips
        // it as already failed.
        if (!entry->failed() && entry->firstDifference() >= 0) {
            entry->failedAt = QDateTime::currentMSecsSinceEpoch();
            entry->Verify();
        }
        if (!entry->failed()) {
            if (previousFailed && i > 0) {
                qDebug().noquote() << entry->Line();
                printedLast = true;
            } else if (printedLast) {
                qDebug().noquote() << "...";
                printedLast = false;
            }
            previousFailed = false;
        } else {
            if (!printedLast && i > 0) qDebug().noquote() << ordered[i - 1]->Line();
            qDebug().noquote() << entry->FullLine();
            printedLast = true;
            previousFailed = true;
        }
    }
}

bool MemoryDiagnosticThread::VerifyAll()
{
    QMutexLocker lock(&mutex);
    bool intact = true;
    for (MemoryDiagnosticEntry* entry : std::as_const(watched)) {
        // Damage found earlier counts too, even if the pattern has since been restored.
        if (entry->failed()) {
            intact = false;
        } else if (entry->firstDifference() >= 0) {
            entry->failedAt = QDateTime::currentMSecsSinceEpoch();
            entry->Verify();
            intact = false;
        }
    }
    return intact;
}

void MemoryDiagnosticThread::FinalReport()
{
    QMutexLocker lock(&mutex);
    qDebug().noquote() << QStringLiteral("Memory Diagnostic (%1): ").arg(loopCount.load());
    for (MemoryDiagnosticEntry* entry : byAddress())
        qDebug().noquote() << entry->FullLine();
}
