/*
 * Runs the engine with real worker threads and checks how a run starts, advances, stops and hands
 * over its results. A test fills the session with squares and sheets, prepares it and starts it;
 * the session's configuration hook gives the engine a thread starter that counts workers, plus a
 * fixed hardware thread count. Snapshots are queued to a receiver object and arrive when the test
 * processes events, so tests wait with a loop that pumps the queue. The last tests keep the
 * workers idle and offer layouts to the engine by hand.
 */
#include "NestingTestRings.h"

#include "nesting/FullNestEngine.h"
#include "nesting/FullNestJob.h"
#include "nesting/FullNestSession.h"
#include "nesting/NfpCache.h"
#include "nesting/WorkerPriority.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

using FullNest::FullNestEngine;

namespace {

constexpr std::int64_t Mm = 10000;

// Rounds to the nearest unit instead of truncating, so a size such as 0.3 mm does not lose a unit
// to floating-point error.
FullNest::Contours RectMm(double w, double h)
{
    return { { testrings::Rect(0, 0, std::llround(w * Mm), std::llround(h * Mm)), {} } };
}

int OwnNice()
{
#if defined(__linux__)
    // On Linux the nice value belongs to a thread, not to the whole process, so passing the thread
    // id reads the calling thread's own priority.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
#else
    return 0;
#endif
}

// Counts the workers a run starts and how many of them have ended, with the nice
// value each had when its work ended; can refuse to start the worker of one index,
// as a system out of threads does.
struct WorkerCounter
{
    std::atomic<int> started { 0 };
    std::atomic<int> ended { 0 };
    // Compared with the number of workers already started, which begins at 0, so -1 refuses none.
    // A value of 2 lets two workers start and refuses the third.
    int failAt = -1;
    std::mutex niceLock;
    std::vector<int> niceAtEnd;

    // The returned function and the threads it makes hold a pointer to this counter, so the
    // counter has to outlive them all.
    FullNestEngine::ThreadStarter starter()
    {
        return [this](std::function<void()> body) {
            // The refusal comes before the count goes up, so started covers the workers that
            // really got a thread.
            if (started.load() == failAt)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread([this, body = std::move(body)] {
                body();
                {
                    std::lock_guard lock(niceLock);
                    niceAtEnd.push_back(OwnNice());
                }
                // Counted last, after the nice value is stored: whoever sees the full count can
                // rely on niceAtEnd being complete.
                ++ended;
            });
        };
    }
};

// A session over squares of the given side in one sheet, prepared for a run.
// A separator's attempt longer than ctest lets a test run.
constexpr std::int64_t LongerThanTheTest = std::int64_t(3600) * 1'000'000'000;

// Holds one session and what its run reports. Tests adjust options and the fields below before
// Prepare and Start. Geometry clean-up and clustering are switched off by default, so the squares
// reach the engine as they were given.
class EngineRun : public ::testing::Test
{
protected:
    EngineRun()
    {
        session = std::make_unique<FullNestSession>();
        session->options.simplify = 0;
        session->options.closeSlots = false;
        session->options.clustering = false;
        session->options.threads = 2;
        session->options.seed = 7;
        // The hook reads the fixture's fields when it is called, not now, so a test can still
        // change hardwareThreads or separatorAttemptNs after construction.
        session->configureEngine = [this](FullNestEngine& e) {
            e.setThreadStarter(workers.starter());
            e.setHardwareThreads(hardwareThreads);
            e.setSeparatorAttemptNs(separatorAttemptNs);
        };
    }

