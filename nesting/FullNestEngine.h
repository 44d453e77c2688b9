#pragma once

// The genetic nesting engine: island threads that evaluate orders of items against
// the current stage's container and keep the best layout, and the records they
// share (an individual of an island's population, how a run's threads split into
// islands). The engine lock guards stages, results and the remaining items; the
// callback lock is held only while a snapshot callback runs, and the two are never
// held together.

#include "nesting/FullNest.h"
#include "nesting/NfpCache.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    enum class Island
    {
        Plain,
        Separator,
        Cluster
    };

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

    // ---- Run (FullNestEngine.cpp) ------------------------------------------
    // The container copy a stage fills and the single items still to place; the
    // number moves on with every new stage, and a long computation started on an
    // older number gives up. A worker may still hold a stage that was replaced.
    struct Stage
    {
        int number = 1;
        int container = -1; // prepared container record
        int copy = 0;
        std::vector<int> items; // in the order they entered the run
    };

    // What made a best layout.
    enum class ImprovementSource
    {
        Seed = 0,
        SeedMutant = 1,
        Crossover = 2,
        RandomRestart = 3,
        InsertSeparate = 4
    };

    using SnapshotCallback = std::function<void(const EngineSnapshot&)>;
    // Starts one worker; replaceable so that tests can see a thread fail to start.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;

    // The problem must outlive the engine. Without a cache the engine builds its own.
    FullNestEngine(const PreparedNest& problem, std::unique_ptr<NfpCache> cache);
    FullNestEngine(const FullNestEngine&) = delete;
    FullNestEngine& operator=(const FullNestEngine&) = delete;
    // Stops and joins every worker before anything they read goes.
    ~FullNestEngine();

    // Resets the run, makes the first stage and starts the island threads; without
    // anything to nest it finishes at once with "nothing to nest" and publishes one
    // snapshot on the calling thread. A thread that cannot be created throws
    // std::system_error; those already started run on until Stop.
    void startEngineThreads(SnapshotCallback first, SnapshotCallback second);
    // Sets the stop flag and returns once every worker has ended; an engine not
    // finished yet finishes with "stopped". Publishes nothing: the receiver keeps the
    // last snapshot it got. Never called from a worker.
    void Stop();

    EngineSnapshot snapshot() const;
    // A snapshot to the first callback (best layouts), taken under the engine lock and
    // delivered after it is released, under the callback lock.
    void publishSnapshot();
    // Every finished stage layout in stage order, then the running stage's best.
    std::vector<ResultPlacement> collectPlacements() const;

    // Places the individual into the stage's container (or across sheets when every
    // sheet is one layout), reusing the parent's common prefix. False when the stop
    // flag or a newer stage cancelled it; the layout is then incomplete.
    bool evaluate(Individual& individual, const Stage& stage, NfpCacheLocal& cache, const Individual* parent,
        double threshold);
    // The layout becomes the stage's best when the stage still runs and it is better
    // than the best (a tie is not); an accepted best is published, or closes the
    // stage when it reaches the fill target. islandKind: 0 single parts, 1 clusters.
    void offerBest(const Individual& individual, const Stage& stage, int islandKind = 0,
        ImprovementSource source = ImprovementSource::Seed, bool fromSearch = true);
    // Ends the hold on snapshots while the stage still runs, publishing the
    // best held back.
    void releaseSnapshots(const Stage& stage);

    // ---- Stages (FullNestEngineStages.cpp) ---------------------------------
    // Computes the inner fits of the first stage's items before the workers run.
    void checkFirstContainer();
    // Closes the stage of that number (a stale number does nothing): its best joins
    // the finished layouts, and the next copy or container takes the items left, or
    // the run ends. Publishes a snapshot.
    void completeStage(int number);
    // Thread 0, once a pass: closes a stage that has not improved for advanceStall
    // seconds while something is left to place and a next container exists.
    void checkStall();
    // Thread 0, once a pass: at most once a second, while computing base no-fit
    // polygons takes under a tenth of the threads' time, opens the next rotation
    // level, and after the last one starts the separator islands.
    void advanceRotation();
    // Whether the user can move on to another container now.
    bool canAdvance() const;
    // Which container copy follows: the next copy of the stage's container when it
    // placed something and another is allowed, else the first usable later container
    // (copy 0); false when there is none.
    bool nextStage(const Stage& stage, bool placedSomething, int& container, int& copy) const;
    // The stage's cluster items whose two members are both still to place, then its
    // single items not in one of them, in stage order.
    std::vector<int> clusterItemList(const Stage& stage) const;
    // Copies a layout places: a cluster item counts two.
    int placedCount(const Layout& layout) const;
    // Sets the finished flag once; later calls keep the first reason.
    void finish(const char* reason);

    int rotationLevel() const { return m_rotationLevel.load(); }
    bool separatorsStarted() const { return m_separatorsStarted.load(); }
    bool isFinished() const { return m_finished.load(); }
    std::string finishReason() const;
    // Workers were started and the engine has not finished.
    bool isRunning() const;
    // The running stage's best holds a placement.
    bool hasPlacements() const;
    std::uint64_t evaluations() const { return m_evaluations.load(); }
    // Layouts offered as the best since the start, by what made them.
    std::uint64_t offers(ImprovementSource source) const
    {
        return m_offers[static_cast<std::size_t>(source)].load();
    }
    int stageNumber() const { return m_stageNumber.load(); }
    std::shared_ptr<const Stage> currentStage() const;
    const ThreadSplit& threadSplit() const { return m_split; }
    bool allSheetsInOneLayout() const { return m_allSheets; }
    NfpCache& cache() { return *m_cacheView; }

    // The hardware thread count `threads` 0 derives from; the system's by default.
    void setHardwareThreads(unsigned count) { m_hardwareThreads = count; }
    void setThreadStarter(ThreadStarter starter) { m_threadStarter = std::move(starter); }
    // Steady-clock nanoseconds for the stall time and the rotation controller; tests
    // set a clock of their own.
    using Clock = std::function<std::int64_t()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // How long a separator thread sleeps without a best (20 ms) and with everything
    // placed (100 ms), and how long one of its attempts may run (10 s; tests that
    // check a stop make it longer than they may take).
    static constexpr int SeparatorIdleMs = 20;
    static constexpr int SeparatorDoneMs = 100;
    static constexpr std::int64_t SeparatorAttemptNs = 10'000'000'000;
    void setSeparatorAttemptNs(std::int64_t ns) { m_separatorAttemptNs = ns; }
    // The first attempt seed of a separator thread.
    static std::uint32_t SeparatorSeed(std::uint32_t seed, int index)
    {
        return seed + static_cast<std::uint32_t>(index) * 7919u;
    }

    void islandWorker(int index);
    void separatorWorker(int index);

    // Migration: the run's best replaces the island's worst when a search island
    // of the same kind (single parts or clusters) found it in the island's stage
    // and it beats the island's best; a separator's layout never migrates.
    bool takeMigrant(int islandKind, int stageNumber, const Layout& islandBest, Individual& worst) const;

    // What a separator thread does next with the run's best: wait (no best on
    // the stage's container: 20 ms; everything placed: 100 ms), or try to insert
    // the stage's unplaced items until the deadline (10 s from now).
    struct SeparatorPlan
    {
        int waitMs = 0;
        std::vector<int> insert;
        std::int64_t deadlineNs = 0;
    };
    SeparatorPlan planSeparatorAttempt(const Stage& stage, const Layout* best, std::int64_t nowNs) const;

