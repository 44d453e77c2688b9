// The integer clipper and offsetter against the reference clipper on the same inputs.
// Each pair of rows (Engine / Reference) shares its input; compare their times.

#include "geometry/Clipper.h"
#include "geometry/DisjointGroups.h"
#include "geometry/PolygonOffsetter.h"
#include "geometry/tests/ClipperOracle.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>

using namespace ClipperLib;

namespace {

// Passed by address to the engine runs, so each benchmark declares it ahead of its timing loop and
// it outlives the runs.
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
    // The side grows with the root of the count, leaving one polygon per 1000 x 1000 units while
    // each may span up to 2400. Overlap therefore stays about equally dense at all sizes: 50
    // polygons get a side of about 7071.
    const double side = 1000.0 * std::sqrt(static_cast<double>(count));
    std::uniform_real_distribution<double> centre(0, side), offset(-1200, 1200);
    Paths out;
    for (int i = 0; i < count; ++i) {
        const double cx = centre(rng), cy = centre(rng);
        Path p;
        for (int k = 0; k < 10; ++k)
            p.emplace_back(static_cast<cInt>(cx + offset(rng)), static_cast<cInt>(cy + offset(rng)),
                IntPoint::MakeZ(i, -1));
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
        // Centres are 16000 apart give or take the jitter, and the radius averages 9000, staying
        // within 7100 to 10900, so neighbours overlap.
        const double cx = (i % across) * 16000.0 + jitter(rng), cy = (i / across) * 16000.0 + jitter(rng);
        const double ph = phase(rng);
        Path p;
        for (int k = 0; k < perRing; ++k) {
            const double a = 6.283185307179586 * k / perRing;
            // Whole numbers of waves, 7 and 23 a turn, make the curve close without a jump from
            // the last vertex to the first.
            const double r = 9000 + 1500 * std::sin(7 * a + ph) + 400 * std::sin(23 * a);
            p.emplace_back(static_cast<cInt>(cx + r * std::cos(a)), static_cast<cInt>(cy + r * std::sin(a)),
                IntPoint::MakeZ(i, -1));
        }
        out.push_back(p);
    }
    return out;
}

// One polygon of n random vertices in a square of side 2^20: it crosses itself
// about n^2 / 10 times, so the output has a great many small rings.
Path RandomPolygon(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<cInt> coord(0, 1 << 20);
    Path p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(coord(rng), coord(rng), IntPoint::MakeZ(0, i));
    return p;
}

// A star of 2 * points vertices at the application's scale (2048 units per mm):
// outer radius 10 mm, inner 5 mm.
Path Star(cInt cx, cInt cy, int points, double turn)
{
    Path p;
    for (int k = 0; k < 2 * points; ++k) {
        // Half a point per step: 25 points give 50 vertices 7.2 degrees apart, even k on the outer
        // radius and odd k on the inner.
        const double a = turn + 3.141592653589793 * k / points;
        const double r = (k % 2 ? 10240.0 : 20480.0);
        p.emplace_back(cx + static_cast<cInt>(r * std::cos(a)), cy + static_cast<cInt>(r * std::sin(a)),
            IntPoint::MakeZ(k, -1));
    }
    return p;
}

// across x across stars 50 mm apart: nothing overlaps, even grown by a few mm.
Paths StarGrid(int across)
{
    // 102400 units are 50 mm and a star is at most 20 mm across, so 30 mm or more stay free
    // between neighbours. The turn of 0.01 radians per index gives the stars different angles.
    Paths out;
    for (int i = 0; i < across * across; ++i)
        out.push_back(Star((i % across) * 102400, (i / across) * 102400, 25, 0.01 * i));
    return out;
}

// Takes its own copy and edits that in place; Z is left as it was, so the moved points keep their
// tags.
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
        for (const IntPoint& q : p)
            r.push_back({ q.X, q.Y });
        out.push_back(r);
    }
    return out;
}

struct Input
{
    Paths subject, clip;
    // Members are initialised in declaration order, so these two must stay below subject and clip:
    // their initialisers read the stored paths, the parameters having been moved from by then.
    oracle::Prepared refSubject, refClip;
    Input(Paths s, Paths c)
        : subject(std::move(s))
        , clip(std::move(c))
        , refSubject(ToRings(subject))
        , refClip(ToRings(clip))
    {
    }
};

