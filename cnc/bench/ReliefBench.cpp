// Relief finishing of a 2000 by 2000 pixel depth map (200 by 200 mm, a field
// of domes) with a 3 mm ball mill at 10 % stepover on 1 and 8 sampling
// threads, and the stamp row forms cutting the result into a simulated stock.
#include "cnc/Cut_Relief.h"
#include "cnc/ToolKind.h"
#include "cnc/ToolMap.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/cncToolDef.h"
#include "cnc/sim/DepthBuffer.h"
#include "shapes/bitmap/BitmapShape.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <cmath>
#include <memory>

namespace {

constexpr int Pixels = 2000;
constexpr float SizeMm = 200.0f;

BitmapShape* DomeField()
{
    QImage image(Pixels, Pixels, QImage::Format_Grayscale8);
    for (int r = 0; r < Pixels; ++r) {
        uchar* line = image.scanLine(r);
        for (int c = 0; c < Pixels; ++c) {
            // Each 250 pixel tile holds one dome, with x and y measured from the tile's centre, so
            // 2000 pixels give eight domes a side. At column and row 125 both are 0, q is 1 and
            // the pixel is 255. At a tile's corner x and y are -125, q is below zero and the pixel
            // stays 0.
            const float x = std::fmod(float(c), 250.0f) - 125.0f;
            const float y = std::fmod(float(r), 250.0f) - 125.0f;
            const float q = 1.0f - (x * x + y * y) / (110.0f * 110.0f);
            line[c] = uchar(q > 0.0f ? std::lround(255.0f * std::sqrt(q)) : 0);
        }
    }
    // 2000 pixels over 200 mm are 10 per millimetre, which is 10000 dots per metre.
    const int dpm = int(float(Pixels) / SizeMm * 1000.0f);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    auto* bitmap = new BitmapShape;
    bitmap->SetImage(image, false, true);
    bitmap->SetTransform(Matrix2(Point2(SizeMm * 0.5f, SizeMm * 0.5f)));
    bitmap->UpdateBounds(0);
    return bitmap;
}

// One static operation serves both benchmarks. The OP_INFO made by Generate keeps a plain pointer
// to it, so it has to outlive every build. The fields are written again on each call.
Cut_Relief& ReliefOp()
{
    static Cut_Relief op;
    op.ToolDef.type = ToolKind_BallMill;
    op.ToolDef.diameter = 3.0f;
    op.ToolDef.length = 20.0f;
    op.ToolDef.profileStale = true;
    op.pocketMethod = 1;
    // A tenth of the 3 mm diameter.
    op.stepOver = 0.3f;
    op.rasterAngle = 0.0f;
    op.startDepth = 0.0f;
    op.finalDepth = 10.0f;
    op.rampAngle = 20.0f;
    op.feedRate = 30.0f;
    op.plungeRate = 5.0f;
    op.rampRate = 10.0f;
    op.spindleSpeed = 18000.0f;
    return op;
}

// The builder dies on return, while the caller's shared pointer keeps the toolpaths. The map is
// only lent: info->shapes holds a bare pointer to it, so the caller keeps the map alive as long as
// the info.
std::shared_ptr<OP_INFO> Generate(BitmapShape* map, int threads)
{
    auto info = std::make_shared<OP_INFO>();
    Cut_Relief& op = ReliefOp();
    info->operation = &op;
    info->type = op.GetType();
    info->retractZ = 5.0f;
    info->safeZ = 20.0f;
    info->liftHeight = 1.0f;
    info->shapes = { map };
    CutBuilder builder;
    builder.reliefThreads = threads;
    builder.GenerateReliefOp(info);
    return info;
}

void BM_ReliefFinish(benchmark::State& state)
{
    std::unique_ptr<BitmapShape> map(DomeField());
    qsizetype points = 0;
    for (auto _ : state) {
        auto info = Generate(map.get(), int(state.range(0)));
        // Counting the points and freeing the toolpaths stay out of the measured time, which is
        // why info is reset by hand before the timer resumes.
        state.PauseTiming();
        points = 0;
        for (const Toolpath& t : std::as_const(info->toolpaths))
            points += t.verts.size();
        info.reset();
        state.ResumeTiming();
    }
    state.counters["toolpath_points"] = double(points);
}

void BM_SimulateRelief(benchmark::State& state)
{
    std::unique_ptr<BitmapShape> map(DomeField());
    auto info = Generate(map.get(), 8);
    Cut_Relief& op = ReliefOp();
    DepthBuffer* stamp = op.ToolDef.toolMap()->Stamp(10.0f);
    // The row form is a static setting of DepthBuffer, so it is saved here and put back at the end
    // for the benchmarks that follow.
    const DepthBuffer::RowForm before = DepthBuffer::CurrentRowForm();
    DepthBuffer::SetRowForm(DepthBuffer::RowForm(state.range(0)));
    DepthBuffer stock(Point3(0, 0, -12), Point3(SizeMm, SizeMm, 12), 10.0f);
    for (auto _ : state) {
        state.PauseTiming();
        stock.Reset();
        state.ResumeTiming();
        for (const Toolpath& t : std::as_const(info->toolpaths))
            for (const auto& line : t.lines) {
                const ToolpathVert& a = t.verts[line.first];
                const ToolpathVert& b = t.verts[line.second];
                // A point without an x is a marker with no position, so a line that touches one
                // has nothing to cut.
                if (a.x == Toolpath::NotGiven || b.x == Toolpath::NotGiven) continue;
                stock.CutMove(*stamp, Point3(a.x, a.y, a.z), Point3(b.x, b.y, b.z), 1, &op.ToolDef);
            }
    }
    DepthBuffer::SetRowForm(before);
}

} // namespace

// Wall time is reported because the sampling threads do work that the calling thread's CPU time
// would not show.
BENCHMARK(BM_ReliefFinish)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_SimulateRelief)
    ->ArgName("form")
    ->Arg(int(DepthBuffer::RowForm::Scalar))
    ->Arg(int(DepthBuffer::RowForm::SSE2))
    ->Arg(int(DepthBuffer::RowForm::AVX2))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
