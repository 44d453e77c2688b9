// Docking 500 rectangles to the left against a page of 10 000 (and 20 000)
// obstacle outlines. The budget is two seconds for 10 000 obstacles, and
// twice the obstacles should cost at most about twice the time.
#include "mainwindow/commands/DockShapes.h"

#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "project/Project.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

PathShape* Box(float x, float y, float w, float h)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, y });
    p->AddVert(Point2 { x + w, y });
    p->AddVert(Point2 { x + w, y + h });
    p->AddVert(Point2 { x, y + h });
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

void BM_DockShapes(benchmark::State& state)
{
    const int obstacles = int(state.range(0));
    CutRegistry registry;
    theApp.cutRegistry = &registry;
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<Project>();
        project->MakeCurrent();
        // Obstacles in a grid over the left half, 100 rows high.
        const int columns = obstacles / 100;
        for (int row = 0; row < 100; ++row)
            for (int col = 0; col < columns; ++col)
                project->AddShape(Box(col * 10.0f, row * 20.0f, 6, 12), true);
        QList<Shape*> selection;
        for (int i = 0; i < 500; ++i) {
            PathShape* p = Box(columns * 10.0f + 100 + (i % 5) * 30.0f, (i / 5) * 20.0f + 3, 8, 8);
            project->AddShape(p, true);
            selection.append(p);
        }
        DockSettings settings;
        settings.padding = 0.5f;
        settings.moveAsGroup = false;
        settings.stockWidth = columns * 10.0f + 400;
        settings.stockHeight = 2000;
        state.ResumeTiming();

        DockShapes(selection, 1, settings, DockReporting {});

        state.PauseTiming();
        UndoManager::Instance().Clear();
        project.reset();
        state.ResumeTiming();
    }
    theApp.cutRegistry = nullptr;
}

BENCHMARK(BM_DockShapes)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
