// Requests that act on a device go once: a connection of their own, never
// written a second time, and a failure that tells whether the device may
// have got them.
#include "net/ApiClient.h"
#include "net/HttpBackend.h"

#include "LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

#include <poll.h>

using namespace WebAPI;

namespace {

LoopbackHttpServer::Reply answer(const LoopbackHttpServer::Request& r)
{
    LoopbackHttpServer::Reply reply;
    const QByteArray path = r.target.split('?').value(0);
    if (path == "/drop") {
        reply.drop = true;
    } else if (path == "/hold") {
        reply.hold = true;
    } else if (path == "/chunked") {
        reply.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "4;ext=1\r\nWiki\r\n5\r\npedia\r\n0\r\nX-Trailer: t\r\n\r\n";
    } else if (path == "/untilclose") {
        reply.raw = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nto the end";
    } else if (path == "/continue") {
        reply.raw = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok";
    } else if (path == "/empty") {
        reply.status = 204;
        reply.reason = "No Content";
    } else if (path == "/missing") {
        reply.status = 404;
        reply.reason = "Not Found";
        reply.body = R"({"error": "no"})";
    } else if (path == "/partial") {
        reply.body = "abc";
        reply.announcedLength = 10;
    } else if (path.startsWith("/chunk/")) {
        // One chunk of the size named, then "hello" and the last chunk.
        reply.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + path.mid(7)
            + "\r\nhello\r\n0\r\n\r\n";
    } else if (path == "/big") {
        reply.body = QByteArray(150, 'b');
    } else if (r.method == "HEAD") {
        reply.headers.append(qMakePair(QByteArray("X-Length-Would-Be"), QByteArray("5")));
    } else {
        reply.body = "fine " + r.body;
    }
    return reply;
}

// A port nothing listens on: taken, then given back.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class OnceBackend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConnectionSettings settings;
        settings.resolvedBaseUrl = QString::fromLatin1(server.baseUrl());
        backend.connectToServer(settings);
    }

    RequestContext context(const QString& id, const QString& method, const QString& path)
    {
        RequestContext ctx;
        ctx.requestId = id;
        ctx.method = method;
        ctx.url = QString::fromLatin1(server.baseUrl()) + path;
        ctx.sendOnce = true;
        ctx.reachedPeer = &reached;
        return ctx;
    }

    // Sends ctx and waits for its one outcome: true for an answer.
    bool Outcome(const RequestContext& ctx, RawResponse* response = nullptr, QString* error = nullptr)
    {
        QSignalSpy answered(&backend, &ITransportBackend::responseReceived);
        QSignalSpy failed(&backend, &ITransportBackend::requestFailed);
        backend.send(ctx);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered.size() + failed.size() > 0; }, 10000));
        if (!answered.isEmpty() && response) *response = answered.at(0).at(1).value<RawResponse>();
        if (!failed.isEmpty() && error) *error = failed.at(0).at(1).toString();
        return !answered.isEmpty();
    }

    // The requests the server saw for path.
    int Seen(const QByteArray& path) const
    {
        int n = 0;
        for (const LoopbackHttpServer::Request& r : server.requests())
            n += r.target.split('?').value(0) == path;
        return n;
    }

    LoopbackHttpServer server { answer };
    HttpBackend backend;
    std::atomic<bool> reached { false };
};

} // namespace

// The library would write it again on a new connection; this way it goes
// once, and the failure says that the device may have it.
TEST_F(OnceBackend, ARequestWhoseConnectionClosesUnansweredIsWrittenOnce)
{
    QString error;
    EXPECT_FALSE(Outcome(context("d", "GET", "/drop?gcode=G91"), nullptr, &error));
    EXPECT_EQ(error, "The connection closed before the device answered");
    EXPECT_TRUE(reached.load());
    // Anything written again would arrive before this request's answer.
    reached = false;
    ASSERT_TRUE(Outcome(context("m", "GET", "/marker")));
    EXPECT_EQ(Seen("/drop"), 1);

    // The same for a body that goes out with it.
    reached = false;
    RequestContext post = context("p", "POST", "/drop");
    post.body = "G1 X10";
    EXPECT_FALSE(Outcome(post, nullptr, &error));
    EXPECT_TRUE(reached.load());
    ASSERT_TRUE(Outcome(context("m2", "GET", "/marker")));
    EXPECT_EQ(Seen("/drop"), 2);
}

