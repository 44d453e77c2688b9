// Iterated offsets of a large outline, and R-tree queries over one long path
// against a linear scan of the same boxes.
#include "geometry/PathPointGrid.h"
#include "geometry/PathTree.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/PathShape.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A wavy closed outline of n vertices around a circle of radius 100.
std::unique_ptr<PathShape> WavyOutline(int n)
{
    auto p = std::make_unique<PathShape>();
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        const double r = 100 + 5 * std::sin(a * 40);
        p->AddVert(Point2(float(r * std::cos(a)), float(r * std::sin(a))));
    }
    for (int i = 0; i < n; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % n);
    return p;
}

// An open spiral of n segments, a tool path filled in path order.
std::unique_ptr<PathShape> LongSpiral(int n)
{
    auto p = std::make_unique<PathShape>();
    for (int i = 0; i <= n; ++i) {
        const double a = i * 0.01;
        const double r = 1 + a * 0.5;
        p->AddVert(Point2(float(r * std::cos(a)), float(r * std::sin(a))));
    }
    for (int i = 0; i < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    return p;
}

void BM_OffsetFiftyLevels(benchmark::State& state)
{
    auto outline = WavyOutline(10000);
    size_t levels = 0, points = 0;
    for (auto _ : state) {
        ShapeOffsetter off;
        off.inputs = { outline.get() };
        off.delta = -1.9f;
        off.joinMode = 0;
        off.iterate = true;
        off.Offset(false, false);
        levels = size_t(off.levels.size());
        points = 0;
        for (Shape* s : std::as_const(off.levels))
            if (PathShape* p = s->GetPath()) points += size_t(p->verts().size());
        qDeleteAll(off.levels);
        delete off.levelTree;
    }
    state.counters["paths"] = double(levels);
    state.counters["points"] = double(points);
}
BENCHMARK(BM_OffsetFiftyLevels)->Unit(benchmark::kMillisecond);

// The same levels made the way the iterating form once made them: every level
// offsets the original outline by its full distance.
void BM_OffsetFiftyLevelsFromOriginal(benchmark::State& state)
{
    auto outline = WavyOutline(10000);
    size_t levels = 0;
    for (auto _ : state) {
        ShapeOffsetter off;
        off.inputs = { outline.get() };
        off.joinMode = 0;
        levels = 0;
        for (int k = 1;; ++k) {
            off.delta = -1.9f * float(k);
            off.Offset(false, false);
            if (!off.result) break;
            QList<Shape*> taken;
            off.TakeResultShapes(taken);
            levels += size_t(taken.size());
            qDeleteAll(taken);
        }
    }
    state.counters["paths"] = double(levels);
}
BENCHMARK(BM_OffsetFiftyLevelsFromOriginal)->Iterations(1)->Unit(benchmark::kMillisecond);

struct SpiralBoxes
{
    SpiralBoxes()
        : path(LongSpiral(100000))
        , tree(BuildPathRTree(*path, 8))
    {
        for (const Prim& p : path->prims())
            boxes.append(Rect2::FromPoints(path->verts()[p.p0].pos, path->verts()[p.p1].pos));
        const Rect2 all = path->GetBounds();
        for (int i = 0; i < 256; ++i) {
            const float x = all.x + all.width * float((i * 37) % 256) / 256.0f;
            const float y = all.y + all.height * float((i * 91) % 256) / 256.0f;
            queries.append(Rect2::FromCoords(x, y, x + 2, y + 2));
        }
    }
    std::unique_ptr<PathShape> path;
    PathRTree tree;
    QList<Rect2> boxes;
    QList<Rect2> queries;
};

SpiralBoxes& Spiral()
{
    static SpiralBoxes s;
    return s;
}

void BM_RTreeQueryPathOrder(benchmark::State& state)
{
    SpiralBoxes& s = Spiral();
    QList<int> out;
    int q = 0;
    for (auto _ : state) {
        out.clear();
        s.tree.Query(s.queries[q++ & 255], out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RTreeQueryPathOrder);

void BM_LinearScanQuery(benchmark::State& state)
{
    SpiralBoxes& s = Spiral();
    QList<int> out;
    int q = 0;
    for (auto _ : state) {
        out.clear();
        const Rect2& r = s.queries[q++ & 255];
        for (int i = 0; i < s.boxes.size(); ++i)
            if (s.boxes[i].Intersects(r)) out.append(i);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LinearScanQuery);

} // namespace
