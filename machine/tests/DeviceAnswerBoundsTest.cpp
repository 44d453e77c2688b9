// Every reader of a device's or server's HTTP answer that the program has,
// the WebSocket transport's handshake among them, against answers made to
// exhaust it or cut short after their head: each ends (by its limit, or by
// its time-out where the answer sends nothing that counts) in a failure,
// says why, and keeps little meanwhile.
#include "CoreGui/laser/Connection_HTTP_Sync.h"
#include "net/ApiClient.h"
#include "net/Core_Downloader.h"
#include "net/Core_NetworkRequest.h"
#include "net/FaviconFetcher.h"
#include "net/HttpBackend.h"
#include "net/RequestHandle.h"
#include "net/WebSocketBackend.h"
#include "net/rest/AppApiManager.h"
#include "net/rest/RestBridge.h"
#include "vision/http/HTTPVisionWorker.h"

#include "LoopbackHttpServer.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>

namespace {

using namespace WebAPI;

// The time-out every reader is given here: long enough for a busy machine
// to move its first bytes, short enough that the answers that send nothing
// counted (endless head lines, interim answers, a chunk-size line) end soon.
constexpr int TimeoutMs = 1000;
// The largest answer the engine's requests take here (the descriptors'
// default); the other readers have their own.
constexpr qint64 EngineLimit = 1024 * 1024;
// What a reader may make the process hold, all its pieces and Qt's buffers
// together, however much the peer sends. The answers here offer gigabytes.
constexpr qint64 MemoryBoundKb = 64 * 1024;

qint64 StatusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The peak resident size starts again from the present one.
bool ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Log lines, for the readers whose only word is the log.
class LogLines
{
public:
    LogLines() { previous = qInstallMessageHandler(&LogLines::Handler); }
    ~LogLines() { qInstallMessageHandler(previous); }
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }
    static QString Last(const QString& prefix)
    {
        for (qsizetype i = Lines().size() - 1; i >= 0; --i)
            if (Lines().at(i).startsWith(prefix)) return Lines().at(i);
        return QString();
    }

private:
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& text) { Lines().append(text); }
    QtMessageHandler previous = nullptr;
};

// A hostile answer: its head, then a piece sent again and again for as long
// as the reader reads; without a piece, the connection closes after the
// head (an answer cut short).
struct Hostile
{
    const char* name;
    QByteArray head;
    QByteArray piece;
};

const QByteArray Chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

QList<Hostile> HostileAnswers()
{
    QByteArray interim;
    for (int i = 0; i < 64; ++i)
        interim += "HTTP/1.1 100 Continue\r\n\r\n";
    return {
        { "a 10 GB declared length, the body without end",
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 10000000000\r\n\r\n",
            QByteArray(64 * 1024, 'x') },
        { "one 4 GiB chunk", Chunked + "100000000\r\n", QByteArray(64 * 1024, 'x') },
        { "a chunk size of 2^63 - 1", Chunked + "7fffffffffffffff\r\n", QByteArray(64 * 1024, 'x') },
        { "a chunk-size line without end", Chunked, QByteArray(64 * 1024, '1') },
        { "trailer lines without end", Chunked + "2\r\nok\r\n0\r\n",
            QByteArray("X-Trailer: 0123456789abcdef\r\n").repeated(2048) },
        { "interim answers without end", QByteArray(), interim },
        { "head lines without end", "HTTP/1.1 200 OK\r\n",
            QByteArray("X-Header: 0123456789abcdef\r\n").repeated(2048) },
        { "a status line without end", "HTTP/1.1 101 ", QByteArray(64 * 1024, 'x') },
        { "a 101 answer's head line without end",
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nX-Header: ",
            QByteArray(64 * 1024, 'x') },
        { "a 101 answer's head lines without end",
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n",
            QByteArray("X-Header: 0123456789abcdef\r\n").repeated(2048) },
        { "a length of 100 cut after 33 bytes",
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n"
            "{\"files\": [{\"Name\": \"cutjob.nc\"}]",
            QByteArray() },
        { "one chunk, then the connection closes", Chunked + "5\r\nhello\r\n", QByteArray() },
        { "a chunk-size line that is not a size", Chunked + "zz\r\nhello\r\n0\r\n\r\n", QByteArray() },
    };
}

