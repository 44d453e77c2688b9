// The nesting wizard under load: the preview painting SHIRTS drawn five times
// (495 parts), and the GUI thread's longest wait and the preview's repaint rate
// while the progress page runs an 8-thread nest of SHIRTS.
#include "nesting/FullNestJob.h"
#include "nesting/FullNestSession.h"
#include "nesting/bench/NestingSets.h"
#include "shapes/PathShape.h"
#include "ui/nesting/FullNestPreviewWidget.h"
#include "ui/nesting/FullNestProgressWidget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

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

// An event filter counting the preview's paints.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void ProgressRun(benchmark::State& state)
{
    nestbench::NestingInstance shirts;
    if (!LoadShirts(shirts, "ProgressRun/shirts")) {
        state.SkipWithError("SHIRTS is not in the benchmark set");
        return;
    }
    std::vector<std::unique_ptr<PathShape>> owned;
    QList<Shape*> shapes;
    double y = 0;
    for (const nestbench::PieceType& piece : shirts.pieces)
        for (int d = 0; d < piece.demand; ++d) {
            auto path = std::make_unique<PathShape>();
            const FullNest::Path64& ring = piece.contours.front().outer;
            for (const FullNest::Point64& p : ring)
                path->AddVert(Point2(float(double(p.x) / shirts.scale), float(double(p.y) / shirts.scale + y)));
            const int n = int(ring.size());
            for (int i = 0; i < n; ++i) path->AddPrim(Prim::Line, i, (i + 1) % n);
            y += 1000;
            shapes << path.get();
            owned.push_back(std::move(path));
        }
    // The strip as a long sheet.
    const float h = float(double(shirts.height) / shirts.scale);
    auto sheet = std::make_unique<PathShape>();
    for (const Point2& p : { Point2(-5000, 0), Point2(-3000, 0), Point2(-3000, h), Point2(-5000, h) }) sheet->AddVert(p);
    for (int i = 0; i < 4; ++i) sheet->AddPrim(Prim::Line, i, (i + 1) % 4);
    shapes << sheet.get();
    owned.push_back(std::move(sheet));

    for (auto _ : state) {
        FullNestJob job;
        job.SetShapes(shapes);
        job.RefreshGeometry();
        job.PickLargestAsContainer();
        job.options.rotationStep = 90;
        FullNestProgressWidget page;
        page.resize(900, 500);
        page.show();
        PaintCounter counter;
        page.preview()->installEventFilter(&counter);
        page.Start(job);
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0, longestAt = 0, searchStart = -1, afterFirstSecond = 0;
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 t = clock.elapsed();
            if (page.isRunning()) {
                if (searchStart < 0) searchStart = t;
                if (t - last > longest) {
                    longest = t - last;
                    longestAt = t - searchStart;
                }
                if (t - searchStart > 1000) afterFirstSecond = std::max(afterFirstSecond, t - last);
            }
            last = t;
        });
        probe.start();
        const int paintsBefore = counter.paints;
        while (clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        page.Stop();
        const double searched = double(clock.elapsed() - std::max<qint64>(searchStart, 0)) / 1000.0;
        state.counters["longest_gui_wait_ms"] = double(longest);
        state.counters["longest_at_ms"] = double(longestAt);
        state.counters["longest_after_1s_ms"] = double(afterFirstSecond);
        state.counters["paints_per_s"] = searched > 0 ? double(counter.paints - paintsBefore) / searched : 0;
        state.counters["placed"] = page.snapshot().placed;
    }
}
BENCHMARK(ProgressRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
