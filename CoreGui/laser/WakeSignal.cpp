#include "CoreGui/laser/WakeSignal.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

void WakeSignal::Notify()
{
    counter.fetch_add(1);
    if (sleepers.load() == 0) return;
    // Taking the mutex orders the increment against a sleeper's check: it has
    // either not checked yet, or is already waiting and gets the wake.
    {
        QMutexLocker lock(&mutex);
    }
    moved.wakeAll();
}

bool WakeSignal::WaitPast(quint64 mark, int timeoutMs)
{
    if (counter.load() != mark) return true;
    if (timeoutMs <= 0) return false;
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    sleepers.fetch_add(1);
    QMutexLocker lock(&mutex);
    while (counter.load() == mark) {
        if (!moved.wait(&mutex, deadline)) break;
    }
    sleepers.fetch_sub(1);
    return counter.load() != mark;
}