// How a reader ended: in a failure or with an answer, in its own words.
struct Ending
{
    bool failed = true;
    QString said;
};

// One reader at work: its end, once it came.
class Reading
{
public:
    virtual ~Reading() = default;
    virtual std::optional<Ending> End() = 0;
};
using Start = std::function<std::unique_ptr<Reading>(const QString& base, QTemporaryDir& dir)>;

// The engine's transport, its requests sent once or on Qt's layer.
class BackendReading : public Reading
{
public:
    BackendReading(const QString& base, bool once)
    {
        ConnectionSettings settings;
        settings.resolvedBaseUrl = base;
        backend.connectToServer(settings);
        RequestContext ctx;
        ctx.requestId = QStringLiteral("hostile");
        ctx.method = QStringLiteral("GET");
        ctx.url = base + QStringLiteral("/rr_gcode?gcode=G1%20X24%20F600");
        ctx.stallTimeoutMs = TimeoutMs;
        ctx.maxTransferSize = EngineLimit;
        ctx.sendOnce = once;
        backend.send(ctx);
    }
    std::optional<Ending> End() override
    {
        if (!failed.isEmpty()) return Ending { true, failed.at(0).at(1).toString() };
        if (!answered.isEmpty())
            return Ending { false,
                QStringLiteral("answered with %1 bytes")
                    .arg(answered.at(0).at(1).value<RawResponse>().body.size()) };
        return std::nullopt;
    }

private:
    HttpBackend backend;
    QSignalSpy failed { &backend, &ITransportBackend::requestFailed };
    QSignalSpy answered { &backend, &ITransportBackend::responseReceived };
};

// The web client a device flavour uses: its own thread, its engine and
// transport, shut down once the request ended.
class ClientReading : public Reading
{
public:
    ClientReading(const QString& base, QTemporaryDir& dir, bool once)
    {
        const QString path = dir.filePath(QStringLiteral("hostile.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({
          "connection": {"base_url": "%1", "transport": "http", "stall_timeout_ms": %2},
          "queues": {"board": {"max_concurrency": 1}},
          "policies": {"query": {"queue": "board", "request_timeout_ms": 10000,
                                 "response_timeout_ms": 10000, "send_once": %3}},
          "endpoints": {"model": {"policy": "query", "url": "/rr_model", "response": {"type": "json"}}}
        })")
                       .arg(base)
                       .arg(TimeoutMs)
                       .arg(once ? "true" : "false")
                       .toUtf8());
        file.close();
        EXPECT_TRUE(client.loadDescriptor(path));
        client.connectToServer({});
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.isConnected(); }, 10000));
        handle = client.call(QStringLiteral("model"));
    }
    std::optional<Ending> End() override
    {
        if (!handle.isFinished()) return std::nullopt;
        // The client goes down with the answer's last pieces still coming.
        client.shutdown();
        return Ending { handle.failed(), handle.failed() ? handle.errorText() : QStringLiteral("answered") };
    }

private:
    ApiClient client;
    RequestHandle handle;
};

class NetworkRequestReading : public Reading
{
public:
    explicit NetworkRequestReading(const QString& base)
    {
        request.transferTimeoutMs = TimeoutMs;
        request.Get(base + QStringLiteral("/service"));
    }
    std::optional<Ending> End() override
    {
        if (complete.isEmpty()) return std::nullopt;
        const int status = complete.at(0).at(0).toInt();
        // Its callers read the response as data on a 2xx status.
        return Ending { status < 200 || status > 299,
            QStringLiteral("status %1: %2").arg(status).arg(request.errorText()) };
    }

private:
    Core_NetworkRequest request;
    QSignalSpy complete { &request, &Core_NetworkRequest::requestComplete };
};

class DownloaderReading : public Reading
{
public:
    explicit DownloaderReading(const QString& base)
    {
        downloader.transferTimeoutMs = TimeoutMs;
        downloader.Download(base + QStringLiteral("/notes.html"));
    }
    std::optional<Ending> End() override
    {
        if (complete.isEmpty()) return std::nullopt;
        return Ending { !downloader.success(),
            downloader.success() ? QStringLiteral("downloaded") : downloader.errorText() };
    }

private:
    Core_Downloader downloader;
    QSignalSpy complete { &downloader, &Core_Downloader::complete };
};

