// What the window costs while a job streams: the real main window, shown
// offscreen, connected to a Grbl device (set up as the job-control
// end-to-end test does) on a serial pseudo-terminal to the test controller,
// streams short lines at the controller's pace, as the sender's own
// benchmark (laser_serial_stream_bench) does without the window. Reported per line and as a share of a
// core: the whole program (less the controller's own thread) and the GUI
// thread alone, with the GUI thread's wake-ups. The GUI thread's time is also split by the object and event
// type it was spent on and the paints inside them by widget, printed after
// each run (the largest), with each thread's time and wake-ups.
//
// The reference character-counting sender (CoreGui/laser/bench/reference_sender.py)
// streams the same lines at the same moment to its own paced test controller,
// and its share and the ratio of the two are reported. Without python3 the
// window runs alone.
//
//   mainwindow_stream_bench [--lines=N] [--rate=LINES_PER_S] [benchmark flags]
//
// The defaults (3000 lines at 105 lines/s) take about 30 s.
#include "mainwindow/MainWindow.h"
#include "mainwindow/machine/JobControlLink.h"

#include "../../CoreGui/laser/bench/ReferenceSender.h"
#include "../../CoreGui/laser/bench/StreamBenchClocks.h"
#include "../../CoreGui/laser/tests/FakeController.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QMetaEnum>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
int jobLines = 3000;
int pacedRate = 105;

double ClockSeconds(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return Seconds(ts);
}

// Sleeps the GUI thread woke from (or preemptions).
long long GuiThreadSwitches()
{
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(::getpid()));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    long long total = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return total;
}

// The application, timing each outermost event it delivers on the GUI
// thread by the receiver's class and the event's type.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        // Events of other threads' objects are delivered on those threads.
        if (timing && depth > 0 && event->type() == QEvent::Paint && QThread::currentThread() == thread()) {
            // The paints inside the outermost events, by the widget painted
            // (named at once: they come a few times a second, and the widget
            // may be gone at the end).
            const qint64 start = clock.nsecsElapsed();
            const bool result = QApplication::notify(receiver, event);
            Spent& entry = paints[QString::fromLatin1(receiver->metaObject()->className()) + QLatin1Char(' ')
                + receiver->objectName()];
            entry.ns += clock.nsecsElapsed() - start;
            ++entry.events;
            return result;
        }
        if (!timing || depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        // Keyed by class and type, named only at the end: building the names
        // at every event cost the GUI thread more than some of what it timed.
        // Taken first: the event may delete its receiver.
        const Key key { receiver->metaObject(), int(event->type()) };
        ++depth;
        const qint64 start = clock.nsecsElapsed();
        const bool result = QApplication::notify(receiver, event);
        const qint64 spent = clock.nsecsElapsed() - start;
        --depth;
        Spent& entry = spentNs[key];
        entry.ns += spent;
        ++entry.events;
        return result;
    }

    void StartTiming()
    {
        spentNs.clear();
        paints.clear();
        clock.start();
        timing = true;
    }
    struct Spent
    {
        qint64 ns = 0;
        qint64 events = 0;
    };
    const QHash<QString, Spent>& Paints() const { return paints; }
    QHash<QString, Spent> StopTiming()
    {
        timing = false;
        QHash<QString, Spent> named;
        const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
        for (auto it = spentNs.cbegin(); it != spentNs.cend(); ++it) {
            const char* type = types.valueToKey(it.key().second);
            Spent& entry = named[QString::fromLatin1(it.key().first->className()) + QLatin1Char('/')
                + (type ? QString::fromLatin1(type) : QString::number(it.key().second))];
            entry.ns += it.value().ns;
            entry.events += it.value().events;
        }
        return named;
    }

private:
    bool timing = false;
    int depth = 0;
    QElapsedTimer clock;
    using Key = std::pair<const QMetaObject*, int>;
    QHash<Key, Spent> spentNs;
    QHash<QString, Spent> paints;
};

