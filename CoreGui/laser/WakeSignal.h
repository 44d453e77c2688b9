#pragma once

#include <QtGlobal>

#ifndef Q_OS_LINUX
#include <QMutex>
#include <QWaitCondition>
#endif

#include <atomic>

// A counter that a thread can sleep on until another thread moves it. Moving
// it costs an atomic increment while nobody sleeps, so a producer may call
// Notify for every byte batch it hands over.
class WakeSignal
{
public:
    // Take the mark before looking for work, then wait with it: a Notify that
    // lands in between is not lost.
    quint64 Mark() const { return counter.load(); }
    void Notify();
    // Returns true at once when the counter has moved past mark, else sleeps
    // until it does (true) or timeoutMs passes (false).
    bool WaitPast(quint64 mark, int timeoutMs);

private:
    // On Linux the sleepers wait on the counter itself (a futex): a wake is
    // one system call on each side, with no lock handed between them.
    std::atomic<quint32> counter { 0 };
    std::atomic<int> sleepers { 0 };
#ifndef Q_OS_LINUX
    QMutex mutex;
    QWaitCondition moved;
#endif
};