    void AddSquares(double side, int count)
    {
        FullNest::NestPart p;
        // The id is the part's index in the session, and the geometry id is derived from it, so
        // two calls produce distinct geometries even for equal sides.
        p.id = static_cast<int>(session->parts.size());
        p.geometryId = static_cast<quint64>(100 + p.id);
        p.contours = RectMm(side, side);
        p.count = count;
        p.rotationStep = 90;
        session->parts.push_back(std::move(p));
    }
    void AddSheet(double w, double h, int copies = 1)
    {
        FullNest::Container c;
        c.contours = RectMm(w, h);
        c.copies = copies;
        session->containers.push_back(std::move(c));
    }
    bool Prepare() { return PrepareNest(*session, &error, {}); }
    // The callback is delivered through the receiver's event queue, so the two vectors are touched
    // on the test's thread alone and need no lock. Nothing arrives in them until events are
    // processed.
    void Start()
    {
        session->Start(&receiver, [this](const FullNest::EngineSnapshot& s) {
            snapshots.push_back(s);
            snapshotThreads.push_back(QThread::currentThread());
        });
    }
    // Runs the receiver's queue until the predicate holds or the time is up.
    template<class Predicate> bool WaitFor(Predicate done, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One last pass delivers what was queued meanwhile. The predicate is then evaluated again,
        // so a condition met just as the time ran out still counts.
        QCoreApplication::processEvents();
        return done();
    }
    bool AllPlaced() const
    {
        return !snapshots.empty() && snapshots.back().placed == snapshots.back().totalCopies;
    }

