/*
 * Drives the nesting engine's stage controller by hand and checks which container copy comes next,
 * when layouts reach the snapshot callback and what closes a stage. A test fills the session with
 * squares and sheets, Run prepares it and starts an engine, then Offer, Advance or a step of the
 * clock does what workers and real time would do. The callback keeps the newest snapshot in a
 * fixture field, which the assertions read straight after the call that should have changed it. A
 * stage is one copy of one container, and its items are what earlier stages left unplaced.
 */
#include "NestingTestRings.h"

#include "nesting/FullNestEngine.h"
#include "nesting/FullNestSession.h"
#include "nesting/NfpCache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using FullNest::FullNestEngine;

namespace {

// Coordinates are integers of a ten-thousandth of a millimetre, so a 100 mm side is 1,000,000
// units long.
constexpr std::int64_t Mm = 10000;
// The test clock and the separator deadlines count nanoseconds, while options.advanceStall is
// given in plain seconds.
constexpr std::int64_t Second = 1'000'000'000;

// Takes millimetres and gives one rectangle with a corner at the origin. Rounding, not truncation,
// keeps a product that lands just below a whole number from losing a unit.
FullNest::Contours RectMm(double w, double h)
{
    return { { testrings::Rect(0, 0, std::llround(w * Mm), std::llround(h * Mm)), {} } };
}

// A prepared problem of squares and sheets, and an engine over it whose workers do
// nothing and whose clock the test moves, so that the test itself offers layouts
// and drives the stage controller.
class Stages : public ::testing::Test
{
protected:
    Stages()
    {
        // With simplification, slot closing and clustering off, a stage's items match the added
        // squares one to one. The item counts below rely on that: 3 + 1 squares must give 4 items.
        session.options.simplify = 0;
        session.options.closeSlots = false;
        session.options.clustering = false;
        session.options.threads = 1;
        session.options.seed = 3;
    }
    // The id is the part's index, so it has to be read before the push. Squares of one call are
    // copies of a single part, while a second call gets its own geometryId.
    void AddSquares(double side, int count)
    {
        FullNest::NestPart p;
        p.id = static_cast<int>(session.parts.size());
        p.geometryId = static_cast<quint64>(100 + p.id);
        p.contours = RectMm(side, side);
        p.count = count;
        session.parts.push_back(std::move(p));
    }
    // The copies value -1 stands for an unlimited number of sheets.
    void AddSheet(double w, double h, int copies)
    {
        FullNest::Container c;
        c.contours = RectMm(w, h);
        c.copies = copies;
        session.containers.push_back(std::move(c));
    }
    // Prepares the session as it stands and puts a fresh engine in place of any earlier one, so
    // parts, sheets and options must be set before the call. The last snapshot and the published
    // count are not reset here.
    void Run()
    {
        QString error;
        ASSERT_TRUE(PrepareNest(session, &error, {})) << error.toStdString();
        engine = std::make_unique<FullNestEngine>(session.prepared, nullptr);
        // The worker body handed in is dropped and a thread that ends at once is returned, so the
        // engine still gets a real thread to join while no search runs beside the test.
        engine->setThreadStarter([](std::function<void()>) { return std::thread([] {}); });
        // Starter and clock go in before startEngineThreads, which would otherwise begin with real
        // workers and real time.
        engine->setClock([this] { return clock.load(); });
        engine->startEngineThreads(
            [this](const FullNest::EngineSnapshot& s) {
                last = s;
                ++published;
            },
            {});
    }
    // The stage's items that fit, placed in stage order, at most count of them;
    // unless held, snapshots are released first, as after the first island's
    // starting population.
    FullNestEngine::Individual Offer(int count = 1 << 20, bool held = false)
    {
        // Holding the shared pointer keeps this stage alive for the whole call, even if the engine
        // moves on to another one.
        const std::shared_ptr<const FullNestEngine::Stage> stage = engine->currentStage();
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // function that returns an Individual.
        EXPECT_TRUE(stage);
        FullNestEngine::Individual ind;
        if (!stage) return ind;
        // The default count of 1 << 20 is far above any item list here, so the minimum makes it
        // mean the whole stage.
        ind.order.assign(stage->items.begin(),
            stage->items.begin() + std::min<std::ptrdiff_t>(count, std::ssize(stage->items)));
        ind.orientations.assign(ind.order.size(), 0);
        FullNest::NfpCacheLocal local(engine->cache(), 1 << 20);
        // Evaluation fills in ind.layout. An item that does not fit is left out of the placements
        // without failing the call, as with the 200 mm square on a 100 mm sheet.
        EXPECT_TRUE(engine->evaluate(ind, *stage, local, nullptr, 0));
        // The release comes before the offer, so that an improvement is published during
        // offerBest. Repeating it for a stage already released has no effect.
        if (!held) engine->releaseSnapshots(*stage);
        engine->offerBest(ind, *stage);
        return ind;
    }
    // (container, copy) of the running stage; (-1, -1) when the run has ended.
    std::pair<int, int> At() const
    {
        const auto s = engine->currentStage();
        return s ? std::pair { s->container, s->copy } : std::pair { -1, -1 };
    }
    // Closes the running stage whether or not a layout was offered. The number is passed along
    // because the engine ignores a completion that names a stage no longer running.
    void Advance()
    {
        const auto s = engine->currentStage();
        ASSERT_TRUE(s);
        engine->completeStage(s->number);
    }

