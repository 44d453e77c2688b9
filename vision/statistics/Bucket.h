#pragma once

#include <QtGlobal>

#include <map>
#include <memory>

namespace statistics {

// One node of a time series' tree: a millisecond, second, minute, hour or day
// (levels 0 to 4), owning the finer buckets inside it.
struct Bucket
{
    struct Totals
    {
        double sum = 0.0;
        qint64 count = 0;
    };

    // This bucket and all below it; recomputed only after a sample below
    // cleared the aggregate flag.
    Totals aggregate();

    double aggregateSum = 0.0;
    qint64 aggregateCount = 0;
    qint64 start = 0; // milliseconds since the epoch, inclusive
    qint64 end = 0; // inclusive
    int level = -1; // -1 for the root
    Bucket* parent = nullptr;
    int key = -1; // in the parent's children
    std::map<int, std::unique_ptr<Bucket>> children;
    bool aggregateValid = true;
    // Also holds samples too old for a finer level.
    bool coarse = false;
    double ownSum = 0.0;
    qint64 ownCount = 0;
};

} // namespace statistics
