// Composition of a copper layer of 10^4 pads and tracks with 10^3 clear
// runs: dark runs clipped by the mask polygons whose boxes touch them
// against clipping every dark run by the whole mask.
#include "formats/pcb/GerberTranslator.h"

#include "shapes/Shape.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QByteArray Coordinate(double mm)
{
    return QByteArray::number(qint64(mm * 10000));
}

// Rows of pads joined by tracks; after every ten pads a clear run cuts a
// small hole into the last pad.
QByteArray CopperLayer(int pads)
{
    QByteArray text = "%FSLAX24Y24*%%MOMM*%%ADD10C,0.3*%%ADD11R,1.5X1.5*%%ADD12C,0.4*%";
    text.reserve(qsizetype(pads) * 60);
    for (int i = 0; i < pads; ++i) {
        const double x = (i % 100) * 2.54, y = (i / 100) * 2.54;
        text += "D11*X" + Coordinate(x) + "Y" + Coordinate(y) + "D03*";
        if (i % 100 != 99)
            text += "D10*X" + Coordinate(x) + "Y" + Coordinate(y) + "D02*X" + Coordinate(x + 2.54) + "Y"
                + Coordinate(y) + "D01*";
        if (i % 10 == 9) text += "%LPC*%D12*X" + Coordinate(x) + "Y" + Coordinate(y) + "D03*%LPD*%";
    }
    return text + "M02*";
}

void Compose(benchmark::State& state, bool byBounds)
{
    const QByteArray text = CopperLayer(int(state.range(0)));
    for (auto _ : state) {
        GerberTranslator t;
        t.State().maskByBounds = byBounds;
        std::unique_ptr<Shape> shape(t.Import(text.constData(), size_t(text.size())));
        benchmark::DoNotOptimize(shape.get());
    }
}

void BM_ComposeBoundingBoxMask(benchmark::State& state)
{
    Compose(state, true);
}

void BM_ComposeWholeMask(benchmark::State& state)
{
    Compose(state, false);
}

} // namespace

BENCHMARK(BM_ComposeBoundingBoxMask)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ComposeWholeMask)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
