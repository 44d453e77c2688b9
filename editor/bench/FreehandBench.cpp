// The cost of one pointer move at the end of a freehand stroke of 100 and of
// 10 000 captured points: only the tail is refitted, so the two stay close.
// The stroke is a wave sampled every pixel (0.25 mm); each timed move adds
// one more sample of the same wave.
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/shapetools/FreehandTool.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "undo/UndoShapeHost.h"

#include "ToolBenchSupport.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <array>
#include <cmath>
#include <memory>

namespace {

struct Scene : ToolBenchEnvironment<>
{
    Scene()
        : ToolBenchEnvironment("editor_freehand_bench")
    {
        theApp.currentLayerIndex = 0;
    }
};

// A wave along a spiral so that the stroke never comes back to its start.
Point2 WavePoint(int i)
{
    const float t = 0.25f * float(i);
    return Point2(t * 0.05f + 10.0f * std::sin(t * 0.02f), 3.0f * std::sin(t * 0.7f) + t * 0.03f);
}

void BM_FreehandMoveAtStrokeEnd(benchmark::State& state)
{
    static Scene scene;
    const int points = int(state.range(0));
    FreehandTool tool(&scene.view);
    tool.MousePress(WavePoint(0));
    int i = 1;
    for (; i < points; ++i)
        tool.MouseMove(WavePoint(i));
    for (auto _ : state)
        tool.MouseMove(WavePoint(i++));
    state.counters["pieces"] = double(tool.Pieces().size());
    tool.Cancel();
}

BENCHMARK(BM_FreehandMoveAtStrokeEnd)->Arg(100)->Arg(10000)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
