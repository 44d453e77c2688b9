#pragma once

#include "vision/statistics/Bucket.h"

#include <QMetaType>

#include <array>
#include <limits>
#include <memory>

namespace statistics {

class TimeStatisticsReciever;

// Numeric samples recorded against wall-clock time (UTC) in a tree of
// millisecond, second, minute, hour and day buckets. Not locked: update it
// from one thread, or through its receiver's queue.
class TimeSeries
{
public:
    static constexpr int Levels = 5;

    TimeSeries();

    void addSample(double value, qint64 timeMs);

    Bucket& root() { return rootBucket; }
    Bucket::Totals aggregate() { return rootBucket.aggregate(); }
    int bucketCount(int level) const { return levels[level].count; }
    Bucket* earliest(int level) const { return levels[level].earliest; }
    Bucket* latest(int level) const { return levels[level].latest; }

    // Samples older than a level's cut-off get no bucket of that level but
    // land in their coarser bucket. Moving the cut-off folds the buckets of
    // that level which end before it into their parents.
    qint64 cutoff(int level) const { return levels[level].cutoff; }
    void setCutoff(int level, qint64 timeMs);

    // The receiver that updates the series; may be null.
    TimeStatisticsReciever* receiver = nullptr;

private:
    struct Level
    {
        int count = 0;
        Bucket* earliest = nullptr;
        Bucket* latest = nullptr;
        qint64 cutoff = std::numeric_limits<qint64>::min();
    };

    static void receive(Bucket* bucket, double value);
    Bucket* createChild(Bucket* parent, int level, int key, qint64 timeMs);
    void foldOlderThan(Bucket* bucket, int level, qint64 timeMs);
    void recountLevels();

    Bucket rootBucket;
    std::array<Level, Levels> levels;
};

using Metric = std::shared_ptr<TimeSeries>;

} // namespace statistics

Q_DECLARE_METATYPE(statistics::Metric)
