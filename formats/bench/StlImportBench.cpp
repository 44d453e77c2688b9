// Import time of large binary STL files: a grid of n triangles, every corner
// shared by several of them, so that welding does real lookups.
#include "formats/mesh/STLTranslator.h"

#include "shapes/Shape.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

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
