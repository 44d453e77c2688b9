#pragma once

#include "net/services/MemoryDiagnosticEntry.h"

#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <memory>

// Checks every watched sentinel block ten times a second and reports the
// first corruption of each to the debug log.
class MemoryDiagnosticThread : public QThread
{
    Q_OBJECT

public:
    explicit MemoryDiagnosticThread(QObject* parent = nullptr);

    // A new block under watch, filled with the pattern.
    std::shared_ptr<MemoryDiagnosticEntry> AddEntry(const QByteArray& name);
    // One pass over the watched blocks: a newly corrupted one is marked,
    // logged and reported, and memoryFailure emitted. Takes the mutex.
    void CheckPass();
    // The failure report; the caller holds the mutex.
    void Report();
    // Every entry checked once; true when all are intact. Takes the mutex.
    bool VerifyAll();
    // Every entry in address order; takes the mutex.
    void FinalReport();

    // Guarded by mutex: the entries are owned by the diagnostic's lists.
    QList<MemoryDiagnosticEntry*> watched;
    std::atomic<bool> running { false };
    std::atomic<int> loopCount { 0 };
    QMutex mutex;

signals:
    void loopComplete();
    void memoryFailure();

protected:
    void run() override;

private:
    QList<MemoryDiagnosticEntry*> byAddress() const;
};
