// The integer clipper and offsetter against the reference clipper on the same inputs.
// Each pair of rows (Engine / Reference) shares its input; compare their times.

#include "geometry/Clipper.h"
#include "geometry/PolygonOffsetter.h"
#include "geometry/tests/ClipperOracle.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>

using namespace ClipperLib;

namespace {

class KeepGoing : public progress_cb
{
public:
    bool Report(double) override { return false; }
};

// Many small random polygons (crossing themselves) spread over the plane, about
// ten vertices each.
Paths RandomSet(int totalVertices, unsigned seed)
{
    std::mt19937 rng(seed);
    const int count = std::max(1, totalVertices / 10);
    const double side = 1000.0 * std::sqrt(static_cast<double>(count));
    std::uniform_real_distribution<double> centre(0, side), offset(-1200, 1200);
    Paths out;
    for (int i = 0; i < count; ++i) {
        const double cx = centre(rng), cy = centre(rng);
        Path p;
        for (int k = 0; k < 10; ++k)
            p.emplace_back(static_cast<cInt>(cx + offset(rng)), static_cast<cInt>(cy + offset(rng)), IntPoint::MakeZ(i, -1));
        out.push_back(p);
    }
    return out;
}

// Outline-like input: wavy closed curves of 500 vertices each, overlapping their
// neighbours, as flattened text or artwork gives.
Paths OutlineSet(int totalVertices, unsigned seed)
{
    std::mt19937 rng(seed);
    const int perRing = 500;
    const int count = std::max(1, totalVertices / perRing);
    const int across = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::uniform_real_distribution<double> phase(0, 6.283), jitter(-300, 300);
    Paths out;
    for (int i = 0; i < count; ++i) {
        const double cx = (i % across) * 16000.0 + jitter(rng), cy = (i / across) * 16000.0 + jitter(rng);
        const double ph = phase(rng);
        Path p;
        for (int k = 0; k < perRing; ++k) {
            const double a = 6.283185307179586 * k / perRing;
            const double r = 9000 + 1500 * std::sin(7 * a + ph) + 400 * std::sin(23 * a);
            p.emplace_back(static_cast<cInt>(cx + r * std::cos(a)), static_cast<cInt>(cy + r * std::sin(a)),
                           IntPoint::MakeZ(i, -1));
        }
        out.push_back(p);
    }
    return out;
}

Paths Shifted(Paths ps, cInt dx, cInt dy)
{
    for (Path& p : ps)
        for (IntPoint& q : p) {
            q.X += dx;
            q.Y += dy;
        }
    return ps;
}

oracle::Rings ToRings(const Paths& ps)
{
    oracle::Rings out;
    for (const Path& p : ps) {
        oracle::Ring r;
        for (const IntPoint& q : p) r.push_back({q.X, q.Y});
        out.push_back(r);
    }
    return out;
}

struct Input
{
    Paths subject, clip;
    oracle::Prepared refSubject, refClip;
    Input(Paths s, Paths c)
        : subject(std::move(s)), clip(std::move(c)), refSubject(ToRings(subject)), refClip(ToRings(clip))
    {
    }
};

const Input& ClipInput(bool outline, int vertices)
{
    static std::map<std::pair<bool, int>, std::unique_ptr<Input>> cache;
    auto& slot = cache[{outline, vertices}];
    if (!slot) {
        Paths s = outline ? OutlineSet(vertices / 2, 1) : RandomSet(vertices / 2, 1);
        Paths c = outline ? Shifted(OutlineSet(vertices / 2, 2), 5000, 3000) : RandomSet(vertices / 2, 2);
        slot = std::make_unique<Input>(std::move(s), std::move(c));
    }
    return *slot;
}

void EngineClip(benchmark::State& state, ClipType op, bool outline)
{
    const Input& in = ClipInput(outline, static_cast<int>(state.range(0)));
    KeepGoing progress;
    std::size_t rings = 0;
    for (auto _ : state) {
        Clipper c;
        c.ProgressCallback = &progress;
        c.AddPaths(in.subject, Subject, true);
        c.AddPaths(in.clip, Clip, true);
        Paths out;
        c.Execute(op, out, NonZero);
        rings = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rings"] = static_cast<double>(rings);
}

void ReferenceClip(benchmark::State& state, ClipType op, bool outline)
{
    const Input& in = ClipInput(outline, static_cast<int>(state.range(0)));
    std::size_t rings = 0;
    for (auto _ : state) {
        rings = oracle::Clip(op, in.refSubject, in.refClip, NonZero);
        benchmark::DoNotOptimize(rings);
    }
    state.counters["rings"] = static_cast<double>(rings);
}

void EngineOffset(benchmark::State& state, double delta)
{
    const Input& in = ClipInput(true, static_cast<int>(state.range(0)) * 2);
    KeepGoing progress;
    std::size_t rings = 0;
    for (auto _ : state) {
        PolygonOffsetter off(2.0, 0.25);
        off.ProgressCallback = &progress;
        off.AddPaths(in.subject, Round, ClosedPolygon);
        Paths out;
        Path centres;
        off.Execute(out, centres, delta, 9.0e9);
        rings = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rings"] = static_cast<double>(rings);
}

void ReferenceOffset(benchmark::State& state, double delta)
{
    const Input& in = ClipInput(true, static_cast<int>(state.range(0)) * 2);
    std::size_t rings = 0;
    for (auto _ : state) {
        rings = oracle::Offset(in.refSubject, Round, ClosedPolygon, delta, 0.25);
        benchmark::DoNotOptimize(rings);
    }
    state.counters["rings"] = static_cast<double>(rings);
}

} // namespace

BENCHMARK_CAPTURE(EngineClip, UnionRandom, Union, false)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceClip, UnionRandom, Union, false)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineClip, IntersectionRandom, Intersection, false)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceClip, IntersectionRandom, Intersection, false)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineClip, UnionOutline, Union, true)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceClip, UnionOutline, Union, true)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineClip, IntersectionOutline, Intersection, true)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceClip, IntersectionOutline, Intersection, true)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineOffset, Grow, 200.0)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceOffset, Grow, 200.0)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineOffset, Shrink, -200.0)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceOffset, Shrink, -200.0)->Arg(10000)->Unit(benchmark::kMillisecond);