    // Declared before the session and therefore destroyed after it: workers that are still running
    // when the session goes can finish their counting.
    WorkerCounter workers;
    unsigned hardwareThreads = 8;
    std::int64_t separatorAttemptNs = FullNestEngine::SeparatorAttemptNs;
    QObject receiver;
    std::unique_ptr<FullNestSession> session;
    std::vector<FullNest::EngineSnapshot> snapshots;
    std::vector<QThread*> snapshotThreads;
    QString error;
};

TEST_F(EngineRun, TwelveSquaresFillTheSheetAndStopEndsTheRunUnfinished)
{
    // Three rows of four, each square touching its neighbours and the edges.
    AddSquares(100, 12);
    AddSheet(400, 300);
    // With attempts of an hour, Stop can return in time only if a running attempt notices the
    // stop.
    separatorAttemptNs = LongerThanTheTest;
    ASSERT_TRUE(Prepare()) << error.toStdString();
    Start();
    ASSERT_TRUE(session->engine);
    EXPECT_EQ(workers.started.load(), 2);
    ASSERT_TRUE(WaitFor([&] { return AllPlaced(); }))
        << "the run never placed all twelve: " << (snapshots.empty() ? -1 : snapshots.back().placed) << " of "
        << (snapshots.empty() ? -1 : snapshots.back().totalCopies);
    EXPECT_TRUE(session->HasPlacements());
    // Twelve squares of 100 x 100 mm cover exactly the 400 x 300 mm sheet, so full placement means
    // a fill of 1.
    EXPECT_DOUBLE_EQ(snapshots.back().current.fill, 1.0);
    for (QThread* t : snapshotThreads)
        EXPECT_EQ(t, receiver.thread());

    // Stop returns only once the workers have seen the flag: an attempt that
    // ran on by itself would outlast the test's own time limit.
    session->Stop();
    // Equal counts right after Stop, without waiting, show that it joins the workers.
    EXPECT_EQ(workers.ended.load(), workers.started.load());
    FullNestEngine& engine = *session->engine;
    EXPECT_TRUE(engine.isFinished());
    EXPECT_EQ(engine.finishReason(), "stopped");
    EXPECT_FALSE(engine.snapshot().done) << "a stopped run is not complete";
    // The session no longer reports placements after a stop, yet the engine object remains and
    // still hands out its best layout below.
    EXPECT_FALSE(session->HasPlacements());

    const std::vector<FullNest::ResultPlacement> placements = engine.collectPlacements();
    EXPECT_EQ(placements.size(), 12u);
    EXPECT_EQ(session->CheckPlacements(placements), 0);
}

TEST_F(EngineRun, AFullSheetClosesAtTheFillTargetAndTheUserEndsTheRunOnTheLast)
{
    // Twenty squares on two sheets that hold twelve each: the first closes full, the
    // second takes the rest and, everything placed, waits for the user.
    AddSquares(100, 20);
    AddSheet(400, 300, 2);
    // The full first sheet reaches 1.0 and passes this target. The second ends at 8 / 12, about
    // 0.67, and stays below it.
    session->options.autoAdvance = 0.99;
    session->options.threads = 3;
    ASSERT_TRUE(Prepare()) << error.toStdString();
    Start();
    ASSERT_TRUE(WaitFor([&] { return AllPlaced(); })) << (snapshots.empty() ? -1 : snapshots.back().placed);
    const FullNest::EngineSnapshot& s = snapshots.back();
    ASSERT_EQ(s.finished.size(), 1u);
    EXPECT_EQ(s.finished[0].placements.size(), 12u);
    EXPECT_EQ(s.finished[0].stage, 0);
    EXPECT_EQ(s.current.stage, 1) << "the second copy of the sheet";
    EXPECT_EQ(s.current.placements.size(), 8u);
    EXPECT_FALSE(session->CanAdvance()) << "nothing left for another sheet";
    EXPECT_TRUE(session->engine->isRunning()) << "neither trigger closes a stage that placed everything";

    // CanAdvance is false, but the call still has an effect: it closes the last stage and so
    // completes the run.
    session->AdvanceContainer();
    ASSERT_TRUE(WaitFor([&] { return snapshots.back().done; }));
    EXPECT_TRUE(session->engine->isFinished());
    EXPECT_EQ(session->engine->finishReason(), "complete");
    EXPECT_TRUE(snapshots.back().unplaced.empty());
    EXPECT_EQ(snapshots.back().finished.size(), 2u);
    // The final snapshot can arrive before the worker threads have returned, hence a wait here
    // instead of a direct comparison.
    EXPECT_TRUE(WaitFor([&] { return workers.ended.load() == 3; }, 2000))
        << "the workers leave once no stage is left";
    const std::vector<FullNest::ResultPlacement> placements = session->engine->collectPlacements();
    ASSERT_EQ(placements.size(), 20u);
    EXPECT_EQ(session->CheckPlacements(placements), 0);
    int onSecond = 0;
    // Sheets are numbered from 0 across the copies of a container, so 1 is the second copy.
    for (const FullNest::ResultPlacement& p : placements)
        onSecond += p.sheet == 1;
    EXPECT_EQ(onSecond, 8);
}

TEST_F(EngineRun, SeparatorIslandsStartAfterTheLastRotationLevelAndStopWithTheRun)
{
    // More squares than the sheet holds: the separator always has something to
    // insert, and must give up its attempt when the run stops.
    AddSquares(100, 14);
    separatorAttemptNs = LongerThanTheTest;
    AddSheet(400, 300);
    session->options.threads = 3;
    // 0.34 of three threads is just over one, which gives one separator and leaves two threads for
    // the other islands.
    session->options.separatorThreadShare = 0.34;
    ASSERT_TRUE(Prepare());
    Start();
    ASSERT_EQ(session->engine->threadSplit().separator, 1);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(WaitFor([&] { return session->engine->separatorsStarted(); }, 20000));
    // The timer starts after the engine does, so it can read slightly less than the full second;
    // 900 ms allows for that.
    EXPECT_GE(t.elapsed(), 900) << "the controller looks once a second";
    // The stop comes a while into the separators' work, as a user's would.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Attempts here outlast the test's own time limit: Stop returns only once
    // the separator has given up its attempt.
    session->Stop();
    EXPECT_EQ(workers.ended.load(), 3);
    EXPECT_EQ(session->CheckPlacements(session->engine->collectPlacements()), 0);
    // The sheet is full with twelve squares. Interrupting an insertion must neither lose one of
    // them nor report a thirteenth.
    EXPECT_EQ(session->engine->snapshot().placed, 12);
}

TEST_F(EngineRun, TheInsertionTestDrawsTheClosestFailureAndKeepsTheResult)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = QDir::currentPath();
    // The picture is written to the current directory, so the test moves into a temporary one.
    // That setting is process-wide and has to be restored for the tests that follow.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString picture = dir.filePath(QStringLiteral("FullNestInsertClosest.png"));

    session->InsertTest(1); // no engine: nothing
    EXPECT_FALSE(QFileInfo::exists(picture));

    AddSquares(100, 14); // two more than the sheet holds
    AddSheet(400, 300);
    ASSERT_TRUE(Prepare());
    Start();
    // The insertion test needs a layout to work on; waiting for twelve ensures the sheet is full
    // and the insertion has to fail.
    ASSERT_TRUE(WaitFor([&] { return !snapshots.empty() && snapshots.back().placed == 12; }));
    session->InsertTest(1);
    EXPECT_EQ(workers.ended.load(), workers.started.load()) << "the engine was stopped first";
    EXPECT_TRUE(QFileInfo::exists(picture)) << "no room for the last two: the closest failure is drawn";
    EXPECT_EQ(session->engine->snapshot().placed, 12) << "the improved layout is not kept";
    EXPECT_EQ(session->engine->collectPlacements().size(), 12u);
    // Leaves the temporary directory before its object goes out of scope, since some platforms
    // cannot delete a directory that is current.
    QDir::setCurrent(home);
}