class FaviconReading : public Reading
{
public:
    explicit FaviconReading(const QString& base)
    {
        fetcher.timeoutMs = TimeoutMs;
        fetcher.fetch(QUrl(base + QStringLiteral("/tool")), QString());
    }
    std::optional<Ending> End() override
    {
        if (finished.isEmpty()) return std::nullopt;
        if (!finished.at(0).at(0).value<QImage>().isNull())
            return Ending { false, QStringLiteral("an icon") };
        const QString why = LogLines::Last(QStringLiteral("Favicon:"));
        return Ending { true, why.isEmpty() ? QStringLiteral("no icon in what came") : why };
    }

private:
    FaviconFetcher fetcher;
    QSignalSpy finished { &fetcher, &FaviconFetcher::finished };
};

// The window that takes the application port over asks whatever holds it
// to stand by.
class StandbyReading : public Reading
{
public:
    explicit StandbyReading(const QString& base)
    {
        manager.fixedPort = QUrl(base).port();
        manager.standbyTimeoutMs = TimeoutMs;
        manager.retryIntervalMs = 50;
        manager.acquirePort();
    }
    std::optional<Ending> End() override
    {
        const QString line = LogLines::Last(QStringLiteral("App API: standby request failed"));
        if (!line.isEmpty()) return Ending { true, line };
        // Answered: the port is tried again.
        if (startsFailed.size() >= 2)
            return Ending { false, QStringLiteral("answered; the port is tried again") };
        return std::nullopt;
    }

private:
    RestBridge bridge;
    AppApiManager manager { &bridge, nullptr };
    QSignalSpy startsFailed { &manager, &RestApiManagerBase::startFailed };
};

