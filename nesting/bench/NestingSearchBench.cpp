// The search core on the published strip instances (SHIRTS and DAGLI), one thread:
// evaluations per second with a warm no-fit-polygon cache, what a child that reuses
// its parent's leading placements costs against a full evaluation, the shared
// cache's hit rate after warm-up and a cache-front hit against a shared lookup; the
// density of the best of the five seeds and 2000 bred children against the
// bottom-left fill, at the fill's own time and at the end; and how long clustering
// SHIRTS takes against its budget.
//
// The instances are read from $QM_NESTING_SETS or ../shared/nesting-sets; an absent
// file is skipped and named.

#include "nesting/ContourHelpers.h"
#include "nesting/EngineOperations.h"
#include "nesting/GeneticOperators.h"
#include "nesting/NfpCache.h"
#include "nesting/bench/BenchProblem.h"
#include "nesting/bench/BottomLeftFill.h"
#include "nesting/bench/NestingSets.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

using namespace nestbench;
using FullNest::FullNestEngine;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The machine is shared: what one evaluation costs is measured in this thread's CPU
// time, not in wall time.
double ThreadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The instance on a strip twice as long as the pieces need, pushed left.
FullNest::PreparedNest Prepare(const NestingInstance& instance)
{
    return PrepareInstance(
        instance, { std::llround(2 * instance.PieceArea() / static_cast<double>(instance.height)) });
}

struct Search
{
    double seconds = 0;
    int evaluations = 0;
    double childSeconds = 0;
    int children = 0;
    // Every fourth child also placed without its parent: what the reuse saves on
    // that very child, apart from how hard bred orders are against random ones.
    double sampledSeconds = 0;
    double sampledAfresh = 0;
    double sampledWall = 0; // left out of the search's own time
    FullNest::EvaluationStats childStats; // placements reused and placed anew by children
    double bestDensity = 0;
    double densityAt = 0; // best density when `at` seconds had passed (0: none evaluated by then)
    int placedAll = 0;
};