TEST_F(EngineRun, DeletingARunningSessionReturnsAfterEveryWorkerEnded)
{
    AddSquares(30, 40);
    AddSheet(400, 300);
    session->options.threads = 3;
    ASSERT_TRUE(Prepare());
    Start();
    EXPECT_EQ(workers.started.load(), 3);
    // Destroys the session in mid-run. The counter belongs to the fixture, so it can still be read
    // afterwards.
    session.reset();
    EXPECT_EQ(workers.ended.load(), 3);
}

TEST_F(EngineRun, ASecondSetupStopsAndDestroysTheRunningEngineFirst)
{
    AddSquares(30, 40);
    AddSheet(400, 300);
    ASSERT_TRUE(Prepare());
    Start();
    ASSERT_TRUE(session->engine);
    // An empty job is enough: the old engine has to go whatever becomes of the new setup, and the
    // earlier preparation no longer counts.
    session->Setup(FullNestJob {}, &error);
    EXPECT_FALSE(session->engine);
    EXPECT_FALSE(session->isPrepared());
    EXPECT_EQ(workers.ended.load(), workers.started.load());
}

TEST_F(EngineRun, TheSpareCacheGoesWithTheFirstEngineAndASecondStartBuildsItsOwn)
{
    AddSquares(30, 4);
    AddSquares(20, 4);
    AddSheet(400, 300);
    session->options.clustering = true;
    ASSERT_TRUE(Prepare());
    ASSERT_TRUE(session->spareCache) << "clustering keeps the cache it made";
    // The address is kept for comparison because Start hands the cache to the engine and leaves
    // the session's pointer empty.
    const FullNest::NfpCache* spare = session->spareCache.get();
    Start();
    EXPECT_FALSE(session->spareCache);
    EXPECT_EQ(&session->engine->cache(), spare);
    // The counter runs on over both engines, so the first engine's share is noted before the
    // second adds to it.
    const int firstRun = workers.started.load();
    Start();
    EXPECT_GE(workers.ended.load(), firstRun) << "the first engine was stopped before the second started";
    ASSERT_TRUE(session->engine);
    EXPECT_TRUE(session->engine->isRunning());
}

TEST_F(EngineRun, WithoutClusteringPreparationMakesNoCache)
{
    AddSquares(30, 4);
    AddSheet(400, 300);
    ASSERT_TRUE(Prepare());
    EXPECT_FALSE(session->spareCache);
}

// Preparation fails without a container. Start must then create no engine and queue no snapshot,
// which is why events are processed before the last check.
TEST_F(EngineRun, StartAfterAFailedPreparationDoesNothing)
{
    AddSquares(30, 4); // no container
    EXPECT_FALSE(Prepare());
    Start();
    EXPECT_FALSE(session->engine);
    QCoreApplication::processEvents();
    EXPECT_TRUE(snapshots.empty());
}

// A part that fits nowhere is no preparation error: Prepare succeeds with an empty item list. The
// run starts no worker, yet still reports its end, with both copies in the total and none placed.
TEST_F(EngineRun, NothingToNestFinishesAtOnceWithOneSnapshotOnTheReceiversThread)
{
    AddSquares(500, 2); // fits no orientation of the sheet: unplaceable, no items
    AddSheet(100, 100);
    ASSERT_TRUE(Prepare()) << error.toStdString();
    ASSERT_TRUE(session->prepared.items.empty());
    Start();
    EXPECT_EQ(workers.started.load(), 0);
    ASSERT_TRUE(session->engine);
    EXPECT_TRUE(session->engine->isFinished());
    EXPECT_EQ(session->engine->finishReason(), "nothing to nest");
    // Even though the receiver lives on this very thread, the callback must wait for the event
    // loop, so a caller of Start is not re-entered.
    EXPECT_TRUE(snapshots.empty()) << "the snapshot is queued, not called on the spot";
    QCoreApplication::processEvents();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshotThreads[0], receiver.thread());
    EXPECT_TRUE(snapshots[0].done);
    EXPECT_EQ(snapshots[0].placed, 0);
    EXPECT_EQ(snapshots[0].totalCopies, 2);
}

