// Profile build of a page of glyph-like outlines: the whole generator against
// the polygon offset it runs, set up as the generator sets it up (tolerance,
// disjoint groups), so the builder's own share can be read off; and
// of a sheet of separate parts with its offsets cleaned in one run and group
// by group.
#include "cnc/Cut_Profile.h"
#include "cnc/ToolKind.h"
#include "cnc/builder/CutBuilder.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/PathShape.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

// A lobed ring around (cx, cy): an outline of a letter-sized glyph.
PathShape* Glyph(float cx, float cy, float radius, int lobes, float phase, bool hole)
{
    auto* path = new PathShape;
    constexpr int Points = 48;
    for (int i = 0; i < Points; ++i) {
        const float a = float(i) / Points * 6.2831853f * (hole ? -1.0f : 1.0f);
        const float r = radius * (1.0f + 0.18f * std::sin(float(lobes) * a + phase));
        path->AddVert(Point2(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    for (int i = 0; i < Points; ++i)
        path->AddPrim(Prim::Line, i, (i + 1) % Points);
    return path;
}

// count outlines: glyphs in rows of 100, every one with a counter (hole).
QList<Shape*> Page(int count)
{
    QList<Shape*> out;
    for (int i = 0; i < count / 2; ++i) {
        const float cx = float(i % 100) * 12.0f;
        const float cy = float(i / 100) * 14.0f;
        const int lobes = 2 + i % 5;
        out.append(Glyph(cx, cy, 5.0f, lobes, float(i % 7), false));
        out.append(Glyph(cx, cy, 1.6f, lobes, float(i % 3), true));
    }
    return out;
}

QList<Shape*> Clones(const QList<Shape*>& shapes)
{
    QList<Shape*> out;
    out.reserve(shapes.size());
    for (Shape* s : shapes)
        out.append(s->Clone(nullptr));
    return out;
}

void ConfigureOp(Cut_Profile& op)
{
    op.whichSide = 2;
    op.ToolDef.type = ToolKind_EndMill;
    op.ToolDef.diameter = 1.0f;
    op.startDepth = 0.0f;
    op.finalDepth = 3.0f;
    op.passDepth = 1.0f;
    op.cutEntryType = 0;
    op.cutDirection = 0;
    op.feedRate = 20.0f;
    op.plungeRate = 5.0f;
    op.spindleSpeed = 18000.0f;
    op.stockToLeave = 0.0f;
    op.reliefPass = false;
}

// The profile of the inputs as the builder makes it for one operation.
std::shared_ptr<OP_INFO> BuildProfile(CutBuilder& builder, Cut_Profile& op, const QList<Shape*>& inputs)
{
    auto info = std::make_shared<OP_INFO>();
    info->operation = &op;
    info->retractZ = 5.0f;
    info->safeZ = 20.0f;
    info->liftHeight = 1.0f;
    info->workingShapes = inputs;
    builder.GenerateProfileOp(info, false);
    return info;
}

void BM_ProfileOfTenThousandOutlines(benchmark::State& state)
{
    const QList<Shape*> page = Page(int(state.range(0)));
    Cut_Profile op;
    ConfigureOp(op);
    double offsetSeconds = 0.0, totalSeconds = 0.0;
    qsizetype points = 0;
    double checksum = 0.0; // order-sensitive, to compare builds of the generator
    for (auto _ : state) {
        state.PauseTiming();
        QList<Shape*> inputs = Clones(page);
        const QList<Shape*> offsetInputs = Clones(page);
        state.ResumeTiming();

        // The offset alone, as the generator runs it: with the builder's
        // tolerance, and cleaned group by group when the builder does so.
        CutBuilder builder;
        const auto t0 = std::chrono::steady_clock::now();
        {
            ShapeOffsetter offsetter;
            offsetter.clipper.GroupDisjoint = builder.groupDisjointOffsets;
            offsetter.inputs = offsetInputs;
            offsetter.arcTolerance = builder.arcTolerance;
            offsetter.delta = 0.5f;
            offsetter.Offset(false, false, nullptr);
            QList<Shape*> results;
            offsetter.TakeResultShapes(results);
            benchmark::DoNotOptimize(results.size());
            qDeleteAll(results);
        }
        const auto t1 = std::chrono::steady_clock::now();

        auto info = BuildProfile(builder, op, inputs);
        const auto t2 = std::chrono::steady_clock::now();
        points = 0;
        checksum = 0.0;
        for (const Toolpath& tp : std::as_const(info->toolpaths)) {
            for (const ToolpathVert& v : tp.verts)
                checksum += double(points++ % 1000) * (double(v.x) + 3.0 * v.y + 7.0 * v.z);
        }

        state.PauseTiming();
        qDeleteAll(offsetInputs);
        info.reset();
        state.ResumeTiming();
        offsetSeconds += std::chrono::duration<double>(t1 - t0).count();
        totalSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    qDeleteAll(page);
    const double n = double(state.iterations());
    state.counters["profile_ms"] = totalSeconds / n * 1000.0;
    state.counters["offset_ms"] = offsetSeconds / n * 1000.0;
    state.counters["builder_overhead_pct"]
        = totalSeconds > 0 ? (totalSeconds - offsetSeconds) / totalSeconds * 100.0 : 0.0;
    state.counters["toolpath_points"] = double(points);
    state.counters["toolpath_checksum"] = checksum;
}

// A nested sheet of 1000 separate parts in rows of 40, 20 mm apart, each a
// lobed outline 14 mm across with a hole, cut round the outside with a 3 mm
// end mill: with the offsets cleaned in one run over the whole sheet (0)
// and group by group (1), the builder's default.
void BM_ProfileOfSeparateParts(benchmark::State& state)
{
    QList<Shape*> sheet;
    for (int i = 0; i < 1000; ++i) {
        const float cx = float(i % 40) * 20.0f, cy = float(i / 40) * 20.0f;
        sheet.append(Glyph(cx, cy, 6.0f, 2 + i % 5, float(i % 7), false));
        sheet.append(Glyph(cx, cy, 2.0f, 2 + i % 3, float(i % 3), true));
    }
    Cut_Profile op;
    ConfigureOp(op);
    op.ToolDef.diameter = 3.0f;
    qsizetype points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<Shape*> inputs = Clones(sheet);
        state.ResumeTiming();
        CutBuilder builder;
        builder.groupDisjointOffsets = state.range(0) != 0;
        auto info = BuildProfile(builder, op, inputs);
        points = 0;
        for (const Toolpath& tp : std::as_const(info->toolpaths))
            points += tp.verts.size();
        state.PauseTiming();
        info.reset();
        state.ResumeTiming();
    }
    qDeleteAll(sheet);
    state.counters["toolpath_points"] = double(points);
}

} // namespace

BENCHMARK(BM_ProfileOfSeparateParts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProfileOfTenThousandOutlines)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