// Five seeds, then `children` children of rank-picked parents, each evaluated with
// its first parent's common prefix reused; the population keeps the best ten.
Search Run(const FullNest::PreparedNest& p, FullNest::NfpCacheLocal& cache, std::int64_t height, int children,
    double at, std::uint32_t seed)
{
    Search s;
    std::mt19937 rng(seed);
    std::vector<int> items(p.items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = static_cast<int>(i);
    std::vector<FullNestEngine::Individual> population;
    const auto t0 = Clock::now();
    const auto note = [&](const FullNestEngine::Individual& i) {
        ++s.evaluations;
        const double d = StripDensity(p, i.layout, height);
        if (static_cast<int>(i.layout.placements.size()) == static_cast<int>(items.size()))
            s.bestDensity = std::max(s.bestDensity, d);
        if (SecondsSince(t0) - s.sampledWall <= at) s.densityAt = s.bestDensity;
    };
    for (int kind = 0; kind < 5; ++kind) {
        FullNestEngine::Individual i = FullNest::MakeSeedIndividual(p, items, kind, rng, 0);
        p.placeSequence(cache, 0, i.order, i.orientations, i.layout, {}, nullptr, nullptr, 0, 0);
        note(i);
        population.push_back(std::move(i));
    }
    FullNest::SortPopulation(population);
    for (int c = 0; c < children; ++c) {
        const int n = static_cast<int>(population.size());
        const int first = FullNest::PickParentIndex(n, rng, -1);
        const int second = FullNest::PickParentIndex(n, rng, first);
        const FullNestEngine::Individual& a = population[static_cast<std::size_t>(first)];
        FullNestEngine::Individual child
            = FullNest::crossover(a, population[static_cast<std::size_t>(second)], rng);
        FullNest::mutate(child, p, rng, 10, 0);
        const double tc = ThreadSeconds();
        p.placeSequence(cache, 0, child.order, child.orientations, child.layout, {}, &s.childStats, &a.layout,
            FullNest::CommonPrefix(child, a), 0);
        const double spent = ThreadSeconds() - tc;
        s.childSeconds += spent;
        if (s.children % 4 == 0) {
            FullNest::Layout afresh;
            const auto wall = Clock::now();
            const double ta = ThreadSeconds();
            p.placeSequence(cache, 0, child.order, child.orientations, afresh, {}, nullptr, nullptr, 0, 0);
            s.sampledAfresh += ThreadSeconds() - ta;
            s.sampledSeconds += spent;
            s.sampledWall += SecondsSince(wall);
        }
        ++s.children;
        note(child);
        if (population.size() < 10) {
            population.push_back(std::move(child));
        } else if (FullNest::LayoutBetter(child.layout, population.back().layout)) {
            population.back() = std::move(child);
        }
        FullNest::SortPopulation(population);
    }
    s.seconds = SecondsSince(t0) - s.sampledWall;
    return s;
}

void ReportSearch(benchmark::State& state, const NestingInstance& instance)
{
    const FullNest::PreparedNest p = Prepare(instance);
    FullNest::NfpCache cache(p);
    FullNest::NfpCacheLocal local(cache, 256u << 20);
    const BlfResult blf = BottomLeftFill(instance);

    Run(p, local, instance.height, 300, 0, 1); // warm-up
    const FullNest::NfpCacheStats warm = cache.stats();

    // A full evaluation of random individuals with the warm cache.
    std::mt19937 rng(9);
    std::vector<int> items(p.items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = static_cast<int>(i);
    double fullSeconds = 0;
    constexpr int FullSamples = 50;
    for (int k = 0; k < FullSamples; ++k) {
        FullNestEngine::Individual i = FullNest::MakeRandomIndividual(p, items, rng, 0);
        const double t0 = ThreadSeconds();
        p.placeSequence(local, 0, i.order, i.orientations, i.layout, {}, nullptr, nullptr, 0, 0);
        fullSeconds += ThreadSeconds() - t0;
    }

    Search s;
    for (auto _ : state)
        s = Run(p, local, instance.height, 2000, blf.seconds, 2);
    const FullNest::NfpCacheStats after = cache.stats();
    const double hits = static_cast<double>(after.hits - warm.hits);
    const double lookups = hits + static_cast<double>(after.misses - warm.misses);

    // A hit on the thread's front against the shared table, for one pair.
    constexpr int Lookups = 200000;
    auto t0 = Clock::now();
    for (int k = 0; k < Lookups; ++k)
        benchmark::DoNotOptimize(local.noFit(0, 0, 1, 0));
    const double localNs = SecondsSince(t0) * 1e9 / Lookups;
    t0 = Clock::now();
    for (int k = 0; k < Lookups; ++k)
        benchmark::DoNotOptimize(cache.noFit(0, 0, 1, 0));
    const double sharedNs = SecondsSince(t0) * 1e9 / Lookups;

    state.counters["evaluations_per_s"] = s.evaluations / s.seconds;
    state.counters["child_cost"] = (s.childSeconds / s.children) / (fullSeconds / FullSamples);
    state.counters["child_cost_own"] = s.sampledAfresh > 0 ? s.sampledSeconds / s.sampledAfresh : 0;
    // What the child cost can save at most: the share of its genes the prefix covers.
    const double genes = static_cast<double>(s.childStats.reused + s.childStats.attempted);
    state.counters["child_reused_share"] = genes > 0 ? static_cast<double>(s.childStats.reused) / genes : 0;
    state.counters["shared_hit_rate"] = lookups > 0 ? hits / lookups : 1;
    state.counters["local_hit_ns"] = localNs;
    state.counters["shared_hit_ns"] = sharedNs;
    state.counters["density"] = s.bestDensity;
    state.counters["density_at_blf_time"] = s.densityAt;
    state.counters["search_s"] = s.seconds;
    state.counters["blf_density"] = blf.density;
    state.counters["blf_s"] = blf.seconds;
}

void ReportClustering(benchmark::State& state, const NestingInstance& instance)
{
    double seconds = 0;
    int made = 0;
    for (auto _ : state) {
        FullNest::PreparedNest p = Prepare(instance);
        p.options.clustering = true;
        FullNest::NfpCache cache(p);
        const auto t0 = Clock::now();
        made = p.clusterParts(cache);
        seconds = SecondsSince(t0);
    }
    state.counters["cluster_items"] = made;
    state.counters["clustering_ms"] = seconds * 1000;
    state.counters["budget_ms"] = FullNest::EngineOptions {}.clusterTimeBudgetMs;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const std::string name : { "shirts", "dagli" }) {
        NestingInstance instance;
        if (!LoadPublishedOrSkip(NestingSetsFolder(), name, "Search/" + name, instance)) continue;
        benchmark::RegisterBenchmark(
            ("Search/" + name).c_str(), [instance](benchmark::State& s) { ReportSearch(s, instance); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (name == "shirts")
            benchmark::RegisterBenchmark(
                "Clustering/shirts", [instance](benchmark::State& s) { ReportClustering(s, instance); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