// Builds an input once per kind and size and hands the same object to the engine and reference
// rows. The benchmark library may call a function several times while it settles the iteration
// count, and the cache spares repeating the generation. The unique_ptr keeps the object at one
// address.
const Input& ClipInput(bool outline, int vertices)
{
    static std::map<std::pair<bool, int>, std::unique_ptr<Input>> cache;
    auto& slot = cache[{ outline, vertices }];
    if (!slot) {
        // Each operand gets half the vertices: 1000 means 50 random polygons, or one outline ring,
        // on each side. Seeds 1 and 2 make the operands differ.
        Paths s = outline ? OutlineSet(vertices / 2, 1) : RandomSet(vertices / 2, 1);
        // Both outline sets use the same grid of centres, so without the shift they would lie
        // almost on top of each other.
        Paths c = outline ? Shifted(OutlineSet(vertices / 2, 2), 5000, 3000) : RandomSet(vertices / 2, 2);
        slot = std::make_unique<Input>(std::move(s), std::move(c));
    }
    return *slot;
}

// Times the whole engine use: constructing the Clipper, adding both operands, executing and
// freeing the output. The reference rows convert their input ahead of the loop, which matters when
// the two times are compared.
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
    // ClipInput gives the subject half of what it is asked for, hence the doubling: 10000 leads to
    // 20 rings of 500 vertices. The clip operand goes unused.
    const Input& in = ClipInput(true, static_cast<int>(state.range(0)) * 2);
    KeepGoing progress;
    std::size_t rings = 0;
    for (auto _ : state) {
        // The tolerance 0.25 matches the one given to the reference; a change to one has to be
        // made in both for the rows to stay comparable.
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

const Path& RandomPolygonInput(int n)
{
    static std::map<int, Path> cache;
    // References into a std::map survive later insertions, so a polygon handed out stays valid
    // when another size is added.
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, RandomPolygon(n, 7)).first;
    return it->second;
}

// Even-odd union of the subjects with the clips, ours and the reference's.
void EngineEvenOddUnion(benchmark::State& state, const Paths& subjects, const Paths& clips)
{
    KeepGoing progress;
    std::size_t rings = 0;
    for (auto _ : state) {
        Clipper c;
        c.ProgressCallback = &progress;
        c.AddPaths(subjects, Subject, true);
        if (!clips.empty()) c.AddPaths(clips, Clip, true);
        Paths out;
        c.Execute(Union, out, EvenOdd);
        rings = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rings"] = static_cast<double>(rings);
}

void ReferenceEvenOddUnion(benchmark::State& state, const Paths& subjects, const Paths& clips)
{
    // Converted again on each call, but ahead of the loop and so outside the measured time.
    const oracle::Prepared subject(ToRings(subjects));
    const oracle::Prepared clip(ToRings(clips));
    std::size_t rings = 0;
    for (auto _ : state) {
        rings = oracle::Clip(Union, subject, clip, EvenOdd);
        benchmark::DoNotOptimize(rings);
    }
    state.counters["rings"] = static_cast<double>(rings);
}

void EngineUnionEvenOdd(benchmark::State& state)
{
    // The braces copy the polygon into a temporary Paths that lives until the call returns, so the
    // references inside stay valid.
    EngineEvenOddUnion(state, { RandomPolygonInput(static_cast<int>(state.range(0))) }, {});
}

void ReferenceUnionEvenOdd(benchmark::State& state)
{
    ReferenceEvenOddUnion(state, { RandomPolygonInput(static_cast<int>(state.range(0))) }, {});
}

// Two rings of n random vertices each, one the subject and one the clip, in a 100 mm
// square (2048 units a millimetre): both cross themselves and each other everywhere, so the output has
// millions of small rings side by side, which is where deciding a new ring's hole state by walking the active
// list costs most.
const Paths& TwoRandomRings(int n)
{
    static std::map<int, Paths> cache;
    auto it = cache.find(n);
    if (it == cache.end()) {
        // One generator fills both rings in turn, so the second continues the sequence and differs
        // from the first. Coordinates run from 0 to 204800 units.
        std::mt19937 rng(11);
        std::uniform_int_distribution<cInt> coord(0, 100 * 2048);
        Paths rings(2);
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < n; ++i)
                rings[r].emplace_back(coord(rng), coord(rng), IntPoint::MakeZ(r, i));
        it = cache.emplace(n, std::move(rings)).first;
    }
    return it->second;
}

