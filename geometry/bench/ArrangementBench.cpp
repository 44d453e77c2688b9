// Arrangement builds of random segments and of a dense outline crossed by a grid, at
// two sizes each, to show the growth with segments and crossings.
#include "geometry/arrangement/Arrangement.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

Arrangement::Segment Line(DPoint2 a, DPoint2 b, int shape, int subpath, bool closed)
{
    Arrangement::Segment s;
    s.p0 = a;
    s.p3 = b;
    s.shapeIndex = shape;
    s.subpathIndex = subpath;
    s.closed = closed;
    return s;
}

// Segments of length 1 to 5 scattered over a square that grows with n, so that the
// number of crossings grows about linearly too.
QList<Arrangement::Segment> RandomSegments(int n)
{
    QRandomGenerator rng(7);
    const double side = 3.0 * std::sqrt(double(n));
    QList<Arrangement::Segment> out;
    for (int i = 0; i < n; ++i) {
        const DPoint2 a(rng.bounded(side), rng.bounded(side));
        const double t = rng.bounded(2 * kPi);
        const double len = 1 + rng.bounded(4.0);
        out.append(Line(a, a + DPoint2(std::cos(t), std::sin(t)) * len, i, i, false));
    }
    return out;
}

// Rows of small wavy rings like the glyph outlines of a line of text, 40 sides each,
// with a grid of lines laid over them at a 2 mm pitch.
QList<Arrangement::Segment> TextWithGrid(int outlineSegments)
{
    QList<Arrangement::Segment> out;
    const int sides = 40;
    const int glyphs = outlineSegments / sides;
    const int perRow = int(std::ceil(std::sqrt(double(glyphs))));
    for (int g = 0; g < glyphs; ++g) {
        const DPoint2 c(6.0 * (g % perRow), 8.0 * (g / perRow));
        QList<DPoint2> pts;
        for (int i = 0; i < sides; ++i) {
            const double a = 2 * kPi * i / sides;
            const double r = 2.5 + 0.4 * std::sin(5 * a);
            pts.append(c + DPoint2(std::cos(a) * r, std::sin(a) * r * 1.4));
        }
        for (int i = 0; i < sides; ++i)
            out.append(Line(pts[i], pts[(i + 1) % sides], 0, g, true));
    }
    const double w = 6.0 * perRow;
    const double h = 8.0 * (glyphs / perRow + 1);
    int sub = glyphs;
    for (double x = -3.1; x < w; x += 2.0)
        out.append(Line({ x, -6 }, { x, h }, 1, sub++, false));
    for (double y = -5.1; y < h; y += 2.0)
        out.append(Line({ -4, y }, { w, y }, 1, sub++, false));
    return out;
}

void BM_RandomSegments(benchmark::State& state)
{
    const QList<Arrangement::Segment> segs = RandomSegments(int(state.range(0)));
    Arrangement a;
    for (auto _ : state) {
        buildArrangement(a, segs);
        benchmark::DoNotOptimize(a.faces.size());
    }
    state.counters["vertices"] = double(a.vertices.size());
    state.counters["edges"] = double(a.edges.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RandomSegments)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TextWithGrid(benchmark::State& state)
{
    const QList<Arrangement::Segment> segs = TextWithGrid(int(state.range(0)));
    Arrangement a;
    for (auto _ : state) {
        buildArrangement(a, segs);
        benchmark::DoNotOptimize(a.faces.size());
    }
    state.counters["edges"] = double(a.edges.size());
    state.counters["faces"] = double(a.faces.size());
}
BENCHMARK(BM_TextWithGrid)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
