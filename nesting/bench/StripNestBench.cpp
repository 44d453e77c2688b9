// The strip optimiser behind Pack Wise, through its C interface.
//
// StripNest/<set>/s:<15|45>: SHIRTS and DAGLI at the Pack Wise window's 15 s and
// 45 s budgets (80 % exploring) with quality on: the final layout's density
// (placed area / strip height x strip_width), the time to the first Explore
// report, against the bottom-left fill (goal: 1.05 times it at 15 s) and the
// nesting engine given the same time on 8 threads.
// StripNestStop/<set>: how long a stop takes to end a run (goal: under 200 ms).
// StripNestPublished/<instance>: every published instance for
// $QM_STRIP_BENCH_SECONDS (default 600) per run on $QM_STRIP_BENCH_THREADS
// workers (default 8), $QM_STRIP_BENCH_SEEDS seeds (default 3) from
// $QM_STRIP_BENCH_FIRST_SEED (default 1) one after the other, against the best published density: density,
// the gap in percentage points and the time of each phase (separate_s: the workers' summed time in the
// exploration's separation step; search_density: the search's best layout before the final check, found_s:
// when the search found it).
//
// StripNestWork/<instance>: the generated work set (MakeWorkSet) the same way,
// without a published best: density, phase times, the copies the first layout
// stacked for want of time, the final check's time and the wall time past the
// budget.
// StripNestCase/<instance>: the strip instances among the fault cases
// (NestingCasesFolder: a jigsaw board whose dovetails the hand-back once tore
// apart, boards in inches and hundredths, panels as high as the strip) the
// same way, at their exact floats.
//
// The instances are read from $QM_NESTING_SETS or ../shared/nesting-sets; an
// absent file is skipped and named.

#include "nesting/FullNestEngine.h"
#include "nesting/StripNest.h"
#include "nesting/StripNestInternals.h"
#include "nesting/StripOptimizer.h"
#include "nesting/bench/BenchProblem.h"
#include "nesting/bench/BottomLeftFill.h"
#include "nesting/bench/NestingSets.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

using namespace nestbench;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The instance in the interface's records, in the instance's own length unit.
struct Records
{
    explicit Records(const NestingInstance& instance)
    {
        const double s = instance.scale;
        for (const PieceType& piece : instance.pieces) {
            std::vector<float> points;
            for (const auto& p : piece.contours.front().outer) {
                points.push_back(float(double(p.x) / s));
                points.push_back(float(double(p.y) / s));
            }
            outlines.push_back(std::move(points));
            rotations.emplace_back(piece.angles.begin(), piece.angles.end());
            demands.push_back(std::uint64_t(piece.demand));
        }
        for (std::size_t i = 0; i < outlines.size(); ++i)
            items.push_back({ i, demands[i], rotations[i].data(), std::uint32_t(rotations[i].size()),
                outlines[i].data(), std::uint32_t(outlines[i].size() / 2), 0.0f });
        height = float(double(instance.height) / s);
        area = instance.PieceArea() / (s * s);
        record = { instance.name.c_str(), height, items.data(), std::uint32_t(items.size()) };
    }
    std::vector<std::vector<float>> outlines;
    std::vector<std::vector<float>> rotations;
    std::vector<std::uint64_t> demands;
    std::vector<StripNestItem> items;
    float height = 0;
    double area = 0;
    StripNestInstance record {};
};

struct Watch
{
    Clock::time_point start = Clock::now();
    double firstExplore = -1;
    int reports = 0;
    static void Callback(const StripNestSolution*, int32_t phase, void* user)
    {
        auto* w = static_cast<Watch*>(user);
        ++w->reports;
        if (phase == StripNestExplore && w->firstExplore < 0) w->firstExplore = SecondsSince(w->start);
    }
};

double EngineDensity(const NestingInstance& instance, double seconds)
{
    FullNest::PreparedNest p = PrepareInstance(
        instance, { std::llround(2 * instance.PieceArea() / static_cast<double>(instance.height)) });
    p.options.threads = 8;
    p.options.seed = 17;
    FullNest::FullNestEngine engine(p, nullptr);
    std::mutex lock;
    double density = 0;
    engine.startEngineThreads(
        [&](const FullNest::EngineSnapshot& s) {
            const FullNest::Layout& l
                = s.current.placements.empty() && !s.finished.empty() ? s.finished.back() : s.current;
            if (l.placements.empty()) return;
            const double d = StripDensity(p, l, instance.height);
            std::lock_guard g(lock);
            density = d;
        },
        {});
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    engine.Stop();
    return density;
}

