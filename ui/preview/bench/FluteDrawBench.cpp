// The flute picture at the size the operation page shows it on a high
// density screen, with one pool thread and with all.
#include "ui/preview/cncFluteDraw.h"

#include <QThreadPool>

#include <benchmark/benchmark.h>

namespace {

void FluteDraw(benchmark::State& state)
{
    const int saved = QThreadPool::globalInstance()->maxThreadCount();
    if (state.range(0) > 0) QThreadPool::globalInstance()->setMaxThreadCount(int(state.range(0)));
    cncToolDef tool;
    tool.type = ToolKind_VBit;
    tool.diameter = 6.0f;
    tool.includedAngle = 90.0f;
    tool.length = 20.0f;
    tool.BuildDepthTable();
    const RampSettings entry { RampShape_Fall, 1, 0.0f, 60.0f };
    const RampSettings exit { RampShape_Arc, 0, 25.0f, 0.0f };
    for (auto _ : state) {
        cncFluteDraw draw(tool, 3.0f, 1000.0f, entry, exit, QSize(380, 290), 2.0, 10.0f, 4.0f);
        benchmark::DoNotOptimize(draw.render());
    }
    QThreadPool::globalInstance()->setMaxThreadCount(saved);
}

} // namespace

// 1: one pool thread; 0: the pool as it is.
BENCHMARK(FluteDraw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
