#include "NestingTestRings.h"

#include "nesting/FullNestEngine.h"
#include "nesting/FullNestSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using FullNest::FullNestEngine;
using Source = FullNest::FullNestEngine::ImprovementSource;

namespace {

constexpr std::int64_t Mm = 10000;

// Eight squares of different sizes on a roomy sheet, no clustering and no separator
// islands, and an engine run until its islands have bred the children asked for,
// or until each has its starting population.
class Islands : public ::testing::Test
{
protected:
    Islands()
    {
        session.options.simplify = 0;
        session.options.closeSlots = false;
        session.options.clustering = false;
        session.options.separatorThreadShare = 0;
        session.options.seed = 11;
        for (int i = 0; i < 8; ++i) {
            FullNest::NestPart p;
            p.id = i;
            p.geometryId = static_cast<quint64>(100 + i);
            const std::int64_t side = (20 + 5 * i) * Mm;
            p.contours = { { testrings::Rect(0, 0, side, side), {} } };
            session.parts.push_back(std::move(p));
        }
        FullNest::Container c;
        c.contours = { { testrings::Rect(0, 0, 500 * Mm, 500 * Mm), {} } };
        session.containers.push_back(std::move(c));
    }
    // Runs the engine until its islands have bred that many children, however
    // long a busy machine takes.
    void Run(std::uint64_t children)
    {
        QString error;
        EXPECT_TRUE(PrepareNest(session, &error, {})) << error.toStdString();
        engine = std::make_unique<FullNestEngine>(session.prepared, nullptr);
        engine->startEngineThreads({}, {});
        while (Children() < children)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        engine->Stop();
    }
    std::uint64_t Children() const
    {
        return engine->offers(Source::Crossover) + engine->offers(Source::RandomRestart);
    }
    // Runs the engine until every island has its starting population, its
    // seeds and their mutants offered: the engine shows its first layout
    // only then. However long a busy machine keeps an island from its
    // seeds, the counts are whole once that layout is shown.
    void RunUntilEveryIslandStarted()
    {
        QString error;
        EXPECT_TRUE(PrepareNest(session, &error, {})) << error.toStdString();
        engine = std::make_unique<FullNestEngine>(session.prepared, nullptr);
        shown = false;
        engine->startEngineThreads(
            [this](const FullNest::EngineSnapshot&) {
                std::lock_guard guard(lock);
                shown = true;
                firstShown.notify_all();
            },
            {});
        {
            std::unique_lock guard(lock);
            firstShown.wait(guard, [this] { return shown; });
        }
        engine->Stop();
    }

    FullNestSession session;
    std::unique_ptr<FullNestEngine> engine;
    std::mutex lock;
    std::condition_variable firstShown;
    bool shown = false;
};

TEST_F(Islands, SeedKindsAreSharedOutAndPopulationsFilledWithMutants)
{
    struct Case
    {
        int threads;
        int population;
        std::uint64_t seeds; // the five seed kinds, plus a random start per island beyond five
        std::uint64_t mutants;
    };
    const Case cases[] = {
        { 1, 10, 5, 5 }, // one island builds every kind
        { 2, 1, 5, 1 }, // kinds 0, 2, 4 and 1, 3; a population below 3 counts 3
        { 5, 2, 5, 10 }, // one kind each
        { 7, 3, 7, 14 }, // two islands start from a random order
    };
    for (const Case& c : cases) {
        session.options.threads = c.threads;
        session.options.populationSize = c.population;
        RunUntilEveryIslandStarted();
        EXPECT_EQ(engine->offers(Source::Seed), c.seeds) << c.threads << " threads";
        EXPECT_EQ(engine->offers(Source::SeedMutant), c.mutants) << c.threads << " threads";
        EXPECT_EQ(engine->offers(Source::InsertSeparate), 0u);
        engine.reset();
    }
}

TEST_F(Islands, RestartShareNoneAndAll)
{
    session.options.threads = 2;
    session.options.restartPercent = 0;
    Run(200);
    EXPECT_EQ(engine->offers(Source::RandomRestart), 0u);
    engine.reset();
    session.options.restartPercent = 100;
    Run(200);
    EXPECT_EQ(engine->offers(Source::Crossover), 0u);
    EXPECT_GE(engine->snapshot().placed, 8) << "random restarts still find a layout of everything";
}

} // namespace
