// The nesting wizard under load: the preview painting SHIRTS drawn five times
// (495 parts); the GUI thread's longest wait, its longest busy stretch and the
// preview's repaint interval while the progress page runs an 8-thread nest of
// SHIRTS; and the density a wizard run reaches on a sheet too short for every
// shirt against the headless engine's on the same job and on the benchmark
// problem, with the same seed, threads and time, and the bottom-left fill's.
#include "nesting/FullNestEngine.h"
#include "nesting/FullNestJob.h"
#include "nesting/FullNestSession.h"
#include "nesting/NfpCache.h"
#include "nesting/bench/BenchProblem.h"
#include "nesting/bench/BottomLeftFill.h"
#include "nesting/bench/NestingSets.h"
#include "shapes/PathShape.h"
#include "ui/nesting/FullNestPreviewWidget.h"
#include "ui/nesting/FullNestProgressWidget.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int RunThreads = 8;
constexpr int RunSeed = 17;

bool LoadShirts(nestbench::NestingInstance& out, const std::string& label)
{
    return nestbench::LoadPublishedOrSkip(nestbench::NestingSetsFolder(), "shirts", label, out);
}

void PreviewPaint(benchmark::State& state)
{
    nestbench::NestingInstance shirts;
    if (!LoadShirts(shirts, "PreviewPaint/shirts_x5")) {
        state.SkipWithError("SHIRTS is not in the benchmark set");
        return;
    }
    FullNestPreviewWidget preview;
    preview.resize(800, 600);
    int parts = 0;
    double x = 0;
    for (int copy = 0; copy < 5; ++copy)
        for (const nestbench::PieceType& piece : shirts.pieces)
            for (int d = 0; d < piece.demand; ++d, ++parts) {
                preview.addPaths(piece.contours, FullNestPreviewWidget::PlacedKind, shirts.scale,
                    QPointF(x, double(copy) * 60));
                x = std::fmod(x + 8, 400);
            }
    QImage target(preview.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        preview.render(&painter);
    }
    state.counters["parts"] = parts;
}
BENCHMARK(PreviewPaint)->Unit(benchmark::kMillisecond);

// Every shirt copy as a path (one source unit a millimetre), stacked far from the
// sheet, then the sheet: the instance's height by sheetLength millimetres.
QList<Shape*> ShirtShapes(const nestbench::NestingInstance& shirts, double sheetLength,
    std::vector<std::unique_ptr<PathShape>>& owned, double mm = 1)
{
    QList<Shape*> shapes;
    double y = 0;
    for (const nestbench::PieceType& piece : shirts.pieces)
        for (int d = 0; d < piece.demand; ++d) {
            auto path = std::make_unique<PathShape>();
            const FullNest::Path64& ring = piece.contours.front().outer;
            for (const FullNest::Point64& p : ring)
                path->AddVert(Point2(
                    float(double(p.x) / shirts.scale * mm), float(double(p.y) / shirts.scale * mm + y)));
            const int n = int(ring.size());
            for (int i = 0; i < n; ++i)
                path->AddPrim(Prim::Line, i, (i + 1) % n);
            y += 1000 * mm;
            shapes << path.get();
            owned.push_back(std::move(path));
        }
    const float h = float(double(shirts.height) / shirts.scale * mm);
    const float x0 = float(-5000 * mm), x1 = x0 + float(sheetLength);
    auto sheet = std::make_unique<PathShape>();
    for (const Point2& p : { Point2(x0, 0), Point2(x1, 0), Point2(x1, h), Point2(x0, h) })
        sheet->AddVert(p);
    for (int i = 0; i < 4; ++i)
        sheet->AddPrim(Prim::Line, i, (i + 1) % 4);
    shapes << sheet.get();
    owned.push_back(std::move(sheet));
    return shapes;
}

void MakeJob(FullNestJob& job, const QList<Shape*>& shapes, double rotationStep)
{
    job.SetShapes(shapes);
    job.RefreshGeometry();
    job.PickLargestAsContainer();
    job.options.rotationStep = rotationStep;
}

// Placed part area (square millimetres) over the container's.
double LayoutDensity(const FullNest::Layout& layout, double containerArea)
{
    return containerArea > 0 && !layout.placements.empty() ? layout.score / containerArea : 0;
}

// The calling thread's time on a CPU and waiting for one, nanoseconds (Linux; 0
// elsewhere): tells a GUI thread that had work from one that had no core.
std::pair<double, double> ThreadSchedule()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly)) return { 0, 0 };
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    if (fields.size() < 2) return { 0, 0 };
    return { fields[0].toDouble(), fields[1].toDouble() };
}

