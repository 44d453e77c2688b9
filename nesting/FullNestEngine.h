#pragma once

// The genetic nesting engine's own records: an individual of an island's
// population, and how a run's threads split into islands.

#include "nesting/FullNest.h"

#include <vector>

namespace FullNest {

class FullNestEngine
{
public:
    // An order of item indices with one orientation index per position, and the
    // layout that evaluating them produced (empty until evaluated).
    struct Individual
    {
        std::vector<int> order;
        std::vector<int> orientations;
        Layout layout;
    };

    // What an island thread searches with: plain islands breed single items, cluster
    // islands also use the cluster items, separator islands insert and compress.
    enum class Island { Plain, Separator, Cluster };

    // How many island threads a run has and how many of them are cluster and
    // separator islands: the last `cluster` indices are cluster islands, the
    // `separator` indices before them separator islands, the rest plain.
    struct ThreadSplit
    {
        int threads = 1;
        int cluster = 0;
        int separator = 0;

        Island roleOf(int index) const;
    };

    // The `threads` option when above 0, else the hardware threads less one (the
    // user interface keeps one), at least 1.
    static int ThreadCount(int threadsOption, unsigned hardwareThreads);
    // Whether every sheet is nested in one layout: `allSheets` on, and more than one
    // usable container record or one that allows other than exactly one copy.
    static bool AllSheetsInOneLayout(const PreparedNest& problem);
    // Cluster islands only when clustering made cluster items, at most all but one
    // thread unless the share is whole; separator islands only for staged runs, and
    // never the last plain island.
    static ThreadSplit SplitThreads(const PreparedNest& problem, int threads, bool allSheetsInOneLayout);
};

} // namespace FullNest
