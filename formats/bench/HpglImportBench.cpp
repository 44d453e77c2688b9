// Import time of plotter files of many strokes: "IN;SP1;" then one pen-up
// move and one pen-down stroke per stroke, n strokes. The time per stroke
// stays flat from 5,000 to 100,000 strokes when the import is linear.
#include "formats/plot/HPGLTranslator.h"

#include "core/AppContext.h"
#include "shapes/Layer.h"
#include "shapes/Shape.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <memory>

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
    static Layer layers[32];
    if (theApp.layers.isEmpty())
        for (Layer& l : layers)
            theApp.layers.append(&l);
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

} // namespace

BENCHMARK(BM_HpglImport)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
