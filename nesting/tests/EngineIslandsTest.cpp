#include "NestingTestRings.h"

#include "nesting/FullNestEngine.h"
#include "nesting/FullNestSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using FullNest::FullNestEngine;
using Source = FullNest::FullNestEngine::ImprovementSource;

namespace {

constexpr std::int64_t Mm = 10000;

// Eight squares of different sizes on a roomy sheet, no clustering and no separator
// islands, and an engine run until its islands have bred the children asked for.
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
    // False when the islands did not breed that many children in time.
    bool Run(std::uint64_t children)
    {
        QString error;
        EXPECT_TRUE(PrepareNest(session, &error, {})) << error.toStdString();
        engine = std::make_unique<FullNestEngine>(session.prepared, nullptr);
        engine->startEngineThreads({}, {});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Children() < children && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        engine->Stop();
        return Children() >= children;
    }
    std::uint64_t Children() const
    {
        return engine->offers(Source::Crossover) + engine->offers(Source::RandomRestart);
    }

    FullNestSession session;
    std::unique_ptr<FullNestEngine> engine;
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
        ASSERT_TRUE(Run(40u * static_cast<std::uint64_t>(c.threads))) << c.threads;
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
    ASSERT_TRUE(Run(200));
    EXPECT_EQ(engine->offers(Source::RandomRestart), 0u);
    engine.reset();
    session.options.restartPercent = 100;
    ASSERT_TRUE(Run(200));
    EXPECT_EQ(engine->offers(Source::Crossover), 0u);
    EXPECT_GE(engine->snapshot().placed, 8) << "random restarts still find a layout of everything";
}

} // namespace
