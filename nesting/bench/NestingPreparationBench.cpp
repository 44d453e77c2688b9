// The road from project shapes to the prepared problem on the benchmark set: job
// rows with their geometry, the nesting input, de-duplication and preparation, for
// SHIRTS drawn ten times (each piece drawn as a path of its own, turned by one of
// its allowed angles and moved to a cell of a grid) and for the 1000 random
// concave polygons; and, on the random set, what outward simplification buys: the
// vertices of the working outlines and the bottom-left fill over them (its
// no-fit-polygon time and its density, measured with the parts' true areas).
//
// The published instances are read from $QM_NESTING_SETS or ../shared/nesting-sets;
// an absent file is skipped and named.

#include "nesting/ContourHelpers.h"
#include "nesting/FullNestJob.h"
#include "nesting/FullNestSession.h"
#include "nesting/PrepareProblem.h"
#include "nesting/bench/BottomLeftFill.h"
#include "nesting/bench/NestingSets.h"
#include "shapes/PathShape.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>

using namespace nestbench;
using FullNest::Contours;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A closed path through the ring, in millimetres, centred on its box.
std::unique_ptr<PathShape> PathOf(const FullNest::Path64& ring, double unitsPerMm)
{
    const FullNest::Box b = FullNest::ContoursBox({ { ring, {} } });
    const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
    auto p = std::make_unique<PathShape>();
    for (const FullNest::Point64& q : ring)
        p->AddVert(
            Point2(static_cast<float>((q.x - cx) / unitsPerMm), static_cast<float>((q.y - cy) / unitsPerMm)));
    const int n = static_cast<int>(ring.size());
    for (int i = 0; i < n; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % n);
    return p;
}

// The instance's copies drawn as shapes: each copy turned by one of its angles (drawn
// from the seed), on a grid of cells large enough for any piece, `times` over; and
// a strip container below them, longer than the grid.
struct Drawing
{
    std::vector<std::unique_ptr<Shape>> shapes;
    QList<Shape*> selection;
    int copies = 0;
};

Drawing Draw(const NestingInstance& instance, int times, double mmPerUnit, std::uint32_t seed)
{
    Drawing d;
    const double unitsPerMm = instance.scale / mmPerUnit;
    double cell = 0;
    for (const PieceType& p : instance.pieces) {
        const FullNest::Box b = FullNest::ContoursBox(p.contours);
        cell = std::max(
            { cell, static_cast<double>(b.right - b.left), static_cast<double>(b.bottom - b.top) });
    }
    cell = cell * 1.5 / unitsPerMm;
    const int perRow = 40;
    std::mt19937 rng(seed);
    int k = 0;
    for (int t = 0; t < times; ++t) {
        for (const PieceType& p : instance.pieces) {
            for (int c = 0; c < p.demand; ++c, ++k) {
                auto path = PathOf(p.contours[0].outer, unitsPerMm);
                const double angle
                    = p.angles[std::uniform_int_distribution<std::size_t>(0, p.angles.size() - 1)(rng)];
                const double rad = angle * std::numbers::pi / 180.0;
                const float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
                path->Transform = Matrix2(cs, sn, -sn, cs, static_cast<float>((k % perRow) * cell),
                    static_cast<float>((k / perRow + 1) * cell));
                d.selection.append(path.get());
                d.shapes.push_back(std::move(path));
            }
        }
    }
    d.copies = k;
    const double height = static_cast<double>(instance.height) / unitsPerMm;
    const double length = std::max(perRow * cell * 2, height * 10);
    auto sheet = std::make_unique<PathShape>();
    sheet->AddVert(Point2(0, static_cast<float>(-height)));
    sheet->AddVert(Point2(static_cast<float>(length), static_cast<float>(-height)));
    sheet->AddVert(Point2(static_cast<float>(length), 0));
    sheet->AddVert(Point2(0, 0));
    for (int i = 0; i < 4; ++i)
        sheet->AddPrim(Prim::Line, i, (i + 1) % 4);
    d.selection.append(sheet.get());
    d.shapes.push_back(std::move(sheet));
    return d;
}

struct Prepared
{
    double setupSeconds = 0;
    double prepareSeconds = 0;
    std::size_t parts = 0;
    std::size_t geometries = 0;
    std::size_t items = 0;
    bool ok = false;
};

Prepared SetUpAndPrepare(const Drawing& d, double step, double simplify, FullNestSession& session)
{
    Prepared r;
    const auto t0 = Clock::now();
    FullNestJob job;
    job.options.rotationStep = step;
    job.options.simplify = simplify;
    job.options.clustering = false;
    job.SetShapes(d.selection);
    job.RefreshGeometry();
    job.PickLargestAsContainer();
    QString error;
    if (!job.BuildSessionInput(session, &error)) {
        std::fprintf(stderr, "input: %s\n", qPrintable(error));
        return r;
    }
    session.options = job.MakeEngineOptions();
    r.setupSeconds = SecondsSince(t0);
    const auto t1 = Clock::now();
    session.DeduplicateParts(static_cast<std::int64_t>(session.options.tolerance * session.options.scale));
    if (!FullNest::PrepareProblem(session, session.options, session.prepared, &error)) {
        std::fprintf(stderr, "preparation: %s\n", qPrintable(error));
        return r;
    }
    r.prepareSeconds = SecondsSince(t1);
    r.parts = session.parts.size();
    r.geometries = session.prepared.geometries.size();
    r.items = session.prepared.items.size();
    r.ok = true;
    return r;
}

