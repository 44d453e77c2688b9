// Pocket build of a 300 by 200 mm outline around 50 islands with a 6 mm end
// mill at 40 % stepover, three depth levels: the offset method (rings from
// the medial axis) and the raster method, and the rest pocket the same mill
// leaves after a 20 mm one; and a large part at a fine stepover. Besides the
// points of the toolpaths, how many of the points inside a level's cut lie
// within a micrometre of the chord between their neighbours: points that
// carry no shape and only lengthen the program.
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_RestPocket.h"
#include "cnc/ToolKind.h"
#include "cnc/builder/CutBuilder.h"
#include "shapes/PathShape.h"

#include "BenchShapes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Islands in a grid of 10 by 5: round ones, squares and lobed ones, each
// with room for the tool round it.
QList<Shape*> Layout()
{
    QList<Shape*> out { Polygon({ { 0, 0 }, { 300, 0 }, { 300, 200 }, { 0, 200 } }) };
    for (int i = 0; i < 50; ++i) {
        const float cx = 20.0f + float(i % 10) * 29.0f;
        const float cy = 25.0f + float(i / 10) * 38.0f;
        const float r = 5.0f + float(i % 3) * 2.0f;
        QList<Point2> pts;
        const int sides = i % 3 == 1 ? 4 : 40;
        for (int k = 0; k < sides; ++k) {
            const float a = 6.2831853f * float(k) / float(sides) + 0.3f * float(i);
            const float lobe = i % 3 == 2 ? 1.0f + 0.2f * std::sin(5.0f * a) : 1.0f;
            pts.append(Point2(cx + r * lobe * std::cos(a), cy + r * lobe * std::sin(a)));
        }
        out.append(Polygon(pts));
    }
    return out;
}

// Points with both neighbours on the same level, and those of them within a
// micrometre of the chord between the neighbours; the length of the feed
// moves across the levels.
void CountInnerPoints(const Toolpath& t, qsizetype& inner, qsizetype& onChord, double& cut)
{
    const QList<ToolpathVert>& v = t.verts;
    for (qsizetype i = 1; i < v.size(); ++i)
        if (v[i].feed > 0.0f && v[i].z == v[i - 1].z)
            cut += std::hypot(v[i].x - v[i - 1].x, v[i].y - v[i - 1].y);
    for (qsizetype i = 1; i + 1 < v.size(); ++i) {
        const ToolpathVert &a = v[i - 1], &p = v[i], &b = v[i + 1];
        if (a.z != p.z || b.z != p.z || p.feed <= 0.0f || b.feed <= 0.0f) continue;
        ++inner;
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double len2 = dx * dx + dy * dy;
        const double s = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        if (std::hypot(p.x - (a.x + s * dx), p.y - (a.y + s * dy)) < 1e-3) ++onChord;
    }
}

// Times `generate` over fresh copies of the layout and reports the points of
// the toolpaths of the last run.
template<typename Generate>
void TimePocket(benchmark::State& state, Cut_Pocket& op, const QList<Shape*>& layout, Generate generate)
{
    qsizetype points = 0, paths = 0, inner = 0, onChord = 0;
    double cut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto info = std::make_shared<OP_INFO>();
        info->operation = &op;
        info->type = op.GetType();
        info->retractZ = 5.0f;
        info->safeZ = 20.0f;
        info->liftHeight = 1.0f;
        for (Shape* s : layout)
            info->workingShapes.append(s->Clone(nullptr));
        CutBuilder builder;
        state.ResumeTiming();

        generate(builder, info);

        state.PauseTiming();
        paths = info->toolpaths.size();
        points = inner = onChord = 0;
        cut = 0;
        for (const Toolpath& t : std::as_const(info->toolpaths)) {
            points += t.verts.size();
            CountInnerPoints(t, inner, onChord, cut);
        }
        info.reset();
        state.ResumeTiming();
    }
    state.counters["toolpaths"] = double(paths);
    state.counters["toolpath_points"] = double(points);
    state.counters["inner_points"] = double(inner);
    state.counters["inner_on_chord"] = double(onChord);
    state.counters["cut_mm"] = cut;
}

// The layout with a 6 mm mill at 40 % stepover in three levels.
template<typename Generate> void RunPocket(benchmark::State& state, Cut_Pocket& op, Generate generate)
{
    const QList<Shape*> layout = Layout();
    op.ToolDef.type = ToolKind_EndMill;
    op.ToolDef.diameter = 6.0f;
    op.stepOver = 2.4f;
    op.pocketMethod = int(state.range(0));
    op.outlinePass = 2;
    op.startDepth = 0.0f;
    op.finalDepth = 6.0f;
    op.passDepth = 2.0f;
    op.cutEntryType = 0;
    op.feedRate = 20.0f;
    op.plungeRate = 5.0f;
    op.spindleSpeed = 18000.0f;
    TimePocket(state, op, layout, generate);
    qDeleteAll(layout);
}

void BM_Pocket(benchmark::State& state)
{
    Cut_Pocket op;
    RunPocket(state, op, [](CutBuilder& builder, const std::shared_ptr<OP_INFO>& info) {
        builder.GeneratePocketOp(info, false, nullptr);
    });
}

// What a 6 mm mill leaves after a 20 mm one, round the same islands.
void BM_RestPocket(benchmark::State& state)
{
    Cut_RestPocket op;
    op.clearDiameter = 20.0f;
    RunPocket(state, op, [](CutBuilder& builder, const std::shared_ptr<OP_INFO>& info) {
        builder.GenerateRestPocketOp(info);
    });
}

// A 600 by 400 mm part cleared by offset rings of a 3 mm mill in one level,
// the stepover in micrometres: tens of thousands of nested rings, whose tree
// and chains must not grow with their square.
void BM_FineStepoverPocket(benchmark::State& state)
{
    Cut_Pocket op;
    op.ToolDef.type = ToolKind_EndMill;
    op.ToolDef.diameter = 3.0f;
    op.stepOver = float(state.range(0)) / 1000.0f;
    op.pocketMethod = 0;
    op.startDepth = 0.0f;
    op.finalDepth = 1.0f;
    op.passDepth = 1.0f;
    op.cutEntryType = 0;
    op.feedRate = 20.0f;
    op.plungeRate = 5.0f;
    op.spindleSpeed = 18000.0f;
    const std::unique_ptr<PathShape> part(Polygon({ { 0, 0 }, { 600, 0 }, { 600, 400 }, { 0, 400 } }));
    TimePocket(state, op, { part.get() }, [](CutBuilder& builder, const std::shared_ptr<OP_INFO>& info) {
        builder.GeneratePocketOp(info, false, nullptr);
    });
}

} // namespace

BENCHMARK(BM_FineStepoverPocket)
    ->ArgName("stepover_um")
    ->Arg(100)
    ->Arg(30)
    ->Arg(15)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Pocket)->ArgName("raster")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestPocket)->ArgName("raster")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
