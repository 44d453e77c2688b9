// Import time of large SVG files: n paths of ten commands each; n empty
// elements of names each new to the document, through File > Import's own
// steps, and against another tree's import of the same file in the same run
// (QM_BASE_IMPORT_PROBE: that tree's formats_import_probe; QM_IMPORT_PROBE,
// when given, this tree's, so that both are measured alike).
#include "formats/svg/SVGTranslator.h"

#include "core/AppContext.h"
#include "formats/bench/BenchLayers.h"
#include "formats/registry/ImportRun.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/Layer.h"
#include "shapes/Shape.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

QByteArray Document(int paths)
{
    QByteArray text
        = "<svg xmlns='http://www.w3.org/2000/svg' width='1000mm' height='1000mm' viewBox='0 0 1000 1000'>";
    text.reserve(paths * 120);
    const char* colours[] = { "#ff0000", "#0000ff", "#00e000", "#000000" };
    for (int i = 0; i < paths; ++i) {
        const int x = i % 900;
        const int y = (i / 900) % 900;
        text += "<path stroke='";
        text += colours[i % 4];
        text += "' d='M";
        text += QByteArray::number(x) + ' ' + QByteArray::number(y);
        text += " l5 0 0 5 c1 1 2 2 3 0 q1 1 2 0 a2 2 0 0 1 3 3 h-4 v-2 s1 1 2 2 z'/>";
    }
    text += "</svg>";
    return text;
}

void BM_SvgImport(benchmark::State& state)
{
    EnsureBenchLayers();
    const QByteArray text = Document(int(state.range(0)));
    for (auto _ : state) {
        SVGTranslator t;
        std::unique_ptr<Shape> shape(t.Import(text.constData(), size_t(text.size())));
        benchmark::DoNotOptimize(shape.get());
    }
    state.counters["paths"] = double(state.range(0));
    state.counters["us_per_path"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// n empty elements <e0/> .. and one square: 889 KB for 100,000.
QByteArray Names(int n)
{
    QByteArray text
        = "<svg xmlns='http://www.w3.org/2000/svg' width='200mm' height='200mm' viewBox='0 0 200 200'>";
    for (int i = 0; i < n; ++i)
        text += "<e" + QByteArray::number(i) + "/>";
    return text + "<rect x='10' y='10' width='50' height='50'/></svg>";
}

void UseLayers()
{
    EnsureBenchLayers();
}

double CpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The CPU time of one import as File > Import runs it, in this process.
double ImportMs(const QByteArray& text)
{
    SVGTranslator t;
    DroppedGeometry dropped;
    const double start = CpuMs();
    std::unique_ptr<Shape> shape(RunImport(t, text.constData(), size_t(text.size()), dropped));
    const double ms = CpuMs() - start;
    benchmark::DoNotOptimize(shape.get());
    return ms;
}

// The CPU time a tree's import probe gives for the file; -1 when it gives
// none.
double ProbeMs(const QString& probe, const QString& path)
{
    QProcess child;
    child.start(probe, { path, QStringLiteral("svg"), QStringLiteral("4096"), QStringLiteral("600") });
    if (!child.waitForFinished(-1)) return -1;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("cpu_ms ")) return line.mid(7).toDouble();
    return -1;
}

void BM_SvgManyNames(benchmark::State& state)
{
    UseLayers();
    const QByteArray text = Names(int(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(ImportMs(text) / 1e3);
    state.counters["names"] = double(state.range(0));
}

// This tree and another, in turn, on the same file: the ratio of their
// medians.
void BM_SvgManyNamesAgainstBase(benchmark::State& state)
{
    const QString base = qEnvironmentVariable("QM_BASE_IMPORT_PROBE");
    if (base.isEmpty()) {
        state.SkipWithError("QM_BASE_IMPORT_PROBE names no other tree's formats_import_probe");
        return;
    }
    const QString own = qEnvironmentVariable("QM_IMPORT_PROBE");
    UseLayers();
    const QByteArray text = Names(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.svg"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        const double ms = own.isEmpty() ? ImportMs(text) : ProbeMs(own, path);
        ours.push_back(ms);
        theirs.push_back(ProbeMs(base, path));
        state.SetIterationTime(ms / 1e3);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["ours_ms"] = median(ours);
    state.counters["base_ms"] = median(theirs);
    state.counters["ratio"] = median(theirs) > 0 ? median(ours) / median(theirs) : 0.0;
}

} // namespace

BENCHMARK(BM_SvgManyNames)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SvgManyNamesAgainstBase)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_SvgImport)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);
