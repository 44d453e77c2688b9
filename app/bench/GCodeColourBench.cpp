#include "app/Core_Theme.h"
#include "app/GCodeLineToHtml.h"
#include "core/AppContext.h"

#include <QGuiApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The theme and the application it needs, made once for all runs.
void ensureTheme()
{
    static int argc = 1;
    static char name[] = "gcode_colour_bench";
    static char* argv[] = { name, nullptr };
    static std::unique_ptr<QGuiApplication> app;
    static std::unique_ptr<Core_Theme> theme;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
    theme = std::make_unique<Core_Theme>();
    theme->loadBuiltIn(false);
    theApp.theme = theme.get();
}

QStringList motionLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double x = (i % 977) * 0.125;
        const double y = (i % 613) * 0.25;
        lines << (i % 50 == 0 ? QStringLiteral("G0 X%1 Y%2 Z5.000").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3)
                              : QStringLiteral("G1 X%1 Y%2 Z-1.500 F1200 S12000").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3));
    }
    return lines;
}

// The G-code list colours each visible line on its own: annotated token form.
void BM_TokenFormPerLine(benchmark::State& state)
{
    ensureTheme();
    const QStringList lines = motionLines(100000);
    for (auto _ : state) {
        for (const QString& line : lines)
            benchmark::DoNotOptimize(GCodeLineToHtml(line, true, true));
    }
    state.counters["lines/s"] = benchmark::Counter(double(lines.size()) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokenFormPerLine)->Unit(benchmark::kMillisecond);

// The same lines as one text.
void BM_TokenFormWholeText(benchmark::State& state)
{
    ensureTheme();
    const QString text = motionLines(100000).join(QLatin1Char('\n'));
    for (auto _ : state)
        benchmark::DoNotOptimize(GCodeLineToHtml(text, true, true));
    state.counters["lines/s"] = benchmark::Counter(100000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokenFormWholeText)->Unit(benchmark::kMillisecond);

} // namespace
