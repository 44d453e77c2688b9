/*
 * Runs the HTTP camera worker against a scripted server and checks how it splits multipart
 * streams, polls still pictures, limits the frames in flight and goes offline after failures. The
 * rig builds one camera, collects the worker's signals in lists and is used in the order make(),
 * start(), startMode(). Its waits spin the event loop, since the worker lives on the test's thread
 * and makes progress only while events are handled. The last test goes through the device source
 * instead, whose worker has a thread of its own.
 */
#include "VisionTestSupport.h"

#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "vision/VisionDevice.h"
#include "vision/http/HTTPVisionDeviceSource.h"
#include "vision/http/HTTPVisionWorker.h"
#include "vision/statistics/TimeSeries.h"

#include <QColor>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Script = ScriptedHttpServer::Script;
using Piece = ScriptedHttpServer::Piece;

// A worker on the test's thread against a scripted server.
struct HttpRig
{
    explicit HttpRig(ScriptedHttpServer::Handler handler)
        : server(std::move(handler))
    {
    }

    // An empty startPath leaves startUrl empty; the worker then probes the mode's own URL, as the
    // boundary test shows with its two requests for /stream.
    void make(const QString& startPath, const QString& modePath, qint64 periodMs = 20)
    {
        HttpCameraDef def;
        def.id = QStringLiteral("cam");
        def.name = QStringLiteral("Bench camera");
        def.startUrl = startPath.isEmpty() ? QString() : server.url(startPath);
        HttpCameraModeDef mode;
        mode.url = server.url(modePath);
        mode.frameSize = QSize(16, 12);
        mode.periodMs = periodMs;
        def.modes << mode;
        worker = std::make_unique<HTTPVisionWorker>(def);
        worker->availabilityCallback = [this](bool a) { availability << a; };
        // Connected without a context object, the lambdas run directly in the thread that emits,
        // here the test's own, so the lists need no lock.
        QObject::connect(worker.get(), &VisionWorker::started, [this](ModeList* m) {
            modes = m;
            ++startedCount;
        });
        QObject::connect(worker.get(), &VisionWorker::frameReady, [this](int mode, VisionFrame f) {
            frameModes << mode;
            frames << f;
        });
    }
    bool start()
    {
        // Worker and caller share a thread, so this calls start() directly; the probe's answer
        // comes in later, while qWaitFor() handles events.
        QMetaObject::invokeMethod(worker.get(), "start");
        return QTest::qWaitFor([this] { return startedCount > 0; }, 10000);
    }
    void startMode(int mode) { worker->startMode(mode); }
    // Accepts every frame received so far.
    void acceptAll()
    {
        // Each accept makes room for another frame; at its bound the worker drops new ones. The
        // frames move to kept, so colours() still sees them in order of arrival.
        for (const VisionFrame& f : frames)
            worker->accepted(f.data->ref);
        accepted += frames.size();
        kept += frames;
        frames.clear();
    }
    QList<QRgb> colours() const
    {
        QList<QRgb> result;
        for (const VisionFrame& f : kept + frames)
            result << f.data->cachedImage().pixel(8, 6);
        return result;
    }

    ScriptedHttpServer server;
    std::unique_ptr<HTTPVisionWorker> worker;
    ModeList* modes = nullptr;
    int startedCount = 0;
    QList<bool> availability;
    QList<VisionFrame> frames;
    QList<VisionFrame> kept;
    QList<int> frameModes;
    qsizetype accepted = 0;
};

Script picture(const QColor& colour)
{
    const QByteArray jpeg = ScriptedHttpServer::jpeg(colour);
    return { { { ScriptedHttpServer::headers("image/jpeg", jpeg.size()) + jpeg, 0 } }, true };
}

Script failing()
{
    return { { { ScriptedHttpServer::headers("text/plain", 4, 500) + "oops", 0 } }, true };
}

QByteArray countedPart(const QByteArray& data)
{
    // Content-Length counts the data alone, not the line break that closes the part.
    return "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(data.size())
        + "\r\n\r\n" + data + "\r\n";
}

bool nearly(QRgb a, QColor b)
{
    // JPEG is lossy, so each channel may be off by up to 39: (220, 10, 5) passes as red, (215, 0,
    // 0) does not, as 255 - 215 = 40.
    return qAbs(qRed(a) - b.red()) < 40 && qAbs(qGreen(a) - b.green()) < 40 && qAbs(qBlue(a) - b.blue()) < 40;
}

} // namespace

