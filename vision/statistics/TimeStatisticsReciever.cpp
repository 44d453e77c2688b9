/*
 * Applies samples to time series either at once or through a bounded ring that the receiver's
 * thread empties. Producers share the write position under a mutex, while two semaphores count
 * free and filled slots and so pass each slot between writer and reader.
 */
#include "vision/statistics/TimeStatisticsReciever.h"

namespace statistics {

TimeStatisticsReciever::TimeStatisticsReciever(QObject* parent)
    : TimeStatistics(parent)
{
    qRegisterMetaType<MetricReply>("MetricReply");
}

TimeStatisticsReciever::~TimeStatisticsReciever()
{
    drain();
}

void TimeStatisticsReciever::setQueued(bool on, int capacity)
{
    drain();
    queued = on;
    ring.assign(on ? std::size_t(qMax(1, capacity)) : 0, Item {});
    writePos = 0;
    readPos = 0;
    // The free tokens must equal the new ring size, or producers could claim slots that do not
    // exist.
    freeSlots.acquire(freeSlots.available());
    freeSlots.release(int(ring.size()));
}

bool TimeStatisticsReciever::addSample(const Metric& series, double value, qint64 timeMs)
{
    if (!series) return false;
    if (!queued) {
        series->addSample(value, timeMs);
        return false;
    }
    {
        QMutexLocker lock(&mutex);
        freeSlots.acquire();
        ring[std::size_t(writePos)] = Item { 1, series, value, timeMs, {} };
        writePos = (writePos + 1) % int(ring.size());
        filledSlots.release();
    }
    // A burst posts one drain: later samples find the flag set.
    if (!drainPosted.exchange(true))
        QMetaObject::invokeMethod(this, &TimeStatisticsReciever::drain, Qt::QueuedConnection);
    return true;
}

void TimeStatisticsReciever::drain()
{
    // Cleared before the loop, so a sample queued after the last tryAcquire() posts a new drain
    // and is not stranded.
    drainPosted = false;
    // The one consumer: the semaphores order it after each writer.
    while (filledSlots.tryAcquire()) {
        Item item = std::exchange(ring[std::size_t(readPos)], Item {});
        readPos = (readPos + 1) % int(ring.size());
        freeSlots.release();
        if (item.kind == 1 && item.series) item.series->addSample(item.value, item.time);
        if (item.completion) item.completion();
    }
}

void TimeStatisticsReciever::recieveSample(Metric metric, double value, qlonglong time)
{
    addSample(metric, value, time);
}

void TimeStatisticsReciever::recieveRequest(Metric metric, int, int, MetricReply reply)
{
    if (!reply) return;
    // Queued samples go in first, so that the count covers them.
    drain();
    reply->set_value(metric ? metric->aggregate().count : 0);
}

} // namespace statistics
