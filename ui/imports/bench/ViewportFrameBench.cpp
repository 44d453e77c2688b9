// The 3-D model page with a large mesh: the time from setModel to the first
// frame the scene draws with it, and the frames per second while the model
// turns. Quick 3D draws only on a real GL surface, so ./dev bench runs this
// under Xvfb with Mesa's software renderer; the goal is more than 30 frames
// per second for 10^5 triangles there.
#include "shapes/model/ModelShape.h"
#include "ui/imports/Model3DViewport.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <ctime>
#include <memory>
#include <numbers>

namespace {

// A closed UV sphere of radius 50 mm with about `triangles` faces.
std::unique_ptr<ModelShape> MakeSphere(int triangles)
{
    auto model = std::make_unique<ModelShape>();
    const int stacks = std::max(4, int(std::sqrt(triangles / 4.0)));
    const int slices = std::max(8, triangles / (2 * stacks));
    const auto at = [&](int i, int j) {
        const float theta = float(std::numbers::pi) * float(i) / float(stacks);
        const float phi = 2.0f * float(std::numbers::pi) * float(j % slices) / float(slices);
        return Point3(50.0f * std::sin(theta) * std::cos(phi), 50.0f * std::sin(theta) * std::sin(phi),
            50.0f * std::cos(theta));
    };
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            const Point3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (i > 0) model->AddTriangle(a, b, d, Point3(), 0);
            if (i + 1 < stacks) model->AddTriangle(b, c, d, Point3(), 0);
        }
    }
    return model;
}

double ProcessCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool HaveScene()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Runs the event loop until the widget's window finishes `frames` more
// frames, or 20 s. A real loop, as the program's: QTest::qWait sleeps 10 ms
// whenever the queue runs dry, which would set the pace of the frames itself.
bool WaitForFrames(QQuickWidget* quick, int frames)
{
    QEventLoop loop;
    int seen = 0;
    QObject::connect(quick->quickWindow(), &QQuickWindow::afterFrameEnd, &loop, [&] {
        if (++seen >= frames) loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return seen >= frames;
}

void BM_TimeToFirstFrame(benchmark::State& state)
{
    if (!HaveScene()) {
        state.SkipWithError("needs a GL surface (run under Xvfb with QT_QPA_PLATFORM=xcb)");
        return;
    }
    const std::unique_ptr<ModelShape> sphere = MakeSphere(int(state.range(0)));
    // Shown between the timed runs, so each run replaces a mesh.
    const std::unique_ptr<ModelShape> small = MakeSphere(200);
    Model3DViewport view;
    view.resize(800, 600);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || !view.sceneReady()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    view.setModel(small.get());
    WaitForFrames(view.quickWidget(), 1);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        view.setModel(sphere.get());
        if (!WaitForFrames(view.quickWidget(), 1)) {
            state.SkipWithError("no frame within 20 s");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) * 1e-9);
        state.PauseTiming();
        view.setModel(small.get());
        WaitForFrames(view.quickWidget(), 1);
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(sphere->Faces.size());
}
BENCHMARK(BM_TimeToFirstFrame)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_RotatingFramesPerSecond(benchmark::State& state)
{
    if (!HaveScene()) {
        state.SkipWithError("needs a GL surface (run under Xvfb with QT_QPA_PLATFORM=xcb)");
        return;
    }
    const std::unique_ptr<ModelShape> sphere = MakeSphere(int(state.range(0)));
    Model3DViewport view;
    view.resize(800, 600);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || !view.sceneReady()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    view.setModel(sphere.get());
    WaitForFrames(view.quickWidget(), 2);
    // Each finished frame turns the model a degree further, as a drag does.
    float angle = 0.0f;
    int frames = 0;
    const QMetaObject::Connection c = QObject::connect(
        view.quickWidget()->quickWindow(), &QQuickWindow::afterFrameEnd, &view,
        [&] {
            ++frames;
            angle += 1.0f;
            view.setModelRotation(QQuaternion::fromAxisAndAngle(0.3f, 1.0f, 0.2f, angle));
        },
        Qt::QueuedConnection);
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        frames = 0;
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = ProcessCpuSeconds();
        angle += 1.0f;
        view.setModelRotation(QQuaternion::fromAxisAndAngle(0.3f, 1.0f, 0.2f, angle));
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        seconds = double(clock.nsecsElapsed()) * 1e-9;
        cpuSeconds = ProcessCpuSeconds() - cpuStart;
        state.SetIterationTime(seconds);
    }
    QObject::disconnect(c);
    state.counters["fps"] = double(frames) / seconds;
    // All threads' processor time per frame, the renderer's included: on a
    // loaded machine this varies less than the frame rate.
    if (frames > 0) state.counters["cpu_ms_per_frame"] = cpuSeconds * 1e3 / double(frames);
    state.counters["triangles"] = double(sphere->Faces.size());
}
BENCHMARK(BM_RotatingFramesPerSecond)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