TEST_F(OnceBackend, ARefusedConnectionProvablyDeliveredNothing)
{
    RequestContext ctx = context("r", "GET", "/x");
    ctx.url = QStringLiteral("http://127.0.0.1:%1/rr_gcode?gcode=G91").arg(closedPort());
    QString error;
    EXPECT_FALSE(Outcome(ctx, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(reached.load());
}

TEST_F(OnceBackend, CancelAndStallEndARequestOnceWithoutWritingItAgain)
{
    QSignalSpy failed(&backend, &ITransportBackend::requestFailed);
    backend.send(context("h", "GET", "/hold"));
    // The request goes out on this thread's events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Seen("/hold") == 1; }, 5000));
    backend.cancel("h");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(1).toString(), "Cancelled");
    backend.cancel("h");
    EXPECT_EQ(failed.size(), 1);

    RequestContext stalled = context("s", "GET", "/hold");
    stalled.stallTimeoutMs = 100;
    QString error;
    EXPECT_FALSE(Outcome(stalled, nullptr, &error));
    EXPECT_EQ(error, "Network stall timeout (no data transfer)");
    ASSERT_TRUE(Outcome(context("m", "GET", "/marker")));
    EXPECT_EQ(Seen("/hold"), 2);
}

// Whichever way the device frames its answer, it arrives whole.
TEST_F(OnceBackend, AnswersArriveWholeInEveryFraming)
{
    const struct
    {
        const char* method;
        const char* path;
        bool answered;
        int status;
        QByteArray body; // or the failure
    } rows[] = {
        { "GET", "/plain", true, 200, "fine " },
        { "GET", "/chunked", true, 200, "Wikipedia" },
        { "GET", "/untilclose", true, 200, "to the end" },
        { "POST", "/continue", true, 201, "ok" },
        { "GET", "/empty", true, 204, "" },
        { "HEAD", "/head", true, 200, "" },
        { "GET", "/missing", true, 404, R"({"error": "no"})" },
        { "GET", "/partial", false, 0, "Incomplete response: received 3 bytes of 10 (HTTP 200)" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        RawResponse response;
        QString error;
        const bool answered = Outcome(context(row.path, row.method, row.path), &response, &error);
        EXPECT_EQ(answered, row.answered) << error.toStdString();
        if (row.answered) {
            EXPECT_EQ(response.statusCode, row.status);
            EXPECT_EQ(response.body, row.body);
        } else {
            EXPECT_EQ(error.toUtf8(), row.body);
        }
    }

    RequestContext big = context("big", "GET", "/big");
    big.maxTransferSize = 100;
    QString error;
    EXPECT_FALSE(Outcome(big, nullptr, &error));
    EXPECT_EQ(error, "Download aborted: transfer size limit exceeded");
}

// A chunk's size is read against the room the request's limit leaves,
// whatever that limit: a descriptor may allow up to 2^63 - 1 bytes, and a
// size past it is refused, never taken as another (a sum that wrapped).
TEST_F(OnceBackend, AChunkSizeIsReadAgainstTheLargestLimit)
{
    const struct
    {
        const char* size;
        bool answered;
        QByteArray body; // or the failure
    } rows[] = {
        { "5", true, "hello" },
        { "7fffffffffffffff", false,
            "Incomplete response: the connection closed inside the body (HTTP 200)" },
        { "8000000000000000", false, "Download aborted: transfer size limit exceeded" },
        { "ffffffffffffffff", false, "Download aborted: transfer size limit exceeded" },
        { "10000000000000000", false, "Download aborted: transfer size limit exceeded" },
        { "000000000000000000000005", true, "hello" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        RequestContext ctx = context(row.size, "GET", QStringLiteral("/chunk/") + QLatin1String(row.size));
        ctx.maxTransferSize = std::numeric_limits<qint64>::max();
        RawResponse response;
        QString error;
        EXPECT_EQ(Outcome(ctx, &response, &error), row.answered) << error.toStdString();
        EXPECT_EQ(row.answered ? response.body : error.toUtf8(), row.body);
    }
}

// The device sees the same request whichever way it goes: method, target
// (with the bytes a query value may hold), headers and body.
TEST_F(OnceBackend, TheRequestOnTheWireIsTheOneTheLibraryWrites)
{
    const QString query = QStringLiteral("/rr_gcode?gcode=M117%20%22a%26b%23c%2Bd%3De%22%0AG1%20X1%2B2");
    for (const bool once : { false, true }) {
        RequestContext get = context(once ? "g1" : "g0", "GET", query);
        get.sendOnce = once;
        get.headers.insert("X-Session-Key", "k1");
        ASSERT_TRUE(Outcome(get));
        RequestContext post = context(once ? "p1" : "p0", "POST", "/rr_upload?name=0%3A%2Fgcodes%2Fa.gc");
        post.sendOnce = once;
        post.contentType = "application/octet-stream";
        post.body = QByteArray("G0 X1\nG0 X2\n");
        ASSERT_TRUE(Outcome(post));
    }
    const QList<LoopbackHttpServer::Request> seen = server.requests();
    ASSERT_EQ(seen.size(), 4);
    for (int i : { 0, 1 }) {
        SCOPED_TRACE(i);
        const LoopbackHttpServer::Request& library = seen[i];
        const LoopbackHttpServer::Request& own = seen[i + 2];
        EXPECT_EQ(own.method, library.method);
        EXPECT_EQ(own.target, library.target);
        EXPECT_EQ(own.body, library.body);
        for (const QByteArray name : { "host", "x-session-key", "content-type", "content-length" })
            EXPECT_EQ(own.headers.value(name), library.headers.value(name)) << name.constData();
        EXPECT_EQ(own.headers.value("connection"), "close");
    }
}

TEST_F(OnceBackend, ABodyCountsAsOutOnceItIsWritten)
{
    std::atomic<float> progress { 0.0f };
    std::atomic<qint64> sent { 0 };
    std::atomic<bool> done { false };
    std::atomic<qint64> doneAt { 0 };
    RequestContext post = context("b", "POST", "/echo");
    post.body = QByteArray(100000, 'G');
    post.uploadProgress = &progress;
    post.bytesSent = &sent;
    post.uploadDone = &done;
    post.uploadDoneAtMs = &doneAt;
    QSignalSpy uploaded(&backend, &ITransportBackend::uploadCompleted);
    EXPECT_FALSE(done.load()) << "not before the connection";
    RawResponse response;
    ASSERT_TRUE(Outcome(post, &response));
    EXPECT_EQ(uploaded.size(), 1);
    EXPECT_TRUE(done.load());
    EXPECT_GT(doneAt.load(), 0);
    EXPECT_EQ(sent.load(), 100000);
    EXPECT_FLOAT_EQ(progress.load(), 100.0f);
    EXPECT_EQ(response.body.size(), 5 + 100000);
}

// A policy marked "send_once" takes this way, and the caller's handle says
// whether a failed request may have reached the device.
TEST(OnceClient, TheHandleSaysWhetherAFailedRequestMayHaveReachedTheDevice)
{
    LoopbackHttpServer server { answer };
    QTemporaryDir dir;
    const QString path = dir.filePath("d.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({
      "connection": {"base_url": "{scheme}://{host}:{port}", "transport": "http"},
      "queues": {"q": {"max_concurrency": 1}},
      "policies": {"command": {"queue": "q", "send_once": true, "request_timeout_ms": 5000,
                               "response_timeout_ms": 200},
                   "query": {"queue": "q"}},
      "endpoints": {
        "lost": {"policy": "command", "url": "/drop"},
        "held": {"policy": "command", "url": "/hold"},
        "fine": {"policy": "command", "url": "/plain"},
        "ask": {"policy": "query", "url": "/plain"}
      }
    })");
    file.close();
    const auto run = [&](quint16 port, const char* endpoint) {
        ApiClient client;
        EXPECT_TRUE(client.loadDescriptor(path));
        client.connectToServer({ { "scheme", "http" }, { "host", "127.0.0.1" }, { "port", port } });
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.isConnected(); }, 5000));
        RequestHandle h = client.call(QString::fromLatin1(endpoint));
        EXPECT_TRUE(QTest::qWaitFor([&] { return h.isFinished(); }, 10000));
        return h;
    };
    const RequestHandle lost = run(server.port(), "lost");
    EXPECT_TRUE(lost.failed());
    EXPECT_TRUE(lost.mayHaveReachedPeer());
    const RequestHandle held = run(server.port(), "held");
    EXPECT_TRUE(held.failed()) << "the response time-out";
    EXPECT_TRUE(held.mayHaveReachedPeer());
    const RequestHandle refused = run(closedPort(), "fine");
    EXPECT_TRUE(refused.failed());
    EXPECT_FALSE(refused.mayHaveReachedPeer());
    const RequestHandle fine = run(server.port(), "fine");
    EXPECT_TRUE(fine.succeeded());
    EXPECT_EQ(fine.response().raw, "fine ");
    EXPECT_EQ(server.requests().size(), 3) << "each sent once";
    EXPECT_TRUE(run(server.port(), "ask").succeeded());
}

