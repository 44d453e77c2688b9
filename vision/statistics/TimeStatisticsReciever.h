#pragma once

#include "vision/statistics/MetricReply.h"
#include "vision/statistics/TimeStatistics.h"

#include <QMutex>
#include <QSemaphore>

#include <atomic>
#include <functional>
#include <vector>

namespace statistics {

// Updates time series from samples and answers requests. In queue mode the
// producers (on threads of their own) put samples into a bounded ring and
// block while it is full; the receiver's thread drains it.
class TimeStatisticsReciever : public TimeStatistics
{
    Q_OBJECT
public:
    explicit TimeStatisticsReciever(QObject* parent = nullptr);
    ~TimeStatisticsReciever() override;

    // Switch before any producer runs. A producer on the receiver's own
    // thread would wait for ever on a full ring: queue mode is for others.
    void setQueued(bool queued, int capacity = 1024);
    bool isQueued() const { return queued; }

    // Records the sample now, or queues it; true when queued.
    bool addSample(const Metric& series, double value, qint64 timeMs);
    // Applies every queued item, in order.
    void drain();

public slots:
    void recieveSample(statistics::Metric metric, double value, qlonglong time);
    // Answers with the number of samples of the whole series; command and
    // parameter are not looked at.
    void recieveRequest(statistics::Metric metric, int command, int parameter, statistics::MetricReply reply);

private:
    struct Item
    {
        int kind = 0; // 1: a sample
        Metric series;
        double value = 0.0;
        qint64 time = 0;
        std::function<void()> completion;
    };

    bool queued = false;
    std::vector<Item> ring;
    int writePos = 0;
    int readPos = 0;
    QMutex mutex;
    QSemaphore freeSlots;
    QSemaphore filledSlots;
    std::atomic<bool> drainPosted { false };
};

} // namespace statistics
