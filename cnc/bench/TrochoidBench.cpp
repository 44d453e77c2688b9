// Trochoidal builds with a 6 mm end mill, loops of 2 mm diameter advancing
// 0.5 mm, two depth levels: a pocket of 120 by 80 mm round six islands (the
// offset and the raster method), an outside profile of the same outline
// with its islands as holes, and that profile with four tabs on the outline
// of each tab type, entered by spiral; a narrow rectangle's inside profile
// with tabs.
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ToolKind.h"
#include "cnc/builder/CutBuilder.h"
#include "shapes/PathShape.h"

#include "BenchShapes.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

QList<Shape*> Layout()
{
    QList<Shape*> out { Polygon({ { 0, 0 }, { 120, 0 }, { 120, 80 }, { 0, 80 } }) };
    for (int i = 0; i < 6; ++i) {
        const float cx = 25.0f + float(i % 3) * 35.0f;
        const float cy = 22.0f + float(i / 3) * 36.0f;
        QList<Point2> pts;
        const int sides = i % 2 ? 4 : 32;
        for (int k = 0; k < sides; ++k) {
            const float a = 6.2831853f * float(k) / float(sides) + 0.4f * float(i);
            pts.append(Point2(cx + 7.0f * std::cos(a), cy + 7.0f * std::sin(a)));
        }
        out.append(Polygon(pts));
    }
    return out;
}

template<typename Op> void Setup(Op& op)
{
    op.ToolDef.type = ToolKind_EndMill;
    op.ToolDef.diameter = 6.0f;
    op.startDepth = 0.0f;
    op.finalDepth = 4.0f;
    op.passDepth = 2.0f;
    op.cutEntryType = 0;
    op.feedRate = 20.0f;
    op.plungeRate = 5.0f;
    op.spindleSpeed = 18000.0f;
    op.useTrochoidal = true;
    op.trochoidDiameter = 2.0f;
    op.trochoidStepSize = 0.5f;
    op.halfCircle = true;
}

// Tabs a millimetre thick.
void WithTabs(Cut_Profile& op, float size, int type)
{
    op.tabs.enabled = true;
    op.tabs.size = size;
    op.tabs.thickness = 1.0f;
    op.tabs.tabType = type;
}

// Runs the generator over copies of the layout, which it then deletes, and
// counts the points made, those the budget gave out, and whether it ran out.
template<typename Op, typename Run>
void Measure(benchmark::State& state, Op& op, Run run, const QList<Point2>* outlineTabs = nullptr,
    const QList<Shape*>& layout = Layout())
{
    qsizetype points = 0, taken = 0;
    bool exceeded = false;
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
        if (outlineTabs) info->workingShapes.first()->SetTabs(*outlineTabs, true);
        CutBuilder builder;
        state.ResumeTiming();

        run(builder, info);

        state.PauseTiming();
        points = 0;
        for (const Toolpath& t : std::as_const(info->toolpaths))
            points += t.verts.size();
        taken = info->budget.Used();
        exceeded = info->budget.Exceeded();
        info.reset();
        builder.DeleteGenerated();
        state.ResumeTiming();
    }
    qDeleteAll(layout);
    state.counters["toolpath_points"] = double(points);
    state.counters["points_taken"] = double(taken);
    state.counters["budget_exceeded"] = exceeded ? 1.0 : 0.0;
}

void BM_TrochoidalPocket(benchmark::State& state)
{
    Cut_Pocket op;
    Setup(op);
    op.stepOver = 2.4f;
    op.pocketMethod = int(state.range(0));
    op.outlinePass = 0;
    Measure(state, op,
        [](CutBuilder& b, std::shared_ptr<OP_INFO>& info) { b.GeneratePocketOp(info, false, nullptr); });
}

void BM_TrochoidalProfile(benchmark::State& state)
{
    Cut_Profile op;
    Setup(op);
    op.whichSide = 2;
    op.stockToLeave = 0.0f;
    Measure(state, op,
        [](CutBuilder& b, std::shared_ptr<OP_INFO>& info) { b.GenerateTrochoidalProfileOp(info); });
}

void BM_TrochoidalProfileTabs(benchmark::State& state)
{
    Cut_Profile op;
    Setup(op);
    op.whichSide = 2;
    op.stockToLeave = 0.0f;
    op.cutEntryType = 2;
    op.rampAngle = 10.0f;
    WithTabs(op, 6.0f, int(state.range(0)));
    const QList<Point2> tabs { { 30, 0 }, { 120, 50 }, { 70, 80 }, { 0, 20 } };
    Measure(
        state, op, [](CutBuilder& b, std::shared_ptr<OP_INFO>& info) { b.GenerateTrochoidalProfileOp(info); },
        &tabs);
}

// The inside profile of a 70.26 by 10.92 mm rectangle with a 6.2 mm end
// mill and loops of 6.12 mm advancing 0.76 mm, 2.73 mm deep in three
// passes, two 9.04 mm tabs of each tab type: no loop fits across it.
void BM_TrochoidalProfileNarrowTabs(benchmark::State& state)
{
    Cut_Profile op;
    Setup(op);
    op.whichSide = 1;
    op.stockToLeave = 0.0f;
    op.ToolDef.diameter = 6.2f;
    op.trochoidDiameter = 6.12f;
    op.trochoidStepSize = 0.76f;
    op.finalDepth = 2.73f;
    op.passDepth = 0.91f;
    WithTabs(op, 9.04f, int(state.range(0)));
    const QList<Point2> tabs { { -17.5f, -5.461314f }, { 17.5f, 5.461314f } };
    Measure(state, op,
        [](CutBuilder& b, std::shared_ptr<OP_INFO>& info) { b.GenerateTrochoidalProfileOp(info); }, &tabs,
        { Polygon({ { -35.128914f, -5.461314f }, { 35.128914f, -5.461314f }, { 35.128914f, 5.461314f },
            { -35.128914f, 5.461314f } }) });
}

// The 60 by 40 mm pocket of a 3 mm end mill, 3 mm deep, loops of 1 mm: the
// step (hundredths of a millimetre) and the depth per pass (tenths) as
// arguments. Called as the build calls it, without the estimate that refuses
// the finest settings before they start, so the finest rows run into the
// point budget and show how long the generator takes to get there.
void BM_TrochoidalPocketSteps(benchmark::State& state)
{
    Cut_Pocket op;
    Setup(op);
    op.ToolDef.diameter = 3.0f;
    op.trochoidDiameter = 1.0f;
    op.trochoidStepSize = float(state.range(0)) / 100.0f;
    op.finalDepth = 3.0f;
    op.passDepth = float(state.range(1)) / 10.0f;
    op.stepOver = 0.5f;
    op.pocketMethod = 0;
    op.outlinePass = 0;
    Measure(state, op,
        [](CutBuilder& b, std::shared_ptr<OP_INFO>& info) { b.GeneratePocketOp(info, false, nullptr); },
        nullptr, { Polygon({ { 0, 0 }, { 60, 0 }, { 60, 40 }, { 0, 40 } }) });
}

} // namespace

BENCHMARK(BM_TrochoidalPocketSteps)
    ->ArgNames({ "step_x100", "pass_x10" })
    ->Args({ 50, 10 })
    ->Args({ 50, 2 })
    ->Args({ 10, 10 })
    ->Args({ 10, 2 })
    ->Args({ 1, 2 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_TrochoidalPocket)
    ->ArgName("raster")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_TrochoidalProfile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TrochoidalProfileTabs)
    ->ArgName("tab_type")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_TrochoidalProfileNarrowTabs)
    ->ArgName("tab_type")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