// The HTTP transport of the networked devices, its file upload.
class HttpSyncReading : public Reading
{
public:
    HttpSyncReading(const QString& base, QTemporaryDir& dir)
    {
        const QString path = dir.filePath(QStringLiteral("job.nc"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("G0 X1\n");
        file.close();
        http.SetUploadTimeout(TimeoutMs);
        emit http.internalPostFileAsync(QUrl(base + QStringLiteral("/upload")), path);
    }
    std::optional<Ending> End() override
    {
        if (done.isEmpty()) return std::nullopt;
        const bool uploaded = done.at(0).at(0).toBool();
        return Ending { !uploaded, uploaded ? QStringLiteral("uploaded") : done.at(0).at(1).toString() };
    }

private:
    Connection_HTTP_Sync http;
    QSignalSpy done { &http, &Connection_HTTP_Sync::asyncUploadFinished };
};

// A camera serving its pictures over HTTP.
class CameraReading : public Reading
{
public:
    explicit CameraReading(const QString& base)
    {
        HttpCameraDef camera;
        camera.id = QStringLiteral("hostile");
        HttpCameraModeDef mode;
        mode.url = base + QStringLiteral("/snapshot.jpg");
        mode.frameSize = QSize(16, 12);
        camera.modes << mode;
        worker = std::make_unique<HTTPVisionWorker>(camera);
        worker->setDownloadLimit(EngineLimit);
        worker->setStallTimeout(TimeoutMs);
        QObject::connect(worker.get(), &VisionWorker::started, [this] { started = true; });
        QMetaObject::invokeMethod(worker.get(), "start");
    }
    std::optional<Ending> End() override
    {
        if (worker->failureCount() > 0)
            return Ending { true, LogLines::Last(QStringLiteral("VISION_HTTP:")) };
        if (started) return Ending { false, QStringLiteral("a picture") };
        return std::nullopt;
    }

private:
    std::unique_ptr<HTTPVisionWorker> worker;
    bool started = false;
};

// The WebSocket transport's opening handshake: the peer's answer to it is
// an HTTP head like any other.
class WebSocketReading : public Reading
{
public:
    explicit WebSocketReading(const QString& base)
    {
        ConnectionSettings settings;
        settings.transport = QStringLiteral("websocket");
        QUrl url(base + QStringLiteral("/socket"));
        url.setScheme(QStringLiteral("ws"));
        settings.resolvedBaseUrl = url.toString();
        settings.connectTimeoutMs = TimeoutMs;
        backend.connectToServer(settings);
    }
    ~WebSocketReading() override { backend.disconnectFromServer(); }
    std::optional<Ending> End() override
    {
        if (!opened.isEmpty()) return Ending { false, QStringLiteral("open") };
        if (!errors.isEmpty()) return Ending { true, errors.at(0).at(0).toString() };
        return std::nullopt;
    }

private:
    WebSocketBackend backend;
    QSignalSpy opened { &backend, &ITransportBackend::connected };
    QSignalSpy errors { &backend, &ITransportBackend::connectionError };
};

} // namespace

TEST(DeviceAnswers, EveryReaderEndsAHostileAnswerHavingKeptLittleAndSaysWhy)
{
    ASSERT_TRUE(ResetPeak()) << "the peak resident size cannot be reset here";
    const LogLines log;
    const struct
    {
        const char* name;
        Start start;
    } readers[] = {
        { "the once-only client",
            [](const QString& b, QTemporaryDir&) { return std::make_unique<BackendReading>(b, true); } },
        { "the engine through its network manager",
            [](const QString& b, QTemporaryDir&) { return std::make_unique<BackendReading>(b, false); } },
        { "the web client, sent once",
            [](const QString& b, QTemporaryDir& d) { return std::make_unique<ClientReading>(b, d, true); } },
        { "the web client through its network manager",
            [](const QString& b, QTemporaryDir& d) { return std::make_unique<ClientReading>(b, d, false); } },
        { "the online services' request",
            [](const QString& b, QTemporaryDir&) { return std::make_unique<NetworkRequestReading>(b); } },
        { "the document download",
            [](const QString& b, QTemporaryDir&) { return std::make_unique<DownloaderReading>(b); } },
        { "the web tool's icon",
            [](const QString& b, QTemporaryDir&) { return std::make_unique<FaviconReading>(b); } },
        { "the application port's standby request",
            [](const QString& b, QTemporaryDir&) { return std::make_unique<StandbyReading>(b); } },
        { "the device HTTP transport's upload",
            [](const QString& b, QTemporaryDir& d) { return std::make_unique<HttpSyncReading>(b, d); } },
        { "the HTTP camera",
            [](const QString& b, QTemporaryDir&) { return std::make_unique<CameraReading>(b); } },
        { "the WebSocket transport's handshake",
            [](const QString& b, QTemporaryDir&) { return std::make_unique<WebSocketReading>(b); } },
    };
    for (const Hostile& hostile : HostileAnswers()) {
        SCOPED_TRACE(hostile.name);
        LoopbackHttpServer server(
            [&hostile](const LoopbackHttpServer::Request&) {
                LoopbackHttpServer::Reply reply;
                reply.raw = hostile.head.isEmpty() ? hostile.piece : hostile.head;
                reply.endless = hostile.piece;
                return reply;
            },
            false);
        const QString base = QString::fromLatin1(server.baseUrl());
        for (const auto& reader : readers) {
            SCOPED_TRACE(reader.name);
            QTemporaryDir dir;
            LogLines::Lines().clear();
            ASSERT_TRUE(ResetPeak());
            const qint64 before = StatusKb("VmRSS:");
            const qint64 sentBefore = server.bytesWritten();
            std::unique_ptr<Reading> reading = reader.start(base, dir);
            std::optional<Ending> end;
            // Well past the time-out: the wait is for the end, not a clock.
            EXPECT_TRUE(QTest::qWaitFor([&] { return (end = reading->End()).has_value(); }, 60000));
            reading.reset();
            QTest::qWait(0);
            const qint64 grown = StatusKb("VmHWM:") - before;
            const QString said = end ? end->said : QString();
            std::cout << "  " << hostile.name << " / " << reader.name << ": " << said.toStdString() << " ("
                      << (server.bytesWritten() - sentBefore) / 1024 << " KiB offered, peak +" << grown
                      << " KiB)" << std::endl;
            EXPECT_TRUE(end && end->failed) << "taken as an answer: " << said.toStdString();
            EXPECT_FALSE(said.isEmpty()) << "it ended without saying why";
            EXPECT_LT(grown, MemoryBoundKb) << said.toStdString();
        }
    }
}
