// One frame of the design view over a page of 100 000 closed paths of ten
// vertices, half of their segments curves, in a 1600 x 1000 view: at the
// zoom that fits the work area (budget 33 ms) and zoomed in to a tenth of
// its width (budget 16 ms), with antialiasing on and off.
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/FrameRenderer.h"
#include "editor/ViewTransform.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <array>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr float AreaWidth = 1600.0f;
constexpr float AreaHeight = 1000.0f;

PathShape* MakeShape(std::mt19937& random)
{
    std::uniform_real_distribution<float> x(0, AreaWidth), y(0, AreaHeight), size(3, 15);
    const float cx = x(random), cy = y(random), r = size(random);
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
        for (int i = 0; i < 100000; ++i) {
            PathShape* p = MakeShape(random);
            p->SetLayer(&layers[i % 8]);
            project.AddShape(p, false);
        }
    }

    Preferences prefs;
    std::array<Layer, 32> layers;
    Project project;
};

Page& SharedPage()
{
    // Text and pixmaps need an application object; the labels are text.
    static int argc = 1;
    static char name[] = "editor_frame_bench";
    static char* argv[] = { name, nullptr };
    static const bool platform = qputenv("QT_QPA_PLATFORM", "offscreen");
    (void)platform;
    static QGuiApplication app(argc, argv);
    static Page page;
    return page;
}

void Frame(benchmark::State& state, float zoom, bool antialiasing)
{
    Page& page = SharedPage();
    page.prefs.Antialiasing = antialiasing;
    ViewTransform view;
    view.SetExtent(theApp.workArea);
    view.CentreOnSize();
    view.zoom = zoom;
    FrameRenderer renderer(view);
    for (auto _ : state) {
        const QImage& frame = renderer.Render(1600, 1000, 1.0, nullptr, nullptr);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["shapes"] = renderer.stats.shapes;
    state.counters["points"] = renderer.stats.points;
}

void FitAntialiased(benchmark::State& state)
{
    Frame(state, 0.98f, true);
}
void FitAliased(benchmark::State& state)
{
    Frame(state, 0.98f, false);
}
void TenthAntialiased(benchmark::State& state)
{
    Frame(state, 9.8f, true);
}
void TenthAliased(benchmark::State& state)
{
    Frame(state, 9.8f, false);
}

BENCHMARK(FitAntialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(FitAliased)->Unit(benchmark::kMillisecond);
BENCHMARK(TenthAntialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(TenthAliased)->Unit(benchmark::kMillisecond);

} // namespace