void ReportBudget(benchmark::State& state, const NestingInstance& instance, int seconds)
{
    Records records(instance);
    const BlfResult blf = BottomLeftFill(instance);
    const int explore = seconds * 80 / 100;
    StripNestSolution out {};
    Watch watch;
    double ran = 0;
    for (auto _ : state) {
        StripNestHandle* h = stripnest_create();
        watch = Watch {};
        const int32_t rc = stripnest_run(h, &records.record, std::uint64_t(explore),
            std::uint64_t(seconds - explore), 11, 1, &Watch::Callback, &watch, &out);
        ran = SecondsSince(watch.start);
        stripnest_free(h);
        if (rc != 0) {
            state.SkipWithError(stripnest_last_error() ? stripnest_last_error() : "run failed");
            return;
        }
    }
    const double density
        = out.strip_width > 0 ? records.area / (double(records.height) * out.strip_width) : 0;
    stripnest_free_result(&out);
    const double engine = EngineDensity(instance, seconds);
    state.counters["density"] = density;
    state.counters["blf_density"] = blf.density;
    state.counters["density_over_blf"] = blf.density > 0 ? density / blf.density : 0;
    state.counters["engine_density"] = engine;
    state.counters["first_explore_s"] = watch.firstExplore;
    state.counters["ran_s"] = ran;
    state.counters["reports"] = watch.reports;
}

void ReportStop(benchmark::State& state, const NestingInstance& instance)
{
    Records records(instance);
    double stopMs = 0;
    for (auto _ : state) {
        StripNestHandle* h = stripnest_create();
        StripNestSolution out {};
        std::atomic<bool> returned { false };
        Clock::time_point asked;
        std::thread run([&] {
            stripnest_run(h, &records.record, 300, 300, 5, 0, nullptr, nullptr, &out);
            returned = true;
        });
        std::this_thread::sleep_for(std::chrono::seconds(3));
        asked = Clock::now();
        stripnest_request_stop(h);
        run.join();
        stopMs = SecondsSince(asked) * 1000;
        stripnest_free_result(&out);
        stripnest_free(h);
    }
    state.counters["stop_ms"] = stopMs;
}

double PublishedBest(const std::string& name)
{
    static const std::map<std::string, double> best { { "albano", 89.82 }, { "dagli", 90.17 },
        { "fu", 92.40 }, { "jakobs1", 89.25 }, { "jakobs2", 87.72 }, { "mao", 86.87 }, { "marques", 92.02 },
        { "shirts", 90.92 }, { "swim", 79.83 }, { "trousers", 92.62 } };
    const auto it = best.find(name);
    return it == best.end() ? 0 : it->second;
}

int EnvironmentNumber(const char* name, int fallback)
{
    const char* given = std::getenv(name);
    const int n = given ? std::atoi(given) : fallback;
    return n > 0 ? n : fallback;
}

int BenchSeconds()
{
    return EnvironmentNumber("QM_STRIP_BENCH_SECONDS", 600);
}

