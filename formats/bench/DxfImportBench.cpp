// Import time of large DXF drawings: n entities, a mix of lines, bulged
// lightweight polylines, arcs and inserts of one small block. And of chains
// of nested blocks (each inserting the next, down to one line) n deep: those
// within the depth the reader keeps import, deeper ones are left out after a
// walk of the chain, so that even thousands of levels cost little. And of n
// LINEs drawn end to end, joined into one path.
#include "formats/dxf/DXFTranslator.h"
#include "formats/registry/ImportRun.h"

#include "core/AppContext.h"
#include "formats/bench/BenchLayers.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void Pair(QByteArray& out, int code, const QByteArray& value)
{
    out += QByteArray::number(code);
    out += '\n';
    out += value;
    out += '\n';
}

void Pair(QByteArray& out, int code, double value)
{
    Pair(out, code, QByteArray::number(value, 'g', 10));
}

QByteArray Drawing(int entities)
{
    QByteArray text;
    text.reserve(qsizetype(entities) * 110);
    Pair(text, 0, "SECTION");
    Pair(text, 2, "BLOCKS");
    Pair(text, 0, "BLOCK");
    Pair(text, 2, "MARK");
    Pair(text, 10, 0.0);
    Pair(text, 20, 0.0);
    Pair(text, 0, "CIRCLE");
    Pair(text, 10, 0.0);
    Pair(text, 20, 0.0);
    Pair(text, 40, 1.0);
    Pair(text, 0, "LINE");
    Pair(text, 10, -1.0);
    Pair(text, 20, 0.0);
    Pair(text, 11, 1.0);
    Pair(text, 21, 0.0);
    Pair(text, 0, "ENDBLK");
    Pair(text, 0, "ENDSEC");
    Pair(text, 0, "SECTION");
    Pair(text, 2, "ENTITIES");
    for (int i = 0; i < entities; ++i) {
        const double x = (i % 1000) * 3.0;
        const double y = (i / 1000) * 3.0;
        switch (i % 4) {
        case 0:
            Pair(text, 0, "LINE");
            Pair(text, 62, double(1 + i % 7));
            Pair(text, 10, x);
            Pair(text, 20, y);
            Pair(text, 11, x + 2);
            Pair(text, 21, y + 1);
            break;
        case 1:
            Pair(text, 0, "LWPOLYLINE");
            Pair(text, 70, 1.0);
            Pair(text, 10, x);
            Pair(text, 20, y);
            Pair(text, 42, 0.5);
            Pair(text, 10, x + 2);
            Pair(text, 20, y);
            Pair(text, 10, x + 2);
            Pair(text, 20, y + 2);
            break;
        case 2:
            Pair(text, 0, "ARC");
            Pair(text, 10, x);
            Pair(text, 20, y);
            Pair(text, 40, 1.2);
            Pair(text, 50, 10.0);
            Pair(text, 51, 200.0);
            break;
        default:
            Pair(text, 0, "INSERT");
            Pair(text, 2, "MARK");
            Pair(text, 10, x);
            Pair(text, 20, y);
            Pair(text, 50, 30.0);
            break;
        }
    }
    Pair(text, 0, "ENDSEC");
    Pair(text, 0, "EOF");
    return text;
}

void BM_DxfImport(benchmark::State& state)
{
    EnsureBenchLayers();
    const QByteArray text = Drawing(int(state.range(0)));
    for (auto _ : state) {
        DXFTranslator t;
        std::unique_ptr<Shape> shape(t.Import(text.constData(), size_t(text.size())));
        benchmark::DoNotOptimize(shape.get());
    }
    state.counters["entities"] = double(state.range(0));
    state.counters["us_per_entity"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

QByteArray Chain(int depth)
{
    QByteArray text;
    Pair(text, 0, "SECTION");
    Pair(text, 2, "BLOCKS");
    for (int k = 0; k < depth; ++k) {
        Pair(text, 0, "BLOCK");
        Pair(text, 2, "N" + QByteArray::number(k));
        Pair(text, 10, 0.0);
        Pair(text, 20, 0.0);
        if (k + 1 < depth) {
            Pair(text, 0, "INSERT");
            Pair(text, 2, "N" + QByteArray::number(k + 1));
            Pair(text, 10, 1.0);
            Pair(text, 20, 0.0);
        } else {
            Pair(text, 0, "LINE");
            Pair(text, 10, 0.0);
            Pair(text, 20, 0.0);
            Pair(text, 11, 1.0);
            Pair(text, 21, 0.0);
        }
        Pair(text, 0, "ENDBLK");
    }
    Pair(text, 0, "ENDSEC");
    Pair(text, 0, "SECTION");
    Pair(text, 2, "ENTITIES");
    Pair(text, 0, "INSERT");
    Pair(text, 2, "N0");
    Pair(text, 10, 0.0);
    Pair(text, 20, 0.0);
    Pair(text, 0, "LINE");
    Pair(text, 10, 0.0);
    Pair(text, 20, 5.0);
    Pair(text, 11, 1.0);
    Pair(text, 21, 5.0);
    Pair(text, 0, "ENDSEC");
    Pair(text, 0, "EOF");
    return text;
}

void BM_DxfBlockChain(benchmark::State& state)
{
    EnsureBenchLayers();
    const QByteArray text = Chain(int(state.range(0)));
    for (auto _ : state) {
        DXFTranslator t;
        std::unique_ptr<Shape> shape(t.Import(text.constData(), size_t(text.size())));
        benchmark::DoNotOptimize(shape.get());
    }
    state.counters["depth"] = double(state.range(0));
    state.counters["file_kb"] = double(text.size()) / 1024;
}

// A polyline exported as n separate LINEs, each starting where the last
// ended, read and joined into one path as File > Import brings it in.
QByteArray LineChain(int lines)
{
    QByteArray text;
    text.reserve(qsizetype(lines) * 42);
    Pair(text, 0, "SECTION");
    Pair(text, 2, "ENTITIES");
    for (int i = 0; i < lines; ++i) {
        Pair(text, 0, "LINE");
        Pair(text, 8, "0");
        Pair(text, 10, i * 0.5);
        Pair(text, 20, (i % 2) * 0.5);
        Pair(text, 11, (i + 1) * 0.5);
        Pair(text, 21, ((i + 1) % 2) * 0.5);
    }
    Pair(text, 0, "ENDSEC");
    Pair(text, 0, "EOF");
    return text;
}

void BM_DxfLineChain(benchmark::State& state)
{
    EnsureBenchLayers();
    const QByteArray text = LineChain(int(state.range(0)));
    qint64 primitives = 0;
    for (auto _ : state) {
        DXFTranslator t;
        DroppedGeometry dropped;
        std::unique_ptr<Shape> shape(RunImport(t, text.constData(), size_t(text.size()), dropped));
        benchmark::DoNotOptimize(shape.get());
        primitives = 0;
        if (shape && shape->GetType() == ShapeType::Group)
            for (MinNode* n = static_cast<GroupShape*>(shape.get())->Children.head; n; n = n->next)
                if (PathShape* path = static_cast<Shape*>(n)->GetPath()) primitives += path->prims().size();
    }
    state.counters["lines"] = double(state.range(0));
    state.counters["joined_primitives"] = double(primitives);
}

} // namespace

BENCHMARK(BM_DxfLineChain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DxfBlockChain)
    ->Arg(64)
    ->Arg(128)
    ->Arg(255)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_DxfImport)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);
