// One eraser stroke released over a page of 10 000 open paths of which 100
// lie under the stroke; the budget of the release is 300 ms. Each run's
// erase is undone outside the timing.
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/shapetools/EraserTool.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeHost.h"

#include "ToolBenchSupport.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <array>
#include <memory>

namespace {

// 100 x 100 zig-zag lines, 5 mm apart; the stroke runs along one row.
struct Page : ToolBenchEnvironment<>
{
    Page()
        : ToolBenchEnvironment("editor_eraser_bench")
    {
        for (int row = 0; row < 100; ++row) {
            for (int col = 0; col < 100; ++col) {
                const float x = col * 5.0f, y = row * 5.0f;
                auto* p = new PathShape;
                for (int k = 0; k < 8; ++k)
                    p->AddVert(Point2(x + 0.5f * k, y + ((k & 1) ? 3.0f : 0.0f)));
                for (int k = 0; k < 7; ++k)
                    p->AddPrim(Prim::Line, k, k + 1);
                p->SetLayer(&layers[(row + col) % 30]);
                p->InvalidateAll();
                // As the program adds a shape: its layer counts it, so
                // that erasing and undoing keep the counts in step.
                project.AddShape(p, true);
                p->GetBounds();
            }
        }
        EraserTool::SetEraserSize(1.0f);
        tool = std::make_unique<EraserTool>(&view);
    }

    std::unique_ptr<EraserTool> tool;
};

void BM_EraserRelease(benchmark::State& state)
{
    static Page page;
    const float y = 251.5f;
    for (auto _ : state) {
        state.PauseTiming();
        page.tool->MousePress(Point2(-2, y));
        for (float x = 0; x <= 500; x += 0.5f)
            page.tool->MouseMove(Point2(x, y));
        state.ResumeTiming();
        page.tool->MouseRelease(Point2(500, y));
        state.PauseTiming();
        UndoManager::Instance().Undo();
        UndoManager::Instance().Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EraserRelease)->Unit(benchmark::kMillisecond);

} // namespace