// The seeds one after the other, each run on the bench's workers.
void ReportPublished(benchmark::State& state, const NestingInstance& instance, int seconds)
{
    Records records(instance);
    std::vector<StripOpt::ItemInput> items;
    for (const StripNestItem& in : records.items) {
        StripOpt::ItemInput item;
        item.id = in.id;
        item.demand = in.demand;
        item.hasRotations = true;
        item.rotations.assign(in.rotations, in.rotations + in.rotation_count);
        for (std::uint32_t k = 0; k < in.point_count; ++k)
            item.points.push_back({ in.points[2 * k], in.points[2 * k + 1] });
        items.push_back(std::move(item));
    }
    const int Seeds = EnvironmentNumber("QM_STRIP_BENCH_SEEDS", 3);
    const int threads = EnvironmentNumber("QM_STRIP_BENCH_THREADS", 8);
    const int firstSeed = EnvironmentNumber("QM_STRIP_BENCH_FIRST_SEED", 1);
    std::vector<double> density(std::size_t(Seeds), 0.0);
    std::vector<StripOpt::PhaseTimes> times(std::size_t(Seeds), StripOpt::PhaseTimes {});
    std::vector<double> wall(std::size_t(Seeds), 0.0);
    std::vector<double> found(std::size_t(Seeds), 0.0);
    for (auto _ : state) {
        for (int k = 0; k < Seeds; ++k) {
            const Clock::time_point began = Clock::now();
            StripOpt::Settings s = StripNestSettings(std::uint64_t(seconds * 80 / 100),
                std::uint64_t(seconds - seconds * 80 / 100), std::uint64_t(firstSeed + k), false);
            s.threads = threads;
            try {
                const StripOpt::Solution final
                    = StripOpt::Optimise(records.height, items, s, {}, &times[std::size_t(k)]);
                density[std::size_t(k)] = final.density;
                found[std::size_t(k)]
                    = double(final.foundAt
                          - std::chrono::duration_cast<std::chrono::nanoseconds>(began.time_since_epoch())
                                .count())
                    * 1e-9;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s seed %d: %s\n", instance.name.c_str(), firstSeed + k, e.what());
            }
            wall[std::size_t(k)] = SecondsSince(began);
        }
    }
    const double best = PublishedBest(instance.name);
    double sum = 0, top = 0;
    for (int k = 0; k < Seeds; ++k) {
        const std::string seed = "seed" + std::to_string(firstSeed + k) + "_";
        state.counters[seed + "density"] = density[std::size_t(k)];
        if (best > 0) state.counters[seed + "gap_points"] = best - 100 * density[std::size_t(k)];
        const StripOpt::PhaseTimes& t = times[std::size_t(k)];
        state.counters[seed + "first_s"] = double(t.startNs) * 1e-9;
        state.counters[seed + "explore_s"] = double(t.exploreNs) * 1e-9;
        state.counters[seed + "separate_s"] = double(t.separateNs) * 1e-9;
        state.counters[seed + "compress_s"] = double(t.compressNs) * 1e-9;
        state.counters[seed + "explore_tries"] = t.exploreAttempts;
        state.counters[seed + "explore_wins"] = t.exploreSuccesses;
        state.counters[seed + "compress_wins"] = t.compressSuccesses;
        state.counters[seed + "stacked"] = t.stackedCopies;
        state.counters[seed + "check_s"] = double(t.settleNs) * 1e-9;
        state.counters[seed + "check_moves"] = t.settleMoves;
        state.counters[seed + "search_density"] = t.searchDensity;
        state.counters[seed + "found_s"] = found[std::size_t(k)];
        state.counters[seed + "wall_over_budget_s"] = wall[std::size_t(k)] - seconds;
        sum += density[std::size_t(k)];
        top = std::max(top, density[std::size_t(k)]);
    }
    state.counters["threads"] = threads;
    state.counters["mean_density"] = sum / Seeds;
    state.counters["best_density"] = top;
    if (best > 0) {
        state.counters["published_best"] = best / 100;
        state.counters["best_gap_points"] = best - 100 * top;
    }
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
        if (!LoadPublishedOrSkip(NestingSetsFolder(), name, "StripNest/" + name, instance)) continue;
        for (const int seconds : { 15, 45 })
            Once(benchmark::RegisterBenchmark(("StripNest/" + name + "/s:" + std::to_string(seconds)).c_str(),
                [instance, seconds](benchmark::State& s) { ReportBudget(s, instance, seconds); }));
        Once(benchmark::RegisterBenchmark(
            ("StripNestStop/" + name).c_str(), [instance](benchmark::State& s) { ReportStop(s, instance); }));
    }
    const int seconds = BenchSeconds();
    for (const std::string& name : PublishedInstanceNames()) {
        NestingInstance instance;
        if (!LoadPublishedOrSkip(NestingSetsFolder(), name, "StripNestPublished/" + name, instance)) continue;
        Once(benchmark::RegisterBenchmark(
            ("StripNestPublished/" + name + "/s:" + std::to_string(seconds)).c_str(),
            [instance, seconds](benchmark::State& s) { ReportPublished(s, instance, seconds); }));
    }
    for (const NestingInstance& instance : MakeWorkSet())
        Once(benchmark::RegisterBenchmark(
            ("StripNestWork/" + instance.name + "/s:" + std::to_string(seconds)).c_str(),
            [instance, seconds](benchmark::State& s) { ReportPublished(s, instance, seconds); }));
    for (const NestingInstance& instance : LoadStripInstances(NestingCasesFolder()))
        Once(benchmark::RegisterBenchmark(
            ("StripNestCase/" + instance.name + "/s:" + std::to_string(seconds)).c_str(),
            [instance, seconds](benchmark::State& s) { ReportPublished(s, instance, seconds); }));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
