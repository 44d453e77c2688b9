// The separator on one thread. SHIRTS and DAGLI: from the bottom-left fill's strip
// layout, the strip is shortened step by step; the parts beyond the new end are
// taken out and insert-and-compress (pushing left) puts them back; the density of
// the shortest complete layout after 10 s and 30 s against the fill's. The 4 x 4
// jigsaw: the share of its sheet filled after 10 s and 30 s against the fill's.
// Move evaluations per second, and a point test on no-fit polygons of about 200
// vertices with and without the edge grid.
//
// The published instances are read from $QM_NESTING_SETS or ../shared/nesting-sets;
// an absent file is skipped and named.

#include "nesting/ContourHelpers.h"
#include "nesting/InsertAndCompress.h"
#include "nesting/NfpCache.h"
#include "nesting/NoFitPolygon.h"
#include "nesting/SeparatorState.h"
#include "nesting/bench/BenchProblem.h"
#include "nesting/bench/BottomLeftFill.h"
#include "nesting/bench/NestingSets.h"
#include "nesting/tests/NestingOracle.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

using namespace nestbench;

namespace {

// Nanoseconds, the unit of SteadyNanoseconds, so a deadline is written as start + 10 * Second.
constexpr std::int64_t Second = 1000000000;
constexpr double ShrinkStep = 0.005; // of the fill's length, per shortening
// With the step above, shortening k leaves 1 - 0.005 * k of the fill's length, so the last one, k
// = 60, leaves 70 % of it.
constexpr int Shortenings = 60;

// The independent check by the reference clipper: pairs of parts sharing area
// plus parts reaching out of the container record.
int CheckFaults(const FullNest::PreparedNest& p, const FullNest::Layout& layout)
{
    // A placed part in sheet coordinates: its rings for the exact test, and its box to reject
    // distant pairs cheaply.
    struct Placed
    {
        oracle::Rings rings;
        FullNest::Box box;
    };
    std::vector<Placed> placed;
    for (const FullNest::Placement& q : layout.placements) {
        const FullNest::Orientation& o = p.geometries[static_cast<std::size_t>(q.geometry)]
                                             .orientations[static_cast<std::size_t>(q.orientation)];
        // Contours and box are shifted by the same offset; the box test below would drop
        // overlapping pairs if the two differed.
        placed.push_back({ testoracle::ToRings(FullNest::TranslateContours(o.contours, q.x, q.y)),
            { o.box.left + q.x, o.box.top + q.y, o.box.right + q.x, o.box.bottom + q.y } });
    }
    const oracle::Rings free
        = testoracle::ToRings(p.containers[static_cast<std::size_t>(layout.container)].freeRegion);
    int faults = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // There is no tolerance: an area of any size counts. A part reaching out counts once and
        // each overlapping pair once, so one badly placed part can add several faults.
        if (std::fabs(testoracle::ClipArea(2, placed[i].rings, free)) > 0) ++faults;
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const FullNest::Box& a = placed[i].box;
            const FullNest::Box& b = placed[j].box;
            // Boxes that merely touch are skipped too: with a.right = 100 and b.left = 100 the
            // parts can share an edge but no area.
            if (a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top) continue;
            if (std::fabs(testoracle::ClipArea(0, placed[i].rings, placed[j].rings)) > 0) ++faults;
        }
    }
    return faults;
}

// Results at the two time marks: strip density in ReportStrip, filled share of the sheet in
// ReportSheet.
struct Checkpoints
{
    double at10 = 0;
    double at30 = 0;
};