void EngineTwoRingsEvenOdd(benchmark::State& state)
{
    const Paths& in = TwoRandomRings(static_cast<int>(state.range(0)));
    EngineEvenOddUnion(state, { in[0] }, { in[1] });
}

void ReferenceTwoRingsEvenOdd(benchmark::State& state)
{
    const Paths& in = TwoRandomRings(static_cast<int>(state.range(0)));
    ReferenceEvenOddUnion(state, { in[0] }, { in[1] });
}

// One small polygon per call: what the set-up of a run costs.
constexpr double StarDelta = 2048.0; // 1 mm
// 2 of the 2048 units to a millimetre, about 0.001 mm. Both the engine and the reference star rows
// use it.
constexpr double StarArcTolerance = 2.0; // the shape offsetter's automatic tolerance

// Arguments: how many stars, the points of each (a star has twice as many
// vertices) and the offset in tenths of a millimetre: -19 eats the arms and
// leaves a round core, as a tool's inside profile of a small part does.
const Paths& Stars(int count, int points)
{
    static std::map<std::pair<int, int>, Paths> made;
    // operator[] adds an empty list for a new pair, and emptiness is what tells that the stars are
    // still to be made.
    Paths& out = made[{ count, points }];
    // All sit at the origin, as each is offset alone; they differ in turn, star 500 of 1000 being
    // rotated by 0.5 radians.
    if (out.empty())
        for (int i = 0; i < count; ++i)
            out.push_back(Star(0, 0, points, 1.0 / count * i));
    return out;
}

void EngineOffsetEachStar(benchmark::State& state)
{
    const Paths& stars = Stars(int(state.range(0)), int(state.range(1)));
    // Tenths of a millimetre to units: 10 gives 2048, -19 gives -3891.2.
    const double delta = StarDelta * double(state.range(2)) / 10.0;
    KeepGoing progress;
    std::size_t rings = 0;
    for (auto _ : state) {
        // Restarted for each iteration, so the counter is the total for one pass over the stars
        // and does not depend on the iteration count.
        rings = 0;
        for (const Path& star : stars) {
            PolygonOffsetter off(10.0, StarArcTolerance);
            off.ProgressCallback = &progress;
            off.AddPath(star, Round, ClosedPolygon);
            Paths out;
            Path centres;
            off.Execute(out, centres, delta, 9.0e9);
            rings += out.size();
        }
        benchmark::DoNotOptimize(rings);
    }
    state.counters["rings"] = static_cast<double>(rings);
}

void ReferenceOffsetEachStar(benchmark::State& state)
{
    const Paths& stars = Stars(int(state.range(0)), int(state.range(1)));
    // One prepared input per star, to match the engine's one run per star. Held by pointer, so the
    // vector can grow without moving them.
    std::vector<std::unique_ptr<oracle::Prepared>> prepared;
    for (const Path& star : stars)
        prepared.push_back(std::make_unique<oracle::Prepared>(ToRings({ star })));
    const double delta = StarDelta * double(state.range(2)) / 10.0;
    std::size_t rings = 0;
    for (auto _ : state) {
        rings = 0;
        for (const auto& p : prepared)
            rings += oracle::Offset(*p, Round, ClosedPolygon, delta, StarArcTolerance);
        benchmark::DoNotOptimize(rings);
    }
    state.counters["rings"] = static_cast<double>(rings);
}

// A 100 x 100 grid of separate stars: one run over everything against one run per
// star, in turn and on the thread pool.
const Paths& Grid()
{
    // Built on first use, outside the timing loops: 10000 stars of 50 vertices, shared by the
    // union and offset rows.
    static const Paths grid = StarGrid(100);
    return grid;
}

