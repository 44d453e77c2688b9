// The node tool's overlay over a selection of 10 000 vertices in view
// (100 paths of 100 vertices, every third a curve, a tenth of the vertices
// selected) painted into an 800 x 600 image; the budget is 16 ms. A second
// run adds 1000 selected paths outside the view, which must cost no vertex
// visits: the time stays the same.
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/shapetools/NodeEditTool.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoShapeHost.h"

#include "ToolBenchSupport.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>
#include <memory>

namespace {

// A wavy open path of 100 vertices across the row.
PathShape* MakeRow(float y0)
{
    auto* p = new PathShape;
    for (int i = 0; i < 100; ++i) {
        const Point2 pos(2.0f * i, y0 + std::sin(i * 0.7f));
        p->AddVert(Vert(pos, pos + Point2(0.6f, 0.4f), pos - Point2(0.6f, 0.4f), uint8_t(i % 2)));
    }
    for (int i = 0; i + 1 < 100; ++i)
        p->AddPrim(i % 3 == 0 ? Prim::Bezier : Prim::Line, i, i + 1);
    return p;
}

struct Scene : ToolBenchEnvironment<>
{
    Scene()
        : ToolBenchEnvironment("editor_node_overlay_bench")
    {
        for (int row = 0; row < 100; ++row)
            inView.append(AddShape(MakeRow(1.0f + row * 1.45f)));
        for (int k = 0; k < 1000; ++k)
            outOfView.append(AddShape(MakeRow(1000.0f + k * 3.0f)));
        tool = std::make_unique<NodeEditTool>(&view);
        tool->visibleSceneRect = view.VisibleSceneRect();
    }
    Shape* AddShape(PathShape* p)
    {
        p->SetLayer(&layers[0]);
        p->InvalidateAll();
        project.AddShape(p, false);
        p->GetBounds();
        return p;
    }
    void Select(bool withOutOfView)
    {
        QList<Shape*> shapes = inView;
        if (withOutOfView) shapes.append(outOfView);
        window.selection.Set(shapes);
        NodeSelection nodes;
        for (Shape* s : std::as_const(inView)) {
            for (int v = 0; v < 100; v += 10) {
                NodeRef n;
                n.vertex = v;
                n.parts = NodeRef::WholeVertex;
                n.shape = s;
                nodes.append(n);
            }
        }
        window.selection.nodeSelections = nodes;
    }

    QList<Shape*> inView;
    QList<Shape*> outOfView;
    std::unique_ptr<NodeEditTool> tool;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void PaintOverlay(benchmark::State& state, bool withOutOfView)
{
    Scene& scene = TheScene();
    scene.Select(withOutOfView);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.tool->Paint(&painter, scene.view.SceneToWidget());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_NodeOverlay10kVertices(benchmark::State& state)
{
    PaintOverlay(state, false);
}
BENCHMARK(BM_NodeOverlay10kVertices)->Unit(benchmark::kMillisecond);

void BM_NodeOverlayWithShapesOutOfView(benchmark::State& state)
{
    PaintOverlay(state, true);
}
BENCHMARK(BM_NodeOverlayWithShapesOutOfView)->Unit(benchmark::kMillisecond);

} // namespace
