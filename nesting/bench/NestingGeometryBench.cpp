// The nesting geometry on the benchmark set: the bottom-left-fill baseline per
// instance (density, wall time, the share of it spent on no-fit polygons, and any
// placement the reference clipper finds overlapping or outside), no-fit polygons by
// the general and the convex-piece method on every SHIRTS pair, the union of edge
// quadrilaterals against the reference clipper, and the share of a union spent
// converting points.
//
// The published instances are read from $QM_NESTING_SETS or ../shared/nesting-sets;
// an absent file is skipped and named.

#include "geometry/Clipper.h"
#include "geometry/Clipper64.h"
#include "geometry/tests/ClipperOracle.h"
#include "nesting/ContourHelpers.h"
#include "nesting/ConvexPieces.h"
#include "nesting/ExactFits.h"
#include "nesting/NoFitPolygon.h"
#include "nesting/PolygonKernels.h"
#include "nesting/bench/BottomLeftFill.h"
#include "nesting/bench/NestingSets.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>

using namespace nestbench;
using FullNest::Contours;
using FullNest::Path64;
using FullNest::Paths64;

namespace {

oracle::Rings ToOracle(const Paths64& paths)
{
    oracle::Rings out;
    for (const Path64& p : paths) {
        oracle::Ring r;
        for (const FullNest::Point64& q : p)
            r.push_back({ q.x, q.y });
        out.push_back(std::move(r));
    }
    return out;
}

// An independent look at a fill: placed copies that overlap by more than a
// millionth of the smaller one (the reference clipper judges), or stand outside the
// container.
int FaultyPlacements(const NestingInstance& instance, const BlfResult& r)
{
    struct Placed
    {
        oracle::Rings rings;
        FullNest::Box box;
        double area;
    };
    std::vector<Placed> placed;
    int faults = 0;
    for (const BlfPlacement& p : r.placements) {
        const Contours c = FullNest::TranslateContours(TurnedPiece(instance, p.piece, p.angle), p.x, p.y);
        const FullNest::Box box = FullNest::ContoursBox(c);
        if (box.left < 0 || box.top < 0 || box.bottom > instance.height
            || (instance.kind == NestingInstance::Kind::Sheet && box.right > instance.width))
            ++faults;
        placed.push_back(
            { ToOracle(FullNest::ContoursToPaths(c)), box, std::fabs(FullNest::ContoursArea(c)) });
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const FullNest::Box& a = placed[i].box;
            const FullNest::Box& b = placed[j].box;
            if (a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top) continue;
            oracle::Rings common;
            oracle::Clip(0, placed[i].rings, placed[j].rings, 1, 1, common);
            double area = 0;
            for (const oracle::Ring& ring : common)
                area += oracle::Area(ring);
            if (area > 1e-6 * std::min(placed[i].area, placed[j].area)) ++faults;
        }
    }
    return faults;
}

void ReportBlf(benchmark::State& state, const NestingInstance& instance)
{
    BlfResult r;
    for (auto _ : state)
        r = BottomLeftFill(instance);
    state.counters["faults"] = FaultyPlacements(instance, r);
    state.counters["density"] = r.density;
    state.counters["placed"] = static_cast<double>(r.placements.size());
    state.counters["copies"] = r.copies;
    state.counters["nfps"] = r.noFitPolygons;
    state.counters["nfp_share"] = r.seconds > 0 ? r.noFitSeconds / r.seconds : 0;
}