// The peer has the request once a byte of it went out, not once the
// connection stands: a connection that breaks between the two carried
// nothing, and its caller may send the request again (a Stop must reach
// the board).
TEST(OnceRequest, AConnectionThatBreaksBeforeTheRequestIsWrittenCarriedNothing)
{
    LoopbackHttpServer server { answer };
    server.resetNextConnections(1);
    // The system completes the connection; the server takes it only when
    // the request is in the socket's hands and not yet on the wire.
    server.holdConnections(true);
    std::atomic<bool> reached { false };
    RequestContext ctx;
    ctx.requestId = "stop";
    ctx.method = "GET";
    ctx.url = QString::fromLatin1(server.baseUrl()) + "/rr_gcode?gcode=M25%20M0";
    ctx.sendOnce = true;
    ctx.reachedPeer = &reached;
    HttpOnceRequest request(ctx);
    QSignalSpy failed(&request, &HttpOnceRequest::failed);
    QSignalSpy answered(&request, &HttpOnceRequest::answered);
    request.start();
    auto* socket = request.findChild<QTcpSocket*>();
    ASSERT_TRUE(socket);
    bool resetSeen = false;
    // After the request's own handler, which handed the request to the
    // socket: the socket writes it on this thread's next events, and by
    // then the peer has reset the connection.
    QObject::connect(socket, &QTcpSocket::connected, &request, [&] {
        server.holdConnections(false);
        pollfd fd { int(socket->socketDescriptor()), POLLIN, 0 };
        QElapsedTimer waited;
        waited.start();
        while (!resetSeen && waited.elapsed() < 10000)
            resetSeen = ::poll(&fd, 1, 50) > 0 && (fd.revents & (POLLHUP | POLLERR));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() + answered.size() > 0; }, 10000));
    ASSERT_TRUE(resetSeen);
    EXPECT_EQ(server.connectionsReset(), 1);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_FALSE(failed.at(0).at(1).toBool()) << failed.at(0).at(0).toString().toStdString();
    EXPECT_FALSE(reached.load());
}
