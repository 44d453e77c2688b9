#pragma once

// The genetic nesting engine: island threads that evaluate orders of items against
// the current stage's container and keep the best layout, and the records they
// share (an individual of an island's population, how a run's threads split into
// islands). The engine lock guards stages, results and the remaining items; the
// callback lock is held only while a snapshot callback runs, and the two are never
// held together.

#include "nesting/FullNest.h"
#include "nesting/NfpCache.h"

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

    // ---- Run (FullNestEngine.cpp) ------------------------------------------
    // The container a stage nests into; the number moves on with every new stage,
    // and a long computation started on an older number gives up.
    struct Stage
    {
        int number = 1;
        int container = -1; // prepared container record
        int copy = 0;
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
    // than the best (a tie is not); an accepted best is published.
    void offerBest(const Individual& individual, const Stage& stage);
    // Sets the finished flag once; later calls keep the first reason.
    void finish(const char* reason);

    bool isFinished() const { return m_finished.load(); }
    std::string finishReason() const;
    // Workers were started and the engine has not finished.
    bool isRunning() const;
    // The running stage's best holds a placement.
    bool hasPlacements() const;
    std::uint64_t evaluations() const { return m_evaluations.load(); }
    int stageNumber() const { return m_stageNumber.load(); }
    std::shared_ptr<const Stage> currentStage() const;
    const ThreadSplit& threadSplit() const { return m_split; }
    bool allSheetsInOneLayout() const { return m_allSheets; }
    NfpCache& cache() { return *m_cacheView; }

    // The hardware thread count `threads` 0 derives from; the system's by default.
    void setHardwareThreads(unsigned count) { m_hardwareThreads = count; }
    void setThreadStarter(ThreadStarter starter) { m_threadStarter = std::move(starter); }

private:
    std::shared_ptr<Stage> firstStage() const;
    EngineSnapshot makeSnapshot() const; // under the engine lock
    void deliver(const SnapshotCallback& callback, const EngineSnapshot& s);
    void islandWorker(int index);
    std::function<bool()> stopPredicate(int stageNumber) const;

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
    std::vector<Layout> m_finishedLayouts;
    std::vector<int> m_remaining;
    bool m_nothingToNest = false;
    std::string m_finishReason;

    std::atomic<int> m_stageNumber{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_started{false};
    std::atomic<std::uint64_t> m_evaluations{0};
    std::chrono::steady_clock::time_point m_startTime;

    bool m_allSheets = false;
    ThreadSplit m_split;
    unsigned m_hardwareThreads;
    ThreadStarter m_threadStarter;
    std::vector<std::thread> m_workers;
};

} // namespace FullNest
