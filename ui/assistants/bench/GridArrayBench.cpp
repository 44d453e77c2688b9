// The grid array dialog in real mode over a 200-node path, 50 x 50 cells:
// every change of a control deletes the 2 499 copies and makes them again on
// the page. Reported: the time of one change. Goal: under 100 ms, so the
// preview keeps up with typing.

#include "ui/assistants/AssistantHost.h"
#include "ui/assistants/GridArrayDialog.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

// Times one spacing change in a GridArrayDialog worked through its own spin boxes. The benchmark
// points the globals in theApp at stack objects, selects a single star path, opens the dialog over
// a host that merely stores the selection, and sets up 50 by 50 cells before the timed loop
// starts. The loop then alternates the column spacing, and the slowest change is reported beside
// the goal.
class BenchHost : public AssistantHost
{
public:
    QList<Shape*> SelectedShapes() const override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection = shapes; }
    bool BooleanOfSelection(int) override { return false; }
    void Align(AlignCommand) override { }
    void SetToolMode(int) override { }
    void OpenDocumentation(const QString&) override { }
    QList<Shape*> selection;
};

// A closed star of 200 nodes, 10 mm across.
PathShape* Star()
{
    auto* p = new PathShape;
    for (int i = 0; i < 200; ++i) {
        // Odd nodes lie at radius 5 and even ones at 3.5, so node 0 is at (3.5, 0) and node 1 is
        // 1.8 degrees further on at radius 5.
        const float a = 6.2831853f * float(i) / 200.0f;
        const float r = i % 2 ? 5.0f : 3.5f;
        p->AddVert(Point2(r * std::cos(a), r * std::sin(a)));
    }
    // The modulo closes the outline: the last line, i = 199, runs from node 199 back to node 0.
    for (int i = 0; i < 200; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 200);
    return p;
}

void BM_GridArrayChange(benchmark::State& state)
{
    Preferences prefs;
    prefs.GridArray_CreateVirtual = false;
    theApp.preferences = &prefs;
    CutRegistry registry;
    theApp.cutRegistry = &registry;
    Layer layer;
    Project project;
    project.MakeCurrent();
    PathShape* star = Star();
    star->SetLayer(&layer);
    project.AddShape(star, true);
    BenchHost host;
    host.selection = { star };
    {
        // The inner block destroys the dialog while the registry, the preferences and the project
        // it works with still exist.
        GridArrayDialog dialog(host, nullptr, true, nullptr);
        dialog.show();
        auto* columns = dialog.findChild<QSpinBox*>(QStringLiteral("sbCols"));
        auto* rows = dialog.findChild<QSpinBox*>(QStringLiteral("sbRows"));
        auto* spacing = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbColSpacing"));
        rows->setValue(50);
        columns->setValue(50);
        double slowest = 0;
        int changes = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            // A spin box signals only a value that differs from its present one, so the spacing
            // alternates: 6.0 for change 0, 5.0 for change 1, and so on. A constant value would
            // time nothing after the first pass.
            spacing->setValue(changes % 2 ? 5.0 : 6.0);
            const double ms
                = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // The benchmark's own figure averages the iterations, so the worst single change is
            // kept separately.
            slowest = std::max(slowest, ms);
            ++changes;
            benchmark::DoNotOptimize(dialog.Copies().size());
        }
        state.counters["copies"] = double(dialog.Copies().size());
        state.counters["slowest_ms"] = slowest;
        state.counters["goal_ms"] = 100;
        dialog.reject();
        dialog.cancelAndDiscard();
    }
    // Both globals point at locals of this function and must not outlive them.
    theApp.cutRegistry = nullptr;
    theApp.preferences = nullptr;
}

} // namespace

BENCHMARK(BM_GridArrayChange)->Unit(benchmark::kMillisecond)->Iterations(20);
