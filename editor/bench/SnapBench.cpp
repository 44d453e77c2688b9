// One snap of the pointer on a page of 10 000 paths, as every pointer move
// of a tool makes it: with the whole page in view (fit zoom) and zoomed in
// on the pointer, plainly and with Alt widening the search. The budget is
// 2 ms a call, so that hovering keeps up with the pointer.
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/Snapper.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoShapeHost.h"

#include "ToolBenchSupport.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <array>
#include <memory>

namespace {

// An 800 x 600 pixel view centred on a scene point at a scale.
class ScaledView : public BenchView
{
public:
    QTransform Transform() const
    {
        QTransform t;
        t.translate(400, 300);
        t.scale(pixelsPerMm, -pixelsPerMm);
        t.translate(-centre.x, -centre.y);
        return t;
    }
    Point2 MapToScene(const QPointF& w) const override
    {
        const QPointF p = Transform().inverted().map(w);
        return Point2(float(p.x()), float(p.y()));
    }
    QPointF MapFromScene(const Point2& p) const override { return Transform().map(QPointF(p.x, p.y)); }
    QTransform SceneToWidget() const override { return Transform(); }
    float ViewPixelSize() const override { return 1.0f / pixelsPerMm; }
    Rect2 VisibleSceneRect() const override
    {
        return Rect2::FromPoints(MapToScene(QPointF(0, 0)), MapToScene(QPointF(800, 600)));
    }

    float pixelsPerMm = 1.0f;
    Point2 centre {};
};

// 100 x 100 paths of a curve and three lines in cells of 5 mm: 500 x 500 mm.
struct Page : ToolBenchEnvironment<ScaledView>
{
    Page()
        : ToolBenchEnvironment("editor_snap_bench")
    {
        prefs.GridSnapEnabled = true;
        prefs.GridSnap = 1.0f;
        for (int row = 0; row < 100; ++row) {
            for (int col = 0; col < 100; ++col) {
                const float x = col * 5.0f, y = row * 5.0f;
                auto* p = new PathShape;
                p->AddVert(
                    Vert(Point2(x + 0.5f, y + 0.5f), Point2(x + 2, y - 0.5f), Point2(x + 0.5f, y + 0.5f)));
                p->AddVert(
                    Vert(Point2(x + 4.5f, y + 1.0f), Point2(x + 4.5f, y + 1.0f), Point2(x + 3, y + 2)));
                p->AddVert(Point2(x + 4.0f, y + 6.0f));
                p->AddVert(Point2(x + 0.2f, y + 5.5f));
                p->AddPrim(Prim::Bezier, 0, 1);
                for (int k = 1; k < 4; ++k)
                    p->AddPrim(Prim::Line, k, (k + 1) % 4);
                p->SetLayer(&layers[(row + col) % 30]);
                p->InvalidateAll();
                project.AddShape(p, false);
                p->GetBounds();
            }
        }
    }
};

Page& ThePage()
{
    static Page page;
    return page;
}

// Near the shared corner region of four paths in the middle of the page,
// where nodes, segments of several shapes and crossings are all in reach.
const Point2 Pointer(250.3f, 250.8f);

// Arguments: pixels per millimetre times 100 (120: the whole page fits the
// view; 800: zoomed in), and 1 for Alt held.
void BM_SnapPoint(benchmark::State& state)
{
    Page& page = ThePage();
    page.view.pixelsPerMm = float(state.range(0)) / 100.0f;
    page.view.centre = Point2(250, 250);
    page.view.modifiers = state.range(1) ? Qt::AltModifier : Qt::NoModifier;
    int snapped = 0;
    for (auto _ : state) {
        Point2 p = Pointer;
        SnapResult result;
        snapped += Snapper::Shared().Snap(page.view, p, true, true, nullptr, -1, -1, &result, 0x8, false);
        benchmark::DoNotOptimize(p);
    }
    state.counters["snapped"] = benchmark::Counter(double(snapped), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SnapPoint)
    ->ArgNames({ "px_per_mm_x100", "alt" })
    ->Args({ 120, 0 })
    ->Args({ 120, 1 })
    ->Args({ 800, 0 })
    ->Args({ 800, 1 })
    ->Unit(benchmark::kMicrosecond);

} // namespace
