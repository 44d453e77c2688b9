// Import time of a survey plan: n TEXT labels of five to seven characters,
// every one its own (4.4 MB for 100,000), read and then laid out, as File >
// Import brings them in.
#include "formats/dxf/DXFTranslator.h"
#include "formats/registry/ImportRun.h"

#include "core/AppContext.h"
#include "formats/bench/BenchLayers.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"
#include "shapes/text/FontRegistry.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QByteArray Labels(int labels)
{
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    text.reserve(qsizetype(labels) * 46);
    for (int i = 0; i < labels; ++i) {
        text += "0\nTEXT\n8\n0\n10\n" + QByteArray::number((i % 1000) * 3.0, 'f', 1) + "\n20\n"
            + QByteArray::number((i / 1000) * 3.0, 'f', 1) + "\n40\n1\n1\n"
            + QByteArray::number(10.0 + i / 100.0, 'f', 2) + "\n";
    }
    text += "0\nENDSEC\n0\nEOF\n";
    return text;
}

void BM_DxfLabels(benchmark::State& state)
{
    EnsureBenchLayers();
    // The window's registry: the labels look their font up as they do there.
    if (FontRegistry::Instance().count() == 0) FontRegistry::Instance().addSystemFamilies();
    const QByteArray text = Labels(int(state.range(0)));
    qint64 points = 0;
    for (auto _ : state) {
        DXFTranslator t;
        DroppedGeometry dropped;
        std::unique_ptr<Shape> shape(RunImport(t, text.constData(), size_t(text.size()), dropped));
        benchmark::DoNotOptimize(shape.get());
        points = 0;
        if (shape && shape->GetType() == ShapeType::Group)
            for (MinNode* n = static_cast<GroupShape*>(shape.get())->Children.head; n; n = n->next)
                if (PathShape* outline = static_cast<Shape*>(n)->GetPath()) points += outline->verts().size();
    }
    state.counters["outline_points"] = double(points);
    state.counters["labels"] = double(state.range(0));
    state.counters["file_mb"] = double(text.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_DxfLabels)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
