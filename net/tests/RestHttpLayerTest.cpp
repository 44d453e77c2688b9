// The HTTP layer alone, on a thread of its own, as clients that misbehave
// meet it over real sockets: one that sends requests and never reads the
// answers, one that reads them very slowly, one that pipelines requests as
// fast as it can, one that shuts its sending side down after its requests,
// and a program on this computer that keeps many connections busy.

#include "net/tests/RestTestSupport.h"

#include "net/rest/http/RestHttpServer.h"

#include <QScopeGuard>

namespace {

// The size of the pendant's page.
const QByteArray Page(1425, 'p');

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (done()) return true;
        if (clock.elapsed() > timeoutMs) return false;
        QThread::msleep(5);
    }
}

// A RestHttpServer on 127.0.0.1 with a few routes: "/" answers the page,
// POST "/echo" the length of its body, "/hold" stays unanswered until the
// test releases it, "/count" answers how many requests have run with it;
// every other path answers "ok".
class LayerServer
{
public:
    template<typename F> auto call(F f)
    {
        using Result = decltype(f());
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(&anchor, f, Qt::BlockingQueuedConnection);
        } else {
            Result result {};
            QMetaObject::invokeMethod(
                &anchor, [&] { result = f(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }
    explicit LayerServer(const std::function<void(RestHttpLimits&)>& configure = {})
    {
        anchor.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            &anchor,
            [&] {
                http = std::make_unique<RestHttpServer>(
                    [this](const RestRequest& head) { return admit(head); });
                if (configure) configure(http->limits);
                QString reason;
                listening = http->listen(QHostAddress::LocalHost, 0, &reason);
            },
            Qt::BlockingQueuedConnection);
        EXPECT_TRUE(listening);
    }
    ~LayerServer()
    {
        call([this] {
            held.clear();
            http.reset();
            anchor.moveToThread(QCoreApplication::instance()->thread());
        });
        thread.quit();
        thread.wait();
    }

    quint16 port()
    {
        return call([this] { return http->port(); });
    }
    int connections()
    {
        return call([this] { return http->connectionCount(); });
    }
    qint64 unsent()
    {
        return call([this] { return http->unsentBytes(); });
    }
    int paused()
    {
        return call([this] { return http->pausedConnectionCount(); });
    }
    int heldCount()
    {
        return call([this] { return int(held.size()); });
    }
    void release()
    {
        call([this] {
            for (RestResponder& responder : held)
                responder.write(RestResponse(QByteArrayLiteral("text/plain"), QByteArrayLiteral("released")));
            held.clear();
        });
    }

    // Requests that ran, on the server's thread.
    std::atomic<int> runs { 0 };

private:
    RestAdmission admit(const RestRequest& head)
    {
        RestAdmission admission;
        admission.bodyLimit = 1 << 20;
        const QString path = head.url().path();
        admission.run = [this, path](const RestRequest& request, RestResponder&& responder) {
            ++runs;
            if (path == u"/")
                responder.write(RestResponse(QByteArrayLiteral("text/html"), Page));
            else if (path == u"/echo")
                responder.write(
                    RestResponse(QByteArrayLiteral("text/plain"), QByteArray::number(request.body().size())));
            else if (path == u"/count")
                responder.write(
                    RestResponse(QByteArrayLiteral("text/plain"), QByteArray::number(runs.load())));
            else if (path == u"/hold")
                held.push_back(std::move(responder));
            else
                responder.write(RestResponse(QByteArrayLiteral("text/plain"), QByteArrayLiteral("ok")));
        };
        return admission;
    }

    QThread thread;
    QObject anchor; // lives on the thread; the server is created there
    std::unique_ptr<RestHttpServer> http;
    std::vector<RestResponder> held;
    bool listening = false;
};

// A client socket whose receive buffer is set small before it connects, so
// that the kernel takes few answers off the server's hands.
int SmallWindowClient(quint16 port, int receiveBuffer = 4096)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray Get(const QByteArray& path, const QByteArray& extra = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

QByteArray Post(const QByteArray& path, const QByteArray& body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The body of a response.
QByteArray BodyOf(const QByteArray& response)
{
    const qsizetype end = response.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : response.mid(end + 4);
}

} // namespace

TEST(RestHttpLayer, AClientThatNeverReadsIsHeldToTheBoundThenClosedWhenIdle)
{
    const int idleMs = 1500;
    LayerServer server([&](RestHttpLimits& limits) { limits.idleTimeoutMs = idleMs; });
    const RestHttpLimits limits;
    const qint64 heldBefore = HeldMemoryKiB();

    const int client = SmallWindowClient(server.port());
    ASSERT_GE(client, 0);

    // 20,000 requests in one go, sent until the server stops taking them.
    const int requests = 20000;
    std::thread sender([&] {
        QByteArray all;
        for (int i = 0; i < requests; ++i)
            all += Get("/");
        qsizetype sent = 0;
        while (sent < all.size()) {
            const ssize_t n = ::send(client, all.constData() + sent, size_t(all.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += n;
        }
    });
    // However the test ends, the sender is unblocked and waited for.
    const auto joined = qScopeGuard([&] {
        ::shutdown(client, SHUT_RDWR);
        sender.join();
        ::close(client);
    });

    // The server stops reading once the answers it holds pass the bound; it
    // never holds much more than that and one answer.
    qint64 mostUnsent = 0;
    ASSERT_TRUE(WaitFor([&] {
        mostUnsent = std::max(mostUnsent, server.unsent());
        return server.paused() == 1;
    }));
    const qint64 oneAnswer = Page.size() + 200;
    EXPECT_LE(mostUnsent, limits.maxUnsentBytes + oneAnswer);
    EXPECT_LT(server.runs, requests);
    EXPECT_LT(HeldMemoryKiB() - heldBefore, 8 * 1024);

    // It takes none of its answers: the connection goes after the idle time.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitFor([&] {
        mostUnsent = std::max(mostUnsent, server.unsent());
        return server.connections() == 0;
    }));
    EXPECT_GE(clock.elapsed(), idleMs / 2);
    EXPECT_LE(mostUnsent, limits.maxUnsentBytes + oneAnswer);
    // Most requests were never read, and what was held is given back.
    EXPECT_LT(server.runs, requests);
    EXPECT_EQ(server.unsent(), 0);
    EXPECT_LT(HeldMemoryKiB() - heldBefore, 8 * 1024);
}

TEST(RestHttpLayer, AClientThatReadsSlowlyGetsEveryAnswer)
{
    // The idle time counts from the last answer bytes the client took, not
    // from its last request: a client that reads on is never cut off, and
    // reading resumes as the answers go out.
    const int idleMs = 800;
    LayerServer server([&](RestHttpLimits& limits) { limits.idleTimeoutMs = idleMs; });
    const int client = SmallWindowClient(server.port(), 32 * 1024);
    ASSERT_GE(client, 0);
    const int requests = 600; // about 900 KB of answers, more than three times the bound
    QByteArray all;
    for (int i = 0; i < requests; ++i)
        all += Get("/");
    ASSERT_EQ(::send(client, all.constData(), size_t(all.size()), MSG_NOSIGNAL), all.size());
    // A little at a time, for longer than the idle time in all.
    QByteArray received;
    qint64 mostUnsent = 0;
    QElapsedTimer clock;
    clock.start();
    const QByteArray oneAnswer
        = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1425\r\n\r\n" + Page;
    while (received.size() < requests * oneAnswer.size() && clock.elapsed() < 30000) {
        QThread::msleep(idleMs / 4);
        char buffer[65536];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) break;
        if (n > 0) received.append(buffer, n);
        mostUnsent = std::max(mostUnsent, server.unsent());
    }
    EXPECT_GT(clock.elapsed(), 2 * idleMs);
    EXPECT_EQ(received, oneAnswer.repeated(requests));
    EXPECT_EQ(server.runs, requests);
    EXPECT_LE(mostUnsent, RestHttpLimits().maxUnsentBytes + oneAnswer.size());
    ::close(client);
}

TEST(RestHttpLayer, AClientThatReadsVerySlowlyIsNotTakenForIdle)
{
    // The kernel tells that the socket takes more only once much of its
    // send buffer is free: a client that reads a little at a time shows its
    // progress there long after the idle time.
    const int idleMs = 2000;
    LayerServer server([&](RestHttpLimits& limits) { limits.idleTimeoutMs = idleMs; });
    const int client = SmallWindowClient(server.port());
    ASSERT_GE(client, 0);
    const auto closed = qScopeGuard([&] { ::close(client); });
    const int requests = 400; // about 600 KB of answers
    QByteArray all;
    for (int i = 0; i < requests; ++i)
        all += Get("/");
    ASSERT_EQ(::send(client, all.constData(), size_t(all.size()), MSG_NOSIGNAL), all.size());
    const QByteArray oneAnswer
        = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1425\r\n\r\n" + Page;
    const QByteArray expected = oneAnswer.repeated(requests);

    // About 10 KB a second, for several idle times.
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    while (!ended && clock.elapsed() < 4 * idleMs) {
        QThread::msleep(50);
        char buffer[512];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
        ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        if (n > 0) received.append(buffer, n);
    }
    EXPECT_FALSE(ended);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_LT(received.size(), expected.size() / 4);

    // Then at full speed: every answer is there.
    while (received.size() < expected.size()) {
        pollfd wait { client, POLLIN, 0 };
        if (::poll(&wait, 1, 10000) <= 0) break;
        char buffer[65536];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, n);
    }
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
    EXPECT_EQ(server.runs, requests);
}