void RegisterBlf(const NestingInstance& instance)
{
    benchmark::RegisterBenchmark(("BottomLeftFill/" + instance.name).c_str(),
        [instance](benchmark::State& state) { ReportBlf(state, instance); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

double MicrosecondsOf(const std::function<void()>& run, int repeats)
{
    double best = 1e300;
    for (int k = 0; k < repeats; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(
            best, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Every ordered pair of SHIRTS pieces at every pair of their turns, one NFP each way
// by the edge sweep, the convex pieces and the convex pieces keeping exact fits;
// the convex split is made once per turned piece beforehand, as the engine's cache
// does once per geometry.
void ShirtsNoFitPolygons(benchmark::State& state, const NestingInstance& shirts)
{
    struct Turned
    {
        Contours contours;
        std::vector<Path64> pieces;
    };
    std::vector<Turned> turned;
    for (int p = 0; p < static_cast<int>(shirts.pieces.size()); ++p) {
        for (int a = 0; a < static_cast<int>(shirts.pieces[static_cast<std::size_t>(p)].angles.size()); ++a) {
            Turned t;
            t.contours = TurnedPiece(shirts, p, a);
            FullNest::ConvexSplit(t.contours[0], t.pieces);
            turned.push_back(std::move(t));
        }
    }
    double general = 0, convex = 0, exact = 0;
    int pairs = 0, convexFaster = 0;
    double worstRatio = 0;
    for (auto _ : state) {
        general = convex = exact = 0;
        pairs = convexFaster = 0;
        worstRatio = 0;
        for (const Turned& a : turned) {
            for (const Turned& b : turned) {
                const double g = MicrosecondsOf(
                    [&] { benchmark::DoNotOptimize(FullNest::NoFitPolygon(a.contours, b.contours, false)); },
                    5);
                const double c = MicrosecondsOf(
                    [&] {
                        benchmark::DoNotOptimize(FullNest::ConvexNoFitPolygon(a.pieces, b.pieces, 0, false));
                    },
                    5);
                // The strip optimiser's polygons, exact fits kept (two units).
                const double e = MicrosecondsOf(
                    [&] {
                        benchmark::DoNotOptimize(
                            FullNest::ExactFitNoFitPolygon(a.pieces, b.pieces, 0, false, 2));
                    },
                    5);
                general += g;
                convex += c;
                exact += e;
                ++pairs;
                if (c < g) ++convexFaster;
                worstRatio = std::max(worstRatio, c / g);
            }
        }
    }
    state.counters["pairs"] = pairs;
    state.counters["general_us_per_pair"] = general / pairs;
    state.counters["convex_us_per_pair"] = convex / pairs;
    state.counters["exact_fit_us_per_pair"] = exact / pairs;
    state.counters["convex_faster_pairs"] = convexFaster;
    state.counters["worst_convex_over_general"] = worstRatio;
}

// The edge quadrilaterals of two concave rings, the input of one general NFP.
Paths64 QuadRings()
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto star = [&](int n, double r) {
        std::vector<double> angles(static_cast<std::size_t>(n));
        for (double& a : angles)
            a = unit(rng) * 6.283185307179586;
        std::sort(angles.begin(), angles.end());
        Path64 ring;
        for (const double a : angles) {
            const double radius = r * (0.5 + 0.5 * unit(rng));
            ring.emplace_back(std::llround(radius * std::cos(a)), std::llround(radius * std::sin(a)));
        }
        return ring;
    };
    const Path64 a = star(60, 400000);
    Path64 b = star(40, 250000);
    for (FullNest::Point64& p : b)
        p = -p;
    Paths64 quads;
    FullNest::EdgeQuads(a, b, quads);
    return quads;
}

void QuadUnionLayer(benchmark::State& state)
{
    const Paths64 quads = QuadRings();
    for (auto _ : state) {
        ClipperLib::Clipper64 c;
        c.AddSubject(quads);
        Paths64 out;
        c.Execute(ClipperLib::Union, ClipperLib::FillRule::NonZero, out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["quads"] = static_cast<double>(quads.size());
}

void QuadUnionLayerTree(benchmark::State& state)
{
    const Paths64 quads = QuadRings();
    for (auto _ : state)
        benchmark::DoNotOptimize(FullNest::UnionToContours(quads, ClipperLib::FillRule::NonZero));
}

// The engine itself on points converted beforehand: the layer's cost is the
// difference to QuadUnionLayer.
void QuadUnionEngine(benchmark::State& state)
{
    const Paths64 quads = QuadRings();
    ClipperLib::Paths in(quads.size());
    for (std::size_t i = 0; i < quads.size(); ++i)
        ClipperLib::ToPath(quads[i], in[i]);
    for (auto _ : state) {
        ClipperLib::Clipper c;
        c.AddPaths(in, ClipperLib::Subject, true);
        ClipperLib::Paths out;
        c.Execute(ClipperLib::Union, out, ClipperLib::NonZero, ClipperLib::NonZero);
        benchmark::DoNotOptimize(out);
    }
}

void QuadUnionReference(benchmark::State& state)
{
    const Paths64 quads = QuadRings();
    const oracle::Prepared subjects(ToOracle(quads));
    const oracle::Prepared none(oracle::Rings {});
    for (auto _ : state)
        benchmark::DoNotOptimize(oracle::Clip(1, subjects, none, 1));
}

// Only the conversions a Clipper64 union makes: every input ring into the engine's
// points and the solution back.
void QuadUnionConversion(benchmark::State& state)
{
    const Paths64 quads = QuadRings();
    ClipperLib::Clipper64 c;
    c.AddSubject(quads);
    Paths64 solution;
    c.Execute(ClipperLib::Union, ClipperLib::FillRule::NonZero, solution);
    ClipperLib::Paths engineSolution(solution.size());
    for (std::size_t i = 0; i < solution.size(); ++i)
        ClipperLib::ToPath(solution[i], engineSolution[i]);
    ClipperLib::Path buffer;
    for (auto _ : state) {
        for (const Path64& q : quads) {
            ClipperLib::ToPath(q, buffer);
            benchmark::DoNotOptimize(buffer.data());
        }
        benchmark::DoNotOptimize(ClipperLib::ToPaths64(engineSolution));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const QString folder = NestingSetsFolder();
    NestingInstance shirts;
    bool haveShirts = false;
    for (const std::string& name : PublishedInstanceNames()) {
        NestingInstance instance;
        if (!LoadPublishedOrSkip(folder, name, "BottomLeftFill/" + name, instance)) continue;
        if (name == "shirts") {
            shirts = instance;
            haveShirts = true;
        }
        RegisterBlf(instance);
    }
    RegisterBlf(MakeJigsaw(4, 4, 1));
    RegisterBlf(MakeJigsaw(8, 8, 2));
    RegisterBlf(MakeRandomConcave(100, 20, 3));
    RegisterBlf(MakeRandomConcave(1000, 25, 4));

    if (haveShirts)
        benchmark::RegisterBenchmark("NoFitPolygon/shirts_all_pairs",
            [shirts](benchmark::State& s) { ShirtsNoFitPolygons(s, shirts); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    else
        RegisterAbsent("NoFitPolygon/shirts_all_pairs", folder + QStringLiteral("/shirts.json: absent"));
    benchmark::RegisterBenchmark("QuadUnion/layer", QuadUnionLayer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("QuadUnion/layer_to_contours", QuadUnionLayerTree)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("QuadUnion/engine_points_converted_beforehand", QuadUnionEngine)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("QuadUnion/reference_clipper", QuadUnionReference)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("QuadUnion/point_conversion_only", QuadUnionConversion)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
