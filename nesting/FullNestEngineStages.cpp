// The engine's run control: container copies filled one stage at a time, the three
// ways a stage closes (stall time, fill target, the user moving on), and thread 0's
// controller that opens rotation levels and starts the separator islands.

#include "nesting/FullNestEngine.h"

#include <algorithm>

namespace FullNest {

namespace {

// A copies value of 0 switches a record off, while a negative one means no limit. A record without
// free region has no room for any item.
bool Usable(const PreparedContainer& c)
{
    return c.copies != 0 && !c.freeRegion.empty();
}

// Another copy of the record is allowed after the copy given.
bool AllowsCopyAfter(const PreparedContainer& c, int copy)
{
    // Copies are numbered from 0, so with 3 copies another may follow copies 0 and 1 but not copy
    // 2.
    return c.copies < 0 || copy + 1 < c.copies;
}

bool UsableAfter(const std::vector<PreparedContainer>& records, int container)
{
    for (std::size_t i = static_cast<std::size_t>(container) + 1; i < records.size(); ++i)
        if (Usable(records[i])) return true;
    return false;
}

} // namespace

// Makes a layout comparable with stage.items, which lists single parts: 3 single items and 2
// cluster items count 7. An index outside the item list counts one.
int FullNestEngine::placedCount(const Layout& layout) const
{
    int n = 0;
    const int items = static_cast<int>(m_problem->items.size());
    for (const Placement& p : layout.placements)
        n += p.item >= 0 && p.item < items && m_problem->items[static_cast<std::size_t>(p.item)].memberA >= 0
            ? 2
            : 1;
    return n;
}

bool FullNestEngine::nextStage(const Stage& stage, bool placedSomething, int& container, int& copy) const
{
    const std::vector<PreparedContainer>& records = m_problem->containers;
    // A stage without a container has the index -1, which must not reach the record lookup below.
    if (stage.container < 0 || stage.container >= static_cast<int>(records.size())) return false;
    // An empty copy is never repeated: the next one would stay empty too.
    if (placedSomething && AllowsCopyAfter(records[static_cast<std::size_t>(stage.container)], stage.copy)) {
        container = stage.container;
        copy = stage.copy + 1;
        return true;
    }
    // The search only goes forward, so a record once left is not filled again. When it finds
    // nothing, container and copy keep the caller's values.
    for (std::size_t i = static_cast<std::size_t>(stage.container) + 1; i < records.size(); ++i) {
        if (!Usable(records[i])) continue;
        container = static_cast<int>(i);
        copy = 0;
        return true;
    }
    return false;
}

std::vector<int> FullNestEngine::clusterItemList(const Stage& stage) const
{
    const std::vector<Item>& items = m_problem->items;
    // Marks the parts still free to be used. A cluster item clears the marks of both members, so
    // no part is listed twice.
    std::vector<char> present(items.size(), 0);
    for (const int i : stage.items)
        if (i >= 0 && i < static_cast<int>(items.size())) present[static_cast<std::size_t>(i)] = 1;
    std::vector<int> out;
    for (std::size_t i = static_cast<std::size_t>(m_problem->singleItemCount); i < items.size(); ++i) {
        const Item& c = items[i];
        if (c.memberA < 0 || c.memberB < 0 || c.memberA >= static_cast<int>(items.size())
            || c.memberB >= static_cast<int>(items.size()))
            continue;
        if (!present[static_cast<std::size_t>(c.memberA)] || !present[static_cast<std::size_t>(c.memberB)])
            continue;
        // Clusters compete for parts in index order: with parts 1, 2, 3 and clusters (1,2) and
        // (2,3), the first cluster is taken, the second is skipped, and part 3 is added as a
        // single item.
        present[static_cast<std::size_t>(c.memberA)] = 0;
        present[static_cast<std::size_t>(c.memberB)] = 0;
        out.push_back(static_cast<int>(i));
    }
    for (const int i : stage.items)
        if (present[static_cast<std::size_t>(i)]) out.push_back(i);
    return out;
}

void FullNestEngine::checkFirstContainer()
{
    std::shared_ptr<const Stage> stage = currentStage();
    if (!stage) return;
    // Items of the same geometry share their inner fits, so 20 items of one geometry with 4
    // orientations need 4 calls, not 80. The results are not used here; the calls are made to fill
    // the shared cache.
    std::vector<int> perGeometry(m_problem->geometries.size(), 0);
    for (const int i : stage->items)
        ++perGeometry[static_cast<std::size_t>(m_problem->items[static_cast<std::size_t>(i)].geometry)];
    for (std::size_t g = 0; g < perGeometry.size(); ++g) {
        if (perGeometry[g] == 0) continue;
        const int orientations = static_cast<int>(m_problem->geometries[g].orientations.size());
        for (int o = 0; o < orientations; ++o)
            m_cacheView->innerFit(stage->container, static_cast<int>(g), o);
    }
}

void FullNestEngine::completeStage(int number)
{
    {
        std::lock_guard lock(m_lock);
        // Several threads may decide to close the same stage. The first one moves the number on,
        // and the others then find a different number and leave the new stage alone.
        if (!m_stage || m_stage->number != number) return;
        // A closed stage publishes; later stages do not wait for their seed.
        m_snapshotsReleased = true;
        std::vector<int> remaining = m_stage->items;
        const bool placedSomething = m_hasBest && !m_best.placements.empty();
        // The stall time starts anew here, or the next stage would inherit the wait of the closed
        // one.
        m_lastImprovement = now();
        if (placedSomething) {
            m_finishedLayouts.push_back(m_best);
            std::vector<char> placed(m_problem->items.size(), 0);
            for (const Placement& p : m_best.placements) {
                const Item& item = m_problem->items[static_cast<std::size_t>(p.item)];
                // The remaining items are single parts, so a placed cluster item is marked through
                // its two members and not through its own index.
                if (item.memberA >= 0) {
                    placed[static_cast<std::size_t>(item.memberA)] = 1;
                    placed[static_cast<std::size_t>(item.memberB)] = 1;
                } else {
                    placed[static_cast<std::size_t>(p.item)] = 1;
                }
            }
            std::erase_if(remaining, [&](int i) { return placed[static_cast<std::size_t>(i)] != 0; });
        }
        int container = -1, copy = 0;
        // With no items left the run ends even if containers remain. Items can also be left over
        // when no container follows; they are then kept in m_remaining.
        const bool next = !remaining.empty() && nextStage(*m_stage, placedSomething, container, copy);
        // The closed layout is already stored, so the best must be emptied before the next stage:
        // new layouts would otherwise be compared with one from another container copy.
        m_best = Layout {};
        m_bestIndividual = {};
        m_hasBest = false;
        m_bestFromSearch = false;
        m_bestIslandKind = 0;
        if (!next) {
            m_remaining = std::move(remaining);
            m_stage.reset();
            m_complete = true;
            finishLocked("complete");
        } else {
            auto stage = std::make_shared<Stage>();
            stage->number = number + 1;
            stage->container = container;
            stage->copy = copy;
            stage->items = std::move(remaining);
            m_best.container = container;
            m_best.stage = copy;
            m_stage = std::move(stage);
        }
        // The number moves on even when no stage follows, so evaluations still running for the
        // closed stage are cancelled.
        m_stageNumber = number + 1;
    }
    // Called after the block has released the engine lock, because publishSnapshot takes that lock
    // itself and the mutex is not recursive.
    publishSnapshot();
}

void FullNestEngine::checkStall()
{
    const double stall = m_problem->options.advanceStall;
    // Written as a negation so that zero, negative and NaN values all turn the stall rule off. A
    // layout across all sheets has no next container to move to.
    if (m_allSheets || !(stall > 0)) return;
    int number = 0;
    {
        std::lock_guard lock(m_lock);
        // A stage in which nothing has been placed is not closed for stalling, however long it
        // runs.
        if (!m_stage || !m_hasBest || m_best.placements.empty()) return;
        if (placedCount(m_best) >= static_cast<int>(m_stage->items.size())) return;
        const std::vector<PreparedContainer>& records = m_problem->containers;
        if (!AllowsCopyAfter(records[static_cast<std::size_t>(m_stage->container)], m_stage->copy)
            && !UsableAfter(records, m_stage->container))
            return;
        // The option is in seconds and the clock in nanoseconds: 2.5 becomes 2.5e9.
        if (static_cast<double>(now() - m_lastImprovement) < stall * 1e9) return;
        number = m_stage->number;
    }
    // completeStage locks for itself, so only the number leaves the locked block. If the stage is
    // closed in between, that number is stale and the call does nothing.
    completeStage(number);
}

bool FullNestEngine::fillTargetCloses(const Stage& stage) const
{
    const double target = m_problem->options.autoAdvance;
    // A target of zero or below turns the rule off; a fill exactly equal to the target closes the
    // stage.
    if (!(target > 0) || target > m_best.fill) return false;
    if (placedCount(m_best) >= static_cast<int>(stage.items.size())) return false;
    int container = -1, copy = 0;
    // Only asks whether a next stage exists; the container and copy found are dropped, and
    // completeStage determines them again.
    return nextStage(stage, true, container, copy);
}

bool FullNestEngine::canAdvanceLocked() const
{
    if (m_allSheets || !m_stage) return false;
    if (m_hasBest && placedCount(m_best) >= static_cast<int>(m_stage->items.size())) return false;
    const std::vector<PreparedContainer>& records = m_problem->containers;
    const PreparedContainer& c = records[static_cast<std::size_t>(m_stage->container)];
    // With 2 copies allowed and copy 1 running, moving on needs a later usable record; a negative
    // copies value always allows another copy.
    if (c.copies >= 0 && m_stage->copy + 1 >= c.copies && !UsableAfter(records, m_stage->container))
        return false;
    return true;
}

bool FullNestEngine::canAdvance() const
{
    std::lock_guard lock(m_lock);
    return canAdvanceLocked();
}

void FullNestEngine::advanceRotation()
{
    // Levels count from 0: with 4 rotation levels, the last step goes from 2 to 3.
    const bool levelsRemain = m_rotationLevel.load() < m_problem->rotationLevels - 1;
    if (!levelsRemain && (m_separatorsStarted.load() || m_split.separator == 0)) return;
    const std::int64_t t = now();
    const std::int64_t elapsed = t - m_lastLevelCheck;
    if (elapsed < 1'000'000'000) return;
    const std::uint64_t baseTime = m_cacheView->baseTime();
    // The base time is summed over the threads, so it is divided by the time they had together.
    // With 8 threads and 1 s elapsed, 1.2 s of base time is a share of 0.15 and waits, while 0.4 s
    // is 0.05 and goes on.
    const double share = static_cast<double>(baseTime - m_baseTimeAtCheck)
        / (std::max(m_split.threads, 1) * static_cast<double>(elapsed));
    // The window moves on whether or not a level opens, so each share covers only the time since
    // the last check and an expensive start does not weigh on later ones.
    m_lastLevelCheck = t;
    m_baseTimeAtCheck = baseTime;
    // While the threads still spend their time on new base polygons, the finer
    // angles would only add to it.
    if (share >= 0.1) return;
    // One step per check: the separators start at the earliest one check after the last level
    // opened, once its new base polygons have had time to show in the share.
    if (levelsRemain)
        ++m_rotationLevel;
    else
        m_separatorsStarted = true;
}

} // namespace FullNest
