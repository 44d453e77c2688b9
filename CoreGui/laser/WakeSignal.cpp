#include "CoreGui/laser/WakeSignal.h"

#include <QDeadlineTimer>

#ifdef Q_OS_LINUX
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#else
#include <QMutexLocker>
#endif

#ifdef Q_OS_LINUX
namespace {
static_assert(sizeof(std::atomic<quint32>) == sizeof(quint32), "the futex word is the counter itself");

long Futex(std::atomic<quint32>* word, int op, quint32 value, const timespec* timeout)
{
    return ::syscall(SYS_futex, reinterpret_cast<quint32*>(word), op, value, timeout, nullptr, 0);
}
} // namespace
#endif

void WakeSignal::Notify()
{
    counter.fetch_add(1);
    // Both sides use sequentially consistent operations: a sleeper either
    // counted itself before this load (and is woken), or its wait still sees
    // the new count (and returns at once).
    if (sleepers.load() == 0) return;
#ifdef Q_OS_LINUX
    Futex(&counter, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
#else
    // Taking the mutex orders the increment against a sleeper's check: it has
    // either not checked yet, or is already waiting and gets the wake.
    {
        QMutexLocker lock(&mutex);
    }
    moved.wakeAll();
#endif
}

bool WakeSignal::WaitPast(quint64 mark, int timeoutMs)
{
    const quint32 seen = quint32(mark);
    if (counter.load() != seen) return true;
    if (timeoutMs <= 0) return false;
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    sleepers.fetch_add(1);
#ifdef Q_OS_LINUX
    while (counter.load() == seen) {
        const qint64 left = deadline.remainingTimeNSecs();
        if (left <= 0) break;
        const timespec timeout { time_t(left / 1000000000), long(left % 1000000000) };
        // Returns at once when the counter moved before the kernel looked,
        // else when woken, interrupted or timed out: the loop looks again.
        Futex(&counter, FUTEX_WAIT_PRIVATE, seen, &timeout);
    }
#else
    {
        QMutexLocker lock(&mutex);
        while (counter.load() == seen) {
            if (!moved.wait(&mutex, deadline)) break;
        }
    }
#endif
    sleepers.fetch_sub(1);
    return counter.load() != seen;
}