// Answers every box with its default button.
class DefaultAnswers : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        return request.defaultIndex < 0 ? 0 : request.defaultIndex;
    }
};

// Runs the event loop until the condition holds or ms pass, looking at it
// every checkMs.
bool RunUntil(const std::function<bool()>& condition, int ms, int checkMs = 50)
{
    if (condition()) return true;
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer check;
    bool held = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        held = condition();
        if (held || timer.elapsed() > ms) loop.quit();
    });
    check.start(checkMs);
    loop.exec();
    return held;
}

void PrintBreakdown(
    const char* title, const QHash<QString, TimingApplication::Spent>& spent, int lines, double seconds)
{
    std::vector<std::pair<TimingApplication::Spent, QString>> sorted;
    for (auto it = spent.cbegin(); it != spent.cend(); ++it)
        sorted.emplace_back(it.value(), it.key());
    std::sort(
        sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first.ns > b.first.ns; });
    std::fprintf(stderr, "%s\n", title);
    for (size_t i = 0; i < std::min<size_t>(sorted.size(), 12); ++i)
        std::fprintf(stderr, "  %8.2f  %6.2f/s  %s\n", double(sorted[i].first.ns) * 1e-3 / lines,
            double(sorted[i].first.events) / seconds, qPrintable(sorted[i].second));
}

