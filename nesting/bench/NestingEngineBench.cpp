// The whole engine, islands and separators on their threads, on the published strip
// instances (SHIRTS and DAGLI pushed left into a strip) with 1, 4 and 8 threads for
// 10 and 60 seconds: the strip density (placed area / strip height x used length)
// of the best layout against the bottom-left fill, when the first best arrived and
// how dense it was, and evaluations per second (on 4 and 8 threads also against one
// thread of the same run length). The seeded jigsaws on their own sheet: the share
// filled against the fill's. And how long Stop takes on SHIRTS drawn ten times with
// 8 threads.
//
// The instances are read from $QM_NESTING_SETS or ../shared/nesting-sets; an absent
// file (the DIGHE jigsaws are not in the set) is skipped and named.

#include "nesting/FullNestEngine.h"
#include "nesting/bench/BenchProblem.h"
#include "nesting/bench/BottomLeftFill.h"
#include "nesting/bench/NestingSets.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

using namespace nestbench;
using FullNest::FullNestEngine;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Evaluations per second of one-thread runs, by instance and run length.
std::map<std::string, double>& OneThreadRates()
{
    static std::map<std::string, double> rates;
    return rates;
}

struct Outcome
{
    double firstSeconds = -1; // until the first best with a placement
    double firstDensity = 0;
    double lowestAfterFirst = 1e300;
    double density = 0; // of the last best
    double evaluationsPerSecond = 0;
};

// Runs the engine for the time given; density measures each best layout.
template<class Density>
Outcome RunEngine(FullNest::PreparedNest& p, int threads, double seconds, Density density)
{
    p.options.threads = threads;
    p.options.seed = 17;
    FullNestEngine engine(p, nullptr);
    Outcome out;
    std::mutex lock;
    const auto t0 = Clock::now();
    engine.startEngineThreads(
        [&](const FullNest::EngineSnapshot& s) {
            const FullNest::Layout& l
                = s.current.placements.empty() && !s.finished.empty() ? s.finished.back() : s.current;
            if (l.placements.empty()) return;
            const double d = density(l);
            std::lock_guard g(lock);
            if (out.firstSeconds < 0) {
                out.firstSeconds = SecondsSince(t0);
                out.firstDensity = d;
            }
            out.lowestAfterFirst = std::min(out.lowestAfterFirst, d);
            out.density = d;
        },
        {});
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double ran = SecondsSince(t0);
    engine.Stop();
    out.evaluationsPerSecond = static_cast<double>(engine.evaluations()) / ran;
    return out;
}

void ReportStrip(benchmark::State& state, const NestingInstance& instance, int threads, double seconds)
{
    const BlfResult blf = BottomLeftFill(instance);
    FullNest::PreparedNest p = PrepareInstance(
        instance, { std::llround(2 * instance.PieceArea() / static_cast<double>(instance.height)) });
    Outcome o;
    for (auto _ : state)
        o = RunEngine(p, threads, seconds,
            [&](const FullNest::Layout& l) { return StripDensity(p, l, instance.height); });
    const std::string key = instance.name + "/" + std::to_string(static_cast<int>(seconds));
    if (threads == 1) OneThreadRates()[key] = o.evaluationsPerSecond;
    state.counters["density"] = o.density;
    state.counters["blf_density"] = blf.density;
    state.counters["density_over_blf"] = blf.density > 0 ? o.density / blf.density : 0;
    state.counters["first_best_s"] = o.firstSeconds;
    state.counters["first_density"] = o.firstDensity;
    state.counters["lowest_after_first"] = o.lowestAfterFirst < 1e300 ? o.lowestAfterFirst : 0;
    state.counters["evaluations_per_s"] = o.evaluationsPerSecond;
    const auto one = OneThreadRates().find(key);
    if (threads > 1 && one != OneThreadRates().end() && one->second > 0)
        state.counters["evaluations_vs_1_thread"] = o.evaluationsPerSecond / one->second;
}

void ReportSheet(benchmark::State& state, const NestingInstance& instance, double seconds)
{
    const BlfResult blf = BottomLeftFill(instance);
    FullNest::PreparedNest p = PrepareInstance(instance, {});
    Outcome o;
    for (auto _ : state)
        o = RunEngine(p, 4, seconds, [&](const FullNest::Layout& l) { return SheetFill(p, l); });
    state.counters["filled"] = o.density;
    state.counters["blf_filled"] = blf.density;
    state.counters["first_best_s"] = o.firstSeconds;
}

void ReportStop(benchmark::State& state, NestingInstance instance)
{
    for (PieceType& piece : instance.pieces)
        piece.demand *= 10;
    FullNest::PreparedNest p = PrepareInstance(
        instance, { std::llround(2 * instance.PieceArea() / static_cast<double>(instance.height)) });
    p.options.threads = 8;
    p.options.seed = 5;
    double stopMs = 0;
    for (auto _ : state) {
        FullNestEngine engine(p, nullptr);
        engine.startEngineThreads({}, {});
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const auto t0 = Clock::now();
        engine.Stop();
        stopMs = SecondsSince(t0) * 1000;
    }
    state.counters["stop_ms"] = stopMs;
    state.counters["copies"] = instance.Copies();
}

void Once(benchmark::internal::Benchmark* b)
{
    b->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const std::string name : { "shirts", "dagli" }) {
        NestingInstance instance;
        if (!LoadPublishedOrSkip(NestingSetsFolder(), name, "Engine/" + name, instance)) continue;
        for (const int seconds : { 10, 60 })
            for (const int threads : { 1, 4, 8 }) {
                const std::string what = "Engine/" + name + "/threads:" + std::to_string(threads)
                    + "/s:" + std::to_string(seconds);
                Once(benchmark::RegisterBenchmark(
                    what.c_str(), [instance, threads, seconds](benchmark::State& s) {
                        ReportStrip(s, instance, threads, seconds);
                    }));
            }
        if (name == "shirts")
            Once(benchmark::RegisterBenchmark("EngineStop/shirts_x10/threads:8",
                [instance](benchmark::State& s) { ReportStop(s, instance); }));
    }
    for (const std::string name : { "dighe1", "dighe2" })
        RegisterAbsent("EngineSheet/" + name, QStringLiteral("not in the benchmark set"));
    const NestingInstance jigsaws[] = { MakeJigsaw(4, 4, 1), MakeJigsaw(8, 8, 2) };
    for (const NestingInstance& jigsaw : jigsaws)
        Once(benchmark::RegisterBenchmark(("EngineSheet/" + jigsaw.name + "/s:10").c_str(),
            [jigsaw](benchmark::State& s) { ReportSheet(s, jigsaw, 10); }));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
