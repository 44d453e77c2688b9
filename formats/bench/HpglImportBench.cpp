// Import time of plotter files of many strokes: "IN;SP1;" then one pen-up
// move and one pen-down stroke per stroke, n strokes. The time per stroke
// stays flat from 5,000 to 100,000 strokes when the import is linear. And
// of one pen-down command of n points, with the most the heap held while
// it was read beside the bytes its path holds.
#include "formats/plot/HPGLTranslator.h"

#include "core/AppContext.h"
#include "formats/bench/BenchLayers.h"
#include "shapes/Layer.h"
#include "shapes/Prim.h"
#include "shapes/Shape.h"
#include "shapes/Vert.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include <malloc.h>

namespace {

QByteArray Plot(int strokes)
{
    QByteArray text = "IN;SP1;";
    text.reserve(qsizetype(strokes) * 26);
    for (int i = 0; i < strokes; ++i) {
        const int x = (i % 200) * 60;
        const int y = (i / 200) * 20;
        text += "PU" + QByteArray::number(x) + ',' + QByteArray::number(y) + ";PD"
            + QByteArray::number(x + 50) + ',' + QByteArray::number(y) + ';';
    }
    return text;
}

void BM_HpglImport(benchmark::State& state)
{
    EnsureBenchLayers();
    const QByteArray text = Plot(int(state.range(0)));
    for (auto _ : state) {
        HPGLTranslator t;
        std::unique_ptr<Shape> shape(t.Import(text.constData(), size_t(text.size())));
        benchmark::DoNotOptimize(shape.get());
    }
    state.counters["strokes"] = double(state.range(0));
    state.counters["us_per_stroke"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

QByteArray PenPath(int points)
{
    QByteArray text = "IN;SP1;PU0,0;PD";
    text.reserve(qsizetype(points) * 10);
    for (int i = 0; i < points; ++i)
        text += QByteArray::number(i % 4000) + ',' + QByteArray::number(i / 4000 * 3) + ',';
    return text + "0,0;PU;";
}

qint64 HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

void BM_HpglPenPath(benchmark::State& state)
{
    EnsureBenchLayers();
    const QByteArray text = PenPath(int(state.range(0)));
    qint64 most = 0;
    for (auto _ : state) {
        HPGLTranslator t;
        const qint64 before = HeapInUse();
        t.setProgressCallback([&](int32_t, int32_t) {
            most = std::max(most, HeapInUse() - before);
            return true;
        });
        std::unique_ptr<Shape> shape(t.Import(text.constData(), size_t(text.size())));
        most = std::max(most, HeapInUse() - before);
        benchmark::DoNotOptimize(shape.get());
    }
    state.counters["points"] = double(state.range(0));
    state.counters["heap_mb"] = double(most) / (1 << 20);
    state.counters["path_mb"] = double(state.range(0)) * double(sizeof(Vert) + sizeof(Prim)) / (1 << 20);
}

} // namespace

BENCHMARK(BM_HpglPenPath)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HpglImport)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
