// An 80 MiB job to a WeCreat stand-in on loopback: 40 chunks of 2 MiB, each
// answered at once. Reports the upload time, the growth of the process's
// peak memory over the file itself (the fake keeps no bodies), and the
// longest the event loop went unanswered while the upload ran.
#include "../tests/StreamTestSupport.h"

#include "CoreGui/laser/Connection_WebApi.h"
#include "CoreGui/laser/Protocol_Flavor_WeCreat_Http.h"
#include "app/UserDeviceDef.h"

#include "../../../testsupport/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>

namespace {

// Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB. The value is a high-water mark
// that never falls, so a difference of two calls shows growth past the earlier peak, not memory in
// use.
double PeakRssMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_WeCreatUpload80MiB(benchmark::State& state)
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    // Static storage also keeps one application object however often the function is entered.
    static int argc = 1;
    static char name[] = "wecreat_upload_bench";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);

    LoopbackHttpServer server(
        [](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Reply r;
            r.body = R"({"code": 0, "result": "ok"})";
            return r;
        },
        false);
    UserDeviceDef device;
    device.Settings = QJsonObject { { "GCodeFlavor", "wecreat_http" } };
    Connection_WebApi connection;
    RecordingCallback messages;
    Protocol_Flavor_WeCreat_Http protocol;
    protocol.SetDevice(&device);
    protocol.SetConnection(&connection);
    protocol.msgCallback = &messages;
    protocol.deviceHost = QStringLiteral("127.0.0.1");
    protocol.devicePort = server.port();
    protocol.localAddresses
        = [] { return QList<QHostAddress> { QHostAddress(QStringLiteral("192.168.42.100")) }; };
    if (!protocol.Init()) {
        state.SkipWithError("init failed");
        return;
    }

    QByteArray job(qsizetype(Protocol_Flavor_WeCreat_Http::MaxFileSize), Qt::Uninitialized);
    // Writing each byte makes the pages resident, so the job itself is already part of the
    // baseline taken next.
    for (qsizetype i = 0; i < job.size(); ++i)
        job[i] = char('A' + i % 23);
    const double before = PeakRssMb();

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    tick.setInterval(10);
    // restart() returns the milliseconds since the last tick and begins the next gap. With nothing
    // in the way a gap is about 10 ms; a loop blocked for 200 ms shows up as roughly 200.
    QObject::connect(
        &tick, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    int status = -1;
    qint64 ms = 0;
    for (auto _ : state) {
        sinceTick.start();
        tick.start();
        QElapsedTimer timer;
        timer.start();
        status = protocol.UploadLaserFile(job, false, false);
        ms = timer.elapsed();
        tick.stop();
    }
    state.counters["upload_ms"] = double(ms);
    // The guard avoids dividing by zero when the upload takes under a millisecond. An upload of
    // 400 ms gives 80 * 1000 / 400 = 200 MiB/s.
    state.counters["MiB_per_s"] = ms > 0 ? 80.0 * 1000.0 / double(ms) : 0.0;
    state.counters["peak_growth_MiB"] = PeakRssMb() - before;
    state.counters["longest_event_gap_ms"] = double(longestGap);
    state.counters["chunks"] = double(server.requests().size());
    state.counters["ok"] = status == 0 ? 1 : 0;
    protocol.Shutdown();
}

} // namespace

// One iteration, because a second would hardly raise a peak the first had reached. Real time is
// measured since much of the work is waiting on the socket.
BENCHMARK(BM_WeCreatUpload80MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
