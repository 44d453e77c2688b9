// An eraser stroke across a large grayscale image: recording the patch (run
// scan, plane shuffle, compression) and applying it back.
#include "undo/bitmap/PixelPatch.h"

#include <QPainter>
#include <QRect>

#include <benchmark/benchmark.h>

namespace {

struct Stroke
{
    QImage before;
    QImage after;
    QRect changed;
};

Stroke MakeStroke(int size)
{
    Stroke s;
    s.before = QImage(size, size, QImage::Format_Grayscale8);
    for (int y = 0; y < size; ++y) {
        uchar* line = s.before.scanLine(y);
        for (int x = 0; x < size; ++x)
            line[x] = uchar((x * 7 + y * 13) & 0xff);
    }
    s.after = s.before;
    QPainter p(&s.after);
    p.setPen(QPen(Qt::white, size / 40.0));
    p.drawLine(0, 0, size - 1, size - 1);
    p.end();
    s.changed = QRect(0, 0, size, size);
    return s;
}

void BM_RecordPatch(benchmark::State& state)
{
    const Stroke s = MakeStroke(int(state.range(0)));
    for (auto _ : state) {
        PixelPatch patch(s.before, s.after, s.changed);
        benchmark::DoNotOptimize(patch.runCount);
    }
}
BENCHMARK(BM_RecordPatch)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ApplyPatch(benchmark::State& state)
{
    const Stroke s = MakeStroke(int(state.range(0)));
    const PixelPatch patch(s.before, s.after, s.changed);
    for (auto _ : state) {
        QImage restored = patch.ApplyBefore(s.after);
        benchmark::DoNotOptimize(restored.constBits());
    }
}
BENCHMARK(BM_ApplyPatch)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
