// The HTTP layer alone, on a thread of its own, as clients that misbehave
// meet it over real sockets: one that sends requests and never reads the
// answers, one that reads them very slowly, one that pipelines requests as
// fast as it can, one that shuts its sending side down after its requests,
// a program on this computer that keeps many connections busy, and slow
// clients of several addresses that fill the server.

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

// A RestHttpServer on 127.0.0.1 (or the address given) with a few routes:
// "/" answers the page, POST "/echo" the length of its body, "/hold" stays
// unanswered until the test releases it, "/count" answers how many requests
// have run with it, "/events" opens an event stream that stays open; every
// other path answers "ok". "Authorization: Bearer phone" is the one valid
// token.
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
    explicit LayerServer(const std::function<void(RestHttpLimits&)>& configure = {},
        const QHostAddress& at = QHostAddress(QHostAddress::LocalHost))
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
                listening = http->listen(at, 0, &reason);
            },
            Qt::BlockingQueuedConnection);
        EXPECT_TRUE(listening);
    }
    ~LayerServer()
    {
        call([this] {
            held.clear();
            streams.clear();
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
    // Only 127.0.0.1 is this computer: the other loopback addresses stand
    // for clients elsewhere on the network. Before the clients come.
    void onlyFirstLoopbackIsLocal()
    {
        call([this] {
            http->isLocalPeer = [](const QHostAddress& address) {
                return address == QHostAddress(QHostAddress::LocalHost);
            };
        });
    }
    void release()
    {
        call([this] {
            for (RestResponder& responder : held)
                responder.write(RestResponse(QByteArrayLiteral("text/plain"), QByteArrayLiteral("released")));
            held.clear();
        });
    }

    // Requests that ran, heads with a body that were admitted, and requests
    // that asked to close that ran, on the server's thread.
    std::atomic<int> runs { 0 };
    std::atomic<int> admittedBodies { 0 };
    std::atomic<int> closingRuns { 0 };

private:
    RestAdmission admit(const RestRequest& head)
    {
        RestAdmission admission;
        if (head.contentLength() > 0) ++admittedBodies;
        const bool closing = head.value(QByteArrayLiteral("Connection")) == "close";
        admission.bodyLimit = 1 << 20;
        if (head.value(QByteArrayLiteral("Authorization")) == "Bearer phone")
            admission.credential = QStringLiteral("phone");
        const QString path = head.url().path();
        admission.run = [this, path, closing](const RestRequest& request, RestResponder&& responder) {
            ++runs;
            if (closing) ++closingRuns;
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
            else if (path == u"/events") {
                responder.beginStream(200, { { "Content-Type", "text/event-stream" } });
                responder.writeChunk(":connected\n\n");
                streams.push_back(std::move(responder));
            } else
                responder.write(RestResponse(QByteArrayLiteral("text/plain"), QByteArrayLiteral("ok")));
        };
        return admission;
    }

    QThread thread;
    QObject anchor; // lives on the thread; the server is created there
    std::unique_ptr<RestHttpServer> http;
    std::vector<RestResponder> held;
    std::vector<RestResponder> streams;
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

namespace {

// Clients that hold a connection each: every tick each sends what the
// server takes of its requests, then the next byte of what it trickles, and
// takes a few bytes of its answers, until stopped.
class Tricklers
{
public:
    struct Client
    {
        std::unique_ptr<RawClient> socket;
        QByteArray bulk;
        QByteArray trickle;
        int readPerTick = 0;
        qsizetype bulkSent = 0;
        qsizetype sent = 0;
    };

    ~Tricklers() { stop(); }
    void add(
        std::unique_ptr<RawClient> socket, const QByteArray& bulk, const QByteArray& trickle, int readPerTick)
    {
        clients.push_back({ std::move(socket), bulk, trickle, readPerTick, 0, 0 });
    }
    void start(int tickMs)
    {
        worker = std::thread([this, tickMs] {
            while (!stopped) {
                for (Client& client : clients) {
                    while (client.bulkSent < client.bulk.size()) {
                        const ssize_t n = ::send(client.socket->fd, client.bulk.constData() + client.bulkSent,
                            size_t(client.bulk.size() - client.bulkSent), MSG_DONTWAIT | MSG_NOSIGNAL);
                        if (n <= 0) break;
                        client.bulkSent += n;
                    }
                    if (client.bulkSent == client.bulk.size() && client.sent < client.trickle.size()
                        && ::send(client.socket->fd, client.trickle.constData() + client.sent, 1,
                               MSG_DONTWAIT | MSG_NOSIGNAL)
                            == 1)
                        ++client.sent;
                    if (client.readPerTick > 0) {
                        char buffer[4096];
                        const ssize_t n = ::recv(client.socket->fd, buffer,
                            size_t(std::min(client.readPerTick, int(sizeof buffer))), MSG_DONTWAIT);
                        if (n > 0) client.socket->pending.append(buffer, n);
                    }
                }
                QThread::msleep(tickMs);
            }
        });
    }
    void stop()
    {
        stopped = true;
        if (worker.joinable()) worker.join();
    }
    std::vector<Client> clients;

private:
    std::atomic<bool> stopped { false };
    std::thread worker;
};

QByteArray PipelinedPages(int count, bool closeLast)
{
    QByteArray all = Get("/").repeated(count - 1);
    return all + Get("/", closeLast ? "Connection: close\r\n" : "");
}

} // namespace

TEST(RestHttpLayer, AFullServerAlwaysTakesAClientOfAnotherAddress)
{
    // A small cap and time-outs longer than the test: only making room
    // frees a slot. Two addresses hold every slot with clients that are slow
    // in one way or another; clients of further addresses are served.
    const int cap = 8;
    const int perPeer = cap / 2;
    enum Kind
    {
        BodyTrickler, // a head without a token, then its body a byte a tick
        SlowCloseReader, // pipelined pages, the last closing, taken a little a tick
        HeadTrickler, // a head a byte a tick
        SlowKeptReader, // pipelined pages, kept alive, taken a little a tick
    };
    struct Case
    {
        const char* name;
        QList<Kind> kinds; // of the fillers in turn
    };
    const QList<Case> cases {
        { "body tricklers", { BodyTrickler } },
        { "slow readers of a closing answer", { SlowCloseReader } },
        { "head tricklers", { HeadTrickler } },
        { "kept-alive slow readers", { SlowKeptReader } },
        { "all of them", { BodyTrickler, SlowCloseReader, HeadTrickler, SlowKeptReader } },
    };
    const int closingPages = 100;
    const int keptPages = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerServer server([&](RestHttpLimits& limits) {
            limits.maxConnections = cap;
            limits.maxConnectionsPerPeer = perPeer;
            limits.maxConnectionsPerLocalPeer = perPeer;
            limits.headTimeoutMs = 120000;
            limits.idleTimeoutMs = 120000;
            limits.bodyStallTimeoutMs = 120000;
        });
        server.onlyFirstLoopbackIsLocal();
        Tricklers fillers;
        int bodies = 0, closing = 0, kept = 0;
        for (int i = 0; i < cap; ++i) {
            const char* from = i % 2 ? "127.0.0.3" : "127.0.0.2";
            const Kind kind = c.kinds.at(i % c.kinds.size());
            auto client = std::make_unique<RawClient>(server.port(), from, 4096);
            ASSERT_TRUE(client->connected);
            switch (kind) {
            case BodyTrickler:
                fillers.add(std::move(client),
                    "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 60000\r\n\r\n{",
                    QByteArray(59999, ' '), 0);
                ++bodies;
                break;
            case SlowCloseReader:
                fillers.add(std::move(client), PipelinedPages(closingPages, true), {}, 300);
                ++closing;
                break;
            case HeadTrickler:
                fillers.add(std::move(client),
                    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", QByteArray(16000, 'a'), 0);
                break;
            case SlowKeptReader:
                fillers.add(std::move(client), PipelinedPages(keptPages, false), {}, 300);
                ++kept;
                break;
            }
        }
        fillers.start(100);
        // Every filler is where it holds its slot: the bodies' heads are
        // admitted, and every answer of the readers is written and waits for
        // them, the closing readers' last one too.
        ASSERT_TRUE(WaitFor([&] {
            return server.connections() == cap && server.admittedBodies >= bodies
                && server.closingRuns >= closing && server.runs >= closing * closingPages + kept * keptPages;
        }));

        for (const char* from : { "127.0.0.9", "127.0.0.10", "127.0.0.11" }) {
            SCOPED_TRACE(from);
            RawClient newcomer(server.port(), from);
            ASSERT_TRUE(newcomer.send(Get("/")));
            const QByteArray answer = newcomer.response(10000);
            EXPECT_EQ(StatusOf(answer), 200);
            EXPECT_EQ(BodyOf(answer), Page);
            EXPECT_LE(server.connections(), cap);
        }
        fillers.stop();
    }
}

TEST(RestHttpLayer, AnAuthenticatedSlowUploadOutlastsTheHeadTimeAndIsNotGivenUp)
{
    const int headMs = 1000;
    const int cap = 3;
    LayerServer server([&](RestHttpLimits& limits) {
        limits.maxConnections = cap;
        limits.maxConnectionsPerPeer = cap;
        limits.maxConnectionsPerLocalPeer = cap;
        limits.headTimeoutMs = headMs;
        limits.idleTimeoutMs = 120000;
        limits.bodyStallTimeoutMs = 120000;
    });
    server.onlyFirstLoopbackIsLocal();
    const int length = 60;
    const auto upload = [&](const QByteArray& auth) {
        return "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth
            + "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    };

    // Two phone uploads a byte a tick, five head times and more in all, and
    // one body without a token beside them fill the server.
    QElapsedTimer clock;
    clock.start();
    Tricklers clients;
    for (int i = 0; i < 2; ++i) {
        clients.add(std::make_unique<RawClient>(server.port(), "127.0.0.2"),
            upload("Authorization: Bearer phone\r\n"), QByteArray(length, 'u'), 0);
    }
    auto stranger = std::make_unique<RawClient>(server.port(), "127.0.0.3");
    RawClient* strangerClient = stranger.get();
    clients.add(std::move(stranger), upload({}), QByteArray(length, 's'), 0);
    clients.start(100);
    ASSERT_TRUE(WaitFor([&] { return server.admittedBodies == 3; }));

    // Clients of other addresses come one after another while the uploads
    // run: each is served, the body without a token makes room first, then
    // the newcomer before; the uploads never do.
    std::vector<std::unique_ptr<RawClient>> newcomers;
    for (const char* from : { "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7" }) {
        SCOPED_TRACE(from);
        newcomers.push_back(std::make_unique<RawClient>(server.port(), from));
        ASSERT_TRUE(newcomers.back()->send(Get("/")));
        EXPECT_EQ(StatusOf(newcomers.back()->response(10000)), 200);
        EXPECT_LE(server.connections(), cap);
    }
    for (size_t i = 0; i + 1 < newcomers.size(); ++i)
        EXPECT_TRUE(newcomers.at(i)->closedWithin(5000));
    newcomers.clear();

    ASSERT_TRUE(WaitFor([&] { return server.runs >= 4 + 2; }, 30000));
    clients.stop();
    EXPECT_GE(clock.elapsed(), 5 * headMs);
    for (int i = 0; i < 2; ++i) {
        const QByteArray answer = clients.clients.at(i).socket->response(5000);
        EXPECT_EQ(StatusOf(answer), 200);
        EXPECT_EQ(BodyOf(answer), QByteArray::number(length));
    }
    EXPECT_TRUE(strangerClient->closedWithin(1000));

    // With room to spare, a body without a token still has no more than
    // its head's time, however steadily it trickles.
    Tricklers late;
    QElapsedTimer since;
    since.start();
    auto slow = std::make_unique<RawClient>(server.port(), "127.0.0.8");
    RawClient* slowClient = slow.get();
    // Its body would take twenty head times.
    late.add(std::move(slow), upload({}), QByteArray(length, 's'), 0);
    late.start(20 * headMs / length);
    const QByteArray refused = slowClient->response(30000);
    const qint64 took = since.elapsed();
    late.stop();
    // A coarse timer may fire 5 % early.
    EXPECT_GE(took, headMs * 9 / 10);
    EXPECT_EQ(StatusOf(refused), 408);
    EXPECT_EQ(BodyOf(refused), R"({"error":"Request body not completed in time"})");
}

namespace {

// A server on the dual-stack address, as the pendant's is, sees its IPv4
// clients as IPv4-mapped IPv6 addresses. The clients still come over
// loopback.
const QHostAddress DualStackAny(QHostAddress::Any);

// One cap for every peer, and time-outs far beyond the test: only the cap
// makes the server give a connection up. A paired client's new connection
// is spared for its head time while its first head may come, unless told
// otherwise.
std::function<void(RestHttpLimits&)> OnlyTheCapMakesRoom(int cap, int graceMs = RestHttpLimits().headGraceMs)
{
    return [cap, graceMs](RestHttpLimits& limits) {
        limits.maxConnections = cap;
        limits.maxConnectionsPerPeer = cap;
        limits.maxConnectionsPerLocalPeer = cap;
        limits.headTimeoutMs = 120000;
        limits.idleTimeoutMs = 120000;
        limits.headGraceMs = graceMs;
    };
}

QByteArray HeldByThePhone()
{
    return Get("/hold", "Authorization: Bearer phone\r\n");
}

// Clients of a few addresses that take every connection they can get: each
// socket connects, sends its opening bytes, reads what comes, and connects
// again at once when the server closes or refuses it, until stopped or out
// of connects or time.
class Flood
{
public:
    Flood(quint16 port, const QList<QByteArray>& from, int socketsPerAddress, const QByteArray& opening,
        int maxConnects, int maxMs)
        : port(port)
        , opening(opening)
        , maxConnects(maxConnects)
        , maxMs(maxMs)
    {
        for (const QByteArray& address : from) {
            for (int i = 0; i < socketsPerAddress; ++i)
                sockets.push_back({ -1, address, false });
        }
    }
    ~Flood() { stop(); }
    void start()
    {
        worker = std::thread([this] { run(); });
    }
    void stop()
    {
        stopped = true;
        if (worker.joinable()) worker.join();
    }
    // It ran out of connects or time: it no longer reconnects.
    bool spent() const { return ended; }

    std::atomic<int> connects { 0 };

private:
    struct Socket
    {
        int fd;
        QByteArray from;
        bool opened; // its opening bytes are sent
    };

    void open(Socket& socket)
    {
        if (socket.fd >= 0) ::close(socket.fd);
        socket.opened = false;
        socket.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (socket.fd < 0) return;
        sockaddr_in local {};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, socket.from.constData(), &local.sin_addr);
        sockaddr_in server {};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        ::bind(socket.fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        ::connect(socket.fd, reinterpret_cast<sockaddr*>(&server), sizeof server);
        ++connects;
    }
    void run()
    {
        QElapsedTimer clock;
        clock.start();
        for (Socket& socket : sockets)
            open(socket);
        std::vector<pollfd> waits(sockets.size());
        while (!stopped) {
            if (connects >= maxConnects || clock.elapsed() > maxMs) {
                ended = true;
                break;
            }
            for (size_t i = 0; i < sockets.size(); ++i)
                waits[i] = { sockets[i].fd, short(POLLIN | (sockets[i].opened ? 0 : POLLOUT)), 0 };
            if (::poll(waits.data(), waits.size(), 10) <= 0) continue;
            for (size_t i = 0; i < sockets.size(); ++i) {
                Socket& socket = sockets[i];
                const short got = waits[i].revents;
                if (got & (POLLIN | POLLHUP | POLLERR)) {
                    char buffer[4096];
                    const ssize_t n = ::recv(socket.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) open(socket);
                } else if ((got & POLLOUT) && !socket.opened) {
                    if (!opening.isEmpty())
                        ::send(socket.fd, opening.constData(), size_t(opening.size()),
                            MSG_DONTWAIT | MSG_NOSIGNAL);
                    socket.opened = true;
                }
            }
        }
        // What is open stays open until the test stops the flood.
        while (!stopped)
            QThread::msleep(5);
        for (Socket& socket : sockets) {
            if (socket.fd >= 0) ::close(socket.fd);
        }
    }

    const quint16 port;
    const QByteArray opening;
    const int maxConnects;
    const int maxMs;
    std::vector<Socket> sockets;
    std::atomic<bool> stopped { false };
    std::atomic<bool> ended { false };
    std::thread worker;
};

// Until a client's late head is due: delayMs after its connect, and, while a
// flood runs, once the flood has connected more than connects times since
// before. A loaded machine runs the flood slower, not the client faster: the
// head still comes late to as many of the flood's connects.
bool WaitForLateHead(
    const QElapsedTimer& sinceConnect, int delayMs, const Flood* flood, int before, int connects)
{
    return WaitFor(
        [&] { return sinceConnect.elapsed() >= delayMs && (!flood || flood->connects - before > connects); });
}

} // namespace

TEST(RestHttpLayer, AFullServerTakesItsRoomFromTheAddressThatHoldsTheMost)
{
    // The clients come in turn and each is on the server before the next;
    // then a newcomer comes. Which of them makes room for it, if any?
    enum Kind
    {
        Silent, // connected, nothing sent
        Held, // an authenticated request that runs on
    };
    struct Holder
    {
        const char* from;
        Kind kind;
    };
    struct Case
    {
        const char* name;
        QList<Holder> holders; // fill the server
        const char* newcomer;
        int closed; // of the holders; -1: none, the newcomer is refused
        bool mapped = false;
    };
    const QList<Case> cases {
        { "the oldest of the address that holds the most, not the oldest of all",
            { { "127.0.0.4", Silent }, { "127.0.0.2", Silent }, { "127.0.0.2", Silent },
                { "127.0.0.2", Silent } },
            "127.0.0.5", 1 },
        { "the same through IPv4-mapped peers",
            { { "127.0.0.4", Silent }, { "127.0.0.2", Silent }, { "127.0.0.2", Silent },
                { "127.0.0.2", Silent } },
            "127.0.0.5", 1, true },
        { "a newcomer of the address that holds the most is refused",
            { { "127.0.0.4", Silent }, { "127.0.0.2", Silent }, { "127.0.0.2", Silent },
                { "127.0.0.3", Silent } },
            "127.0.0.2", -1 },
        { "a program on this computer, holding the most, gives its own",
            { { "127.0.0.4", Silent }, { "127.0.0.1", Silent }, { "127.0.0.1", Silent },
                { "127.0.0.3", Silent } },
            "127.0.0.1", 1 },
        { "between addresses that hold as many, the oldest: here the newcomer's own",
            { { "127.0.0.3", Silent }, { "127.0.0.2", Silent }, { "127.0.0.2", Silent },
                { "127.0.0.3", Silent } },
            "127.0.0.3", 0 },
        { "between addresses that hold as many, the oldest: here the other's",
            { { "127.0.0.2", Silent }, { "127.0.0.3", Silent }, { "127.0.0.3", Silent },
                { "127.0.0.2", Silent } },
            "127.0.0.3", 0 },
        { "the address that holds the most serves authenticated requests only: the next",
            { { "127.0.0.4", Silent }, { "127.0.0.2", Held }, { "127.0.0.2", Held }, { "127.0.0.2", Held },
                { "127.0.0.3", Silent }, { "127.0.0.3", Silent } },
            "127.0.0.5", 4 },
        { "authenticated requests do not count for their address: the one with more without a token gives",
            { { "127.0.0.3", Silent }, { "127.0.0.3", Silent }, { "127.0.0.2", Held }, { "127.0.0.2", Held },
                { "127.0.0.2", Silent } },
            "127.0.0.5", 0 },
        { "nor against a newcomer of their address",
            { { "127.0.0.3", Silent }, { "127.0.0.4", Silent }, { "127.0.0.2", Held },
                { "127.0.0.2", Held } },
            "127.0.0.2", 0 },
        { "nothing but authenticated requests",
            { { "127.0.0.2", Held }, { "127.0.0.2", Held }, { "127.0.0.3", Held } }, "127.0.0.5", -1 },
        { "a new connection of an address that serves authenticated requests is spared: the next",
            { { "127.0.0.2", Held }, { "127.0.0.2", Silent }, { "127.0.0.3", Silent } }, "127.0.0.4", 2 },
        { "nor for a newcomer of its own address",
            { { "127.0.0.2", Held }, { "127.0.0.2", Silent }, { "127.0.0.3", Silent } }, "127.0.0.2", 2 },
        { "refused when nothing else could make room",
            { { "127.0.0.2", Held }, { "127.0.0.2", Silent }, { "127.0.0.3", Held } }, "127.0.0.4", -1 },
        { "a program on this computer gives up its own all the same",
            { { "127.0.0.1", Held }, { "127.0.0.1", Silent }, { "127.0.0.3", Held } }, "127.0.0.1", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int cap = int(c.holders.size());
        // The silent holders wait for their first head all along.
        LayerServer server(OnlyTheCapMakesRoom(cap, 120000),
            c.mapped ? DualStackAny : QHostAddress(QHostAddress::LocalHost));
        server.onlyFirstLoopbackIsLocal();
        std::vector<std::unique_ptr<RawClient>> holders;
        int held = 0;
        for (const Holder& holder : c.holders) {
            holders.push_back(std::make_unique<RawClient>(server.port(), holder.from));
            ASSERT_TRUE(holders.back()->connected);
            if (holder.kind == Held) {
                ASSERT_TRUE(holders.back()->send(HeldByThePhone()));
                ++held;
            }
            ASSERT_TRUE(WaitFor(
                [&] { return server.connections() == int(holders.size()) && server.heldCount() == held; }));
        }

        RawClient newcomer(server.port(), c.newcomer);
        ASSERT_TRUE(newcomer.send(Get("/")));
        const QByteArray answer = newcomer.response(10000);
        if (c.closed < 0) {
            EXPECT_EQ(StatusOf(answer), 503);
        } else {
            EXPECT_EQ(StatusOf(answer), 200);
            EXPECT_TRUE(holders.at(c.closed)->closedWithin(5000));
        }
        // Room is made before the newcomer is read: the others are still
        // open once it has its answer.
        for (int i = 0; i < cap; ++i) {
            if (i != c.closed) {
                EXPECT_FALSE(holders.at(i)->closedWithin(1)) << "holder " << i;
            }
        }
        EXPECT_EQ(server.heldCount(), held);
        server.release();
        for (int i = 0; i < cap; ++i) {
            if (c.holders.at(i).kind == Held) {
                EXPECT_EQ(BodyOf(holders.at(i)->response()), "released");
            }
        }
    }
}

TEST(RestHttpLayer, APairedClientsNewConnectionIsSparedUntilItsHeadComesOrItsTimeIsUp)
{
    // A full server: a paired client's request that runs on, its new
    // connection whose head has not come, and a request of another address
    // that runs on. Newcomers of a third address are refused until the new
    // connection has sent its head or has waited out its time.
    const int graceMs = 400;
    for (const bool headComes : { true, false }) {
        SCOPED_TRACE(headComes ? "the head comes" : "the time is up");
        LayerServer server(OnlyTheCapMakesRoom(3, graceMs));
        server.onlyFirstLoopbackIsLocal();
        RawClient paired(server.port(), "127.0.0.2");
        ASSERT_TRUE(paired.send(HeldByThePhone()));
        ASSERT_TRUE(WaitFor([&] { return server.heldCount() == 1; }));
        QElapsedTimer since;
        since.start();
        RawClient fresh(server.port(), "127.0.0.2");
        RawClient other(server.port(), "127.0.0.3");
        ASSERT_TRUE(other.send(HeldByThePhone()));
        ASSERT_TRUE(WaitFor([&] { return server.connections() == 3 && server.heldCount() == 2; }));
        const auto newcomer = [&] {
            RawClient client(server.port(), "127.0.0.4");
            return client.send(Get("/")) ? StatusOf(client.response(10000)) : 0;
        };
        EXPECT_EQ(newcomer(), 503);
        EXPECT_FALSE(fresh.closedWithin(1));
        if (headComes) {
            ASSERT_TRUE(fresh.send(Get("/")));
            EXPECT_EQ(StatusOf(fresh.response()), 200);
            EXPECT_EQ(newcomer(), 200);
        } else {
            EXPECT_TRUE(WaitFor([&] { return newcomer() == 200; }));
            // The server reads the time as each newcomer comes, not from a
            // timer that may fire early.
            EXPECT_GE(since.elapsed(), graceMs);
        }
        EXPECT_TRUE(fresh.closedWithin(5000));
        EXPECT_FALSE(paired.closedWithin(1));
        EXPECT_FALSE(other.closedWithin(1));
        server.release();
    }
}

TEST(RestHttpLayer, AClientWhoseRequestComesLateIsServedThroughAReconnectingFlood)
{
    // Two addresses take every connection of a small server and reconnect as
    // fast as they can whenever they are dropped; a client of a third
    // address opens a connection and sends its request only some time
    // later, as a phone does after a lost segment or while its radio wakes.
    const int cap = 8;
    struct Case
    {
        const char* name;
        QByteArray opening; // what each flooding connection sends
        int delayMs; // from the client's connect to its request
        bool mapped = false;
        int authenticated = 0; // requests of a fourth address that run on
    };
    const QByteArray unfinished = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a";
    const QList<Case> cases {
        { "silent, 200 ms", {}, 200 },
        { "silent, 500 ms", {}, 500 },
        { "unfinished heads, 200 ms", unfinished, 200 },
        { "unfinished heads, 500 ms", unfinished, 500 },
        { "a request each, then kept alive, 500 ms", Get("/"), 500 },
        { "silent, IPv4-mapped peers, 500 ms", {}, 500, true },
        { "silent, beside an address that holds more in authenticated requests, 500 ms", {}, 500, false, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerServer server(
            OnlyTheCapMakesRoom(cap), c.mapped ? DualStackAny : QHostAddress(QHostAddress::LocalHost));
        server.onlyFirstLoopbackIsLocal();
        std::vector<std::unique_ptr<RawClient>> authenticated;
        for (int i = 0; i < c.authenticated; ++i) {
            authenticated.push_back(std::make_unique<RawClient>(server.port(), "127.0.0.5"));
            ASSERT_TRUE(authenticated.back()->send(HeldByThePhone()));
        }
        ASSERT_TRUE(WaitFor([&] { return server.heldCount() == c.authenticated; }));

        Flood flood(server.port(), { "127.0.0.2", "127.0.0.3" }, cap, c.opening, 200000, 30000);
        flood.start();
        // Full, and dropping the flood's connections for its own.
        ASSERT_TRUE(WaitFor([&] { return server.connections() == cap && flood.connects > 4 * cap; }));

        RawClient phone(server.port(), "127.0.0.4");
        ASSERT_TRUE(phone.connected);
        QElapsedTimer sinceConnect;
        sinceConnect.start();
        const int before = flood.connects;
        ASSERT_TRUE(WaitForLateHead(sinceConnect, c.delayMs, &flood, before, 4 * cap));
        ASSERT_TRUE(phone.send(Get("/")));
        const QByteArray answer = phone.response(10000);
        EXPECT_EQ(StatusOf(answer), 200);
        EXPECT_EQ(BodyOf(answer), Page);
        // The flood went on all the while, enough to have turned the whole
        // server over several times.
        EXPECT_FALSE(flood.spent());
        EXPECT_GT(flood.connects - before, 4 * cap);
        flood.stop();

        EXPECT_EQ(server.heldCount(), c.authenticated);
        server.release();
        for (auto& client : authenticated)
            EXPECT_EQ(BodyOf(client->response()), "released");
    }
}

TEST(RestHttpLayer, APairedClientsStopIsAnsweredThroughOneConnectionOnEachOfManyAddresses)
{
    // A paired client holds its event stream and a kept-alive poll, both
    // authenticated; every other address holds one connection that sends
    // nothing, and with churn reconnects at once whenever it is closed or
    // refused. Each Stop of the client comes on a new connection, its head
    // some time after the connect.
    struct Case
    {
        const char* name;
        int cap;
        bool reconnecting;
        int delayMs; // from the connect to the head
    };
    const QList<Case> cases {
        { "62 silent addresses, cap 64", 64, false, 0 },
        { "62 silent addresses, cap 8", 8, false, 0 },
        { "62 silent addresses, cap 8, head 500 ms late", 8, false, 500 },
        { "64 reconnecting addresses, cap 64, head 200 ms late", 64, true, 200 },
        { "64 reconnecting addresses, cap 64, head 500 ms late", 64, true, 500 },
        { "64 reconnecting addresses, cap 8, head 200 ms late", 8, true, 200 },
        { "64 reconnecting addresses, cap 8, head 500 ms late", 8, true, 500 },
        { "64 reconnecting addresses, cap 8, head 2 s late", 8, true, 2000 },
    };
    const char* const client = "127.0.1.1";
    const QByteArray token = "Authorization: Bearer phone\r\n";
    const QByteArray stop
        = "POST /api/job/stop HTTP/1.1\r\nHost: 127.0.0.1\r\n" + token + "Content-Length: 0\r\n\r\n";
    const int tries = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerServer server(OnlyTheCapMakesRoom(c.cap));
        server.onlyFirstLoopbackIsLocal();
        RawClient stream(server.port(), client);
        ASSERT_TRUE(stream.send(Get("/events", token)));
        QByteArray opened;
        ASSERT_TRUE(WaitFor([&] { return (opened += stream.read(50)).contains(":connected"); }));
        RawClient poll(server.port(), client);
        ASSERT_TRUE(poll.send(Get("/count", token)));
        ASSERT_EQ(StatusOf(poll.response()), 200);

        QList<QByteArray> crowd;
        for (int i = 0; i < (c.reconnecting ? 64 : 62); ++i)
            crowd.push_back("127.0.0." + QByteArray::number(i + 2));
        std::vector<std::unique_ptr<RawClient>> silent;
        Flood flood(server.port(), c.reconnecting ? crowd : QList<QByteArray>(), 1, {}, 2000000, 60000);
        if (c.reconnecting) {
            flood.start();
            ASSERT_TRUE(WaitFor([&] { return server.connections() == c.cap && flood.connects > 4 * c.cap; }));
        } else {
            for (const QByteArray& from : crowd)
                silent.push_back(std::make_unique<RawClient>(server.port(), from.constData()));
            ASSERT_TRUE(WaitFor([&] { return server.connections() == c.cap; }));
        }

        for (int i = 0; i < tries; ++i) {
            SCOPED_TRACE(i);
            RawClient stopping(server.port(), client);
            ASSERT_TRUE(stopping.connected);
            QElapsedTimer sinceConnect;
            sinceConnect.start();
            const int before = flood.connects;
            ASSERT_TRUE(WaitForLateHead(
                sinceConnect, c.delayMs, c.reconnecting ? &flood : nullptr, before, 4 * c.cap));
            ASSERT_TRUE(stopping.send(stop));
            const QByteArray answer = stopping.response(10000);
            EXPECT_EQ(StatusOf(answer), 200);
            EXPECT_EQ(BodyOf(answer), "ok");
            if (c.reconnecting) {
                // The crowd went on connecting all the while, several times
                // as often as the server has room.
                EXPECT_FALSE(flood.spent());
                EXPECT_GT(flood.connects - before, 4 * c.cap);
            }
            EXPECT_LE(server.connections(), c.cap);
        }
        // Neither the stream nor the kept-alive poll was given up.
        EXPECT_FALSE(stream.closedWithin(1));
        ASSERT_TRUE(poll.send(Get("/count", token)));
        EXPECT_EQ(StatusOf(poll.response()), 200);
        flood.stop();
    }
}
