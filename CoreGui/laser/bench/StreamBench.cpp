// Streaming speed: short lines to the fake controller over loopback TCP,
// answered at once, with the counting sender (mode 0) or line by line (mode 1). Reports lines per second, the
// stream thread's own CPU time per second of streaming, and the process CPU time per second (stream thread,
// transport thread and the fake together).
#include "../tests/FakeController.h"
#include "../tests/StreamTestSupport.h"
#include "StreamBenchClocks.h"

#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/Protocol_GCode_Thread_Grbl.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <pthread.h>

#include <atomic>
#include <ctime>
#include <memory>

namespace {
} // namespace

static void BM_StreamShortLines(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const int mode = int(state.range(1));
    QByteArray job;
    job.reserve(qsizetype(lines) * 8);
    for (int i = 0; i < lines; ++i)
        job += "G1 X" + QByteArray::number(i % 1000) + "\n";
    for (auto _ : state) {
        state.PauseTiming();
        FakeController fake;
        const quint16 port = fake.ListenTcp();
        auto link = std::make_unique<Connection_TCP>();
        link->SetPorts(port, port);
        link->SetHost(QStringLiteral("127.0.0.1"), port);
        link->Connect();
        TestProtocol protocol(Flavor_Grbl);
        protocol.transferMode = mode;
        protocol.SetConnection(link.get());
        auto* thread = new TimedGrblThread(&protocol, Flavor_Grbl);
        protocol.AttachStreamThread(thread);
        thread->start();
        FakeController::WaitFor([&] { return thread->ConnectStep() >= 6 && !thread->busy; }, 5000);
        state.ResumeTiming();
        const double cpu0 = ProcessCpuSeconds();
        const double thread0 = thread->CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        PostJob(protocol, { job });
        FakeController::WaitFor([&] { return thread->busy.load(); }, 2000);
        FakeController::WaitFor([&] { return !thread->busy && protocol.commandSlotFree; }, 600000);
        const double seconds = double(wall.nsecsElapsed()) * 1e-9;
        const double threadCpu = thread->CpuSeconds() - thread0;
        state.counters["lines_per_s"] = double(lines) / seconds;
        state.counters["stream_cpu_s"] = threadCpu;
        state.counters["stream_cpu_per_s"] = threadCpu / seconds;
        state.counters["process_cpu_per_s"] = (ProcessCpuSeconds() - cpu0) / seconds;
        state.counters["complete"] = protocol.lastJobComplete ? 1 : 0;
        state.counters["fake_lines"] = fake.LineCount();
        state.PauseTiming();
        protocol.Shutdown();
        link->Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StreamShortLines)
    ->Args({ 1000000, 0 })
    ->Args({ 200000, 1 })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
