// The engine's thread split: how many islands, and which role each index has.

#include "nesting/FullNestEngine.h"

#include <algorithm>
#include <cmath>

namespace FullNest {

// Roles are handed out from the top index down: cluster threads last, separators just below, plain
// ones from 0. With 8 threads, 2 cluster and 2 separator, 6 and 7 cluster, 4 and 5 separate, 0 to
// 3 are plain.
FullNestEngine::Island FullNestEngine::ThreadSplit::roleOf(int index) const
{
    if (index >= threads - cluster) return Island::Cluster;
    if (index >= threads - cluster - separator) return Island::Separator;
    return Island::Plain;
}

int FullNestEngine::ThreadCount(int threadsOption, unsigned hardwareThreads)
{
    if (threadsOption > 0) return threadsOption;
    // One hardware thread is left free; a reported 0 gives -1, which the maximum raises to 1.
    return std::max(1, static_cast<int>(hardwareThreads) - 1);
}

bool FullNestEngine::AllSheetsInOneLayout(const PreparedNest& problem)
{
    if (!problem.options.allSheets) return false;
    int usable = 0;
    bool several = false;
    for (const PreparedContainer& c : problem.containers) {
        if (c.copies == 0 || c.freeRegion.empty()) continue;
        ++usable;
        if (c.copies != 1) several = true;
    }
    return usable > 1 || several;
}

FullNestEngine::ThreadSplit FullNestEngine::SplitThreads(
    const PreparedNest& problem, int threads, bool allSheetsInOneLayout)
{
    const EngineOptions& o = problem.options;
    ThreadSplit split;
    split.threads = std::max(1, threads);
    const int n = split.threads;
    if (o.clustering && static_cast<int>(problem.items.size()) > problem.singleItemCount) {
        // A share below 1 leaves at least one thread for other roles. With n at 1 the clamp's
        // bounds would cross, hence the test.
        if (o.clusterThreadShare >= 1)
            split.cluster = n;
        else if (n > 1)
            split.cluster = std::clamp(static_cast<int>(std::lround(o.clusterThreadShare * n)), 1, n - 1);
    }
    // Requiring two remaining threads keeps one plain: 8 threads, 2 cluster and a share of 0.9
    // give 5 separators, not 7.
    if (!allSheetsInOneLayout && o.separatorThreadShare > 0 && n - split.cluster > 1)
        split.separator
            = std::clamp(static_cast<int>(std::lround(o.separatorThreadShare * n)), 1, n - split.cluster - 1);
    return split;
}

} // namespace FullNest
