// One hover of the selection tool over a page of 100 000 shapes of which one
// in a hundred lies in view: the snap under the pointer (with the crossing
// search), the alignment guide search and the nearest-primitive test, alone
// and together. The budget of a whole hover is 5 ms.
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/PageShapeCache.h"
#include "editor/PrimitiveHits.h"
#include "editor/SelectionTool.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/RectShape.h"
#include "undo/UndoShapeHost.h"

#include "ToolBenchSupport.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <array>
#include <memory>

namespace {

// The page: 100 000 shapes on a grid of 500 x 200 cells of 4 x 7.5 mm
// (2000 x 1500 mm), rectangles and four-sided paths by turns; 1000 of them
// lie in the 200 x 150 mm in view.
struct Page : ToolBenchEnvironment<>
{
    Page()
        : ToolBenchEnvironment("editor_hover_bench")
    {
        prefs.GridSnapEnabled = false;
        // Alt held: the hover snaps in its wide mode.
        view.modifiers = Qt::AltModifier;
        for (int row = 0; row < 200; ++row) {
            for (int col = 0; col < 500; ++col) {
                const float x = col * 4.0f, y = row * 7.5f;
                Shape* s = nullptr;
                if ((row + col) % 2) {
                    auto* r = new RectShape;
                    r->Rx = 1.5f;
                    r->Ry = 3.0f;
                    r->Transform = Matrix2(Point2(x + 2, y + 3.75f));
                    s = r;
                } else {
                    auto* p = new PathShape;
                    p->AddVert(Point2(x + 0.5f, y + 0.5f));
                    p->AddVert(Point2(x + 3.5f, y + 1.0f));
                    p->AddVert(Point2(x + 3.0f, y + 7.0f));
                    p->AddVert(Point2(x + 0.2f, y + 6.0f));
                    for (int k = 0; k < 4; ++k)
                        p->AddPrim(Prim::Line, k, (k + 1) % 4);
                    s = p;
                }
                s->SetLayer(&layers[(row + col) % 30]);
                s->InvalidateAll();
                project.AddShape(s, false);
                s->GetBounds();
            }
        }
        tool = std::make_unique<SelectionTool>(&view);
        tool->ViewChanged();
    }

    std::unique_ptr<SelectionTool> tool;
};

Page& ThePage()
{
    static Page page;
    return page;
}

// A pointer near the corner of a path in view, so that nodes, segments and
// a crossing search are all in play.
const Point2 Pointer(100.6f, 75.6f);

void BM_SelectionHover(benchmark::State& state)
{
    Page& page = ThePage();
    for (auto _ : state) {
        page.tool->MouseMove(Pointer);
        benchmark::DoNotOptimize(page.tool->snap.kind);
    }
}
BENCHMARK(BM_SelectionHover)->Unit(benchmark::kMicrosecond);

void BM_AlignmentGuides(benchmark::State& state)
{
    Page& page = ThePage();
    for (auto _ : state) {
        SnapResult snap;
        Point2 p = Pointer;
        page.tool->SnapPointToGuides(true, false, snap, p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_AlignmentGuides)->Unit(benchmark::kMicrosecond);

// The primitive under the pointer among the page's shapes near it.
PrimitiveHit NearestPrimitive(const Project& project)
{
    PrimitiveHit hit;
    float tolerance = 2.5f;
    for (const PageShapeCache::Entry& e : PageShapeCache::Shared().Entries(&project)) {
        if (e.bounds.ContainsNear(Pointer, 1.25f * tolerance))
            FindNearestPrimitive(Pointer, e.shape, hit, tolerance);
    }
    return hit;
}

void BM_NearestPrimitiveOnPage(benchmark::State& state)
{
    Page& page = ThePage();
    for (auto _ : state)
        benchmark::DoNotOptimize(NearestPrimitive(page.project).primitive);
}
BENCHMARK(BM_NearestPrimitiveOnPage)->Unit(benchmark::kMicrosecond);

// The whole of one hover: snap, guides and the primitive under the pointer.
// (The first call of each benchmark makes the page's shape list once.)
void BM_HoverTotal(benchmark::State& state)
{
    Page& page = ThePage();
    for (auto _ : state) {
        page.tool->MouseMove(Pointer);
        SnapResult snap = page.tool->snap;
        Point2 q = Pointer;
        page.tool->SnapPointToGuides(true, false, snap, q);
        benchmark::DoNotOptimize(NearestPrimitive(page.project).primitive);
    }
}
BENCHMARK(BM_HoverTotal)->Unit(benchmark::kMicrosecond);

} // namespace