TEST(RestHttpLayer, AFastPipeliningClientDoesNotHoldOffTheOthers)
{
    LayerServer server;
    // A client with a connection kept alive, and one that comes later.
    RawClient kept(server.port());
    ASSERT_TRUE(kept.send(Get("/api/version")));
    ASSERT_EQ(StatusOf(kept.response()), 200);

    // One that pipelines requests as fast as it can and reads every answer.
    RawClient flooder(server.port());
    const int requests = 100000;
    std::atomic<bool> stop { false };
    std::thread sender([&] {
        const QByteArray some = Get("/api/version").repeated(1000);
        for (int i = 0; i < requests / 1000 && !stop; ++i) {
            if (!flooder.send(some)) break;
        }
    });
    std::thread reader([&] {
        char buffer[65536];
        while (!stop && ::recv(flooder.fd, buffer, sizeof buffer, 0) > 0) { }
    });
    const auto joined = qScopeGuard([&] {
        stop = true;
        ::shutdown(flooder.fd, SHUT_RDWR);
        sender.join();
        reader.join();
    });
    ASSERT_TRUE(WaitFor([&] { return server.runs > 2000; }));

    // Another client is answered after a few more of the flood's requests
    // (a turn takes 32), not after a large part of the flood: every socket
    // and the listener are looked at between the flood's turns. "/count"
    // answers how many requests have run. Counted, not timed: a loaded
    // machine slows the flood as much as the others.
    const int most = 256;
    const auto ranAfter = [&](RawClient& client) {
        const int before = server.runs;
        EXPECT_LT(before, requests - 2 * most); // the flood goes on
        if (!client.send(Get("/count"))) return -1;
        const QByteArray answer = client.response(30000);
        return StatusOf(answer) == 200 ? BodyOf(answer).toInt() - before : -1;
    };
    const int keptAfter = ranAfter(kept);
    EXPECT_GE(keptAfter, 0);
    EXPECT_LT(keptAfter, most);
    RawClient late(server.port());
    const int lateAfter = ranAfter(late);
    EXPECT_GE(lateAfter, 0);
    EXPECT_LT(lateAfter, most);
}

