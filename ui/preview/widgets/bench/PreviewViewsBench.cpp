// The preview's views on a job of 100,000 moves on a 300 x 200 mm stock at
// "Normal Detail": building the move list, replaying the whole job, the
// longest drawing step of one paint, and one 3D map frame while dragging.

#include "ui/preview/widgets/Map3dWidget.h"
#include "ui/preview/widgets/SimulationWidget.h"

#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_Profile.h"
#include "cnc/OP_INFO.h"
#include "cnc/Toolpath.h"
#include "cnc/builder/CutBuilder.h"

#include <QElapsedTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// A zigzag over the stock: 100,000 cutting moves 2 mm deep.
struct BenchJob
{
    // The vertices form 1001 rows in Y, from 10 to 190, with X between 10 and 287.2, so the whole
    // path stays on the stock. The builder and its result keep pointers to the members setup and
    // op, so a BenchJob has to stay where it was constructed; a copy would still point into the
    // first object.
    BenchJob()
    {
        setup.StockWidth = 300.0f;
        setup.StockHeight = 200.0f;
        setup.MaxDepth = 20.0f;
        builder.projectSetup = &setup;
        op.ToolDef.diameter = 3.0f;
        op.ToolDef.length = 20.0f;
        op.ToolDef.UpdateHash();
        auto info = std::make_shared<OP_INFO>();
        info->operation = &op;
        Toolpath t;
        int prev = -1;
        for (int i = 0; i <= 100000; ++i) {
            ToolpathVert v;
            const int row = i / 100, column = i % 100;
            // Odd rows run backwards so that one row ends where the next begins: i = 99 and i =
            // 100 both give X 287.2, and the link between them is a single 0.18 mm step in Y.
            v.x = 10.0f + float((row % 2) ? 99 - column : column) * 2.8f;
            v.y = 10.0f + float(row) * 0.18f;
            v.z = -2.0f;
            v.feed = 40.0f;
            const int k = t.AddVert(v);
            if (prev >= 0) t.AddLine(prev, k);
            prev = k;
        }
        info->toolpaths.append(t);
        builder.results.append(info);
    }
    CNCProjectSetup setup;
    CutBuilder builder;
    Cut_Profile op;
};

struct Views
{
    Views()
    {
        parent.resize(2400, 700);
        map = new Map3dWidget(&parent);
        map->setObjectName(QStringLiteral("map3dwidget"));
        map->setGeometry(0, 0, 1200, 700);
        sim = new SimulationWidget(&parent);
        sim->setGeometry(1200, 0, 1200, 700);
        parent.show();
        // Painting needs an exposed window.
        QElapsedTimer wait;
        wait.start();
        // The native window handle appears only once the window is created, hence the null test
        // first. After 5 seconds the wait gives up and the benchmark runs anyway.
        while (!parent.windowHandle() || !parent.windowHandle()->isExposed()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (wait.elapsed() > 5000) break;
        }
        sim->SetQuality(5);
    }
    QWidget parent;
    Map3dWidget* map = nullptr;
    SimulationWidget* sim = nullptr;
};

void BM_MoveListBuild(benchmark::State& state)
{
    BenchJob job;
    Views views;
    for (auto _ : state) {
        // Setting the job again in each pass makes the next paint build the list anew; job and
        // window setup stay outside the timed loop.
        views.sim->SetJob(&job.builder, Point3(0, 0, 1), true);
        views.sim->SetCurrentTick(1); // draws nearly nothing: the paint is the move list
        views.sim->repaint();
        benchmark::DoNotOptimize(views.sim->Moves().size());
    }
    state.counters["moves"] = double(views.sim->Moves().size());
}
BENCHMARK(BM_MoveListBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FullReplay(benchmark::State& state)
{
    BenchJob job;
    Views views;
    views.sim->SetJob(&job.builder, Point3(0, 0, 1), true);
    views.sim->SetCurrentTick(1);
    // This paint builds the move list before timing starts, so the loop measures the replay alone.
    views.sim->repaint();
    qint64 longest = 0;
    int paints = 0;
    for (auto _ : state) {
        // Going back to tick 1 makes each pass replay from the start; otherwise the second would
        // find the job already finished.
        views.sim->SetCurrentTick(1);
        views.sim->SetCurrentTick(views.sim->maxTicks);
        paints = 0;
        for (int guard = 0; !views.sim->finished && guard < 100000; ++guard) {
            QElapsedTimer paint;
            paint.start();
            views.sim->repaint();
            // The maximum runs over all passes in whole milliseconds, while the paint count is
            // reset and describes the last pass.
            longest = std::max(longest, paint.elapsed());
            ++paints;
        }
    }
    state.counters["paints"] = paints;
    state.counters["longest_paint_ms"] = double(longest);
}
BENCHMARK(BM_FullReplay)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MapFrameWhileDragging(benchmark::State& state)
{
    BenchJob job;
    Views views;
    views.sim->SetJob(&job.builder, Point3(0, 0, 1), true);
    views.sim->SetCurrentTick(views.sim->maxTicks);
    for (int guard = 0; !views.sim->finished && guard < 100000; ++guard)
        views.sim->repaint();
    views.map->repaint(); // full quality: sets the estimate
    views.map->dragging = true;
    int quality = 0;
    for (auto _ : state) {
        views.map->spin += 1.0f;
        views.map->repaint();
        quality = views.map->lastQuality;
        // Manual timing reports the map's own frame time, converted to seconds, so other work
        // inside repaint is left out. The spin changes before each frame to give it a new view.
        state.SetIterationTime(views.map->lastFrameMs / 1000.0);
    }
    views.map->dragging = false;
    state.counters["quality"] = quality;
}
BENCHMARK(BM_MapFrameWhileDragging)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