void StreamThroughWindow(benchmark::State& state)
{
    auto* app = static_cast<TimingApplication*>(qApp);
    QByteArray job;
    job.reserve(qsizetype(jobLines) * 8);
    for (int i = 0; i < jobLines; ++i)
        job += "G1 X" + QByteArray::number(i % 1000) + "\n";
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir settings;
        DefaultAnswers answers;
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        FakeController fake;
        const QString path = fake.OpenPty();
        if (path.isEmpty()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        // The reference sender starts first: it settles for two seconds
        // while the window connects.
        FakeController peerFake;
        qm_bench::ReferenceSender peer;
        QTemporaryFile jobFile;
        QString peerFailure;
        const QString peerPath = peerFake.OpenPty();
        if (peerPath.isEmpty())
            peerFailure = QStringLiteral("no pseudo-terminal");
        else if (!jobFile.open() || jobFile.write(job) != job.size() || !jobFile.flush())
            peerFailure = QStringLiteral("the job file was not written");
        else
            peerFailure = peer.Start(peerPath, jobFile.fileName());
        auto window = std::make_unique<MainWindow>();
        if (!window->project()) window->NewProject(false);
        auto* device = new UserDeviceDef;
        device->Name = QStringLiteral("Custom GCode");
        device->DisplayName = QStringLiteral("Loopback Router");
        device->ConnectionType = 0; // serial
        device->Width = 300;
        device->Height = 200;
        device->PositionTimerEnable = true; // the machine panel shows the position
        // No settle wait after the port opens: a terminal has no modem lines.
        device->Settings
            = QJsonObject { { "GCodeFlavor", "grbl" }, { "TargetPort", path }, { "EnableDTR", true },
                  { "BaudRate", 115200 }, { "SuppressComments", true }, { "AllowSettingsFetch", false } };
        theApp.preferences->DeviceList = { device };
        theApp.preferences->DefaultDevice = 0;
        window->resize(1400, 860);
        window->show();
        window->Machine().JobControl().SelectStartupDevice();
        const bool ready = RunUntil(
            [] { return theApp.protocol && theApp.protocol->IsConnected() && !theApp.protocol->IsBusy(); },
            15000);
        auto* gcode = dynamic_cast<Protocol_GCode_Base*>(theApp.protocol);
        const auto tearDown = [&] {
            window.reset();
            theApp.protocol = nullptr;
            theApp.currentDevice = nullptr;
            if (theApp.preferences) {
                qDeleteAll(theApp.preferences->DeviceList);
                theApp.preferences->DeviceList.clear();
            }
            SetMessageBoxResponder(nullptr);
            theApp.settingsDir.clear();
        };
        if (!ready || !gcode) {
            state.SkipWithError("the window did not connect to the controller");
            tearDown();
            return;
        }
        // Set-up replies and the first status polls out of the way.
        RunUntil([] { return false; }, 600);
        const bool withPeer = peerFailure.isEmpty() && peer.WaitReady(15000);
        if (!withPeer) {
            if (peerFailure.isEmpty()) peerFailure = QStringLiteral("it did not open its port");
            std::fprintf(
                stderr, "mainwindow_stream_bench: no reference sender: %s\n", qPrintable(peerFailure));
        }
        fake.linesPerSecond = pacedRate;
        peerFake.linesPerSecond = pacedRate;
        state.ResumeTiming();

        const auto controllersCpu = [&] { return fake.WorkerCpuSeconds() + peerFake.WorkerCpuSeconds(); };
        const int fakeTid = fake.WorkerThreadId(), peerFakeTid = peerFake.WorkerThreadId();
        const ThreadUseMap threads0 = ThreadUseBut({ fakeTid, peerFakeTid });
        const long long switches0 = GuiThreadSwitches();
        const double cpu0 = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - controllersCpu();
        const double gui0 = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
        QElapsedTimer wall;
        wall.start();
        app->StartTiming();
        if (withPeer) peer.Go();
        const bool sent = theApp.protocol->SendJob(job, 0, 0) == 0;
        bool started = false;
        const bool ended = sent
            && RunUntil(
                [&] {
                    started = started || theApp.protocol->IsBusy();
                    return started && !theApp.protocol->IsBusy();
                },
                // Looked at as often as the window's own tick looks at the
                // protocol: a faster look would be the benchmark's cost, not
                // the program's.
                3600000, 250);
        const QHash<QString, TimingApplication::Spent> spent = app->StopTiming();
        const double seconds = double(wall.nsecsElapsed()) * 1e-9;
        const double programCpu = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - controllersCpu() - cpu0;
        const double guiCpu = ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - gui0;
        const long long switches = GuiThreadSwitches() - switches0;
        const ThreadUseMap threads = ThreadUseSince(threads0, ThreadUseBut({ fakeTid, peerFakeTid }));

        state.counters["lines_per_s"] = double(jobLines) / seconds;
        state.counters["cpu_us_per_line"] = programCpu * 1e6 / jobLines;
        state.counters["core_share"] = programCpu / seconds;
        state.counters["gui_us_per_line"] = guiCpu * 1e6 / jobLines;
        state.counters["gui_share"] = guiCpu / seconds;
        state.counters["gui_wakeups_per_line"] = double(switches) / jobLines;
        state.counters["wakeups_per_line"] = double(TotalSwitches(threads)) / jobLines;
        state.counters["complete"] = ended && gcode->lastJobComplete ? 1 : 0;
        state.counters["fake_lines"] = fake.LineCount();
        if (withPeer) {
            qm_bench::ReferenceSender::Result peerResult;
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
                    stderr, "mainwindow_stream_bench: the reference sender did not finish the job\n");
            }
        }
        PrintBreakdown(
            "GUI thread, µs per line and events per second by receiver/event:", spent, jobLines, seconds);
        PrintBreakdown("Paints inside them, µs per line and paints per second by widget:", app->Paints(),
            jobLines, seconds);
        PrintThreadUse("mainwindow_stream_bench", threads, jobLines);
        state.PauseTiming();
        tearDown();
        state.ResumeTiming();
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<char*> args(argv, argv + argc);
    qm_bench::TakeFlag(args, "lines", jobLines);
    qm_bench::TakeFlag(args, "rate", pacedRate);
    jobLines = std::max(jobLines, 1);
    pacedRate = std::max(pacedRate, 1);
    int count = int(args.size());
    TimingApplication app(count, args.data());
    benchmark::RegisterBenchmark("BM_WindowStream/paced", [](benchmark::State& s) { StreamThroughWindow(s); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