// The header names the boundary with the leading dashes in one round and without them in the
// other, while the body has "--frame" in both; the frames must come out the same.
TEST(HTTPVisionWorker, BoundaryWithOrWithoutDashesSplitsAlikeAcrossReads)
{
    for (const QByteArray& param : { QByteArray("--frame"), QByteArray("frame") }) {
        SCOPED_TRACE(param.toStdString());
        const QByteArray red = ScriptedHttpServer::jpeg(Qt::red);
        const QByteArray blue = ScriptedHttpServer::jpeg(Qt::blue);
        HttpRig rig([&](int, const ScriptedHttpServer::Request&) {
            // The delimiter arrives in two pieces, a pause between them;
            // the second part has no length and ends at the next boundary.
            const QByteArray body
                = countedPart(red) + "--frame\r\nContent-Type: image/jpeg\r\n\r\n" + blue + "\r\n--frame\r\n";
            // The first read ends in "--fr". The second ends 5 characters past the first part, in
            // "--fra" of the next delimiter, so the parser has to keep a partial match across
            // reads.
            const qsizetype cut1 = 4;
            const qsizetype cut2 = countedPart(red).size() + 5;
            return Script { { { ScriptedHttpServer::headers("multipart/x-mixed-replace; boundary=" + param)
                                      + body.left(cut1),
                                  0 },
                                { body.mid(cut1, cut2 - cut1), 40 }, { body.mid(cut2), 40 } },
                false };
        });
        rig.make(QString(), QStringLiteral("/stream"));
        auto series = std::make_shared<statistics::TimeSeries>();
        rig.worker->setByteSeries(series);
        // The start probes the stream for one part, then lets it go.
        ASSERT_TRUE(rig.start());
        ASSERT_NE(rig.modes, nullptr);
        ASSERT_EQ(rig.modes->modes.size(), 1u);
        EXPECT_EQ(rig.modes->modes[0]->label, QStringLiteral("16x12 MJPG"));
        // With no start URL the probe opens the stream itself, and the server sees the worker hang
        // up once it has its part.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.server.clientClosed() == 1; }, 10000));
        EXPECT_EQ(rig.worker->failureCount(), 0) << "giving up the probe's stream is no failure";
        EXPECT_TRUE(rig.frames.isEmpty());

        rig.startMode(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.frames.size() == 2; }, 10000));
        const QList<QRgb> colours = rig.colours();
        EXPECT_TRUE(nearly(colours[0], Qt::red));
        EXPECT_TRUE(nearly(colours[1], Qt::blue));
        EXPECT_EQ(rig.frameModes, (QList<int> { 0, 0 }));
        EXPECT_EQ(rig.server.requestCount("/stream"), 2);
        // A lower bound only, which leaves room for part headers and for what the probe read.
        EXPECT_GE(series->aggregate().sum, double(red.size() + blue.size()));
    }
}

// At most two frames may be out unaccepted. Three parts come at once, so two are delivered and the
// third is dropped; the fourth follows after a pause, in which the test accepts one frame and so
// makes room.
TEST(HTTPVisionWorker, FramesBeyondTheBoundAreDroppedAndCounted)
{
    const QByteArray part = countedPart(ScriptedHttpServer::jpeg(Qt::green));
    HttpRig rig([&](int, const ScriptedHttpServer::Request& r) {
        if (r.path == "/probe") return picture(Qt::green);
        return Script {
            { { ScriptedHttpServer::headers("multipart/x-mixed-replace; boundary=frame") + part + part + part,
                  0 },
                { part, 300 } },
            false
        };
    });
    rig.make(QStringLiteral("/probe"), QStringLiteral("/stream"));
    ASSERT_TRUE(rig.start());
    rig.startMode(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.worker->droppedFrameCount() == 1; }, 10000));
    EXPECT_EQ(rig.frames.size(), 2);
    EXPECT_EQ(rig.worker->framesInFlight, 2);
    // Accepted directly and not through acceptAll(), so frames keeps its two entries and the
    // fourth part makes it three.
    rig.worker->accepted(rig.frames.first().data->ref);
    EXPECT_EQ(rig.worker->framesInFlight, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.frames.size() == 3; }, 10000)) << "the fourth part goes out";
    EXPECT_EQ(rig.worker->droppedFrameCount(), 1);
}

