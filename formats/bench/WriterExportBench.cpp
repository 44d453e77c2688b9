// Export time of many curved paths to modern DXF and to SVG; times should
// grow about linearly with the shape count.
#include "formats/dxf/DXFTranslator.h"
#include "formats/svg/SVGTranslator.h"

#include "core/AppContext.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A closed path of two lines and one curve near (x, y).
PathShape* CurvedPath(float x, float y, float size, Layer* layer)
{
    auto* p = new PathShape;
    const int a = p->AddVert(Vert({ x, y }, { x, y }, { x, y }));
    const int b = p->AddVert(Vert({ x + size, y }, { x + size, y + size / 2 }, { x + size, y }));
    const int c = p->AddVert(Vert({ x, y + size }, { x, y + size }, { x + size / 2, y + size }));
    p->AddPrim(Prim::Line, a, b);
    p->AddPrim(Prim::Bezier, b, c);
    p->AddPrim(Prim::Line, c, a);
    p->SetLayer(layer);
    return p;
}

struct Page
{
    Layer layer;
    std::vector<std::unique_ptr<Shape>> owned;
    QList<Shape*> shapes;
};

void Fill(Page& page, int n)
{
    page.layer.colour = Qt::red;
    for (int i = 0; i < n; ++i) {
        page.owned.emplace_back(
            CurvedPath(float(i % 1000) * 6.0f, float(i / 1000) * 6.0f, 5.0f, &page.layer));
        page.shapes << page.owned.back().get();
    }
}

void BM_DxfExport(benchmark::State& state)
{
    Page page;
    Fill(page, int(state.range(0)));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        DXFTranslator translator;
        benchmark::DoNotOptimize(translator.Export(page.shapes, &buffer));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DxfExport)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SvgExport(benchmark::State& state)
{
    Page page;
    Fill(page, int(state.range(0)));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        SVGTranslator translator;
        benchmark::DoNotOptimize(translator.Export(page.shapes, &buffer));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SvgExport)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
