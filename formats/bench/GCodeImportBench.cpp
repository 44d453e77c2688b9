// Import time of large laser G-code files: feed moves along a zigzag with the
// laser on, a rapid between rows, so that the one path grows long; and of
// drilling files, where every hole leaves a marker of its own.
#include "formats/plot/GCodeTranslator.h"

#include "shapes/Shape.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QByteArray LaserJob(int moves)
{
    QByteArray b = "G21\nG90\nM4 S800\n";
    b.reserve(qsizetype(moves) * 24);
    const int perRow = 1000;
    for (int i = 0; i < moves; ++i) {
        const int row = i / perRow, column = i % perRow;
        if (column == 0) b += "G0 X0 Y" + QByteArray::number(row * 0.1, 'f', 1) + '\n';
        b += "G1 X" + QByteArray::number(column * 0.05 + 0.05, 'f', 2) + " S"
            + QByteArray::number(column % 7 == 0 ? 0 : 800) + '\n';
    }
    return b;
}

void BM_ImportLaserGCode(benchmark::State& state)
{
    const QByteArray bytes = LaserJob(int(state.range(0)));
    for (auto _ : state) {
        GCodeTranslator t;
        std::unique_ptr<Shape> s(t.Import(bytes.constData(), size_t(bytes.size())));
        benchmark::DoNotOptimize(s.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A rapid to each hole, down and up again: one plunge each.
QByteArray DrillingJob(int holes)
{
    QByteArray b = "G21\nG90\nG0 Z5\n";
    b.reserve(qsizetype(holes) * 32);
    for (int i = 0; i < holes; ++i)
        b += "G0 X" + QByteArray::number((i % 200) * 2.5, 'f', 1) + " Y"
            + QByteArray::number((i / 200) * 2.5, 'f', 1) + "\nG0 Z-1.5\nG0 Z5\n";
    return b;
}

void BM_ImportDrillingGCode(benchmark::State& state)
{
    const QByteArray bytes = DrillingJob(int(state.range(0)));
    for (auto _ : state) {
        GCodeTranslator t;
        std::unique_ptr<Shape> s(t.Import(bytes.constData(), size_t(bytes.size())));
        benchmark::DoNotOptimize(s.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// Twice the moves should take at most 2.2 times as long.
BENCHMARK(BM_ImportLaserGCode)->Arg(500000)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);
// Likewise twice the holes.
BENCHMARK(BM_ImportDrillingGCode)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
