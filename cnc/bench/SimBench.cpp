// Hot paths of the simulation: the job-time estimate over long jobs (it must
// stay linear in the moves), cutting a stock grid with each form of the stamp's
// row rule, and ray-casting the 3D map at each quality with one and all workers.
#include "cnc/ToolMap.h"
#include "cnc/Toolpath.h"
#include "cnc/cncToolDef.h"
#include "cnc/sim/DepthBuffer.h"
#include "cnc/sim/JobTimeEstimator.h"
#include "cnc/sim/Map3dRenderer.h"

#include <QThread>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// A pocket-like raster of n moves: long passes, short steps, some plunges.
Toolpath Raster(int moves)
{
    Toolpath t;
    int prev = -1;
    for (int i = 0; i <= moves; ++i) {
        ToolpathVert v;
        const int pass = i / 2;
        // Two corners in turn share an x, which gives the zigzag: (0, 0), (200, 0), (200, 0.5),
        // (0, 0.5), (0, 1). After 400 passes y starts again at 0. Every 97th point, the first
        // included, is lifted to z 2 with a feed of 0.
        v.x = (i % 4 == 1 || i % 4 == 2) ? 200.0f : 0.0f;
        v.y = float(pass % 400) * 0.5f;
        v.z = (i % 97 == 0) ? 2.0f : -1.0f;
        v.feed = (i % 97 == 0) ? 0.0f : 40.0f;
        v.spindle = 18000;
        const int k = t.AddVert(v);
        // The first point has no predecessor, so moves + 1 points give exactly the asked number of
        // lines.
        if (prev >= 0) t.AddLine(prev, k);
        prev = k;
    }
    return t;
}

