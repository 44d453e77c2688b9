// Import time of large SVG files: n paths of ten commands each.
#include "formats/svg/SVGTranslator.h"

#include "core/AppContext.h"
#include "shapes/Layer.h"
#include "shapes/Shape.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QByteArray Document(int paths)
{
    QByteArray text
        = "<svg xmlns='http://www.w3.org/2000/svg' width='1000mm' height='1000mm' viewBox='0 0 1000 1000'>";
    text.reserve(paths * 120);
    const char* colours[] = { "#ff0000", "#0000ff", "#00e000", "#000000" };
    for (int i = 0; i < paths; ++i) {
        const int x = i % 900;
        const int y = (i / 900) % 900;
        text += "<path stroke='";
        text += colours[i % 4];
        text += "' d='M";
        text += QByteArray::number(x) + ' ' + QByteArray::number(y);
        text += " l5 0 0 5 c1 1 2 2 3 0 q1 1 2 0 a2 2 0 0 1 3 3 h-4 v-2 s1 1 2 2 z'/>";
    }
    text += "</svg>";
    return text;
}

void BM_SvgImport(benchmark::State& state)
{
    static Layer layers[32];
    if (theApp.layers.isEmpty())
        for (Layer& l : layers)
            theApp.layers.append(&l);
    const QByteArray text = Document(int(state.range(0)));
    for (auto _ : state) {
        SVGTranslator t;
        std::unique_ptr<Shape> shape(t.Import(text.constData(), size_t(text.size())));
        benchmark::DoNotOptimize(shape.get());
    }
    state.counters["paths"] = double(state.range(0));
    state.counters["us_per_path"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_SvgImport)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);