// Container k of the problem is the strip after k shortenings, and container 0 has the fill's own
// length. Each shortening starts from the last complete layout, so the lengths are tried in order
// and the first that cannot be completed ends the run.
void ReportStrip(benchmark::State& state, const NestingInstance& instance)
{
    // The fill runs before the timed loop, so its time is not taken from the 10 s and 30 s.
    const BlfResult blf = BottomLeftFill(instance);
    std::vector<std::int64_t> lengths;
    // The loop includes k = 0, which gives Shortenings + 1 lengths. A used length of 10000 yields
    // 10000, 9950, 9900 and so on down to 7000.
    for (int k = 0; k <= Shortenings; ++k)
        lengths.push_back(std::llround(static_cast<double>(blf.usedLength) * (1 - ShrinkStep * k)));
    FullNest::PreparedNest p = PrepareInstance(instance, lengths);
    p.options.density = 1; // push left
    FullNest::NfpCache cache(p);
    FullNest::NfpCacheLocal local(cache, 512u << 20);
    // Every item index. A layout counts as complete when it has as many placements as this list
    // has entries.
    std::vector<int> all(p.items.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);

    Checkpoints density;
    FullNest::SeparatorStats stats;
    int shortest = 0;
    FullNest::Layout complete;
    // The cache, the statistics and the shortest index live outside this loop and are not reset
    // here, so the figures rely on the single iteration set at registration.
    for (auto _ : state) {
        const std::int64_t start = FullNest::SteadyNanoseconds();
        complete = BlfLayout(p, instance, blf, 0);
        // Both marks begin at the fill's layout, so a run in which no shortening succeeds still
        // reports a valid density.
        density.at10 = density.at30 = StripDensity(p, complete, instance.height);
        for (int k = 1; k <= Shortenings; ++k) {
            const std::int64_t now = FullNest::SteadyNanoseconds();
            if (now >= start + 30 * Second) break;
            // Rebuilt from the last complete layout for the shorter container; the kept parts stay
            // where they were.
            FullNest::Layout layout;
            layout.container = k;
            for (const FullNest::Placement& q : complete.placements) {
                const FullNest::Box& b = p.geometries[static_cast<std::size_t>(q.geometry)]
                                             .orientations[static_cast<std::size_t>(q.orientation)]
                                             .box;
                // The box is relative to the part's reference point, so q.x is added to get its
                // right edge on the strip. An edge exactly on the new end stays: with length 9950
                // and q.x = 9000, b.right = 950 is kept and 951 is taken out.
                if (q.x + b.right <= lengths[static_cast<std::size_t>(k)]) {
                    layout.placements.push_back(q);
                    // The layout is assembled by hand, so its score has to be summed along with
                    // the placements.
                    layout.score += p.geometries[static_cast<std::size_t>(q.geometry)].sourceArea;
                }
            }
            // The 10 s figure is the layout at 10 s: a shortening running then stops
            // there and goes on with its resume record.
            FullNest::SeparatorResume resume;
            const std::int64_t ends[] = { start + 10 * Second, start + 30 * Second };
            for (const std::int64_t end : ends) {
                // A mark already passed is skipped: a shortening begun at 12 s runs once, up to
                // the 30 s mark.
                if (FullNest::SteadyNanoseconds() >= end) continue;
                FullNest::InsertAndCompress(
                    p, local, layout, all, end, 1 + k, &stats, nullptr, {}, &resume, 1 << 30);
                if (layout.placements.size() == all.size()) break;
            }
            // Out of time with parts still missing. The previous complete layout stands, and
            // shorter strips are not tried since each builds on a complete one.
            if (layout.placements.size() != all.size()) break;
            complete = layout;
            shortest = k;
            const double d = StripDensity(p, complete, instance.height);
            // Shortenings finished at 4 s, 9 s and 14 s leave the density of the second in at10
            // and of the third in at30.
            if (FullNest::SteadyNanoseconds() <= start + 10 * Second) density.at10 = d;
            density.at30 = d;
        }
    }
    // Moves are divided by the time spent separating, not by the whole run, which also holds
    // insertion and compression.
    const double separationSeconds = static_cast<double>(stats.separationTime) * 1e-9;
    state.counters["check_faults"] = CheckFaults(p, complete);
    state.counters["blf_density"] = blf.density;
    state.counters["density_10s"] = density.at10;
    state.counters["density_30s"] = density.at30;
    state.counters["ratio_10s"] = density.at10 / blf.density;
    state.counters["ratio_30s"] = density.at30 / blf.density;
    state.counters["shortenings"] = shortest;
    state.counters["insertions"] = static_cast<double>(stats.insertions);
    state.counters["compressions"] = static_cast<double>(stats.compressions);
    state.counters["move_evaluations_per_s"]
        = separationSeconds > 0 ? static_cast<double>(stats.moveEvaluations) / separationSeconds : 0;
}

