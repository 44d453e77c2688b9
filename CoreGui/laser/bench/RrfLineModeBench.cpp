// A 10^5-line job sent in line mode to a RepRapFirmware stand-in on loopback
// that runs every line at once and always has 1024 bytes free. Reports the
// lines per second, the requests per non-empty batch (G-code, sequence
// numbers, replies) and the longest the event loop went unanswered.
#include "../tests/FakeRrfBoard.h"
#include "../tests/StreamTestSupport.h"

#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/Protocol_Flavor_RRF_HTTP.h"
#include "app/UserDeviceDef.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Brings up a session with the board, sends the job while pumping events on this thread, then
// works out the figures from the calls the board recorded.
void BM_RrfLineMode100kLines(benchmark::State& state)
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    // Being static, all of them also survive a repeated call of this function, which may not
    // create a second application.
    static int argc = 1;
    static char name[] = "rrf_line_mode_bench";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);

    FakeRrfBoard board(false);
    board.With([](FakeRrfBoard::Board& b) {
        b.model = FakeRrfBoard::TypicalModel();
        b.live = QJsonObject { { "state", QJsonObject { { "status", "idle" }, { "upTime", 100 } } } };
        b.buffer = 1024;
    });
    UserDeviceDef device;
    device.Info = QStringLiteral("127.0.0.1");
    device.Settings = QJsonObject { { "GCodeFlavor", "rrf_http" } };
    Connection_TCP connection;
    RecordingCallback messages;
    Protocol_Flavor_RRF_HTTP protocol;
    protocol.SetDevice(&device);
    protocol.SetConnection(&connection);
    protocol.msgCallback = &messages;
    protocol.devicePort = board.port();
    if (!protocol.Init()) {
        state.SkipWithError("init failed");
        return;
    }
    protocol.password = QStringLiteral("secret-pw");
    QElapsedTimer wait;
    wait.start();
    // The session comes up through events, so they are pumped here for up to 20 s; the check below
    // tells whether the wait succeeded or ran out.
    while (!(protocol.IsConnected() && protocol.IsMachineIdle()) && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!protocol.IsMachineIdle()) {
        state.SkipWithError("no session");
        return;
    }

    QByteArray job;
    constexpr int Lines = 100000;
    for (int i = 0; i < Lines; ++i)
        job += "G1 X" + QByteArray::number(i % 300) + '.' + QByteArray::number(i % 1000) + " Y"
            + QByteArray::number(i % 200) + " S" + QByteArray::number(i % 1000) + '\n';

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    tick.setInterval(10);
    // restart() returns the time since the previous tick. An undisturbed loop gives about 10 ms,
    // the timer's interval; a handler that blocks for 80 ms shows up as at least 80.
    QObject::connect(
        &tick, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    // Requests made while connecting are already in the list; counting from here leaves them out.
    const int callsBefore = board.With([](FakeRrfBoard::Board& b) { return int(b.calls.size()); });
    qint64 ms = 0;
    for (auto _ : state) {
        sinceTick.start();
        tick.start();
        QElapsedTimer timer;
        timer.start();
        protocol.SendJob(job, 0, 1);
        // The job counts as sent once the queue is empty. The ten-minute limit ends a run that
        // stalls.
        while (!protocol.gcodeQueue.isEmpty() && timer.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Holds the last iteration only, which is enough as the benchmark is registered with one.
        ms = timer.elapsed();
        tick.stop();
    }
    int gcode = 0, seqs = 0, replies = 0, nonEmpty = 0;
    board.With([&](FakeRrfBoard::Board& b) {
        for (qsizetype i = callsBefore; i < b.calls.size(); ++i) {
            const FakeRrfBoard::Call& c = b.calls[i];
            if (c.path == "/rr_gcode") {
                ++gcode;
                // An empty G-code request adds to the requests but not to the batches, so it
                // raises the ratio.
                nonEmpty += !c.query.value("gcode").isEmpty();
            } else if (c.path == "/rr_model" && c.query.value("key") == "seqs") {
                ++seqs;
            } else if (c.path == "/rr_reply") {
                ++replies;
            }
        }
    });
    state.counters["job_ms"] = double(ms);
    // 100000 lines in 2000 ms give 50000 lines per second; a time of 0 ms is reported as 0 instead
    // of dividing by it.
    state.counters["lines_per_s"] = ms > 0 ? double(Lines) * 1000.0 / double(ms) : 0.0;
    state.counters["batches"] = double(nonEmpty);
    // With 500 batches and 500 requests of each of the three kinds this is 3.
    state.counters["requests_per_batch"] = nonEmpty ? double(gcode + seqs + replies) / double(nonEmpty) : 0.0;
    state.counters["longest_event_gap_ms"] = double(longestGap);
    // 1 only when the board holds exactly as many lines as the job has; one lost or sent twice
    // gives 0.
    state.counters["all_sent"] = board.Lines().size() == Lines ? 1 : 0;
    // Called while the connection, the device and the callback, which the protocol was given by
    // pointer, still exist.
    protocol.Shutdown();
}

} // namespace

// One iteration sends the job once. Real time is used because much of the run is spent on
// exchanges with the board, which this thread's processor time would not show.
BENCHMARK(BM_RrfLineMode100kLines)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