TEST(HTTPVisionWorker, APolledCameraGivesOnePicturePerRequest)
{
    const QList<QColor> colours { Qt::red, Qt::green, Qt::blue, Qt::white, Qt::black };
    HttpRig rig([&](int index, const ScriptedHttpServer::Request& r) {
        if (r.path == "/probe") return picture(Qt::gray);
        // Request 0 is the probe, so the first /still is request 1 and gets colours[0], red.
        // Requests past the fifth picture get black.
        return picture(colours.value(index - 1, Qt::black));
    });
    rig.make(QStringLiteral("/probe"), QStringLiteral("/still"), 30);
    ASSERT_TRUE(rig.start());
    rig.startMode(0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.frames.isEmpty(); }, 10000));
        // Accepting in every round makes room for the next pictures; at the bound the worker would
        // drop them and the colours would fall out of step.
        rig.acceptAll();
    }
    const QList<QRgb> got = rig.colours();
    ASSERT_GE(got.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(nearly(got[i], colours[i])) << i;
    EXPECT_GE(rig.server.requestCount("/still"), 3);
    // The one extra request may still be under way when the test looks.
    EXPECT_LE(rig.server.requestCount("/still"), got.size() + 1);
}

TEST(HTTPVisionWorker, ThreeFailuresPutTheCameraOfflineUntilItAnswersAgain)
{
    int bad = 0;
    HttpRig rig([&bad](int, const ScriptedHttpServer::Request& r) {
        if (r.path == "/probe") return picture(Qt::gray);
        // Only the first three /cam requests fail; the fourth and later ones get the blue picture.
        return ++bad <= 3 ? failing() : picture(Qt::blue);
    });
    rig.make(QStringLiteral("/probe"), QStringLiteral("/cam"));
    // Long enough that the check below falls inside it on a busy machine.
    rig.worker->setOfflinePeriod(2000);
    LogCapture log;
    ASSERT_TRUE(rig.start());
    rig.startMode(0);
    // The callback reports changes only: two failures leave the list empty, the third adds false.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.availability.isEmpty(); }, 10000));
    EXPECT_EQ(rig.availability, QList<bool> { false });
    EXPECT_FALSE(rig.worker->isAvailable());
    EXPECT_EQ(rig.server.requestCount("/cam"), 3);
    EXPECT_EQ(log.count(QStringLiteral(
                  "VISION_HTTP: camera cam offline after failed requests, available again in")),
        1);
    EXPECT_EQ(log.count(QStringLiteral("VISION_HTTP: network error: ")), 3);
    // Checks that nothing is asked in that time.
    QTest::qWait(150);
    EXPECT_EQ(rig.server.requestCount("/cam"), 3) << "no fourth request while offline";

    // When the offline period ends the camera is asked again, and used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.frames.isEmpty(); }, 15000));
    EXPECT_GE(rig.server.requestCount("/cam"), 4);
    EXPECT_EQ(rig.availability, (QList<bool> { false, true }));
    EXPECT_TRUE(rig.worker->isAvailable());
    EXPECT_EQ(rig.worker->failureCount(), 0);
    EXPECT_TRUE(nearly(rig.colours().first(), Qt::blue));
}

// A length equal to the limit is already refused: 4096 against 4096. The server announces the
// length but sends no data, so the refusal has to come from the header, and it takes one request
// instead of three failures.
TEST(HTTPVisionWorker, ALengthAtTheDownloadLimitTakesTheCameraOfflineAtOnce)
{
    HttpRig rig([](int, const ScriptedHttpServer::Request& r) {
        if (r.path == "/probe") return picture(Qt::gray);
        return Script { { { ScriptedHttpServer::headers("multipart/x-mixed-replace; boundary=frame")
                                + "--frame\r\nContent-Length: 4096\r\n\r\n",
                            0 } },
            false };
    });
    rig.make(QStringLiteral("/probe"), QStringLiteral("/big"));
    rig.worker->setDownloadLimit(4096);
    LogCapture log;
    ASSERT_TRUE(rig.start());
    rig.startMode(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.availability.isEmpty(); }, 10000));
    EXPECT_EQ(rig.availability, QList<bool> { false });
    EXPECT_TRUE(log.contains(QStringLiteral("VISION_HTTP: part length over the download limit 4096")));
    EXPECT_TRUE(log.contains(QStringLiteral("offline after failed requests")));
    // Checks that nothing more is asked in that time (offline for a minute).
    QTest::qWait(100);
    EXPECT_EQ(rig.server.requestCount("/big"), 1);
}

TEST(HTTPVisionWorker, ABadPartLengthIsOneFailure)
{
    HttpRig rig([](int, const ScriptedHttpServer::Request& r) {
        if (r.path == "/probe") return picture(Qt::gray);
        return Script { { { ScriptedHttpServer::headers("multipart/x-mixed-replace; boundary=frame")
                                + "--frame\r\nContent-Length: 12x\r\n\r\nabc",
                            0 } },
            false };
    });
    // The period is 500 ms so that the next poll, which would fail the same way, does not raise
    // failureCount past 1 before the check.
    rig.make(QStringLiteral("/probe"), QStringLiteral("/odd"), 500);
    LogCapture log;
    ASSERT_TRUE(rig.start());
    rig.startMode(0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.contains(QStringLiteral("VISION_HTTP: bad part length 12x")); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.worker->failureCount() == 1; }, 10000));
    EXPECT_TRUE(rig.availability.isEmpty());
}

