// Streaming speed: short lines to the fake controller over loopback TCP,
// answered at once. Reports lines per second and the process CPU time per
// second of streaming (stream thread, transport thread and the fake together).
#include "../tests/FakeController.h"
#include "../tests/StreamTestSupport.h"

#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/GCodeFlavor.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

static double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

static void BM_StreamShortLines(benchmark::State& state)
{
    const int lines = int(state.range(0));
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
        protocol.SetConnection(link.get());
        Protocol_GCode_Thread* thread = CreateStreamThread(&protocol, Flavor_Grbl);
        protocol.AttachStreamThread(thread);
        thread->start();
        FakeController::WaitFor([&] { return thread->ConnectStep() >= 6 && !thread->busy; }, 5000);
        state.ResumeTiming();
        const double cpu0 = ProcessCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        PostJob(protocol, {job});
        FakeController::WaitFor([&] { return thread->busy.load(); }, 2000);
        FakeController::WaitFor([&] { return !thread->busy && protocol.commandSlotFree; }, 600000);
        const double seconds = double(wall.nsecsElapsed()) * 1e-9;
        state.counters["lines_per_s"] = double(lines) / seconds;
        state.counters["cpu_per_s"] = (ProcessCpuSeconds() - cpu0) / seconds;
        state.counters["complete"] = protocol.lastJobComplete ? 1 : 0;
        state.PauseTiming();
        protocol.Shutdown();
        link->Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StreamShortLines)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