    // Declared before the engine, so it is destroyed after it: the engine works on
    // session.prepared, and a change made there after Run still reaches it.
    FullNestSession session;
    std::unique_ptr<FullNestEngine> engine;
    // Time stands still until a test adds to this value.
    std::atomic<std::int64_t> clock { 1000 * Second };
    FullNest::EngineSnapshot last;
    // Counts callback calls, which lets a test show that a call published nothing.
    int published = 0;
};

TEST_F(Stages, CopiesFollowWhileTheyPlaceSomethingAndAnEmptyCopyMovesOn)
{
    // The first three stages each put one 100 mm square on a copy of the small sheet. Stage 4 is a
    // copy on which the 200 mm square does not fit, so container 1 opens as stage 5 and takes it.
    AddSquares(100, 3);
    AddSquares(200, 1); // too large for the small sheet
    AddSheet(100, 100, -1);
    AddSheet(300, 300, 1);
    Run();
    ASSERT_EQ(At(), std::pair(0, 0));
    EXPECT_EQ(engine->currentStage()->items.size(), 4u);
    for (int copy = 1; copy <= 3; ++copy) {
        Offer();
        ASSERT_EQ(last.current.placements.size(), 1u) << "a 100 mm sheet holds one square";
        Advance();
        EXPECT_EQ(At(), std::pair(0, copy))
            << "an unlimited sheet gets a new copy while each places something";
    }
    EXPECT_EQ(engine->currentStage()->items.size(), 1u) << "only the large square is left";
    Offer();
    EXPECT_TRUE(last.current.placements.empty());
    Advance();
    EXPECT_EQ(At(), std::pair(1, 0)) << "an empty copy moves on to the next container";
    EXPECT_EQ(last.finished.size(), 3u) << "the empty copy is no finished result";
    EXPECT_EQ(last.stage, 5);
    Offer();
    Advance();
    EXPECT_EQ(At(), std::pair(-1, -1));
    EXPECT_TRUE(engine->isFinished());
    EXPECT_TRUE(last.done);
    EXPECT_TRUE(last.unplaced.empty());
    EXPECT_EQ(last.placed, 4);
    EXPECT_EQ(engine->collectPlacements().size(), 4u);
    const int before = published;
    // Stage 5 has already ended the run, so this repeats a completion that was handled before.
    engine->completeStage(5);
    EXPECT_EQ(published, before) << "a stale stage number does nothing";
}

// Whichever island finishes first, callers never see a layout worse than the
// first island's starting population: better ones found before it are held back.
TEST_F(Stages, SnapshotsWaitForTheFirstIslandsStartingPopulation)
{
    AddSquares(100, 3);
    AddSheet(300, 300, 1);
    Run();
    // The third offer is worse than the second, so the two placements expected after the release
    // show that the best is held, not the latest.
    Offer(1, true);
    Offer(2, true);
    Offer(1, true);
    EXPECT_EQ(published, 0);
    engine->releaseSnapshots(*engine->currentStage());
    ASSERT_EQ(published, 1);
    EXPECT_EQ(last.current.placements.size(), 2u) << "the best held back goes out";
    engine->releaseSnapshots(*engine->currentStage());
    EXPECT_EQ(published, 1) << "released once";
    Offer(3, true);
    ASSERT_EQ(published, 2);
    EXPECT_EQ(last.current.placements.size(), 3u);
}

TEST_F(Stages, AStageClosedBeforeItsReleaseStillPublishesAndLaterStagesDoNotWait)
{
    // The sheet holds one square, so the second square keeps a second stage open after the first
    // is closed.
    AddSquares(100, 2);
    AddSheet(100, 100, -1);
    Run();
    Offer(1, true);
    EXPECT_EQ(published, 0);
    // Closing the stage does the publishing that no release had done. The next held offer goes out
    // at once, which takes the count to 2.
    Advance();
    EXPECT_EQ(published, 1);
    Offer(1, true);
    EXPECT_EQ(published, 2);
}

TEST_F(Stages, MigrationTakesOnlyASearchBestOfTheSameKindThatBeatsTheIsland)
{
    AddSquares(100, 3);
    AddSheet(300, 300, 1);
    Run();
    // The island's poor layout, with one of three squares placed. It is made once and reused in
    // each case below.
    const FullNestEngine::Individual weak = Offer(1);
    using Source = FullNestEngine::ImprovementSource;
    struct Case
    {
        const char* what;
        int bestKind;
        Source source;
        bool fromSearch;
        int islandKind;
        int stageNumber; // 0: the running stage
        bool islandHasTheBest;
        bool migrates;
    };
    const Case cases[] = {
        { "single parts to single parts", 0, Source::Crossover, true, 0, 0, false, true },
        { "clusters to clusters", 1, Source::Crossover, true, 1, 0, false, true },
        { "single parts to clusters", 0, Source::Crossover, true, 1, 0, false, false },
        { "clusters to single parts", 1, Source::Crossover, true, 0, 0, false, false },
        { "a separator's best", 0, Source::InsertSeparate, false, 0, 0, false, false },
        { "an island as good as the best", 0, Source::Crossover, true, 0, 0, true, false },
        { "an island of a closed stage", 0, Source::Crossover, true, 0, 99, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine per case starts without a best, so the kind and source offered by one case
        // cannot affect the next.
        Run();
        const auto running = engine->currentStage();
        FullNestEngine::Individual best;
        best.order = running->items;
        best.orientations.assign(best.order.size(), 0);
        FullNest::NfpCacheLocal local(engine->cache(), 1 << 20);
        ASSERT_TRUE(engine->evaluate(best, *running, local, nullptr, 0));
        engine->offerBest(best, *running, c.bestKind, c.source, c.fromSearch);
        FullNestEngine::Individual worst = weak;
        const FullNest::Layout& islandBest = c.islandHasTheBest ? best.layout : weak.layout;
        // No stage has number 99, so that case looks like an island still working on a stage that
        // has closed.
        const int number = c.stageNumber ? c.stageNumber : running->number;
        EXPECT_EQ(engine->takeMigrant(c.islandKind, number, islandBest, worst), c.migrates);
        // A successful call overwrites worst with the best's order and layout. A refused one must
        // leave the weak individual as it was, with its one placement.
        EXPECT_EQ(worst.order, c.migrates ? best.order : weak.order);
        EXPECT_EQ(worst.layout.placements.size(), c.migrates ? 3u : 1u);
    }
}

TEST_F(Stages, SeparatorsWaitWithoutABestOrWithEverythingPlacedAndTryForTenSeconds)
{
    AddSquares(100, 3);
    AddSheet(300, 300, 1);
    Run();
    const auto stage = engine->currentStage();
    // Offer places items in stage order, so this layout leaves out exactly the last of the three.
    const FullNest::Layout two = Offer(2).layout;
    const FullNest::Layout all = Offer(3).layout;
    FullNest::Layout elsewhere = two;
    // Same placements, but labelled with a container other than the stage's, so the plan must not
    // build on them.
    elsewhere.container = stage->container + 1;
    const FullNest::Layout none;
    const std::int64_t now = 5 * Second;
    struct Case
    {
        const char* what;
        const FullNest::Layout* best;
        int waitMs;
        std::size_t inserts;
    };
    const Case cases[] = {
        { "no best yet", nullptr, 20, 0 },
        { "a best placing nothing", &none, 20, 0 },
        { "a best on another container", &elsewhere, 20, 0 },
        { "everything placed", &all, 100, 0 },
        { "one part left", &two, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The time is an argument here, so the deadline follows from it and not from the fixture's
        // clock: 5 s plus 10 s gives 15 s.
        const FullNestEngine::SeparatorPlan plan = engine->planSeparatorAttempt(*stage, c.best, now);
        EXPECT_EQ(plan.waitMs, c.waitMs);
        ASSERT_EQ(plan.insert.size(), c.inserts);
        if (c.waitMs == 0) {
            EXPECT_EQ(plan.deadlineNs - now, 10 * Second) << "an attempt stops after 10 s";
            EXPECT_EQ(plan.insert.front(), stage->items.back()) << "the part the best leaves out";
        }
    }
}

TEST_F(Stages, UnusableContainersAreNeverChosen)
{
    AddSquares(50, 2);
    AddSheet(300, 300, 1);
    AddSheet(300, 300, 1);
    AddSheet(200, 200, 1);
    QString error;
    // The steps of Run are spelled out because the prepared containers must be changed after
    // preparation and before the engine picks its first stage.
    ASSERT_TRUE(PrepareNest(session, &error, {}));
    ASSERT_EQ(session.prepared.containers.size(), 3u);
    // Two ways to be unusable: no copies left, and no free region to place anything in. Container
    // 2 is the first that remains.
    session.prepared.containers[0].copies = 0;
    session.prepared.containers[1].freeRegion.clear();
    engine = std::make_unique<FullNestEngine>(session.prepared, nullptr);
    engine->setThreadStarter([](std::function<void()>) { return std::thread([] {}); });
    engine->startEngineThreads([this](const FullNest::EngineSnapshot& s) { last = s; }, {});
    EXPECT_EQ(At(), std::pair(2, 0));
    // Nothing placed on the last usable one: the run ends with both squares left.
    Advance();
    EXPECT_EQ(At(), std::pair(-1, -1));
    EXPECT_EQ(last.unplaced.size(), 2u);
    EXPECT_TRUE(last.done);
}

TEST_F(Stages, TheStallTimeAndTheFillTargetCloseOnlyAStageWithSomethingLeftAndANextContainer)
{
    struct Case
    {
        const char* what;
        double stall;
        double target;
        int squares; // 100 mm squares; a 400 x 300 sheet holds 12
        // A 100 mm square covers 10,000 of the sheet's 120,000 square mm, so three offered squares
        // fill exactly 0.25. That meets a target of 0.25 and misses 0.26.
        int copies;
        int offered; // squares in the offered best
        std::int64_t wait; // seconds after the best
        bool closes;
    };
    const Case cases[] = {
        { "stall reached", 5, 0, 20, 2, 3, 5, true },
        { "stall not yet", 5, 0, 20, 2, 3, 4, false },
        { "stall off", 0, 0, 20, 2, 3, 100000, false },
        { "stall with everything placed", 5, 0, 5, 2, 5, 100, false },
        { "stall on the last copy", 5, 0, 20, 1, 3, 100, false },
        { "fill target reached", 0, 0.25, 20, 2, 3, 0, true },
        { "fill target not reached", 0, 0.26, 20, 2, 3, 0, false },
        { "fill target with everything placed", 0, 0.25, 3, 2, 3, 0, false },
        { "fill target on the last copy", 0, 0.25, 20, 1, 3, 0, false },
    };
    for (const Case& c : cases) {
        // One session serves the whole loop, so parts and sheets of the previous case must go, and
        // both options are set anew.
        session.parts.clear();
        session.containers.clear();
        session.options.advanceStall = c.stall;
        session.options.autoAdvance = c.target;
        AddSquares(100, c.squares);
        AddSheet(400, 300, c.copies);
        Run();
        Offer(c.offered);
        // The stall time runs from the offered best: with a stall of 5, a wait of 5 s closes the
        // stage and 4 s does not.
        clock += c.wait * Second;
        engine->checkStall();
        // Stages count from 1, so 2 means the first one was closed.
        const int stage = engine->stageNumber();
        EXPECT_EQ(stage == 2, c.closes) << c.what;
        if (c.closes) {
            EXPECT_EQ(At(), std::pair(0, 1)) << c.what;
            ASSERT_EQ(last.finished.size(), 1u) << c.what;
            EXPECT_EQ(last.finished[0].placements.size(), static_cast<std::size_t>(c.offered)) << c.what;
            // The next stage gets only what the finished one left: 20 squares less 3 offered are
            // 17.
            EXPECT_EQ(engine->currentStage()->items.size(), static_cast<std::size_t>(c.squares - c.offered))
                << c.what;
        }
        engine.reset();
    }
}

TEST_F(Stages, WhetherTheUserCanMoveOn)
{
    struct Case
    {
        const char* what;
        int squares;
        std::vector<int> copies; // one 400 x 300 sheet each
        int offered;
        bool allSheets;
        bool can;
    };
    const Case cases[] = {
        { "another copy allowed", 20, { 2 }, 3, false, true },
        { "unlimited copies", 20, { -1 }, 3, false, true },
        { "the last copy of the last container", 20, { 1 }, 3, false, false },
        { "the last copy but a later container", 20, { 1, 1 }, 3, false, true },
        { "everything placed", 5, { 2 }, 5, false, false },
        { "no best yet", 20, { 2 }, 0, false, true },
        { "every sheet in one layout", 20, { 2 }, 3, true, false },
    };
    // Moving on takes an item left over, a further copy or container, and sheets that are not
    // filled together in one layout. A best is not required, so offered = 0 skips the offer.
    for (const Case& c : cases) {
        session.parts.clear();
        session.containers.clear();
        session.options.allSheets = c.allSheets;
        AddSquares(100, c.squares);
        for (const int n : c.copies)
            AddSheet(400, 300, n);
        Run();
        if (c.offered > 0) Offer(c.offered);
        EXPECT_EQ(engine->canAdvance(), c.can) << c.what;
        engine.reset();
    }
}

TEST_F(Stages, TheRotationControllerOpensALevelASecondAndThenTheSeparators)
{
    AddSquares(100, 4);
    AddSheet(400, 300, 2);
    session.options.threads = 3;
    // A share of 0.34 of three threads is 1.02, which gives one separator thread; the last phase
    // checked below needs one.
    session.options.separatorThreadShare = 0.34;
    Run();
    ASSERT_EQ(engine->threadSplit().separator, 1);
    session.prepared.rotationLevels = 3;
    // Each row is a time step and the level and separator state expected after it. The steps add
    // up: one nanosecond short of a second changes nothing, and the next nanosecond opens level 1.
    // With levels 0 to 2 open, a further second starts the separators, and after that nothing is
    // left to change.
    const std::pair<std::int64_t, std::pair<int, bool>> steps[] = {
        { Second - 1, { 0, false } },
        { 1, { 1, false } },
        { Second / 2, { 1, false } },
        { Second, { 2, false } },
        { Second, { 2, true } },
        { Second * 5, { 2, true } },
    };
    for (const auto& [dt, want] : steps) {
        clock += dt;
        engine->advanceRotation();
        EXPECT_EQ(engine->rotationLevel(), want.first);
        EXPECT_EQ(engine->separatorsStarted(), want.second);
    }
    EXPECT_EQ(engine->snapshot().rotationLevel, 2);

    // One level and no separator threads: nothing ever changes.
    engine.reset();
    // The share is set before Run, since the split into thread roles depends on it.
    session.options.separatorThreadShare = 0;
    Run();
    session.prepared.rotationLevels = 1;
    for (int i = 0; i < 4; ++i) {
        clock += 2 * Second;
        engine->advanceRotation();
    }
    EXPECT_EQ(engine->rotationLevel(), 0);
    EXPECT_FALSE(engine->separatorsStarted());
}

TEST(SeparatorSeeds, ThreadsOfOneSeedDifferBy7919PerIndex)
{
    EXPECT_EQ(FullNestEngine::SeparatorSeed(5, 3), 5u + 3u * 7919u);
    EXPECT_EQ(FullNestEngine::SeparatorSeed(5, 4) - FullNestEngine::SeparatorSeed(5, 3), 7919u);
    // Unsigned arithmetic wraps modulo 2^32: 0xFFFFFFFF + 7919 leaves 7918.
    EXPECT_EQ(FullNestEngine::SeparatorSeed(0xFFFFFFFFu, 1), 7918u) << "the counter wraps";
}

} // namespace
