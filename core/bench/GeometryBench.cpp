/*
 * Times curve flattening and three intersection routines on small fixed shapes. Result lists are
 * reserved before the loop and emptied with resize(0), which keeps their memory, so the timing
 * covers the geometry rather than allocation.
 */
#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/LineIntersections.h"

#include <benchmark/benchmark.h>

namespace {

// The arch rises to y = 3, so the straight curve at y = 2 crosses it twice.
const BezierCurve kArch = { Point2(0, 0), Point2(0, 4), Point2(4, 4), Point2(4, 0) };
const BezierCurve kS = { Point2(0, 0), Point2(0, 10), Point2(10, -10), Point2(10, 0) };
const BezierCurve kLine = { Point2(-1, 2), Point2(1, 2), Point2(3, 2), Point2(5, 2) };

void BM_FlattenBezier(benchmark::State& state)
{
    // Arguments 10, 100 and 1000 become tolerances of 0.1, 0.01 and 0.001.
    const float tol = 1.0f / float(state.range(0));
    QList<Point2> pts;
    pts.reserve(1100);
    for (auto _ : state) {
        pts.resize(0);
        FlattenBezier(kS[0], kS[1], kS[2], kS[3], tol, pts);
        benchmark::DoNotOptimize(pts.data());
    }
    // Shows how many points the last pass produced, to set the time against the work done.
    state.counters["points"] = double(pts.size());
}
BENCHMARK(BM_FlattenBezier)->Arg(10)->Arg(100)->Arg(1000);

void BM_IntersectBeziers(benchmark::State& state)
{
    QList<Point2> pts;
    QList<float> params;
    pts.reserve(16);
    params.reserve(16);
    for (auto _ : state) {
        pts.resize(0);
        params.resize(0);
        benchmark::DoNotOptimize(IntersectBeziers(kArch, kLine, 1e-3f, pts, params));
    }
}
BENCHMARK(BM_IntersectBeziers);

void BM_IntersectBezierLine(benchmark::State& state)
{
    QList<Point2> pts;
    QList<float> params;
    pts.reserve(16);
    params.reserve(16);
    for (auto _ : state) {
        pts.resize(0);
        params.resize(0);
        benchmark::DoNotOptimize(IntersectBezierLine(Point2(-1, 2), Point2(5, 2), kArch, pts, params));
    }
}
BENCHMARK(BM_IntersectBezierLine);

void BM_SegmentIntersection(benchmark::State& state)
{
    Point2 out;
    float x = 0.0f;
    for (auto _ : state) {
        // Changing the input on each pass keeps the call from being computed once and reused.
        // While x is below 1, the segments cross at (1, 0).
        x += 1e-7f;
        benchmark::DoNotOptimize(
            SegmentIntersection(Point2(x, 0), Point2(2, 0), Point2(1, -1), Point2(1, 1), out));
    }
}
BENCHMARK(BM_SegmentIntersection);

} // namespace
