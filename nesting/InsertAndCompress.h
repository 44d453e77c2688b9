#pragma once

// One working step of a separator: the copies a container's layout is missing are
// inserted one by one wherever they hurt least and separated from the others; when
// every missing copy has failed, the layout is squeezed along a direction to make
// room, and the copies are tried again.

#include "nesting/FullNest.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace FullNest {

struct SeparatorStats;

// Where the last call stopped, so that the next one continues there while the
// layout it describes is still the caller's.
struct SeparatorResume
{
    bool valid = false;
    std::int64_t placementCount = 0;
    double score = 0;
    double density = 0;
    std::vector<Placement> placements;
    std::vector<int> failedGeometries;
    int stripDirection = -1;
    double stepFraction = 0.01;
};

// The failed insertions of a call, and the one that came closest.
struct InsertFailure
{
    struct Entry
    {
        int item = 0;
        double overlap = 0; // overlapping area over the geometry's area
    };
    std::vector<Entry> entries;
    Layout layout; // at the closest failure, the failed item included
    int item = -1;
    double bestOverlap = 0; // the caller sets it before the first call
};

// True when the layout was replaced by a better one. deadline is steady-clock
// nanoseconds; seed 0 takes the clock. stats, failure and resume may be null.
bool InsertAndCompress(const PreparedNest& problem, NfpCacheLocal& cache, Layout& layout,
    const std::vector<int>& insert, std::int64_t deadline, int seed, SeparatorStats* stats,
    InsertFailure* failure, const std::function<bool()>& stop, SeparatorResume* resume, int level);

} // namespace FullNest