TEST_F(EngineRun, ThreadCountComesFromTheHardwareWhenNotSet)
{
    AddSquares(30, 10);
    AddSheet(400, 300);
    session->options.threads = 0;
    ASSERT_TRUE(Prepare());
    Start();
    // The fixture reports eight hardware threads whatever the machine has; the engine leaves one
    // of them free.
    EXPECT_EQ(workers.started.load(), 7);
    EXPECT_EQ(session->engine->threadSplit().threads, 7);
}

#if defined(__linux__)
TEST_F(EngineRun, SearchThreadsRunBelowTheThreadThatStartedThem)
{
    AddSquares(30, 10);
    AddSheet(400, 300);
    ASSERT_TRUE(Prepare());
    const int own = OwnNice();
    Start();
    session->Stop();
    // Stop has joined the workers, so the vector can be read without its lock.
    ASSERT_EQ(workers.niceAtEnd.size(), 2u);
    for (const int nice : workers.niceAtEnd)
        EXPECT_EQ(nice, std::min(own + FullNest::WorkerNiceIncrement, 19));
    EXPECT_EQ(OwnNice(), own) << "the GUI thread keeps its priority";
}
#endif

TEST_F(EngineRun, AWorkerThatCannotStartStopsTheRunInsteadOfEscaping)
{
    AddSquares(30, 10);
    AddSheet(400, 300);
    session->options.threads = 4;
    // The first two of four workers start, and the third is refused with an exception from the
    // starter.
    workers.failAt = 2;
    ASSERT_TRUE(Prepare());
    // The exception must be handled inside Start, which then winds up the run: the two workers
    // that did start are joined before it returns, as the counts show.
    EXPECT_NO_THROW(Start());
    EXPECT_EQ(workers.started.load(), 2);
    EXPECT_EQ(workers.ended.load(), 2) << "the started workers are joined";
    ASSERT_TRUE(session->engine);
    EXPECT_TRUE(session->engine->isFinished());
    EXPECT_FALSE(session->engine->isRunning());
    ASSERT_TRUE(WaitFor(
        [&] { return !snapshots.empty() && snapshots.back().stage == 1 && workers.ended == 2; }, 2000));
    EXPECT_FALSE(snapshots.back().done) << "a run that lost its islands is not complete";
}