// One container of fixed size: nothing is shortened, and the parts the fill left out are inserted
// over time. The measure is the filled share, not a length.
void ReportSheet(benchmark::State& state, const NestingInstance& instance)
{
    const BlfResult blf = BottomLeftFill(instance);
    FullNest::PreparedNest p = PrepareInstance(instance, {});
    p.options.density = 1;
    FullNest::NfpCache cache(p);
    FullNest::NfpCacheLocal local(cache, 512u << 20);
    std::vector<int> all(p.items.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    Checkpoints fill;
    FullNest::SeparatorStats stats;
    for (auto _ : state) {
        const std::int64_t start = FullNest::SteadyNanoseconds();
        FullNest::Layout layout = BlfLayout(p, instance, blf, 0);
        // Shared by both calls, so the second goes on from where the first stopped at 10 s.
        FullNest::SeparatorResume resume;
        FullNest::InsertAndCompress(
            p, local, layout, all, start + 10 * Second, 1, &stats, nullptr, {}, &resume, 1 << 30);
        fill.at10 = SheetFill(p, layout);
        // The deadline counts from the same start, so this leg gets about 20 s, less the time
        // SheetFill took.
        FullNest::InsertAndCompress(
            p, local, layout, all, start + 30 * Second, 2, &stats, nullptr, {}, &resume, 1 << 30);
        fill.at30 = SheetFill(p, layout);
        // Checked inside the loop because the layout is local to it. This adds to the benchmark's
        // reported time but not to the 10 s and 30 s figures.
        state.counters["check_faults"] = CheckFaults(p, layout);
    }
    state.counters["blf_fill"] = blf.density;
    state.counters["fill_10s"] = fill.at10;
    state.counters["fill_30s"] = fill.at30;
    state.counters["ratio_30s"] = fill.at30 / blf.density;
    state.counters["insertions"] = static_cast<double>(stats.insertions);
}

// No-fit polygons of random concave pieces whose vertex count is near 200, and
// points in and around their boxes: the prepared point test (and, for a point
// inside, with the depth query that follows it) with and without the edge grid.
void ReportPointTest(benchmark::State& state)
{
    const NestingInstance pieces = MakeRandomConcave(60, 60, 11);
    std::vector<FullNest::PolygonPtr> nfps;
    int vertices = 0;
    for (std::size_t a = 0; a < pieces.pieces.size() && nfps.size() < 20; ++a) {
        for (std::size_t b = a + 1; b < pieces.pieces.size() && nfps.size() < 20; ++b) {
            // A new polygon for each pair, because the kept ones are held by pointer and must not
            // be overwritten by the next.
            auto nfp = std::make_shared<FullNest::Polygon>();
            nfp->contours
                = FullNest::NoFitPolygon(pieces.pieces[a].contours, pieces.pieces[b].contours, false);
            const int n = FullNest::CountVertices(nfp->contours);
            if (n < 180 || n > 220) continue;
            vertices += n;
            nfps.push_back(nfp);
        }
    }
    // Without polygons the mean vertex count and the time per test would divide by zero.
    if (nfps.empty()) {
        for (auto _ : state) { }
        state.SkipWithError("no no-fit polygon of about 200 vertices");
        return;
    }
    // The same polygons in the same order, with and without the grid, so that points[k] belongs to
    // entry k of both lists.
    std::vector<FullNest::PreparedPolygon> grid, plain;
    for (const FullNest::PolygonPtr& n : nfps) {
        grid.emplace_back(n, true);
        plain.emplace_back(n, false);
    }
    std::mt19937 rng(3);
    std::vector<std::vector<FullNest::Point64>> points(nfps.size());
    for (std::size_t k = 0; k < nfps.size(); ++k) {
        const FullNest::Box b = FullNest::ContoursBox(nfps[k]->contours);
        const double w = static_cast<double>(b.right - b.left), h = static_cast<double>(b.bottom - b.top);
        // A margin of a tenth on each side: a box from 0 to 1000 gives x from -100 to 1100. About
        // 1 / 1.44, or 69 %, of the points fall within the box, and fewer within the polygon.
        std::uniform_real_distribution<double> x(
            static_cast<double>(b.left) - 0.1 * w, static_cast<double>(b.right) + 0.1 * w);
        std::uniform_real_distribution<double> y(
            static_cast<double>(b.top) - 0.1 * h, static_cast<double>(b.bottom) + 0.1 * h);
        for (int i = 0; i < 2000; ++i)
            points[k].push_back({ std::llround(x(rng)), std::llround(y(rng)) });
    }
    // Returns the mean nanoseconds per point. With 20 polygons that is 20 rounds of 40000 points,
    // 800000 tests.
    const auto run = [&](const std::vector<FullNest::PreparedPolygon>& prepared, bool depth) {
        const auto t0 = std::chrono::steady_clock::now();
        double sink = 0;
        std::size_t tests = 0;
        for (int round = 0; round < 20; ++round) {
            for (std::size_t k = 0; k < prepared.size(); ++k) {
                for (const FullNest::Point64& q : points[k]) {
                    // Counted before the skip, so the depth figures are also averaged over all
                    // points, not just those inside that pay for the second query.
                    ++tests;
                    if (prepared[k].Locate(q) != 1 || !depth) continue;
                    double nx = 0, ny = 0;
                    sink += prepared[k].NearestPoint(
                        static_cast<double>(q.x), static_cast<double>(q.y), nx, ny);
                }
            }
        }
        // Keeps the summed distances in use, so the depth queries cannot be dropped as dead code.
        benchmark::DoNotOptimize(sink);
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count()
            / static_cast<double>(tests);
    };
    double withGrid = 0, without = 0, depthWithGrid = 0, depthWithout = 0;
    for (auto _ : state) {
        withGrid = run(grid, false);
        without = run(plain, false);
        depthWithGrid = run(grid, true);
        depthWithout = run(plain, true);
    }
    state.counters["polygons"] = static_cast<double>(nfps.size());
    state.counters["mean_vertices"] = static_cast<double>(vertices) / static_cast<double>(nfps.size());
    state.counters["grid_ns"] = withGrid;
    state.counters["scan_ns"] = without;
    // Scan time over grid time: 300 ns against 100 ns gives 3, and a value below 1 means the grid
    // is slower.
    state.counters["speedup"] = without / withGrid;
    state.counters["with_depth_grid_ns"] = depthWithGrid;
    state.counters["with_depth_scan_ns"] = depthWithout;
    state.counters["with_depth_speedup"] = depthWithout / depthWithGrid;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("Separator/point_test", ReportPointTest)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    for (const std::string name : { "shirts", "dagli" }) {
        NestingInstance instance;
        if (!LoadPublishedOrSkip(NestingSetsFolder(), name, "Separator/" + name, instance)) continue;
        // The instance is captured by value: it dies at the end of this pass, while the benchmark
        // runs only after the loop, in RunSpecifiedBenchmarks.
        benchmark::RegisterBenchmark(
            ("Separator/" + name).c_str(), [instance](benchmark::State& s) { ReportStrip(s, instance); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    const NestingInstance jigsaw = MakeJigsaw(4, 4, 1);
    benchmark::RegisterBenchmark(
        "Separator/jigsaw_4x4", [jigsaw](benchmark::State& s) { ReportSheet(s, jigsaw); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // All benchmarks are registered by now; the run below covers only those registered before it.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
