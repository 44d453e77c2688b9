// Large-path costs of the queries the design view and the toolpath builder
// ask most: bounds, hit tests, containment and length; and the check every
// import makes of its coordinates, over one long path and over many small ones.
#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// A closed star-like outline of n vertices; every fourth primitive a curve.
PathShape* MakeLargePath(int n)
{
    auto* p = new PathShape;
    p->Verts.list.reserve(n);
    p->Prims.list.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = (i % 2) ? 90.0 : 100.0;
        const Point2 q(float(r * std::cos(a)), float(r * std::sin(a)));
        Vert v;
        v.pos = q;
        v.c0 = q * 1.0001f;
        v.c1 = q * 0.9999f;
        p->Verts.list.append(v);
    }
    for (int i = 0; i < n; ++i)
        p->Prims.list.append(Prim { (i % 4 == 0) ? Prim::Bezier : Prim::Line, i, (i + 1) % n });
    return p;
}

void BM_UpdateBounds(benchmark::State& state)
{
    std::unique_ptr<PathShape> p(MakeLargePath(int(state.range(0))));
    for (auto _ : state) {
        p->UpdateBounds(0);
        benchmark::DoNotOptimize(p->Bounds);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HitTestMiss(benchmark::State& state)
{
    std::unique_ptr<PathShape> p(MakeLargePath(int(state.range(0))));
    p->GetBounds();
    for (auto _ : state)
        benchmark::DoNotOptimize(p->HitTest(Point2(0, 0), 0.1f, nullptr, true));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ContainsPoint(benchmark::State& state)
{
    std::unique_ptr<PathShape> p(MakeLargePath(int(state.range(0))));
    p->GetBounds();
    for (auto _ : state)
        benchmark::DoNotOptimize(p->ContainsPoint(Point2(1, 2)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GetLength(benchmark::State& state)
{
    std::unique_ptr<PathShape> p(MakeLargePath(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(p->GetLength(nullptr));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FlattenViaSignedArea(benchmark::State& state)
{
    std::unique_ptr<PathShape> p(MakeLargePath(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(p->SignedArea(nullptr));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// An import's result as the check sees it: the first argument paths of the
// second's vertices each, in one group. Nothing is left out: the walk is all.
void BM_CheckImportedCoordinates(benchmark::State& state)
{
    auto group = std::make_unique<GroupShape>();
    for (int64_t i = 0; i < state.range(0); ++i)
        group->AddChild(MakeLargePath(int(state.range(1))), false);
    for (auto _ : state) {
        DroppedGeometry dropped;
        benchmark::DoNotOptimize(DropUnboundedGeometry(group.get(), dropped));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

} // namespace

BENCHMARK(BM_CheckImportedCoordinates)
    ->Args({ 1, 3000000 })
    ->Args({ 200000, 10 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateBounds)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestMiss)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsPoint)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetLength)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlattenViaSignedArea)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
