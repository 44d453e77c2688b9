// Auto Join of a drawing taken apart into two-point segments: squares of four
// segments each, a tenth of them drawn twice, in shuffled order.
#include "geometry/JoinShapes.h"
#include "shapes/PathShape.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

PathShape* Segment(Point2 a, Point2 b)
{
    auto* p = new PathShape;
    p->AddVert(a);
    p->AddVert(b);
    p->AddPrim(Prim::Line, 0, 1);
    return p;
}

// squares squares of side 10 on a 12 mm pitch, every tenth one a copy of an
// earlier square; every other side drawn backwards. The segments come square
// by square with the copies last, or shuffled, and are made in that order as
// an importer reading a file would make them.
QList<Shape*> SquareSegments(int squares, bool shuffled)
{
    const int copies = squares / 10;
    const int distinct = squares - copies;
    const int columns = int(std::ceil(std::sqrt(double(distinct))));
    std::mt19937 random(12345);
    struct Ends
    {
        Point2 a, b;
    };
    std::vector<Ends> segments;
    segments.reserve(size_t(squares) * 4);
    auto addSquare = [&](int k) {
        const float x = float(k % columns) * 12, y = float(k / columns) * 12;
        const Point2 c[4] = { { x, y }, { x + 10, y }, { x + 10, y + 10 }, { x, y + 10 } };
        for (int s = 0; s < 4; ++s) {
            if (s % 2)
                segments.push_back({ c[(s + 1) % 4], c[s] });
            else
                segments.push_back({ c[s], c[(s + 1) % 4] });
        }
    };
    for (int k = 0; k < distinct; ++k)
        addSquare(k);
    std::uniform_int_distribution<int> pick(0, distinct - 1);
    for (int k = 0; k < copies; ++k)
        addSquare(pick(random));
    if (shuffled) std::shuffle(segments.begin(), segments.end(), random);
    QList<Shape*> out;
    out.reserve(qsizetype(segments.size()));
    for (const Ends& e : segments)
        out.append(Segment(e.a, e.b));
    return out;
}

void BM_AutoJoinSquareSegments(benchmark::State& state)
{
    const int squares = int(state.range(0));
    const bool shuffled = state.range(1) != 0;
    qsizetype closed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<Shape*> input = SquareSegments(squares, shuffled);
        JoinShapes job;
        job.createUndo = false;
        job.showProgress = false;
        job.tolerance = 0.05f;
        job.setShapes(input);
        state.ResumeTiming();
        job.Run();
        state.PauseTiming();
        closed = 0;
        for (Shape* s : std::as_const(job.result)) {
            if (!s) continue;
            if (s->IsClosed()) ++closed;
            delete s;
        }
        state.ResumeTiming();
    }
    state.counters["segments"] = double(squares) * 4;
    state.counters["closed"] = double(closed);
}
BENCHMARK(BM_AutoJoinSquareSegments)
    ->ArgNames({ "squares", "shuffled" })
    ->ArgsProduct({ { 25000, 50000 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
