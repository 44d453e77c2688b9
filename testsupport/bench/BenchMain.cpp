// The main of every benchmark that draws or makes shapes holding display
// pixmaps: one GUI application for the whole run, made before the first
// benchmark and gone before exit tears down the benchmarks' statics (an
// application object among those statics crashes the program on its way
// out). Offscreen unless the caller chose a platform.
#include <benchmark/benchmark.h>

#ifdef QM_BENCH_WIDGETS
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QGuiApplication>
using BenchApplication = QGuiApplication;
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
