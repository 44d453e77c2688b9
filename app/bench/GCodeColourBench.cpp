/*
 * Measures how fast GCodeLineToHtml colours 100,000 generated motion lines, first one line at a
 * time and then as one newline-joined text. Both runs take their lines from motionLines() and
 * report lines/s, so the two figures compare directly. A ThemeScope must be alive while the
 * colouring runs, because it points the shared theApp.theme at its own theme and clears the
 * pointer on leaving.
 */
#include "app/Core_Theme.h"
#include "app/GCodeLineToHtml.h"
#include "core/AppContext.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// The colours come from the theme; each run makes its own, so none outlives
// the application.
struct ThemeScope
{
    ThemeScope()
    {
        // The member is fully built before this body runs, so the address published next is that
        // of a finished theme.
        theme.loadBuiltIn(false);
        theApp.theme = &theme;
    }
    // The pointer is cleared before the member theme is destroyed.
    ~ThemeScope() { theApp.theme = nullptr; }
    ThemeScope(const ThemeScope&) = delete;
    ThemeScope& operator=(const ThemeScope&) = delete;
    Core_Theme theme;
};

QStringList motionLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The two different moduli keep the X and Y pairs varied. For i = 50 the line is "G0
        // X6.250 Y12.500 Z5.000"; i = 51 gives a G1 line.
        const double x = (i % 977) * 0.125;
        const double y = (i % 613) * 0.25;
        lines << (i % 50 == 0
                ? QStringLiteral("G0 X%1 Y%2 Z5.000").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3)
                : QStringLiteral("G1 X%1 Y%2 Z-1.500 F1200 S12000").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3));
    }
    return lines;
}

// The G-code list colours each visible line on its own: annotated token form.
void BM_TokenFormPerLine(benchmark::State& state)
{
    const ThemeScope theme;
    // Built ahead of the timed loop, so making the lines is not measured.
    const QStringList lines = motionLines(100000);
    for (auto _ : state) {
        for (const QString& line : lines)
            benchmark::DoNotOptimize(GCodeLineToHtml(line, true, true));
    }
    state.counters["lines/s"]
        = benchmark::Counter(double(lines.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokenFormPerLine)->Unit(benchmark::kMillisecond);

// The same lines as one text.
void BM_TokenFormWholeText(benchmark::State& state)
{
    const ThemeScope theme;
    const QString text = motionLines(100000).join(QLatin1Char('\n'));
    for (auto _ : state)
        benchmark::DoNotOptimize(GCodeLineToHtml(text, true, true));
    state.counters["lines/s"]
        = benchmark::Counter(100000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokenFormWholeText)->Unit(benchmark::kMillisecond);

} // namespace