// How the GUI thread fared while a progress page ran.
struct PageRun
{
    qint64 longestWait = 0; // between two 5 ms probes, the whole search
    qint64 longestWaitAt = 0; // from the search's start
    qint64 longestWaitAfterFirstSecond = 0;
    qint64 longestBusy = 0; // one pass of the event loop without waiting
    qint64 longestBusyAt = 0;
    qint64 shortestPaintInterval = -1;
    double paintsPerSecond = 0;
    double cpuMs = 0; // the GUI thread's, from the page's start
    double runQueueMs = 0; // the GUI thread runnable but without a CPU
    FullNest::EngineSnapshot snapshot;
};

// An event filter timing the preview's paints once counting is on (the paints of
// showing the page and of the empty sheet come before the search).
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(const QElapsedTimer& clock)
        : m_clock(clock)
    {
    }
    bool counting = false;
    int paints = 0;
    qint64 shortestInterval = -1;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::Paint || !counting) return false;
        const qint64 t = m_clock.elapsed();
        if (paints > 0 && (shortestInterval < 0 || t - m_last < shortestInterval))
            shortestInterval = t - m_last;
        m_last = t;
        ++paints;
        return false;
    }

private:
    const QElapsedTimer& m_clock;
    qint64 m_last = 0;
};

// Runs the job on a shown progress page for the time given (from the search's
// start), 8 threads and the bench seed, the event loop idle between events.
PageRun RunPage(const FullNestJob& job, int searchMs)
{
    FullNestProgressWidget page;
    page.resize(900, 500);
    page.show();
    QElapsedTimer clock;
    clock.start();
    PaintCounter counter(clock);
    page.preview()->installEventFilter(&counter);
    page.Start(job);
    page.session().configureEngine = [&page](FullNest::FullNestEngine& engine) {
        engine.setHardwareThreads(RunThreads + 1);
        page.session().prepared.options.seed = RunSeed;
    };
    PageRun run;
    qint64 last = clock.elapsed(), searchStart = -1, awakeAt = -1;
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 t = clock.elapsed();
        if (page.isRunning()) {
            if (searchStart < 0) {
                searchStart = t;
                counter.counting = true;
                QTimer::singleShot(searchMs, &loop, &QEventLoop::quit);
            }
            if (t - last > run.longestWait) {
                run.longestWait = t - last;
                run.longestWaitAt = t - searchStart;
            }
            if (t - searchStart > 1000)
                run.longestWaitAfterFirstSecond = std::max(run.longestWaitAfterFirstSecond, t - last);
        }
        last = t;
    });
    // Busy stretches count from the page's start: preparation hand-over included.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const QMetaObject::Connection awake
        = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { awakeAt = clock.elapsed(); });
    const QMetaObject::Connection blocks
        = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
              const qint64 t = clock.elapsed();
              if (awakeAt >= 0 && t - awakeAt > run.longestBusy) {
                  run.longestBusy = t - awakeAt;
                  run.longestBusyAt = searchStart < 0 ? -1 : awakeAt - searchStart;
              }
              awakeAt = -1;
          });
    const std::pair<double, double> scheduleBefore = ThreadSchedule();
    probe.start();
    QTimer::singleShot(120000, &loop, &QEventLoop::quit); // a preparation that never ends
    loop.exec();
    QObject::disconnect(awake);
    QObject::disconnect(blocks);
    const std::pair<double, double> scheduleAfter = ThreadSchedule();
    run.cpuMs = (scheduleAfter.first - scheduleBefore.first) / 1e6;
    run.runQueueMs = (scheduleAfter.second - scheduleBefore.second) / 1e6;
    const double searched = searchStart < 0 ? 0 : double(clock.elapsed() - searchStart) / 1000.0;
    page.Stop();
    QCoreApplication::processEvents();
    run.shortestPaintInterval = counter.shortestInterval;
    run.paintsPerSecond = searched > 0 ? double(counter.paints) / searched : 0;
    run.snapshot = page.snapshot();
    return run;
}

