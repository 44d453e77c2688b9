// Whole medial-axis build against the raw segment Voronoi construction on the
// same snapped segments.
#include "geometry/MedialBuild.h"
#include "geometry/MedialWalker.h"
#include "geometry/VoroSnap.h"

#include <benchmark/benchmark.h>
#include <boost/polygon/voronoi.hpp>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

DPoint2 P(double x, double y)
{
    DPoint2 p;
    p.x = x;
    p.y = y;
    return p;
}

MedialSourcePath polygonPath(const std::vector<DPoint2>& pts)
{
    MedialSourcePath path;
    for (const DPoint2& p : pts)
        path.verts.append({ p, P(1, 0), P(1, 0) });
    for (int i = 0; i < path.verts.size(); ++i)
        path.prims.append({ 0, i, int((i + 1) % path.verts.size()) });
    return path;
}

// A wavy closed polygon of n corners: many short segments, long thin branches.
std::vector<DPoint2> wavy(int n, double cx, double cy, double r, bool clockwise)
{
    std::vector<DPoint2> pts;
    pts.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * (clockwise ? n - i : i) / n;
        const double rr = r * (1.0 + 0.25 * std::sin(17 * a) + 0.05 * std::cos(91 * a));
        pts.push_back(P(cx + rr * std::cos(a), cy + rr * std::sin(a)));
    }
    return pts;
}

struct Input
{
    MedialSourcePath outline;
    std::vector<MedialSourcePath> islands;
    QList<const MedialSourcePath*> islandPtrs;
};

// kind 0: one dense polygon; kind 1: a plate with rows of glyph-like islands
// of 40 segments each, like a line of text cut out of a panel.
std::unique_ptr<Input> makeInput(int segments, int kind)
{
    auto in = std::make_unique<Input>();
    if (kind == 0) {
        in->outline = polygonPath(wavy(segments, 0, 0, 100, false));
        return in;
    }
    const int perGlyph = 40;
    const int glyphs = std::max(1, (segments - 4) / perGlyph);
    const int cols = int(std::ceil(std::sqrt(double(glyphs))));
    const double pitch = 10.0;
    const double w = cols * pitch;
    in->outline = polygonPath({ P(-5, -5), P(w + 5, -5), P(w + 5, w + 5), P(-5, w + 5) });
    for (int g = 0; g < glyphs; ++g)
        in->islands.push_back(
            polygonPath(wavy(perGlyph, (g % cols) * pitch + 5, (g / cols) * pitch + 5, 3, true)));
    for (const MedialSourcePath& p : in->islands)
        in->islandPtrs.append(&p);
    return in;
}

const voro::Quantization kOffsetter { 1, 0.0001, 30, 1e-9 };

void BM_MedialBuild(benchmark::State& state)
{
    const auto in = makeInput(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        MedialAxis axis = buildMedialAxis(&in->outline, in->islandPtrs, kOffsetter, 0.03, nullptr);
        benchmark::DoNotOptimize(axis.steps.size());
    }
}

void BM_RawVoronoi(benchmark::State& state)
{
    const auto in = makeInput(int(state.range(0)), int(state.range(1)));
    // The same segments the build hands to the builder, snapped once outside the loop.
    QList<voro::InputSegment> segs;
    auto addLoop = [&segs](const MedialSourcePath& p) {
        for (const MedialPathPrim& prim : p.prims)
            segs.append({ p.verts[prim.p0].pos, p.verts[prim.p1].pos, int(segs.size()) });
    };
    addLoop(in->outline);
    for (const MedialSourcePath& p : in->islands)
        addLoop(p);
    const voro::SnappedInput snapped = voro::snapSegments(segs, voro::chooseGrid(segs, kOffsetter));
    for (auto _ : state) {
        boost::polygon::voronoi_builder<int32_t> builder;
        for (const voro::IntSegment& s : snapped.segments)
            builder.insert_segment(s.a.x, s.a.y, s.b.x, s.b.y);
        boost::polygon::voronoi_diagram<double> vd;
        builder.construct(&vd);
        benchmark::DoNotOptimize(vd.edges().size());
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int kind : { 0, 1 })
        for (int n : { 1000, 10000, 100000 })
            b->Args({ n, kind });
    b->Unit(benchmark::kMillisecond);
}

// A line of 20 letters: wavy glyph outlines of 500 segments, every other one
// with a counter, about 10^4 segments in all.
struct TextLine
{
    TextLine()
    {
        for (int g = 0; g < 20; ++g) {
            outlines.push_back(polygonPath(wavy(500, g * 12.0, 0, 5, false)));
            counters.push_back(polygonPath(wavy(100, g * 12.0, 0, 1.5, true)));
        }
    }
    QList<const MedialSourcePath*> islandsOf(int g) const
    {
        if (g % 2) return {};
        return { &counters[size_t(g)] };
    }
    std::vector<MedialSourcePath> outlines;
    std::vector<MedialSourcePath> counters;
};

void BM_TextBuild(benchmark::State& state)
{
    const TextLine text;
    for (auto _ : state)
        for (int g = 0; g < 20; ++g) {
            MedialAxis axis
                = buildMedialAxis(&text.outlines[size_t(g)], text.islandsOf(g), kOffsetter, 0.03, nullptr);
            benchmark::DoNotOptimize(axis.steps.size());
        }
    state.SetLabel("medial build of the text line");
}

void BM_TextVCarveWalk(benchmark::State& state)
{
    const TextLine text;
    std::vector<MedialAxis> axes;
    for (int g = 0; g < 20; ++g)
        axes.push_back(
            buildMedialAxis(&text.outlines[size_t(g)], text.islandsOf(g), kOffsetter, 0.03, nullptr));
    const double limit = double(state.range(0)) / 10.0;
    for (auto _ : state) {
        for (MedialAxis& axis : axes) {
            MedialWalker walker;
            walker.Attach(&axis);
            QList<MedialWalker::ISLAND> islands;
            bool capped = false;
            walker.BuildVCarve(limit, 0.05, islands, capped);
            benchmark::DoNotOptimize(islands.size());
        }
    }
    state.SetLabel(limit > 0 ? "V-carve walk, depth limited" : "V-carve walk");
}

} // namespace

BENCHMARK(BM_TextBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextVCarveWalk)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedialBuild)->Apply(sizes);
BENCHMARK(BM_RawVoronoi)->Apply(sizes);