void BM_Estimate(benchmark::State& state)
{
    const Toolpath job = Raster(int(state.range(0)));
    for (auto _ : state) {
        JobTimeEstimator e;
        e.Init(nullptr);
        // The estimator is given the address of job, which is built once outside the loop and
        // outlives each estimator.
        e.paths.append({ &job, nullptr });
        benchmark::DoNotOptimize(e.Estimate());
    }
    // Items are moves, so a linear estimate shows about the same rate for 100000 moves as for
    // 1000000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Estimate)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

struct Move
{
    Point3 a, b;
};

std::vector<Move> StockMoves(int count)
{
    // The fixed seed gives each row form the same moves to cut, which makes their times
    // comparable.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(0.0f, 300.0f), y(0.0f, 200.0f), step(-8.0f, 8.0f);
    std::vector<Move> moves;
    moves.reserve(size_t(count));
    Point3 p(150, 100, -1);
    for (int i = 0; i < count; ++i) {
        Point3 q(std::clamp(p.x + step(rng), 0.0f, 300.0f), std::clamp(p.y + step(rng), 0.0f, 200.0f), p.z);
        // Every tenth move ends at a new depth from -1 to -4, and the moves after it stay there.
        // For i = 10 the remainder is 3 and z is -2.5; for i = 20 it is 6 and z is -4.
        if (i % 10 == 0) q.z = -1.0f - float(i % 7) * 0.5f; // a ramp to another depth
        // This comes after the ramp because every multiple of 5000 is also one of 10, and the
        // jump's depth of -1 has to win.
        if (i % 5000 == 0) q = Point3(x(rng), y(rng), -1.0f);
        moves.push_back({ p, q });
        p = q;
    }
    return moves;
}

void BM_CutStock(benchmark::State& state)
{
    const auto form = DepthBuffer::RowForm(state.range(0));
    // The comparison relies on the enum running from the least to the most capable form. Leaving
    // here, before the form is changed, means there is nothing to restore.
    if (form != DepthBuffer::RowForm::Scalar && DepthBuffer::BestRowForm() < form) {
        state.SkipWithError("row form not supported by this processor");
        return;
    }
    const DepthBuffer::RowForm before = DepthBuffer::CurrentRowForm();
    DepthBuffer::SetRowForm(form);
    cncToolDef mill;
    mill.type = ToolKind_EndMill;
    mill.diameter = 6;
    mill.length = 20;
    DepthBuffer* stamp = mill.toolMap()->Stamp(10);
    const std::vector<Move> moves = StockMoves(100000);
    DepthBuffer stock(Point3(0, 0, -19), Point3(300, 200, 19), 10);
    for (auto _ : state) {
        // The reset is part of the measured time here. Without it a second iteration would cut
        // stock that is already gone.
        stock.Reset();
        for (const Move& m : moves)
            stock.CutMove(*stamp, m.a, m.b, 1, &mill);
        benchmark::DoNotOptimize(stock.Heights());
    }
    DepthBuffer::SetRowForm(before);
    state.SetItemsProcessed(state.iterations() * int64_t(moves.size()));
    state.SetLabel(form == DepthBuffer::RowForm::AVX2 ? "AVX2"
            : form == DepthBuffer::RowForm::SSE2      ? "SSE2"
                                                      : "scalar");
}
BENCHMARK(BM_CutStock)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RenderMap(benchmark::State& state)
{
    const int quality = int(state.range(0));
    const int cores = state.range(1) == 0 ? 3 : QThread::idealThreadCount();
    const int n = 1000;
    std::vector<quint16> heights(size_t(n) * n);
    std::vector<quint8> tags(size_t(n) * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const float u = float(c) / n, v = float(r) / n;
            // The wave stays between 20000 and 60000, inside the range of a quint16.
            heights[size_t(r) * n + size_t(c)]
                = quint16(40000 + 20000 * std::sin(u * 31.0f) * std::cos(v * 17.0f));
            // Squares of 100 cells take the tags 1 to 4 in diagonal bands: column 350, row 200
            // gives (3 + 2) % 4 = 1 and so tag 2.
            tags[size_t(r) * n + size_t(c)] = quint8(1 + (c / 100 + r / 100) % 4);
        }
    Map3dRenderer m(nullptr, cores);
    m.SetGrid(heights.data(), tags.data(), n, n);
    m.SetGridGeometry(300, 300, 20);
    m.Resize(1200, 700, true);
    // Looking at the stock's centre from above one side.
    const Point3 eye(0, 260, -300);
    // The length is about 397, which makes f about (0, -0.655, 0.756) and up about (0, 0.756,
    // 0.655). Both have unit length and stand at right angles to each other and to right.
    const float len = std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z);
    const Point3 f = eye * (-1.0f / len);
    const Point3 right(1, 0, 0);
    const Point3 up(0, f.z, -f.y); // f x right, f having no x
    Matrix3 c2w;
    c2w.m11 = right.x, c2w.m12 = right.y, c2w.m13 = right.z;
    c2w.m21 = up.x, c2w.m22 = up.y, c2w.m23 = up.z;
    c2w.m31 = f.x, c2w.m32 = f.y, c2w.m33 = f.z;
    c2w.SetTranslation(eye);
    Matrix3 w2c;
    w2c.m11 = right.x, w2c.m12 = up.x, w2c.m13 = f.x;
    w2c.m21 = right.y, w2c.m22 = up.y, w2c.m23 = f.y;
    w2c.m31 = right.z, w2c.m32 = up.z, w2c.m33 = f.z;
    auto dot = [](const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    // The inverse of a rotation and a shift is the transposed rotation with the eye projected on
    // each axis and negated, which holds only while the three axes are orthonormal. The world's
    // origin lands at about (0, 0, 397), straight ahead of the camera.
    w2c.SetTranslation(Point3(-dot(eye, right), -dot(eye, up), -dot(eye, f)));
    m.SetCameraToWorld(c2w);
    m.SetWorldToCamera(w2c);
    for (auto _ : state)
        m.Render(quality);
    // The label gives the count the renderer reports, not the number passed to it.
    state.SetLabel(std::to_string(m.WorkerCount()) + " workers");
}
BENCHMARK(BM_RenderMap)
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 2, 0 })
    ->Args({ 0, 1 })
    ->Args({ 1, 1 })
    ->Args({ 2, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