TEST(RestHttpLayer, AClientThatEndsItsInputGetsEveryAnswerBeforeTheEnd)
{
    LayerServer server;
    struct Case
    {
        const char* name;
        QByteArray requests;
        QList<QByteArray> bodies; // of the answers, in order
        int runs;
    };
    const QList<Case> cases {
        { "a GET", Get("/api/version"), { "ok" }, 1 },
        { "an HTTP/1.0 GET", "GET /api/version HTTP/1.0\r\n\r\n", { "ok" }, 1 },
        { "a POST with a body", Post("/echo", R"({"axis":"x+"})"), { "13" }, 1 },
        { "a pipelined pair", Get("/") + Post("/echo", "0123456789"), { Page, "10" }, 2 },
        { "a head cut short", "GET /api/version HTTP/1.1\r\nHost: 12",
            { R"({"error":"Request head not completed"})" }, 0 },
        { "a body cut short", "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 20\r\n\r\n{\"a\"",
            { R"({"error":"Request body not completed"})" }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.runs = 0;
        RawClient client(server.port());
        ASSERT_TRUE(client.send(c.requests));
        ASSERT_EQ(::shutdown(client.fd, SHUT_WR), 0);
        // Everything arrives before the server's end of the connection.
        ASSERT_TRUE(client.closedWithin(5000));
        QList<QByteArray> bodies;
        for (QByteArray response = client.response(1000); !response.isEmpty();
             response = client.response(1000))
            bodies << BodyOf(response);
        EXPECT_EQ(bodies, c.bodies);
        EXPECT_EQ(server.runs, c.runs);
    }
    EXPECT_TRUE(WaitFor([&] { return server.connections() == 0; }));
}

TEST(RestHttpLayer, AnAnswerGivenLaterStillReachesAClientThatEndedItsInput)
{
    LayerServer server;
    RawClient client(server.port());
    ASSERT_TRUE(client.send(Get("/hold") + Get("/api/version")));
    ASSERT_EQ(::shutdown(client.fd, SHUT_WR), 0);
    ASSERT_TRUE(WaitFor([&] { return server.heldCount() == 1; }));
    // The end of input is seen while the request runs: the connection stays.
    EXPECT_FALSE(client.closedWithin(300));
    server.release();
    EXPECT_EQ(BodyOf(client.response()), "released");
    EXPECT_EQ(BodyOf(client.response()), "ok");
    EXPECT_TRUE(client.closedWithin(5000));
}

TEST(RestHttpLayer, BusyConnectionsOfOneLocalProgramDoNotLockTheOthersOut)
{
    LayerServer server;
    const RestHttpLimits limits;
    // One program keeps sixteen connections busy, each asking again and again.
    std::vector<std::unique_ptr<RawClient>> busy;
    for (int i = 0; i < 16; ++i) {
        busy.push_back(std::make_unique<RawClient>(server.port()));
        ASSERT_TRUE(busy.back()->send(Get("/api/version")));
        ASSERT_EQ(StatusOf(busy.back()->response()), 200);
    }
    RawClient other(server.port());
    ASSERT_TRUE(other.send(Get("/api/version")));
    EXPECT_EQ(StatusOf(other.response()), 200);

    // At the cap of this computer's address, the connection that waits
    // longest for a request makes room; one whose request runs does not.
    RawClient running(server.port());
    ASSERT_TRUE(running.send(Get("/hold")));
    ASSERT_TRUE(WaitFor([&] { return server.heldCount() == 1; }));
    std::vector<std::unique_ptr<RawClient>> more;
    while (server.connections() < limits.maxConnectionsPerLocalPeer) {
        more.push_back(std::make_unique<RawClient>(server.port()));
        ASSERT_TRUE(more.back()->send(Get("/api/version")));
        ASSERT_EQ(StatusOf(more.back()->response()), 200);
    }
    // The oldest busy connection has just asked again.
    ASSERT_TRUE(busy.front()->send(Get("/api/version")));
    ASSERT_EQ(StatusOf(busy.front()->response()), 200);
    RawClient late(server.port());
    ASSERT_TRUE(late.send(Get("/api/version")));
    EXPECT_EQ(StatusOf(late.response()), 200);
    EXPECT_TRUE(busy.at(1)->closedWithin(2000));
    EXPECT_FALSE(busy.front()->closedWithin(100));
    EXPECT_EQ(server.connections(), limits.maxConnectionsPerLocalPeer);
    server.release();
    EXPECT_EQ(BodyOf(running.response()), "released");
}