void ProgressRun(benchmark::State& state)
{
    nestbench::NestingInstance shirts;
    if (!LoadShirts(shirts, "ProgressRun/shirts")) {
        state.SkipWithError("SHIRTS is not in the benchmark set");
        return;
    }
    std::vector<std::unique_ptr<PathShape>> owned;
    const QList<Shape*> shapes = ShirtShapes(shirts, 2000, owned);
    for (auto _ : state) {
        FullNestJob job;
        MakeJob(job, shapes, double(state.range(0)));
        const PageRun run = RunPage(job, 10000);
        state.counters["longest_gui_wait_ms"] = double(run.longestWait);
        state.counters["longest_at_ms"] = double(run.longestWaitAt);
        state.counters["longest_after_1s_ms"] = double(run.longestWaitAfterFirstSecond);
        state.counters["longest_busy_ms"] = double(run.longestBusy);
        state.counters["longest_busy_at_ms"] = double(run.longestBusyAt);
        state.counters["shortest_paint_interval_ms"] = double(run.shortestPaintInterval);
        state.counters["paints_per_s"] = run.paintsPerSecond;
        state.counters["gui_cpu_ms"] = run.cpuMs;
        state.counters["gui_runqueue_ms"] = run.runQueueMs;
        state.counters["placed"] = run.snapshot.placed;
    }
}
// Quarter turns, and every degree (more orientations to prepare and hand over).
BENCHMARK(ProgressRun)->Arg(90)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The engine alone over a prepared problem, for the time given; the last best.
FullNest::Layout RunHeadless(
    const FullNest::PreparedNest& problem, std::unique_ptr<FullNest::NfpCache> cache, int searchMs)
{
    FullNest::FullNestEngine engine(problem, std::move(cache));
    engine.setHardwareThreads(RunThreads + 1);
    std::mutex lock;
    FullNest::Layout best;
    engine.startEngineThreads(
        [&](const FullNest::EngineSnapshot& s) {
            std::lock_guard g(lock);
            if (!s.current.placements.empty()) best = s.current;
        },
        {});
    std::this_thread::sleep_for(std::chrono::milliseconds(searchMs));
    engine.Stop();
    std::lock_guard g(lock);
    return best;
}

// SHIRTS on a sheet of its strip's height that would need 92 % density to take
// every copy, so each run's density says how well it packed: the wizard's page,
// the headless engine on the same job, the headless engine on the benchmark
// problem (outlines as given, pushed left), the bottom-left fill. Read with a
// source unit as 1 mm the shirts are a few centimetres and the job's default
// outward simplification of 2 mm costs them density; as 10 mm they have a
// garment's size.
void WizardDensity(benchmark::State& state)
{
    nestbench::NestingInstance shirts;
    if (!LoadShirts(shirts, "WizardDensity/shirts")) {
        state.SkipWithError("SHIRTS is not in the benchmark set");
        return;
    }
    const int searchMs = int(state.range(0)) * 1000;
    const double mm = double(state.range(1)); // millimetres per source unit
    const double height = double(shirts.height) / shirts.scale;
    const double length = std::ceil(shirts.PieceArea() / (shirts.scale * shirts.scale) / height / 0.92);
    const double sheetArea = height * length * mm * mm;
    std::vector<std::unique_ptr<PathShape>> owned;
    const QList<Shape*> shapes = ShirtShapes(shirts, length * mm, owned, mm);
    // SHIRTS allows half turns only.
    const double step = 180;

    nestbench::NestingInstance sheet = shirts;
    sheet.kind = nestbench::NestingInstance::Kind::Sheet;
    sheet.width = std::llround(length * shirts.scale);
    const nestbench::BlfResult blf = nestbench::BottomLeftFill(sheet);
    FullNest::PreparedNest benchProblem = nestbench::PrepareInstance(sheet, {});
    benchProblem.options.threads = RunThreads;
    benchProblem.options.seed = RunSeed;

    for (auto _ : state) {
        FullNestJob job;
        MakeJob(job, shapes, step);
        const PageRun run = RunPage(job, searchMs);
        const FullNest::Layout& wizard = run.snapshot.current;

        FullNestSession session;
        QString error;
        double headlessJob = 0;
        if (session.PrepareForTest(job, &error)) {
            session.prepared.options.seed = RunSeed;
            headlessJob = LayoutDensity(
                RunHeadless(session.prepared, std::move(session.spareCache), searchMs), sheetArea);
        }
        const FullNest::Layout bench = RunHeadless(benchProblem, nullptr, searchMs);
        const double headlessBench = bench.placements.empty() ? 0 : nestbench::SheetFill(benchProblem, bench);
        const double wizardDensity = LayoutDensity(wizard, sheetArea);
        state.counters["wizard"] = wizardDensity;
        state.counters["headless_job"] = headlessJob;
        state.counters["headless_bench"] = headlessBench;
        state.counters["blf"] = blf.density;
        state.counters["wizard_over_headless_job"] = headlessJob > 0 ? wizardDensity / headlessJob : 0;
        state.counters["wizard_over_blf"] = blf.density > 0 ? wizardDensity / blf.density : 0;
        state.counters["headless_job_over_blf"] = blf.density > 0 ? headlessJob / blf.density : 0;
    }
    state.counters["sheet_mm"] = length * mm;
}
BENCHMARK(WizardDensity)
    ->Args({ 10, 1 })
    ->Args({ 10, 10 })
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
