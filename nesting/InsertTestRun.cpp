/*
 * Runs InsertAndCompress once on a copy of the snapshot's layout, with the items that no layout
 * has placed, and draws the closest failed insertion. Whatever the call does to the layout is
 * dropped; only its failure record is used.
 */
#include "nesting/InsertTestRun.h"

#include "nesting/InsertAndCompress.h"
#include "nesting/LayoutPicture.h"
#include "nesting/NfpCache.h"
#include "nesting/SeparatorState.h"

#include <algorithm>

namespace FullNest {

bool DrawClosestFailure(const PreparedNest& problem, const Layout& layout, int item, const QString& path)
{
    return DrawLayoutPicture(problem, layout, item, path);
}

bool RunInsertTest(const PreparedNest& problem, NfpCache& cache, const EngineSnapshot& snapshot, int seconds,
    const QString& path)
{
    Layout layout = snapshot.current;
    std::vector<Layout> finished = snapshot.finished;
    if (layout.placements.empty() && !finished.empty()) {
        layout = finished.back();
        finished.pop_back();
    }
    if (layout.container < 0) return false;

    std::vector<char> placed(problem.items.size(), 0);
    const auto mark = [&](const Layout& l) {
        for (const Placement& q : l.placements) {
            if (q.item < 0 || static_cast<std::size_t>(q.item) >= placed.size()) continue;
            placed[static_cast<std::size_t>(q.item)] = 1;
            const Item& it = problem.items[static_cast<std::size_t>(q.item)];
            // An item can stand for two others. Placing item 12 with members 3 and 4 marks all
            // three, so neither member is inserted a second time.
            for (const int member : { it.memberA, it.memberB })
                if (member >= 0 && static_cast<std::size_t>(member) < placed.size())
                    placed[static_cast<std::size_t>(member)] = 1;
        }
    };
    for (const Layout& l : finished)
        mark(l);
    mark(layout);
    std::vector<int> insert;
    // Offers single items only; items from singleItemCount on are left out.
    for (int i = 0; i < problem.singleItemCount && static_cast<std::size_t>(i) < placed.size(); ++i)
        if (!placed[static_cast<std::size_t>(i)]) insert.push_back(i);

    NfpCacheLocal local(cache, std::max<std::uint64_t>(problem.options.cacheBudgetBytes, 1048576));
    SeparatorStats stats;
    InsertFailure failure;
    failure.item = -1;
    // Starts above any real overlap ratio, so the first failure is recorded. With the default of 0
    // none would be.
    failure.bestOverlap = 1e300;
    const std::int64_t deadline = SteadyNanoseconds() + static_cast<std::int64_t>(seconds) * 1000000000LL;
    InsertAndCompress(problem, local, layout, insert, deadline, problem.options.seed, &stats, &failure, {},
        nullptr, 1 << 30);
    // Also the way out when nothing was missing or each insertion succeeded.
    if (failure.item < 0) return false;
    return DrawClosestFailure(problem, failure.layout, failure.item, path);
}

} // namespace FullNest
