#include "../tests/FakeCaptureBackend.h"

#include "vision/VisionDevice.h"
#include "vision/VisionSourceThread.h"
#include "vision/rt/RTVisionAPI.h"
#include "vision/rt/RTVisionWorker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <thread>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int Fps = 30;
constexpr int Seconds = 2;

// Frame memory that stays put: a frame points into it, nothing is copied.
class PoolBuffer : public RTFrameBuffer
{
public:
    explicit PoolBuffer(uchar* memory)
        : memory(memory)
    {
    }
    uchar* data() override { return memory; }
    quint32 capacity() const override { return quint32(Width * Height * 3 / 2); }
    void close() override { }

private:
    uchar* memory;
};

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "rt_stream_bench";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A 1080p NV12 camera at 30 frames a second through the layer, the worker
// on its source thread, the device and one stream whose consumer takes
// range(0) milliseconds a frame.
void streamFrames(benchmark::State& state)
{
    ensureApplication();
    const int consumerMs = int(state.range(0));
    auto backend = std::make_shared<FakeCaptureBackend>();
    const RTFormat nv12 = fakeFormat("NV12", Width, Height);
    backend->addCamera("cam", "Camera", { nv12 });
    RTVisionAPI::RT_setBackend(backend);
    std::vector<uchar> memory(std::size_t(Width) * Height * 3 / 2, 128);

    for (auto _ : state) {
        auto* thread = new QThread;
        thread->start();
        auto* worker = new RTVisionWorker(QVariantMap { { "id", "cam" }, { "name", "Camera" } });
        auto device = std::make_shared<VisionDevice>(worker, thread);
        bool started = false;
        device->Start([&started](ModeList*) { started = true; });
        while (!started)
            wait(5);
        int delivered = 0;
        auto stream = std::make_shared<VisionStream>();
        stream->onFrame = [&delivered, consumerMs](VisionFrame) {
            ++delivered;
            if (consumerMs > 0) QThread::msleep(consumerMs);
        };
        device->addStream(0, stream);
        while (!backend->streaming("cam"))
            wait(5);
        FakeCaptureSession* session = backend->streaming("cam");

        const double cpuBefore = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        std::thread producer([&] {
            for (int i = 0; i < Fps * Seconds; ++i) {
                RTFrame frame;
                frame.format = nv12;
                frame.planes
                    = { { 0, Width, Height, Width }, { Width * Height, Width / 2, Height / 2, Width } };
                frame.buffer = std::make_shared<PoolBuffer>(memory.data());
                session->arrive(frame);
                std::this_thread::sleep_for(std::chrono::microseconds(1000000 / Fps));
            }
        });
        while (clock.elapsed() < Seconds * 1000 + 50)
            wait(10);
        producer.join();
        wait(100);
        const double cpu = cpuSeconds() - cpuBefore;
        const double wall = double(clock.elapsed()) / 1000.0;

        bool stopped = false;
        stream->onClose = [&] { device->removeStream(0, stream); };
        device->Stop([&stopped] { stopped = true; });
        while (!stopped)
            wait(5);
        state.counters["frames"] = Fps * Seconds;
        state.counters["delivered"] = delivered;
        state.counters["dropped"] = worker->droppedFrameCount();
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        device.reset();
        finishSourceThread(thread);
    }
    RTVisionAPI::RT_setBackend(nullptr);
}

} // namespace

BENCHMARK(streamFrames)->Arg(0)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