TEST_F(EngineRun, ProgressComesFromThreadZeroAndTheTwoCallbacksNeverOverlap)
{
    AddSquares(20, 60);
    AddSheet(400, 300);
    session->options.threads = 3;
    ASSERT_TRUE(Prepare());
    // Built directly instead of through the session because this test needs the second callback,
    // for progress, which the fixture's Start does not pass.
    FullNestEngine engine(session->prepared, nullptr);
    engine.setThreadStarter(workers.starter());
    std::atomic<int> inside { 0 };
    std::atomic<bool> overlapped { false };
    std::atomic<int> best { 0 };
    std::vector<std::chrono::steady_clock::time_point> progress; // written by one thread only
    std::atomic<int> progressCount { 0 };
    std::atomic<int> progressThreads { 0 };
    std::thread::id progressThread;
    auto enter = [&] {
        // fetch_add returns the count before the increment, so anything but 0 means another
        // callback is still inside. The sleep that follows stretches each call and makes an
        // overlap more likely to show.
        if (inside.fetch_add(1) != 0) overlapped = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    engine.startEngineThreads(
        [&](const FullNest::EngineSnapshot&) {
            enter();
            ++best;
            --inside;
        },
        [&](const FullNest::EngineSnapshot&) {
            enter();
            // The first call records its thread, and later calls from any other thread are counted
            // as strays. The vector needs no lock as long as that count stays at 0.
            if (progress.empty())
                progressThread = std::this_thread::get_id();
            else if (progressThread != std::this_thread::get_id())
                ++progressThreads;
            progress.push_back(std::chrono::steady_clock::now());
            ++progressCount;
            --inside;
        });
    const auto started = std::chrono::steady_clock::now();
    WaitFor([&] { return progressCount.load() >= 3 && best.load() > 0; }, 20000);
    // The callbacks write to locals that are destroyed before the engine, so the workers have to
    // be finished here. It also makes the progress vector readable from this thread.
    engine.Stop();
    // The bound allows twice the intended rate: a run of 300 ms may report 300 / 50 + 1 = 7 times,
    // where one call per 100 ms would give about three.
    const auto ran
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_FALSE(overlapped.load());
    EXPECT_GT(best.load(), 0);
    EXPECT_EQ(progressThreads.load(), 0) << "only one worker reports progress";
    ASSERT_GE(progress.size(), 3u);
    // At most about every 100 ms over the run. The time between two calls
    // is no measure of it: on a busy machine one snapshot taken late and the
    // next on time reach the callback a few milliseconds apart.
    EXPECT_LE(progress.size(), std::size_t(ran.count() / 50 + 1));
}

// An engine with a stage but idle workers, so that the test offers layouts itself.
class EngineBest : public EngineRun
{
protected:
    // Replaces the fixture's hook before Start, so the engine opens its stage but each worker
    // thread ends at once without running its body. No layout then competes with those the test
    // offers. The stage is copied because offers have to name the stage they belong to.
    void SetUp() override
    {
        AddSquares(100, 3);
        AddSheet(400, 300);
        ASSERT_TRUE(Prepare());
        session->configureEngine = [](FullNestEngine& e) {
            e.setThreadStarter([](std::function<void()>) { return std::thread([] {}); });
        };
        Start();
        engine = session->engine.get();
        ASSERT_TRUE(engine && engine->currentStage());
        stage = *engine->currentStage();
    }
    // Places the items in the given order, each in orientation 0, and returns the individual with
    // its layout filled in. The orientations are sized first because the order is moved away on
    // the next line.
    FullNestEngine::Individual Evaluated(std::vector<int> order, double threshold = 0)
    {
        FullNestEngine::Individual ind;
        ind.orientations.assign(order.size(), 0);
        ind.order = std::move(order);
        FullNest::NfpCacheLocal local(engine->cache(), 1 << 20);
        EXPECT_TRUE(engine->evaluate(ind, stage, local, nullptr, threshold));
        return ind;
    }

    FullNestEngine* engine = nullptr;
    FullNestEngine::Stage stage;
};

TEST_F(EngineBest, ATieKeepsTheFirstAndAStaleStageIsIgnored)
{
    // The two orders place interchangeable squares, so the layouts tie and differ just in which
    // item comes first. That item tells afterwards which of them was kept.
    const FullNestEngine::Individual two = Evaluated({ 0, 1 });
    const FullNestEngine::Individual twoOther = Evaluated({ 1, 0 });
    const FullNestEngine::Individual three = Evaluated({ 0, 1, 2 });
    EXPECT_EQ(engine->evaluations(), 3u);

    engine->offerBest(two, stage);
    engine->offerBest(twoOther, stage);
    EXPECT_EQ(engine->snapshot().current.placements.front().item, two.layout.placements.front().item)
        << "an equal layout does not replace the best";

    FullNestEngine::Stage closed = stage;
    // Any other number makes the offer stale, as when a worker finishes a layout after its stage
    // has closed. The same layout is accepted below under the real stage, so the number alone was
    // the reason.
    closed.number = stage.number + 1;
    engine->offerBest(three, closed);
    EXPECT_EQ(engine->snapshot().placed, 2) << "a result of another stage is ignored, better or not";

    engine->offerBest(three, stage);
    EXPECT_EQ(engine->snapshot().placed, 3);
    EXPECT_EQ(engine->collectPlacements().size(), 3u);
}

TEST_F(EngineBest, ALayoutBelowTheThresholdGetsTheLargestDensity)
{
    // No layout reaches a threshold of 1e12, so the density is set to the largest double instead
    // of a computed value, and an exact comparison is right. With a threshold of 0 the same order
    // gets a real density.
    const FullNestEngine::Individual below = Evaluated({ 0, 1 }, 1e12);
    EXPECT_EQ(below.layout.density, std::numeric_limits<double>::max());
    const FullNestEngine::Individual scored = Evaluated({ 0, 1 }, 0);
    EXPECT_LT(scored.layout.density, std::numeric_limits<double>::max());
}

} // namespace
