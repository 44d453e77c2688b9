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
int jobLines = 10000;
int pacedRate = 105;

// Context switches of every thread of the process but the controllers': each
// is a sleep the thread woke from (or a preemption).
long long ContextSwitchesBut(std::initializer_list<int> excludedTids)
{
    long long total = 0;
    const QStringList tasks
        = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : tasks) {
        if (std::find(excludedTids.begin(), excludedTids.end(), tid.toInt()) != excludedTids.end()) continue;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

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

// The reference sender: python3 running reference_sender.py, streaming the
// same job to its own controller once told to go.
class ReferenceSender
{
public:
    struct Result
    {
        int lines = 0;
        int oks = 0;
        int errors = 0;
        double cpuSeconds = 0;
        double wallSeconds = 0;
    };

    ReferenceSender() = default;
    ReferenceSender(const ReferenceSender&) = delete;
    ReferenceSender& operator=(const ReferenceSender&) = delete;
    ~ReferenceSender() { End(); }

    // Starts it on the port with the job file; empty when it runs, else why not.
    QString Start(const QString& port, const QString& jobPath)
    {
        const QString script = QStringLiteral(QM_REFERENCE_SENDER);
        if (!QFile::exists(script)) return QStringLiteral("%1 is missing").arg(script);
        int in[2] = { -1, -1 }, out[2] = { -1, -1 };
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            for (const int fd : { in[0], in[1], out[0], out[1] })
                if (fd >= 0) ::close(fd);
            return QStringLiteral("no pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const QByteArray args[] = { "python3", script.toLocal8Bit(), "--port", port.toLocal8Bit(), "--file",
            jobPath.toLocal8Bit() };
        std::vector<char*> argv;
        for (const QByteArray& a : args)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        const int rc = ::posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toChild = in[1];
        fromChild = out[0];
        if (rc != 0) {
            pid = -1;
            return QStringLiteral("python3 did not start: %1").arg(QString::fromLocal8Bit(std::strerror(rc)));
        }
        return QString();
    }

    // It opened its port and waits to be told to go.
    bool WaitReady(int timeoutMs)
    {
        QByteArray line;
        return ReadLine(line, timeoutMs) && line == "ready";
    }

    void Go()
    {
        if (::write(toChild, "go\n", 3) != 3) End();
    }

    // Its figures once it streamed the job; false when it failed or took longer.
    bool Finish(Result& result, int timeoutMs)
    {
        QByteArray line;
        if (!ReadLine(line, timeoutMs)) return false;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty()) return false;
        result.lines = o.value(QStringLiteral("lines")).toInt();
        result.oks = o.value(QStringLiteral("oks")).toInt();
        result.errors = o.value(QStringLiteral("errors")).toInt();
        result.cpuSeconds = o.value(QStringLiteral("cpu_s")).toDouble();
        result.wallSeconds = o.value(QStringLiteral("wall_s")).toDouble();
        int status = 0;
        const bool exited = ::waitpid(pid, &status, 0) == pid;
        pid = -1;
        return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    bool ReadLine(QByteArray& line, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const qsizetype end = buffer.indexOf('\n');
            if (end >= 0) {
                line = buffer.left(end);
                buffer.remove(0, end + 1);
                return true;
            }
            const int left = timeoutMs - int(timer.elapsed());
            if (fromChild < 0 || left <= 0) return false;
            pollfd p { fromChild, POLLIN, 0 };
            const int ready = ::poll(&p, 1, left);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            char chunk[512];
            const ssize_t n = ::read(fromChild, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer.append(chunk, n);
        }
    }

    void End()
    {
        if (toChild >= 0) ::close(toChild);
        if (fromChild >= 0) ::close(fromChild);
        toChild = fromChild = -1;
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    QByteArray buffer;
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
        const long long switches0 = ContextSwitchesBut({ fakeTid, peerFakeTid });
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
        const long long switches = ContextSwitchesBut({ fakeTid, peerFakeTid }) - switches0;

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
        state.PauseTiming();
        protocol.Shutdown();
        link.Close();
        state.ResumeTiming();
    }
}

// Takes "--name=value" out of the arguments; false when it is not there.
bool TakeFlag(std::vector<char*>& args, const char* name, int& value)
{
    const std::string prefix = std::string("--") + name + "=";
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        if (std::strncmp(*it, prefix.c_str(), prefix.size()) != 0) continue;
        value = std::atoi(*it + prefix.size());
        args.erase(it);
        return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    TakeFlag(args, "lines", jobLines);
    TakeFlag(args, "rate", pacedRate);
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
