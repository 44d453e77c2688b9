// Import time of large binary STL files: a grid of n triangles, every corner
// shared by several of them, so that welding does real lookups.
#include "formats/mesh/STLTranslator.h"

#include "shapes/Shape.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QByteArray GridStl(int triangles)
{
    QByteArray b(84 + 50 * qsizetype(triangles), '\0');
    const uint32_t n = uint32_t(triangles);
    std::memcpy(b.data() + 80, &n, 4);
    const int columns = 1000;
    for (int i = 0; i < triangles; ++i) {
        const int cell = i / 2;
        const float x = float(cell % columns), y = float(cell / columns);
        const float corners[2][9]
            = { { x, y, 0, x + 1, y, 0, x + 1, y + 1, 0 }, { x, y, 0, x + 1, y + 1, 0, x, y + 1, 0 } };
        std::memcpy(b.data() + 84 + 50 * qsizetype(i) + 12, corners[i % 2], sizeof corners[0]);
    }
    return b;
}

// The same grid as an ASCII file, numbers written as exporters commonly write them.
QByteArray GridAsciiStl(int triangles)
{
    QByteArray b("solid grid\n");
    b.reserve(qsizetype(triangles) * 260);
    const int columns = 1000;
    char line[128];
    for (int i = 0; i < triangles; ++i) {
        const int cell = i / 2;
        const float x = float(cell % columns) * 0.37f, y = float(cell / columns) * 0.37f;
        const float c[2][9] = { { x, y, 0, x + 0.37f, y, 0, x + 0.37f, y + 0.37f, 0.125f },
            { x, y, 0, x + 0.37f, y + 0.37f, 0.125f, x, y + 0.37f, 0 } };
        const float* t = c[i % 2];
        b += "  facet normal 0.000000e+00 0.000000e+00 1.000000e+00\n    outer loop\n";
        for (int k = 0; k < 3; ++k) {
            std::snprintf(line, sizeof line, "      vertex %e %e %e\n", double(t[3 * k]),
                double(t[3 * k + 1]), double(t[3 * k + 2]));
            b += line;
        }
        b += "    endloop\n  endfacet\n";
    }
    b += "endsolid grid\n";
    return b;
}

void BM_ImportAsciiStl(benchmark::State& state)
{
    const QByteArray bytes = GridAsciiStl(int(state.range(0)));
    for (auto _ : state) {
        STLTranslator t;
        std::unique_ptr<Shape> s(t.Import(bytes.constData(), size_t(bytes.size())));
        benchmark::DoNotOptimize(s.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ImportBinaryStl(benchmark::State& state)
{
    const QByteArray bytes = GridStl(int(state.range(0)));
    for (auto _ : state) {
        STLTranslator t;
        std::unique_ptr<Shape> s(t.Import(bytes.constData(), size_t(bytes.size())));
        benchmark::DoNotOptimize(s.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_ImportBinaryStl)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAsciiStl)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);