private:
    std::shared_ptr<Stage> firstStage() const;
    EngineSnapshot makeSnapshot() const; // under the engine lock
    void deliver(const SnapshotCallback& callback, const EngineSnapshot& s);
    std::function<bool()> stopPredicate(int stageNumber) const;
    bool canAdvanceLocked() const;
    bool fillTargetCloses(const Stage& stage) const; // under the engine lock
    std::int64_t now() const { return m_clock(); }
    void finishLocked(const char* reason);

    const PreparedNest* m_problem;
    std::unique_ptr<NfpCache> m_cache;
    NfpCache* m_cacheView;

    SnapshotCallback m_first;
    SnapshotCallback m_second;
    mutable std::mutex m_callbackLock;
    mutable std::mutex m_lock;

    std::shared_ptr<Stage> m_stage;
    Layout m_best;
    Individual m_bestIndividual;
    bool m_hasBest = false;
    // Set once every single-part island has its starting population (or a stage
    // closed): until then a better layout is kept but not published, so the
    // first snapshot a caller sees is never worse than the seed orders and
    // their mutants, whichever island happens to finish first.
    bool m_snapshotsReleased = false;
    std::atomic<int> m_islandsStarted { 0 }; // single-part islands with their starting population
    bool m_bestFromSearch = false;
    int m_bestIslandKind = 0;
    bool m_complete = false; // the run ended with no stage left
    std::int64_t m_lastImprovement = 0;
    std::vector<Layout> m_finishedLayouts;
    std::vector<int> m_remaining;
    bool m_nothingToNest = false;
    std::string m_finishReason;

    std::atomic<int> m_stageNumber { 0 };
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_finished { false };
    std::atomic<bool> m_started { false };
    std::atomic<std::uint64_t> m_evaluations { 0 };
    std::array<std::atomic<std::uint64_t>, 5> m_offers {};
    std::chrono::steady_clock::time_point m_startTime;
    std::atomic<int> m_rotationLevel { 0 };
    std::atomic<bool> m_separatorsStarted { false };
    // The rotation controller's last check, thread 0 only.
    std::int64_t m_lastLevelCheck = 0;
    std::uint64_t m_baseTimeAtCheck = 0;
    std::uint32_t m_seed = 0;
    Clock m_clock;
    std::int64_t m_separatorAttemptNs = SeparatorAttemptNs;

    bool m_allSheets = false;
    ThreadSplit m_split;
    unsigned m_hardwareThreads;
    ThreadStarter m_threadStarter;
    std::vector<std::thread> m_workers;
};

} // namespace FullNest
