// Import time of long PostScript files: a path of many lines written out,
// many small paths each filled inside gsave and grestore and then stroked,
// and a tracer's cleartext outlines, whose every point is kept under a name
// as an array of its own. The time per line stays flat as files grow when
// the interpreter is linear.
#include "formats/postscript/EPSTranslator.h"

#include "core/AppContext.h"
#include "formats/bench/BenchLayers.h"
#include "shapes/Layer.h"
#include "shapes/Shape.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr const char* Header = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 500 500\n%%EndComments\n";

QByteArray LongPath(int lines)
{
    QByteArray text = QByteArray(Header) + "newpath 0 0 moveto\n";
    text.reserve(text.size() + qsizetype(lines) * 24);
    char line[64];
    for (int i = 1; i <= lines; ++i) {
        const int x = int((qint64(i) * 7919) % 500000);
        const int y = int((qint64(i) * 104729) % 500000);
        const int n = std::snprintf(
            line, sizeof line, "%d.%03d %d.%03d lineto\n", x / 1000, x % 1000, y / 1000, y % 1000);
        text.append(line, n);
    }
    return text + "stroke\n";
}

QByteArray FilledAndStroked(int paths)
{
    QByteArray text = QByteArray(Header) + "/b { newpath moveto 10 0 rlineto 0 10 rlineto closepath } def\n";
    for (int i = 0; i < paths; ++i)
        text += QByteArray::number(i % 490) + ' ' + QByteArray::number((i / 490) % 490)
            + " b gsave 1 0 0 setrgbcolor fill grestore 0 setgray stroke\n";
    return text;
}

QByteArray TracerOutlines(int points)
{
    QByteArray text = QByteArray(Header)
        + "/D{bind def}def\n/R{roll}D\n/K{copy}D\n/p{3 2 R add 3 1 R add exch}D\n"
          "/s{[4 2 R] cvx def}D\n/j{2 K /x s moveto}D\n/e{x p 2 K /x s lineto}D\n/z{closepath}D\n"
          "/b{0 setgray z fill}D\n0.1 0.1 scale\n";
    for (int i = 0; i < points; ++i) {
        if (i % 100 == 0) text += (i ? "b\n" : "") + QByteArray::number(i % 4000) + " 100 j\n";
        text += QByteArray::number(i % 7 + 1) + ' ' + QByteArray::number(i % 5 - 2) + " e\n";
    }
    return text + "b\n";
}

void Run(benchmark::State& state, const QByteArray& text)
{
    EnsureBenchLayers();
    for (auto _ : state) {
        EPSTranslator t;
        std::unique_ptr<Shape> shape(t.Import(text.constData(), size_t(text.size())));
        benchmark::DoNotOptimize(shape.get());
    }
    state.counters["lines"] = double(state.range(0));
    state.counters["per_line"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EpsLongPath(benchmark::State& state)
{
    Run(state, LongPath(int(state.range(0))));
}

void BM_EpsFilledAndStroked(benchmark::State& state)
{
    Run(state, FilledAndStroked(int(state.range(0))));
}

void BM_EpsTracerOutlines(benchmark::State& state)
{
    Run(state, TracerOutlines(int(state.range(0))));
}

} // namespace

BENCHMARK(BM_EpsLongPath)->Arg(300'000)->Arg(3'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EpsFilledAndStroked)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EpsTracerOutlines)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(3);