// mode picks the split of the same work: 0 is one Clipper run over everything, 1 goes through
// ExecuteDisjoint in turn, 2 does so with its parallel flag set. No stars overlap, so the rings
// counter can be compared across modes.
void EngineGridUnion(benchmark::State& state, int mode)
{
    const Paths& in = Grid();
    KeepGoing progress;
    std::size_t rings = 0;
    for (auto _ : state) {
        Paths out;
        if (mode == 0) {
            Clipper c;
            c.ProgressCallback = &progress;
            c.AddPaths(in, Subject, true);
            c.Execute(Union, out, NonZero);
        } else {
            ExecuteDisjoint(Union, in, {}, out, NonZero, NonZero, mode == 2, &progress);
        }
        rings = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rings"] = static_cast<double>(rings);
}

void ReferenceGridUnion(benchmark::State& state)
{
    const oracle::Prepared ref(ToRings(Grid()));
    const oracle::Prepared none(oracle::Rings {});
    std::size_t rings = 0;
    for (auto _ : state) {
        rings = oracle::Clip(Union, ref, none, NonZero);
        benchmark::DoNotOptimize(rings);
    }
    state.counters["rings"] = static_cast<double>(rings);
}

void EngineGridOffset(benchmark::State& state, int mode)
{
    const Paths& in = Grid();
    KeepGoing progress;
    std::size_t rings = 0;
    for (auto _ : state) {
        PolygonOffsetter off(10.0, StarArcTolerance);
        off.ProgressCallback = &progress;
        // Mode 1 sets just the grouping, mode 2 both flags, mirroring the modes of
        // EngineGridUnion. Grown by 1 mm, the stars still have about 28 mm between them.
        off.GroupDisjoint = mode > 0;
        off.ParallelGroups = mode == 2;
        off.AddPaths(in, Round, ClosedPolygon);
        Paths out;
        Path centres;
        off.Execute(out, centres, StarDelta, 9.0e9);
        rings = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rings"] = static_cast<double>(rings);
}

void ReferenceGridOffset(benchmark::State& state)
{
    const oracle::Prepared ref(ToRings(Grid()));
    std::size_t rings = 0;
    for (auto _ : state) {
        rings = oracle::Offset(ref, Round, ClosedPolygon, StarDelta, StarArcTolerance);
        benchmark::DoNotOptimize(rings);
    }
    state.counters["rings"] = static_cast<double>(rings);
}

} // namespace

BENCHMARK_CAPTURE(EngineGridUnion, OneRun, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineGridUnion, Grouped, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineGridUnion, GroupedParallel, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceGridUnion)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineGridOffset, OneRun, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineGridOffset, Grouped, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineGridOffset, GroupedParallel, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceGridOffset)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineUnionEvenOdd)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceUnionEvenOdd)->Arg(1000)->Unit(benchmark::kMillisecond);
// By the n^2 / 10 estimate 1000 vertices cross about 100000 times and 10000 about 10 million,
// hence a single iteration for the large case.
BENCHMARK(EngineUnionEvenOdd)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceUnionEvenOdd)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineTwoRingsEvenOdd)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceTwoRingsEvenOdd)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineTwoRingsEvenOdd)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceTwoRingsEvenOdd)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
// The triples are star count, points and tenths of a millimetre: 1000 stars of 50 vertices, or
// 10000 of 20, each grown by 1 mm and shrunk by 1.9 mm.
BENCHMARK(EngineOffsetEachStar)
    ->Args({ 1000, 25, 10 })
    ->Args({ 10000, 10, 10 })
    ->Args({ 1000, 25, -19 })
    ->Args({ 10000, 10, -19 })
    ->Unit(benchmark::kMillisecond);
// Keep these triples equal to the engine's, or the rows no longer pair up.
BENCHMARK(ReferenceOffsetEachStar)
    ->Args({ 1000, 25, 10 })
    ->Args({ 10000, 10, 10 })
    ->Args({ 1000, 25, -19 })
    ->Args({ 10000, 10, -19 })
    ->Unit(benchmark::kMillisecond);
// Runs at 1000, 10000 and 100000 vertices in total. The final false selects the random polygons.
BENCHMARK_CAPTURE(EngineClip, UnionRandom, Union, false)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceClip, UnionRandom, Union, false)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineClip, IntersectionRandom, Intersection, false)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceClip, IntersectionRandom, Intersection, false)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
// true selects the outline rings, from one per operand at 1000 vertices to 100 at 100000.
BENCHMARK_CAPTURE(EngineClip, UnionOutline, Union, true)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceClip, UnionOutline, Union, true)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineClip, IntersectionOutline, Intersection, true)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceClip, IntersectionOutline, Intersection, true)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
// 200 units against a mean radius of 9000; the negative value in the Shrink rows moves the outline
// inwards.
BENCHMARK_CAPTURE(EngineOffset, Grow, 200.0)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceOffset, Grow, 200.0)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineOffset, Shrink, -200.0)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceOffset, Shrink, -200.0)->Arg(10000)->Unit(benchmark::kMillisecond);
