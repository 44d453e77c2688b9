// One frame of the design view over a page of 100 000 closed paths of ten
// vertices, half of their segments curves, in a 1600 x 1000 view: at the
// zoom that fits the work area (budget 33 ms) and zoomed in to a tenth of
// its width (budget 16 ms), with antialiasing on and off. The parts lie on a
// 4 mm grid over a 1600 x 1000 mm work area, 2 to 3.5 mm across, as a
// nested sheet of small parts would: that many shapes fill the fitted view
// without overlapping. The Large variants draw parts of 3 to 15 mm at random
// places, most of them overlapping, to show what a frame costs per point.
// The plain variants draw from the display list the view keeps between
// frames; the Collected ones collect every shape of the page each frame,
// with the copies of small outlines kept per zoom bucket; the FromPaths
// ones collect every shape and draw every outline from its path. All but
// FromPaths report the first frame, which makes the copies (and the list),
// as first_frame_ms.
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/FrameRenderer.h"
#include "editor/ViewTransform.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <memory>
#include <random>

namespace {

constexpr float AreaWidth = 1600.0f;
constexpr float AreaHeight = 1000.0f;

PathShape* MakeShape(float cx, float cy, float r)
{
    auto* path = new PathShape;
    for (int i = 0; i < 10; ++i) {
        const float a = float(i) * 0.6283185f;
        const float rr = r * (i % 2 ? 0.6f : 1.0f);
        Vert v(Point2(cx + rr * std::cos(a), cy + rr * std::sin(a)));
        // Controls along the tangent, so the curves bulge a little.
        v.c0 = v.pos + Point2(-std::sin(a), std::cos(a)) * (r * 0.2f);
        v.c1 = v.pos - Point2(-std::sin(a), std::cos(a)) * (r * 0.2f);
        path->AddVert(v);
    }
    for (int i = 0; i < 10; ++i)
        path->AddPrim(i % 2 ? Prim::Bezier : Prim::Line, i, (i + 1) % 10);
    return path;
}

struct Page
{
    Page()
    {
        theApp.preferences = &prefs;
        for (int i = 0; i < 32; ++i) {
            layers[i].index = i;
            layers[i].colour = QColor::fromHsv((i * 47) % 360, 220, 200);
            theApp.layers.append(&layers[i]);
        }
        theApp.workArea.viewSize = { AreaWidth, AreaHeight };
        theApp.workArea.stockSize = { AreaWidth, AreaHeight };
        project.MakeCurrent();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> small(1.0f, 1.75f), x(0, AreaWidth), y(0, AreaHeight),
            large(1.5f, 7.5f);
        for (int i = 0; i < 100000; ++i) {
            PathShape* p = MakeShape(2 + 4.0f * float(i % 400), 2 + 4.0f * float(i / 400), small(random));
            p->SetLayer(&layers[i % 8]);
            project.AddShape(p, false);
            PathShape* q = MakeShape(x(random), y(random), large(random));
            q->SetLayer(&layers[i % 8]);
            largeParts.append(q);
        }
    }

    // Exchanges the page's shapes for the other set.
    void Swap()
    {
        QList<Shape*> current;
        project.ListCurrentPageShapes(current, true);
        for (Shape* s : current)
            project.RemoveShape(s, false);
        for (Shape* s : std::as_const(largeParts))
            project.AddShape(s, false);
        largeParts = current;
        large = !large;
    }

    Preferences prefs;
    std::array<Layer, 32> layers;
    Project project;
    QList<Shape*> largeParts;
    bool large = false;
};

Page& SharedPage()
{
    static Page page;
    return page;
}

void Frame(benchmark::State& state, float zoom, bool antialiasing, bool large = false, bool lod = true,
    bool list = true)
{
    Page& page = SharedPage();
    if (page.large != large) page.Swap();
    page.prefs.Antialiasing = antialiasing;
    ViewTransform view;
    view.SetExtent(theApp.workArea);
    view.CentreOnSize();
    view.zoom = zoom;
    FrameRenderer renderer(view);
    renderer.outlineLod = lod;
    renderer.displayList = list;
    QElapsedTimer first;
    first.start();
    benchmark::DoNotOptimize(renderer.Render(1600, 1000, 1.0, nullptr, nullptr).constBits());
    state.counters["first_frame_ms"] = double(first.nsecsElapsed()) / 1e6;
    // The processor time of every thread of the program a frame, which a
    // busy machine does not stretch as it stretches the frame's wall time.
    const std::clock_t cpuStart = std::clock();
    for (auto _ : state) {
        const QImage& frame = renderer.Render(1600, 1000, 1.0, nullptr, nullptr);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["all_threads_cpu_ms"] = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC
        / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["shapes"] = renderer.stats.shapes;
    state.counters["points"] = renderer.stats.points;
    state.counters["simple"] = renderer.stats.simple;
    state.counters["lod_outlines"] = renderer.stats.lodOutlines;
}

void FitAntialiased(benchmark::State& state)
{
    Frame(state, 0.98f, true);
}
void FitAliased(benchmark::State& state)
{
    Frame(state, 0.98f, false);
}
void FitAntialiasedCollected(benchmark::State& state)
{
    Frame(state, 0.98f, true, false, true, false);
}
void FitAliasedCollected(benchmark::State& state)
{
    Frame(state, 0.98f, false, false, true, false);
}
void FitAntialiasedFromPaths(benchmark::State& state)
{
    Frame(state, 0.98f, true, false, false, false);
}
void FitAliasedFromPaths(benchmark::State& state)
{
    Frame(state, 0.98f, false, false, false, false);
}
void TenthAntialiased(benchmark::State& state)
{
    Frame(state, 9.8f, true);
}
void TenthAliased(benchmark::State& state)
{
    Frame(state, 9.8f, false);
}

void LargeFitAntialiased(benchmark::State& state)
{
    Frame(state, 0.98f, true, true);
}
void LargeFitAliased(benchmark::State& state)
{
    Frame(state, 0.98f, false, true);
}
void LargeFitAntialiasedCollected(benchmark::State& state)
{
    Frame(state, 0.98f, true, true, true, false);
}
void LargeFitAliasedCollected(benchmark::State& state)
{
    Frame(state, 0.98f, false, true, true, false);
}
void LargeFitAntialiasedFromPaths(benchmark::State& state)
{
    Frame(state, 0.98f, true, true, false, false);
}
void LargeFitAliasedFromPaths(benchmark::State& state)
{
    Frame(state, 0.98f, false, true, false, false);
}

BENCHMARK(FitAntialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(FitAliased)->Unit(benchmark::kMillisecond);
BENCHMARK(FitAntialiasedCollected)->Unit(benchmark::kMillisecond);
BENCHMARK(FitAliasedCollected)->Unit(benchmark::kMillisecond);
BENCHMARK(FitAntialiasedFromPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(FitAliasedFromPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(TenthAntialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(TenthAliased)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeFitAntialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeFitAliased)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeFitAntialiasedCollected)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeFitAliasedCollected)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeFitAntialiasedFromPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeFitAliasedFromPaths)->Unit(benchmark::kMillisecond);

} // namespace