void ReportSetup(
    benchmark::State& state, const NestingInstance& instance, int times, double mmPerUnit, double step)
{
    const Drawing d = Draw(instance, times, mmPerUnit, 5);
    Prepared r;
    for (auto _ : state) {
        FullNestSession session;
        r = SetUpAndPrepare(d, step, 2.0, session);
    }
    if (!r.ok) state.SkipWithError("the preparation failed");
    state.counters["shapes"] = d.copies;
    state.counters["geometries"] = static_cast<double>(r.geometries);
    state.counters["items"] = static_cast<double>(r.items);
    state.counters["setup_s"] = r.setupSeconds;
    state.counters["prepare_s"] = r.prepareSeconds;
    state.counters["total_s"] = r.setupSeconds + r.prepareSeconds;
}

// The bottom-left fill over the prepared working outlines, one piece per geometry,
// at the instance's turns; the density counts each copy by its true area.
void ReportSimplification(benchmark::State& state, const NestingInstance& instance, double simplify)
{
    const double mmPerUnit = 1;
    const Drawing d = Draw(instance, 1, mmPerUnit, 6);
    FullNestSession session;
    Prepared r;
    for (auto _ : state)
        r = SetUpAndPrepare(d, 90, simplify, session);
    if (!r.ok) {
        state.SkipWithError("the preparation failed");
        return;
    }
    const FullNest::PreparedNest& p = session.prepared;
    const double scale = p.options.scale;
    NestingInstance working;
    working.name = instance.name + "_working";
    working.kind = NestingInstance::Kind::Strip;
    working.scale = scale;
    working.height = std::llround(static_cast<double>(instance.height) / instance.scale * mmPerUnit * scale);
    std::vector<double> trueArea;
    long sourceVertices = 0, workingVertices = 0;
    for (const FullNest::Geometry& g : p.geometries) {
        PieceType piece;
        piece.contours = g.contours;
        piece.angles = { 0, 90, 180, 270 };
        piece.demand = 0;
        for (const FullNest::Item& item : p.items)
            if (item.geometry == static_cast<int>(&g - p.geometries.data())) ++piece.demand;
        working.pieces.push_back(piece);
        trueArea.push_back(g.sourceArea * scale * scale);
        sourceVertices += FullNest::CountVertices(p.parts[static_cast<std::size_t>(g.ownerPart)].contours);
        workingVertices += FullNest::CountVertices(g.contours);
    }
    const BlfResult fill = BottomLeftFill(working);
    double placed = 0;
    for (const BlfPlacement& q : fill.placements)
        placed += trueArea[static_cast<std::size_t>(q.piece)];
    const double density = fill.usedLength > 0
        ? placed / (static_cast<double>(working.height) * static_cast<double>(fill.usedLength))
        : 0;
    state.counters["geometries"] = static_cast<double>(r.geometries);
    state.counters["source_vertices"] = static_cast<double>(sourceVertices);
    state.counters["working_vertices"] = static_cast<double>(workingVertices);
    state.counters["blf_s"] = fill.seconds;
    state.counters["blf_nfp_s"] = fill.noFitSeconds;
    state.counters["blf_density"] = density;
    state.counters["placed"] = static_cast<double>(fill.placements.size());
    state.counters["copies"] = fill.copies;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NestingInstance shirts;
    QString error;
    if (LoadPublishedInstance(NestingSetsFolder(), "shirts", 10000, shirts, &error)) {
        benchmark::RegisterBenchmark("Preparation/shirts_drawn_ten_times",
            [shirts](benchmark::State& s) { ReportSetup(s, shirts, 10, 10, 180); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    } else {
        std::fprintf(stderr, "nesting set skipped: %s\n", qPrintable(error));
        RegisterAbsent("Preparation/shirts_drawn_ten_times", error);
    }
    const NestingInstance random = MakeRandomConcave(1000, 25, 4);
    benchmark::RegisterBenchmark(
        "Preparation/random_1000", [random](benchmark::State& s) { ReportSetup(s, random, 1, 1, 90); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const double simplify : { 0.0, 2.0 })
        benchmark::RegisterBenchmark(
            ("Simplification/random_1000/simplify_" + std::to_string(simplify).substr(0, 3)).c_str(),
            [random, simplify](benchmark::State& s) { ReportSimplification(s, random, simplify); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
