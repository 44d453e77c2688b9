/*
 * Keeps a changing set of sentinel blocks on the heap while a second thread checks them. The
 * checker's signals arrive queued in the thread this object lives in, so that thread needs a
 * running event loop for the blocks to be added and rotated. The lists here own the entries; the
 * checker sees raw pointers to them, guarded by its mutex.
 */
#include "net/services/MemoryDiagnostic.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRandomGenerator>

MemoryDiagnostic::MemoryDiagnostic(bool reportAtExitOption, bool injectFaults)
    : reportAtExit(reportAtExitOption)
{
    connect(&checker, &MemoryDiagnosticThread::loopComplete, this, &MemoryDiagnostic::loopComplete);
    connect(&checker, &MemoryDiagnosticThread::memoryFailure, this, &MemoryDiagnostic::memoryFailed);
    // Set before the start, since run returns at once when it finds running false.
    checker.running = true;
    if (!checker.isRunning()) checker.start(QThread::InheritPriority);
    if (injectFaults) {
        connect(&timer, &QTimer::timeout, this, &MemoryDiagnostic::injectFault);
        timer.setInterval(200);
        timer.start();
    }
}

MemoryDiagnostic::~MemoryDiagnostic()
{
    timer.stop();
    checker.disconnect(this);
    checker.running = false;
    // Waits for the current pass and its sleep to finish, so the last check and report run without
    // the thread.
    checker.wait();
    checker.VerifyAll();
    if (reportAtExit || failed) checker.FinalReport();
    QMutexLocker lock(&checker.mutex);
    checker.watched.clear();
}

void MemoryDiagnostic::loopComplete()
{
    if (initial.size() < InitialCapacity) {
        initial.append(checker.AddEntry("autoguard init " + QByteArray::number(initial.size())));
        return;
    }
    while (active.size() >= ActiveCapacity) {
        const qsizetype at = QRandomGenerator::global()->bounded(qint64(active.size()));
        {
            // The raw pointer leaves the watched list under the mutex before the owning pointer is
            // dropped; otherwise a pass could read a freed entry.
            QMutexLocker lock(&checker.mutex);
            checker.watched.removeOne(active.at(at).get());
        }
        active.removeAt(at);
    }
    active.append(checker.AddEntry("autoguard active " + QByteArray::number(activeCounter++)));
}

void MemoryDiagnostic::memoryFailed()
{
    qDebug().noquote() << "Memory Diagnostics have detected corrupt sentinel blocks";
    {
        QMutexLocker lock(&checker.mutex);
        checker.Report();
    }
    failed = true;
}

void MemoryDiagnostic::injectFault()
{
    QMutexLocker lock(&checker.mutex);
    const qsizetype count = checker.watched.size();
    if (count < 2) return;
    QRandomGenerator* random = QRandomGenerator::global();
    const quint64 r1 = random->generate();
    const quint64 r2 = random->generate();
    const quint64 r3 = random->generate();
    // Scales a 32-bit random number to 0..count-1: with 128 blocks, 2147483648 gives block 64. The
    // same step with 1023 gives words 0 to 1022.
    const quint64 blockIndex = (r1 * quint64(count)) >> 32;
    const quint64 word = (r2 * 1023u) >> 32;
    const quint64 value = (r3 * 2147483647u) >> 32;
    checker.watched.at(qsizetype(blockIndex))->block[qsizetype(word)] = quint32(value);
}
