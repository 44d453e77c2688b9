// The sender's processor time: short lines streamed to the test controller
// over the serial transport on a pseudo-terminal, with the controller taking
// them at a real one's rate (paced) and as fast as it can (unpaced). The
// program's side is the whole process less the controllers' own threads: the
// stream thread, the serial I/O thread and a main thread that takes the
// messages at the window's rate. Reported per line and as a share of a core.
//
// The paced run streams the same lines at the same moment with the reference
// character-counting sender (reference_sender.py, beside this file), to a
// second paced test controller on its own pseudo-terminal, and reports its
// share and the ratio of the two. Without python3 it runs alone.
//
//   laser_serial_stream_bench [--lines=N] [--rate=LINES_PER_S] [benchmark flags]
//
// The defaults (10000 lines at 105 lines/s) take about 100 s.
#include "../tests/FakeController.h"
#include "../tests/StreamTestSupport.h"
#include "ReferenceSender.h"
#include "StreamBenchClocks.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/Protocol_GCode_Thread_Grbl.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {
using qm_bench::ReferenceSender;
int jobLines = 10000;
int pacedRate = 105;

// Messages queued for the main thread and taken by it at the window's tick,
// as the program's own queue does.
class TickQueue : public ProtocolMsgCallback
{
public:
    void PostMessage(int, const QString& text) override
    {
        QMutexLocker lock(&mutex);
        entries.append(text);
    }
    int Take()
    {
        QMutexLocker lock(&mutex);
        const int n = int(entries.size());
        entries.clear();
        return n;
    }

private:
    QMutex mutex;
    QStringList entries;
};

void StreamOverPty(benchmark::State& state, int rate)
{
    QByteArray job;
    job.reserve(qsizetype(jobLines) * 8);
    for (int i = 0; i < jobLines; ++i)
        job += "G1 X" + QByteArray::number(i % 1000) + "\n";
    for (auto _ : state) {
        state.PauseTiming();
        FakeController fake;
        const QString path = fake.OpenPty();
        if (path.isEmpty()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        // The reference sender starts first: it settles for two seconds
        // while this one connects.
        FakeController peerFake;
        ReferenceSender peer;
        QTemporaryFile jobFile;
        QString peerFailure;
        if (rate > 0) {
            const QString peerPath = peerFake.OpenPty();
            if (peerPath.isEmpty())
                peerFailure = QStringLiteral("no pseudo-terminal");
            else if (!jobFile.open() || jobFile.write(job) != job.size() || !jobFile.flush())
                peerFailure = QStringLiteral("the job file was not written");
            else
                peerFailure = peer.Start(peerPath, jobFile.fileName());
        }
        Connection_Serial_Async link;
        link.SetTargetPort(path);
        link.enableDTR = true; // no settle wait: a terminal has no modem lines
        link.Connect();
        TickQueue messages;
        TestProtocol protocol(Flavor_Grbl);
        protocol.msgCallback = &messages;
        protocol.pollStatus = true; // the machine panel shows the position
        protocol.SetConnection(&link);
        auto* thread = new TimedGrblThread(&protocol, Flavor_Grbl);
        protocol.AttachStreamThread(thread);
        thread->start();
        if (!FakeController::WaitFor([&] { return thread->ConnectStep() >= 6 && !thread->busy; }, 10000)) {
            state.SkipWithError("the controller did not connect");
            protocol.Shutdown();
            return;
        }
        // Set-up replies and the first status polls out of the way.
        QThread::msleep(600);
        const bool withPeer = rate > 0 && peerFailure.isEmpty() && peer.WaitReady(15000);
        if (rate > 0 && !withPeer) {
            if (peerFailure.isEmpty()) peerFailure = QStringLiteral("it did not open its port");
            std::fprintf(
                stderr, "laser_serial_stream_bench: no reference sender: %s\n", qPrintable(peerFailure));
        }
        fake.linesPerSecond = rate;
        peerFake.linesPerSecond = rate;
        state.ResumeTiming();

        const int fakeTid = fake.WorkerThreadId(), peerFakeTid = peerFake.WorkerThreadId();
        const auto controllersCpu = [&] { return fake.WorkerCpuSeconds() + peerFake.WorkerCpuSeconds(); };
        const ThreadUseMap threads0 = ThreadUseBut({ fakeTid, peerFakeTid });
        const double cpu0 = ProcessCpuSeconds() - controllersCpu();
        const double thread0 = thread->CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        if (withPeer) peer.Go();
        PostJob(protocol, { job });
        // The main thread sleeps in its event loop and wakes at the window's tick.
        QEventLoop loop;
        QTimer tick;
        int shown = 0;
        bool started = false;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            shown += messages.Take();
            started = started || thread->busy || !protocol.commandPending;
            if ((started && !thread->busy && protocol.commandSlotFree) || wall.elapsed() > 3600000)
                loop.quit();
        });
        tick.start(250);
        loop.exec();
        const double seconds = double(wall.nsecsElapsed()) * 1e-9;
        const double programCpu = ProcessCpuSeconds() - controllersCpu() - cpu0;
        const double streamCpu = thread->CpuSeconds() - thread0;
        const ThreadUseMap threads = ThreadUseSince(threads0, ThreadUseBut({ fakeTid, peerFakeTid }));
        const long long switches = TotalSwitches(threads);

        state.counters["lines_per_s"] = double(jobLines) / seconds;
        state.counters["cpu_us_per_line"] = programCpu * 1e6 / jobLines;
        state.counters["core_share"] = programCpu / seconds;
        state.counters["stream_thread_share"] = streamCpu / seconds;
        state.counters["wakeups_per_line"] = double(switches) / jobLines;
        state.counters["messages"] = shown;
        state.counters["complete"] = protocol.lastJobComplete ? 1 : 0;
        state.counters["fake_lines"] = fake.LineCount();
        if (withPeer) {
            ReferenceSender::Result peerResult;
            const bool finished = peer.Finish(peerResult, 120000);
            const bool complete = finished && peerResult.oks == jobLines && peerResult.errors == 0
                && peerResult.wallSeconds > 0;
            state.counters["peer_complete"] = complete ? 1 : 0;
            if (complete) {
                const double peerShare = peerResult.cpuSeconds / peerResult.wallSeconds;
                state.counters["peer_lines_per_s"] = double(jobLines) / peerResult.wallSeconds;
                state.counters["peer_cpu_us_per_line"] = peerResult.cpuSeconds * 1e6 / jobLines;
                state.counters["peer_core_share"] = peerShare;
                state.counters["share_ratio"] = peerShare > 0 ? programCpu / seconds / peerShare : 0;
            } else {
                std::fprintf(
                    stderr, "laser_serial_stream_bench: the reference sender did not finish the job\n");
            }
        }
        PrintThreadUse("laser_serial_stream_bench", threads, jobLines);
        state.PauseTiming();
        protocol.Shutdown();
        link.Close();
        state.ResumeTiming();
    }
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    qm_bench::TakeFlag(args, "lines", jobLines);
    qm_bench::TakeFlag(args, "rate", pacedRate);
    jobLines = std::max(jobLines, 1);
    pacedRate = std::max(pacedRate, 1);
    int count = int(args.size());
    QCoreApplication app(count, args.data());
    benchmark::RegisterBenchmark(
        "BM_SerialStream/paced", [](benchmark::State& s) { StreamOverPty(s, pacedRate); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_SerialStream/unpaced", [](benchmark::State& s) { StreamOverPty(s, 0); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
