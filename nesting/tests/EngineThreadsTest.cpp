/*
 * Checks the engine's static decisions about threads: how many to use, which role each index gets,
 * and whether the sheets are filled together in one layout. No engine is built and no thread
 * starts; small PreparedNest values go straight into the static functions, and tables list the
 * expected answers. The single-layout answer matters to the split, because it rules out separator
 * threads.
 */
#include "NestingTestRings.h"

#include "nesting/FullNestEngine.h"

#include <gtest/gtest.h>

#include <string>

using FullNest::FullNestEngine;
using Island = FullNest::FullNestEngine::Island;

namespace {

// Two single items, and a cluster item for them when asked.
FullNest::PreparedNest Problem(bool clusterItems, double clusterShare, double separatorShare)
{
    FullNest::PreparedNest p;
    p.items = { { 0, 0, 0, -1, -1 }, { 0, 1, 0, -1, -1 } };
    // Single items come first and the cluster item is appended behind them, so this count also
    // marks where the singles end.
    p.singleItemCount = 2;
    if (clusterItems) p.items.push_back({ -1, 0, 1, 0, 1 });
    p.options.clusterThreadShare = clusterShare;
    p.options.separatorThreadShare = separatorShare;
    return p;
}

TEST(EngineThreads, ThreadCountLeavesOneHardwareThread)
{
    // A request of zero or less means the hardware count less one, but at least 1. A positive
    // request is taken as it is, even above the hardware count.
    EXPECT_EQ(FullNestEngine::ThreadCount(0, 8), 7);
    EXPECT_EQ(FullNestEngine::ThreadCount(0, 1), 1);
    EXPECT_EQ(FullNestEngine::ThreadCount(0, 0), 1); // the count is unknown
    EXPECT_EQ(FullNestEngine::ThreadCount(-3, 4), 3);
    EXPECT_EQ(FullNestEngine::ThreadCount(12, 4), 12);
}

TEST(EngineThreads, IslandsSplitByTheShares)
{
    struct Case
    {
        const char* what;
        int threads;
        bool clusterItems;
        double clusterShare, separatorShare;
        bool oneLayout;
        // Indexes run plain, separator, cluster. Seven threads at a quarter give 1.75, rounded to
        // 2 for both special roles, which leaves 3 plain.
        std::string roles; // P plain, S separator, C cluster, by index
    } cases[] = {
        { "seven threads, quarter shares", 7, true, 0.25, 0.25, false, "PPPSSCC" },
        { "one thread: neither", 1, true, 0.25, 0.25, false, "P" },
        { "a whole cluster share: every island, no separator", 4, true, 1.0, 0.25, false, "CCCC" },
        { "no cluster items: no cluster islands", 7, false, 0.25, 0.25, false, "PPPPPSS" },
        { "all sheets in one layout: no separator", 7, true, 0.25, 0.25, true, "PPPPPCC" },
        { "a tiny cluster share still gives one", 4, true, 0.01, 0, false, "PPPC" },
        { "a large cluster share keeps one plain", 4, true, 0.9, 0.5, false, "PCCC" },
        { "a large separator share keeps one plain", 4, false, 0.25, 0.9, false, "PSSS" },
        { "two threads, both shares", 2, true, 0.25, 0.25, false, "PC" },
        { "separator share 0", 7, false, 0.25, 0, false, "PPPPPPP" },
    };
    for (const Case& c : cases) {
        FullNest::PreparedNest p = Problem(c.clusterItems, c.clusterShare, c.separatorShare);
        const FullNestEngine::ThreadSplit split = FullNestEngine::SplitThreads(p, c.threads, c.oneLayout);
        std::string roles;
        // Asking for the role of each index checks the order of the roles as well as their
        // numbers.
        for (int i = 0; i < split.threads; ++i) {
            const Island r = split.roleOf(i);
            roles += r == Island::Plain ? 'P' : r == Island::Separator ? 'S' : 'C';
        }
        EXPECT_EQ(roles, c.roles) << c.what;
    }
    // Clustering off leaves cluster items to nobody.
    FullNest::PreparedNest p = Problem(true, 0.25, 0.25);
    // The cluster item is still in the list, so the option alone must bring the count to 0.
    p.options.clustering = false;
    EXPECT_EQ(FullNestEngine::SplitThreads(p, 7, false).cluster, 0);
}

TEST(EngineThreads, AllSheetsInOneLayoutNeedsMoreThanOneSheet)
{
    // Builds a container with or without a free region; the rectangle's size does not matter, only
    // that the region is not empty.
    const auto container = [](int copies, bool region) {
        FullNest::PreparedContainer c;
        c.copies = copies;
        if (region) c.freeRegion = { { testrings::Rect(0, 0, 10, 10), {} } };
        return c;
    };
    struct Case
    {
        const char* what;
        bool allSheets;
        std::vector<FullNest::PreparedContainer> containers;
        bool expected;
    } cases[] = {
        { "one container of one copy", true, { container(1, true) }, false },
        { "one container of two copies", true, { container(2, true) }, true },
        { "one unlimited container", true, { container(-1, true) }, true },
        { "two usable containers", true, { container(1, true), container(1, true) }, true },
        { "the second has no copies", true, { container(1, true), container(0, true) }, false },
        { "the second has no region", true, { container(1, true), container(3, false) }, false },
        { "option off", false, { container(2, true), container(1, true) }, false },
    };
    // What counts is the number of usable sheets: copies add up over containers, -1 counts as more
    // than one, and a container without copies or region adds none. One copy plus three copies
    // without a region is therefore still a single sheet.
    for (const Case& c : cases) {
        FullNest::PreparedNest p;
        p.options.allSheets = c.allSheets;
        p.containers = c.containers;
        EXPECT_EQ(FullNestEngine::AllSheetsInOneLayout(p), c.expected) << c.what;
    }
}

} // namespace