// The probe gives up after three error answers, goes offline and still emits started once;
// otherwise whoever waits for the start would wait for ever.
TEST(HTTPVisionWorker, AProbeThatNeverAnswersStillReportsStarted)
{
    HttpRig rig([](int, const ScriptedHttpServer::Request&) { return failing(); });
    rig.make(QStringLiteral("/probe"), QStringLiteral("/cam"));
    ASSERT_TRUE(rig.start());
    EXPECT_EQ(rig.server.requestCount("/probe"), 3);
    EXPECT_EQ(rig.availability, QList<bool> { false });
    EXPECT_EQ(rig.startedCount, 1);
}

TEST(HTTPVisionWorker, HostZeroStandsForTheCurrentMachine)
{
    struct Case
    {
        const char* what;
        bool device;
        QString info;
        QByteArray host;
    };
    const Case cases[] = {
        { "no current device", false, QString(), "0.0.0.0" },
        { "a device without an address", true, QString(), "0.0.0.0" },
        { "a device with an address", true, QStringLiteral("127.0.0.1"), "127.0.0.1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpRig rig([](int, const ScriptedHttpServer::Request&) { return picture(Qt::gray); });
        UserDeviceDef device;
        device.Info = c.info;
        theApp.currentDevice = c.device ? &device : nullptr;
        HttpCameraDef def;
        def.id = QStringLiteral("zero");
        def.startUrl = QStringLiteral("http://0.0.0.0:%1/probe").arg(rig.server.port());
        rig.worker = std::make_unique<HTTPVisionWorker>(def);
        QObject::connect(rig.worker.get(), &VisionWorker::started, [&rig](ModeList*) { ++rig.startedCount; });
        const bool started = rig.start();
        // Reset before any ASSERT, which would return at once and leave the global pointing at the
        // local device.
        theApp.currentDevice = nullptr;
        ASSERT_TRUE(started);
        ASSERT_EQ(rig.server.requests().size(), 1);
        EXPECT_EQ(rig.server.requests().first().host, c.host + ":" + QByteArray::number(rig.server.port()));
    }
}

TEST(HTTPVisionDeviceSource, PublishesItsCamerasAndTellsTheirDevicesWhenOneGoesOffline)
{
    ScriptedHttpServer server([](int, const ScriptedHttpServer::Request& r) {
        return r.path == "/probe" ? picture(Qt::gray) : failing();
    });
    HTTPVisionDeviceSource source;
    EXPECT_EQ(source.type(), "HTTP");
    HttpCameraDef bench;
    bench.id = "bench";
    bench.name = "Bench camera";
    bench.startUrl = server.url("/probe");
    HttpCameraModeDef mode;
    mode.url = server.url("/cam");
    mode.frameSize = QSize(16, 12);
    mode.periodMs = 20;
    bench.modes << mode;
    // Both cameras share the server's URLs, but only the first is started, so the failures on /cam
    // are its own.
    HttpCameraDef spindle = bench;
    spindle.id = "spindle";
    spindle.name = "Spindle camera";
    const std::shared_ptr<VisionDevice> device = source.addCamera(bench);
    source.addCamera(spindle);
    QSignalSpy lists(&source, &VisionDeviceSource::deviceList);
    source.refresh();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().at(1).toStringList(), (QStringList { "Bench camera", "Spindle camera" }));

    QSignalSpy availability(device.get(), &VisionDevice::availableChanged);
    ModeList* modes = nullptr;
    device->Start([&modes](ModeList* m) { modes = m; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return modes != nullptr; }, 10000));
    EXPECT_EQ(device->worker->thread(), source.workerThread());
    auto stream = std::make_shared<VisionStream>();
    // The stream makes the device ask /cam for pictures; those requests fail until the camera is
    // offline.
    device->addStream(modes->modes.front()->deviceModes.value(30.0f), stream);
    ASSERT_TRUE(availability.wait(10000));
    EXPECT_FALSE(availability.first().at(0).toBool());
    bool stopped = false;
    stream->onClose = [&] { device->removeStream(0, stream); };
    device->Stop([&stopped] { stopped = true; });
    // The callbacks refer to locals of this test, so it has to wait for stopped before they go out
    // of scope.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, 10000));
}
