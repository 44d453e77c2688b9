// The engine's lifecycle: construction, start and stop of the island threads, the
// evaluation of individuals, the stage's best layout and the snapshots.

#include "nesting/FullNestEngine.h"

#include "nesting/GeneticOperators.h"
#include "nesting/WorkerPriority.h"

#include <algorithm>
#include <random>

namespace FullNest {

namespace {

// The default clock, in nanoseconds. It is monotonic, so differences between two readings don't
// jump when the system time is set.
std::int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Keeps only a pointer to the problem, which must therefore outlive the engine. Without a cache
// handed in, it makes its own.
FullNestEngine::FullNestEngine(const PreparedNest& problem, std::unique_ptr<NfpCache> cache)
    : m_problem(&problem)
    , m_cache(cache ? std::move(cache) : std::make_unique<NfpCache>(problem))
    , m_cacheView(m_cache.get())
    , m_clock(SteadyNow)
    , m_hardwareThreads(std::thread::hardware_concurrency())
    , m_threadStarter([](std::function<void()> body) { return std::thread(std::move(body)); })
{
}

FullNestEngine::~FullNestEngine()
{
    // The thread bodies use this object, so they have to be joined before any member goes;
    // destroying a joinable std::thread would also end the program.
    Stop();
    // Members go in reverse order of declaration: the workers' list, the results,
    // the stage, the callbacks and last the cache, which nothing reads any more.
}

// The returned test turns true on Stop or once the engine moves to another stage, so work on an
// old stage ends early. It holds the engine's pointer and must not outlive it.
std::function<bool()> FullNestEngine::stopPredicate(int stageNumber) const
{
    return [this, stageNumber] { return m_stop.load() || m_stageNumber.load() != stageNumber; };
}

std::shared_ptr<FullNestEngine::Stage> FullNestEngine::firstStage() const
{
    const std::vector<PreparedContainer>& records = m_problem->containers;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        // Only 0 copies disqualifies a record; -1, as many as needed, passes.
        if (records[i].copies == 0 || records[i].freeRegion.empty()) continue;
        auto stage = std::make_shared<Stage>();
        stage->number = 1;
        stage->container = i;
        // Single items come first in the problem's list, so their indices are just 0 to
        // singleItemCount - 1; cluster items are left out here.
        stage->items.resize(static_cast<std::size_t>(m_problem->singleItemCount));
        for (int k = 0; k < m_problem->singleItemCount; ++k)
            stage->items[static_cast<std::size_t>(k)] = k;
        return stage;
    }
    return nullptr;
}

void FullNestEngine::startEngineThreads(SnapshotCallback first, SnapshotCallback second)
{
    // Joins the workers of an earlier run, so none of them sees the state while it is reset below.
    Stop();
    m_first = std::move(first);
    m_second = std::move(second);
    // Has to follow Stop, which sets the flag; left true, every stop predicate would end its
    // evaluation at once.
    m_stop = false;
    {
        std::lock_guard lock(m_lock);
        m_finishedLayouts.clear();
        m_remaining.clear();
        m_nothingToNest = false;
        m_finishReason.clear();
        m_hasBest = false;
        m_snapshotsReleased = false;
        m_bestFromSearch = false;
        m_bestIslandKind = 0;
        m_complete = false;
        m_bestIndividual = {};
        m_lastImprovement = now();
        // Null both when there are no items and when no container record can take any; either way
        // the run ends below without workers.
        m_stage = m_problem->items.empty() ? nullptr : firstStage();
        m_best = Layout {};
        if (m_stage) {
            m_best.container = m_stage->container;
            // Must equal the stage's own number, because stopPredicate compares the two.
            m_stageNumber = m_stage->number;
        } else {
            m_nothingToNest = true;
            for (int i = 0; i < m_problem->singleItemCount; ++i)
                m_remaining.push_back(i);
        }
    }
    m_evaluations = 0;
    for (std::atomic<std::uint64_t>& n : m_offers)
        n = 0;
    m_startTime = std::chrono::steady_clock::now();
    m_finished = false;
    m_rotationLevel = 0;
    m_separatorsStarted = false;
    m_islandsStarted = 0;
    m_lastLevelCheck = now();
    m_baseTimeAtCheck = m_cacheView->baseTime();
    m_seed = m_problem->options.seed != 0 ? static_cast<std::uint32_t>(m_problem->options.seed)
                                          : std::random_device {}();

    m_allSheets = AllSheetsInOneLayout(*m_problem);
    const int threads = ThreadCount(m_problem->options.threads, m_hardwareThreads);

    // Copied out in a scope of its own, since finish and publishSnapshot below take m_lock
    // themselves.
    bool nothing = false;
    {
        std::lock_guard lock(m_lock);
        nothing = m_nothingToNest;
    }
    if (nothing) {
        m_split = ThreadSplit { threads, 0, 0 };
        finish("nothing to nest");
        publishSnapshot();
        return;
    }
    checkFirstContainer();
    m_split = SplitThreads(*m_problem, threads, m_allSheets);
    m_started = true;
    m_workers.reserve(static_cast<std::size_t>(threads));
    // Threads start last, when the seed, the split and the stage they work from are set.
    for (int i = 0; i < threads; ++i)
        m_workers.push_back(m_threadStarter([this, i] {
            LowerWorkerPriority();
            islandWorker(i);
        }));
}

// Raises the flag before joining, as the workers end only when they notice it. Must not run on an
// island thread, nor in a callback delivered on one, because that thread would join itself. A
// repeated call finds no workers left.
void FullNestEngine::Stop()
{
    m_stop = true;
    for (std::thread& t : m_workers)
        if (t.joinable()) t.join();
    m_workers.clear();
    // A run that ended by itself keeps its own reason.
    if (m_started && !m_finished) finish("stopped");
}

void FullNestEngine::finish(const char* reason)
{
    std::lock_guard lock(m_lock);
    finishLocked(reason);
}

// The caller holds m_lock, which guards the reason text.
void FullNestEngine::finishLocked(const char* reason)
{
    // The exchange lets only the first caller through, so a later reason can't overwrite it.
    if (m_finished.exchange(true)) return;
    m_finishReason = reason;
}

std::string FullNestEngine::finishReason() const
{
    std::lock_guard lock(m_lock);
    return m_finishReason;
}

bool FullNestEngine::isRunning() const
{
    return m_started.load() && !m_finished.load();
}

bool FullNestEngine::hasPlacements() const
{
    std::lock_guard lock(m_lock);
    return m_stage && !m_best.placements.empty();
}

// The shared pointer keeps the stage alive for the caller even after the engine has replaced it.
std::shared_ptr<const FullNestEngine::Stage> FullNestEngine::currentStage() const
{
    std::lock_guard lock(m_lock);
    return m_stage;
}

// Takes no lock itself: the caller holds m_lock, so that the layouts, the unplaced items and the
// counts belong together.
EngineSnapshot FullNestEngine::makeSnapshot() const
{
    EngineSnapshot s;
    s.finished = m_finishedLayouts;
    s.current = m_best;
    s.unplaced = m_remaining;
    // Cluster items add nothing, as their members are already among the single items: 3
    // unplaceable and 20 single copies make 23.
    s.totalCopies = static_cast<int>(m_problem->unplaceable.size()) + m_problem->singleItemCount;
    s.placed = placedCount(m_best);
    for (const Layout& l : m_finishedLayouts)
        s.placed += placedCount(l);
    s.evaluations = m_evaluations.load();
    s.stage = m_stageNumber.load();
    s.rotationLevel = m_rotationLevel.load();
    // Only a run with no further stage is complete; a stopped one is not.
    s.done = m_finished.load() && (m_nothingToNest || m_complete);
    return s;
}

EngineSnapshot FullNestEngine::snapshot() const
{
    std::lock_guard lock(m_lock);
    return makeSnapshot();
}

// A lock separate from m_lock lets one callback run at a time without blocking readers of the
// engine's state.
void FullNestEngine::deliver(const SnapshotCallback& callback, const EngineSnapshot& s)
{
    std::lock_guard lock(m_callbackLock);
    if (callback) callback(s);
}

void FullNestEngine::publishSnapshot()
{
    // The snapshot is a copy and m_lock is free again before the callback runs, so the callback
    // may call snapshot itself.
    const EngineSnapshot s = snapshot();
    deliver(m_first, s);
}

std::vector<ResultPlacement> FullNestEngine::collectPlacements() const
{
    std::vector<ResultPlacement> out;
    std::lock_guard lock(m_lock);
    for (const Layout& l : m_finishedLayouts)
        m_problem->expandLayout(l, out);
    // m_best may still be the blank layout of a new stage; m_hasBest tells that an offer has
    // filled it.
    if (m_stage && m_hasBest) m_problem->expandLayout(m_best, out);
    return out;
}

// Places the individual's order, copying the placements of the prefix it shares with the parent.
// The parent must be another object, since the individual's layout is cleared before the parent's
// is read.
bool FullNestEngine::evaluate(Individual& individual, const Stage& stage, NfpCacheLocal& cache,
    const Individual* parent, double threshold)
{
    const int prefix = parent ? CommonPrefix(individual, *parent) : 0;
    const std::function<bool()> stop = stopPredicate(stage.number);
    const Layout* parentLayout = parent ? &parent->layout : nullptr;
    individual.layout = Layout {};
    const bool done = m_allSheets
        ? m_problem->placeSequenceOnSheets(cache, individual.order, individual.orientations,
            individual.layout, stop, nullptr, parentLayout, prefix, threshold)
        : m_problem->placeSequence(cache, stage.container, individual.order, individual.orientations,
            individual.layout, stop, nullptr, parentLayout, prefix, threshold);
    // An interrupted layout is incomplete: it isn't counted, and the caller must not offer it.
    if (!done) return false;
    individual.layout.stage = stage.copy;
    ++m_evaluations;
    return true;
}

void FullNestEngine::offerBest(const Individual& individual, const Stage& stage, int islandKind,
    ImprovementSource source, bool fromSearch)
{
    // Counts every offer, including those turned down below.
    ++m_offers[static_cast<std::size_t>(source)];
    bool close = false;
    {
        std::lock_guard lock(m_lock);
        // The stage may have changed while the individual was evaluated; its item indices and
        // container then no longer apply to the current best.
        if (!m_stage || m_stage->number != stage.number) return;
        // Ties keep the present best, so equal layouts neither publish again nor reset the
        // improvement time.
        if (m_hasBest && !LayoutBetter(individual.layout, m_best)) return;
        m_best = individual.layout;
        // Only the order and orientations go here; the layout itself is kept in m_best.
        m_bestIndividual.order = individual.order;
        m_bestIndividual.orientations = individual.orientations;
        m_hasBest = true;
        m_bestIslandKind = islandKind;
        m_bestFromSearch = fromSearch && source != ImprovementSource::InsertSeparate;
        m_lastImprovement = now();
        // Decided under the lock but acted on after it, because publishing locks m_lock again.
        close = !m_allSheets && fillTargetCloses(*m_stage);
        // Until releaseSnapshots has run, a better layout is stored silently; one that closes the
        // stage goes on regardless.
        if (!close && !m_snapshotsReleased) return;
    }
    if (close)
        completeStage(stage.number); // publishes itself
    else
        publishSnapshot();
}

// Lets improvements be published from now on and sends the best found so far. With none yet, the
// next accepted offer publishes first. Repeated calls and calls for an old stage do nothing.
void FullNestEngine::releaseSnapshots(const Stage& stage)
{
    {
        std::lock_guard lock(m_lock);
        if (m_snapshotsReleased || !m_stage || m_stage->number != stage.number) return;
        m_snapshotsReleased = true;
        if (!m_hasBest) return;
    }
    publishSnapshot();
}

} // namespace FullNest
