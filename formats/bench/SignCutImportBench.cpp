// Import time of SignCut Pro drawings of many short paths, each a path of
// its own in the result.
#include "formats/project/SCProTranslator.h"

#include "shapes/Shape.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QByteArray Drawing(int paths)
{
    QByteArray b = "<SignCut Version=\"2\"><Image><Scale x=\"1\" y=\"1\"/><Paths>";
    b.reserve(qsizetype(paths) * 130);
    for (int i = 0; i < paths; ++i) {
        const QByteArray x = QByteArray::number(i % 200);
        const QByteArray y = QByteArray::number(i / 200);
        b += "<Path><Nodes><Node status=\"16384\" point=\"" + x + ";" + y
            + "\"/><Node status=\"16384\" point=\"" + x + ".5;" + y + "\"/></Nodes></Path>";
    }
    return b + "</Paths></Image></SignCut>";
}

void BM_ImportSignCutPaths(benchmark::State& state)
{
    const QByteArray bytes = Drawing(int(state.range(0)));
    for (auto _ : state) {
        SCProTranslator t;
        std::unique_ptr<Shape> s(t.Import(bytes.constData(), size_t(bytes.size())));
        benchmark::DoNotOptimize(s.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// Twice the paths should take at most 2.2 times as long.
BENCHMARK(BM_ImportSignCutPaths)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
