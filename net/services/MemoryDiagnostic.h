#pragma once

#include "net/services/MemoryDiagnosticEntry.h"
#include "net/services/MemoryDiagnosticThread.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>

// Watches the heap for corrupting writes: 64 sentinel blocks kept for the
// whole run and 64 that are continually replaced, checked by a thread of
// their own; corruption is written to the debug log. The program makes one
// only when started with "--memory-diagnostic".
class MemoryDiagnostic : public QObject
{
    Q_OBJECT

public:
    static constexpr int InitialCapacity = 64;
    static constexpr int ActiveCapacity = 64;

    // reportAtExit: the final report also when nothing failed. injectFaults:
    // a random word of a random block is overwritten every 200 ms, so that
    // the detection can be seen at work.
    explicit MemoryDiagnostic(bool reportAtExit = false, bool injectFaults = false);
    ~MemoryDiagnostic() override;

    MemoryDiagnosticThread& thread() { return checker; }
    const QList<std::shared_ptr<MemoryDiagnosticEntry>>& initialEntries() const { return initial; }
    const QList<std::shared_ptr<MemoryDiagnosticEntry>>& activeEntries() const { return active; }
    bool failureSeen() const { return failed; }

public slots:
    // After each pass: grows the permanent blocks, then rotates the others.
    void loopComplete();
    void memoryFailed();
    // Writes a random value into a random word (never the last) of a random
    // block; nothing while fewer than two blocks are watched.
    void injectFault();

private:
    MemoryDiagnosticThread checker;
    qint64 activeCounter = 0;
    QList<std::shared_ptr<MemoryDiagnosticEntry>> initial;
    QList<std::shared_ptr<MemoryDiagnosticEntry>> active;
    QTimer timer;
    bool reportAtExit;
    bool failed = false;
};
