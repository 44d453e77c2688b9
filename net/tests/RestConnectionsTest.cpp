// The HTTP layer of the REST servers as a crowd of clients meets it: caps per
// server and per client address, time-outs for heads, bodies and idle
// connections, keep-alive and its end, and bodies refused on their head
// before any of them is read. Clients are plain sockets from several
// loopback addresses, each a peer of its own.

#include "net/tests/RestTestSupport.h"

#include "net/rest/RestBridge.h"
#include "net/rest/RestUploadStore.h"
#include "net/rest/http/RestHttpServer.h"

#include <QDir>

namespace {

// Auth() makes its tokens from this secret and Paired() grants it to the server. Both sides must
// use the same one, or the requests meant to pass would be refused.
const QString Secret = QStringLiteral("pendant-secret");

// Builds a GET head without a body. What is passed as extra must be whole header lines, each with
// its own CRLF, since the blank line that ends the head follows it directly.
QByteArray Get(const QByteArray& path, const QByteArray& extra = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// Gives a complete header line with its CRLF, ready to be joined into a head. The token is
// computed from the time of the call, so it should be sent soon after it is made.
QByteArray Auth()
{
    return "Authorization: Bearer " + RestMinuteToken(Secret, QDateTime::currentSecsSinceEpoch()) + "\r\n";
}

// Has the shape of a set-up step for RunningServer, so that it can be passed as it is or called
// from a longer one.
void Paired(RestServer& server)
{
    server.setAppAuths(PendantGrant(Secret));
}

// Only 127.0.0.1 is this computer: the other loopback addresses stand for
// clients elsewhere on the network.
bool OnlyFirstLoopback(const QHostAddress& address)
{
    return address == QHostAddress(QStringLiteral("127.0.0.1"));
}

// Fast time-outs, so that the tests wait in milliseconds.
std::function<void(RestServer&)> Quick(int headMs, int idleMs)
{
    // The times are captured by value because the returned function runs after Quick has returned.
    // The head time also serves as the limit for a stalled body: Quick(400, 800) gives heads and
    // bodies 400 ms and idle connections 800 ms.
    return [headMs, idleMs](RestServer& server) {
        Paired(server);
        server.httpLimits().headTimeoutMs = headMs;
        server.httpLimits().idleTimeoutMs = idleMs;
        server.httpLimits().bodyStallTimeoutMs = headMs;
    };
}

// Polls every 10 ms and sleeps in between without running this thread's event loop. A condition
// that needs a signal delivered to this thread would never come true here; such a wait has to
// process events itself.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Asked before the clock is looked at, so a condition that already holds passes whatever
        // the time-out.
        if (done()) return true;
        if (clock.elapsed() > timeoutMs) return false;
        QThread::msleep(10);
    }
}

} // namespace

TEST(RestConnections, AThousandIdleConnectionsAreCappedAndClosedWhileOthersAreServed)
{
    RestBridge bridge;
    // The head time outlasts the crowd's arrival, so that the caps are what
    // is seen first.
    RunningServer pendant(RestServerKind::Pendant, &bridge, [](RestServer& s) {
        // Quick only returns a function; the second pair of brackets applies it to this server.
        Quick(8000, 8000)(s);
        s.isLocalClient = OnlyFirstLoopback;
    });
    RunningServer appApi(RestServerKind::AppApi, &bridge);
    // Taken once both servers are up, so that their own descriptors do not count in the
    // differences below.
    const int before = OpenDescriptors();

    // Ten peers of a hundred silent connections each.
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int peer = 0; peer < 10; ++peer) {
        const QByteArray from = "127.0.0." + QByteArray::number(peer + 2);
        for (int i = 0; i < 100; ++i)
            crowd.push_back(std::make_unique<RawClient>(pendant.port(), from.constData()));
    }
    // The system completes a connection while it still waits to be accepted, so this holds for the
    // clients that are about to be refused as well.
    ASSERT_TRUE(std::all_of(crowd.cbegin(), crowd.cend(), [](const auto& c) { return c->connected; }));
    // Quick changes time-outs only, so the caps can be read from a default set of limits.
    const RestHttpLimits limits;
    // The server keeps no more than its caps; each peer gets its share.
    ASSERT_TRUE(WaitFor([&] { return pendant.call([&] { return pendant->connectionCount(); }) > 0; }));
    EXPECT_LE(pendant.call([&] { return pendant->connectionCount(); }), limits.maxConnections);
    // The crowd's own 1000 sockets, the server's capped ones, and a little more.
    EXPECT_LT(OpenDescriptors() - before, 1000 + limits.maxConnections + 20);

    // Meanwhile this computer's own client and the other server still get answers.
    const CurlReply version = RunCurl({ appApi.url("/api/version") });
    EXPECT_EQ(version.status, 200);
    RawClient other(pendant.port(), "127.0.0.1");
    ASSERT_TRUE(other.send(Get("/api/version")));
    EXPECT_EQ(StatusOf(other.response()), 200);

    // Over its peer's cap a connection is answered 503 and closed at once;
    // over the server's, the one waiting longest makes room. The others
    // hear nothing.
    int refused = 0;
    // A client that heard nothing within the short wait has no 503 to show and is not counted.
    for (auto& client : crowd) {
        if (StatusOf(client->read(20)) == 503) ++refused;
    }
    // Ten peers can hold at most ten shares at a time. Were the share 20, at least 1000 - 200 =
    // 800 clients would have to be refused.
    EXPECT_GE(refused, 1000 - 10 * limits.maxConnectionsPerPeer);
    // The silent ones go once the head time is up.
    QElapsedTimer clock;
    // One clock runs for the whole crowd: 12 seconds are shared, not given to each client. After
    // 11900 ms the next client gets 100 ms; once the time is used up, each one left gets 1 ms,
    // never zero or less.
    clock.start();
    for (auto& client : crowd)
        EXPECT_TRUE(client->closedWithin(int(std::max<qint64>(1, 12000 - clock.elapsed()))));
    EXPECT_TRUE(WaitFor([&] { return pendant.call([&] { return pendant->connectionCount(); }) <= 1; }));
    // The clients' ends are descriptors of this process too and must go before the count can come
    // back near its start. The margin leaves room for the connection still open.
    crowd.clear();
    EXPECT_LT(OpenDescriptors() - before, 20);
}

TEST(RestConnections, OnePeerCannotTakeTheSlotsOfAnother)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, [](RestServer& s) {
        Quick(5000, 5000)(s);
        s.isLocalClient = OnlyFirstLoopback;
    });
    const RestHttpLimits limits;
    // Holding the clients here keeps their sockets open, and so their slots taken, until the test
    // ends.
    std::vector<std::unique_ptr<RawClient>> greedy;
    for (int i = 0; i < limits.maxConnectionsPerPeer; ++i)
        greedy.push_back(std::make_unique<RawClient>(server.port(), "127.0.0.5"));
    // Waits for exactly the full share. If the extra client came while earlier ones were still
    // waiting to be accepted, it would not be certain which of them is refused.
    ASSERT_TRUE(WaitFor([&] {
        return server.call([&] { return server->connectionCount(); }) == limits.maxConnectionsPerPeer;
    }));
    // Sends no request: the refusal has to come on connecting alone.
    RawClient oneTooMany(server.port(), "127.0.0.5");
    const QByteArray answer = oneTooMany.response();
    EXPECT_EQ(StatusOf(answer), 503);
    EXPECT_TRUE(answer.endsWith(R"({"error":"Too many connections"})"));
    EXPECT_TRUE(oneTooMany.closedWithin(1000));

    // Asks while the first peer still holds its whole share, so the answer shows that the shares
    // are counted apart.
    RawClient neighbour(server.port(), "127.0.0.6");
    ASSERT_TRUE(neighbour.send(Get("/")));
    EXPECT_EQ(StatusOf(neighbour.response()), 200);
}

TEST(RestConnections, KeepAliveConnectionCloseAndHttp10)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, Quick(5000, 5000));
    // Each case gets a connection of its own, since some of them end with the server closing it.
    struct Case
    {
        const char* name;
        QByteArray request;
        bool kept;
    };
    const QList<Case> cases {
        { "1.1 keeps", Get("/api/version"), true },
        { "1.1 with close", Get("/api/version", "Connection: close\r\n"), false },
        { "1.0 closes", "GET /api/version HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", false },
        { "1.0 asking to keep",
            "GET /api/version HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: Keep-Alive\r\n\r\n", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.port());
        ASSERT_TRUE(client.send(c.request));
        const QByteArray first = client.response();
        EXPECT_EQ(StatusOf(first), 200);
        // The header must be there exactly when the connection is not kept; announcing a close and
        // staying open fails, and so does closing unannounced.
        EXPECT_EQ(first.contains("Connection: close\r\n"), !c.kept);
        if (c.kept) {
            // Two requests in one go: both are answered in order.
            ASSERT_TRUE(client.send(Get("/api/version") + Get("/api/status", Auth())));
            // Relies on response() taking one answer at a time and leaving the second for the next
            // call.
            EXPECT_EQ(StatusOf(client.response()), 200);
            EXPECT_EQ(StatusOf(client.response()), 200);
            // A look of 200 ms stays far below the idle time of 5000 ms, so a close seen here
            // could not be put down to that time-out.
            EXPECT_FALSE(client.closedWithin(200));
        } else {
            EXPECT_TRUE(client.closedWithin(2000));
        }
    }
}

TEST(RestConnections, UnfinishedHeadsIdleConnectionsAndStalledBodiesTimeOut)
{
    RestBridge bridge;
    // The two times differ on purpose, so that the idle case below can tell which of them closed
    // the connection.
    RunningServer server(RestServerKind::Pendant, &bridge, Quick(400, 800));
    {
        RawClient half(server.port());
        // Breaks off inside the Host line, so the blank line that would complete the head never
        // comes.
        ASSERT_TRUE(half.send("GET /api/version HTTP/1.1\r\nHost: 127.0"));
        const QByteArray answer = half.response(3000);
        EXPECT_EQ(StatusOf(answer), 408);
        EXPECT_TRUE(half.closedWithin(1000));
    }
    {
        // Kept alive, then nothing more: closed after the idle time, not the head time.
        RawClient idle(server.port());
        ASSERT_TRUE(idle.send(Get("/api/version")));
        EXPECT_EQ(StatusOf(idle.response()), 200);
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(idle.closedWithin(3000));
        // 600 lies between the two times: a close after the head time would come at about 400 ms
        // and fail. It is less than 800 because this clock starts only when the answer has been
        // read, a little after the server began to count.
        EXPECT_GE(clock.elapsed(), 600);
    }
    {
        RawClient stalled(server.port());
        // Announces 40 bytes and sends 5. The token is valid, so that the request gets as far as
        // waiting for its body and ends in 408, not 401.
        ASSERT_TRUE(stalled.send("PUT /api/jog/settings HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Auth()
            + "Content-Length: 40\r\n\r\n{\"xy_"));
        EXPECT_EQ(StatusOf(stalled.response(3000)), 408);
        EXPECT_TRUE(stalled.closedWithin(3000));
    }
}

TEST(RestConnections, MalformedHeadsAreRefusedAndTheirConnectionsClosed)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, Paired);
    struct Case
    {
        const char* name;
        QByteArray request;
        int status;
    };
    // None of these carries a token, yet the jog requests expect 411 or 400 and not 401: the form
    // of the head is judged before authorisation.
    const QList<Case> cases {
        { "a head too long",
            "GET /api/version HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Fill: " + QByteArray(20000, 'a') + "\r\n\r\n",
            431 },
        { "chunked",
            "POST /api/jog HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411 },
        { "two lengths",
            "POST /api/jog HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
            400 },
        { "a length that is no number",
            "POST /api/jog HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -1\r\n\r\n", 400 },
        { "a folded header", "GET /api/version HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: b\r\n c\r\n\r\n", 400 },
        { "no version", "GET /api/version\r\nHost: 127.0.0.1\r\n\r\n", 400 },
        { "HTTP/2", "GET /api/version HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n", 505 },
        { "a target that is no path", "GET api/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400 },
        { "an absolute target of another scheme",
            "GET https://127.0.0.1/api/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400 },
        { "an absolute target with user information",
            "GET http://user@127.0.0.1/api/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.port());
        ASSERT_TRUE(client.send(c.request));
        EXPECT_EQ(StatusOf(client.response()), c.status);
        // After a malformed head nobody can tell where a next request would begin, so the
        // connection must not be used again.
        EXPECT_TRUE(client.closedWithin(3000));
    }
}

TEST(RestConnections, AHeaderThatMayComeOnceIsRefusedTwice)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, Paired);
    int pairings = 0;
    // With the server as context object, the counter is raised in the server's thread. That is why
    // it is read through call() further down and not directly.
    QObject::connect(server.get(), &RestServer::bindRequested, server.get(), [&] { ++pairings; });
    // The port is the one the server was given at its start, so this origin has to be put together
    // at run time to match.
    const QByteArray own = "http://127.0.0.1:" + QByteArray::number(server.port());
    struct Case
    {
        const char* name;
        QByteArray request;
    };
    // Two equal values are refused like two different ones: what counts is that the header came
    // twice, not that the values disagree. The order of the values and the letter case of the
    // names make no difference either.
    const QList<Case> cases {
        { "two hosts, ours first",
            "GET /api/version HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: attacker.example\r\n\r\n" },
        { "two hosts in other letter cases",
            "GET /api/version HTTP/1.1\r\nhost: attacker.example\r\nHOST: 127.0.0.1\r\n\r\n" },
        { "two origins, ours first",
            "POST /api/bind HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + own
                + "\r\nOrigin: http://attacker.example\r\nContent-Length: 0\r\n\r\n" },
        { "two origins, the same",
            "POST /api/bind HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + own + "\r\nOrigin: " + own
                + "\r\nContent-Length: 0\r\n\r\n" },
        { "two authorizations",
            "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Auth()
                + "Authorization: Bearer nothing\r\n\r\n" },
        { "two lengths, the same",
            "POST /api/jog HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Auth()
                + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.port());
        ASSERT_TRUE(client.send(c.request));
        const QByteArray answer = client.response();
        EXPECT_EQ(StatusOf(answer), 400);
        // Only the start of the message is compared, since one text has to fit several different
        // headers.
        EXPECT_TRUE(answer.contains(R"({"error":"More than one )")) << answer.toStdString();
        EXPECT_TRUE(answer.contains("Connection: close\r\n"));
        EXPECT_TRUE(client.closedWithin(3000));
    }
    // Two of the cases went to /api/bind; neither may have got as far as asking for a pairing.
    EXPECT_EQ(server.call([&] { return pairings; }), 0);
    // Each alone passes.
    RawClient client(server.port());
    // The counterpart to the zero above: the same request with a single Origin does raise the
    // signal, so the zero did not come from a counter that never works.
    ASSERT_TRUE(client.send(
        "POST /api/bind HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + own + "\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_EQ(StatusOf(client.response()), 200);
    EXPECT_EQ(server.call([&] { return pairings; }), 1);
}

TEST(RestConnections, AnAbsoluteTargetIsAnsweredWhenItsAuthorityIsOurs)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, Paired);
    const QByteArray port = QByteArray::number(server.port());
    struct Case
    {
        const char* name;
        QByteArray target;
        QByteArray host;
        int status;
    };
    // The fourth and fifth cases mirror each other. With our authority in the target a foreign
    // Host still gives 200; with a foreign authority our own Host does not help and gives 403. The
    // port is part of the authority, so port 1 is refused too.
    const QList<Case> cases {
        { "ours", "http://127.0.0.1:" + port + "/api/version", "127.0.0.1:" + port, 200 },
        { "ours, the scheme in capitals", "HTTP://localhost:" + port + "/api/version", "localhost:" + port,
            200 },
        { "ours with a query", "http://127.0.0.1:" + port + "/api/status?x=1", "127.0.0.1:" + port, 200 },
        // The target names the server; a Host beside it does not count.
        { "ours, another host", "http://127.0.0.1:" + port + "/api/version", "attacker.example", 200 },
        { "another authority, our host", "http://attacker.example:" + port + "/api/version",
            "127.0.0.1:" + port, 403 },
        { "another port", "http://127.0.0.1:1/api/version", "127.0.0.1:" + port, 403 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.port());
        // Every case carries a valid token, so a 403 can only be about the target.
        ASSERT_TRUE(
            client.send("GET " + c.target + " HTTP/1.1\r\nHost: " + c.host + "\r\n" + Auth() + "\r\n"));
        const QByteArray answer = client.response();
        EXPECT_EQ(StatusOf(answer), c.status) << answer.toStdString();
        if (c.status == 403) {
            EXPECT_TRUE(answer.endsWith(R"({"error":"Forbidden"})"));
        }
    }
    // The path of an absolute target is what a one-time token is made for.
    RawClient client(server.port());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The method and the bare path go into the token, while the request line below names the full
    // address. The token matches only if the server takes the path out of the target before
    // checking.
    const QByteArray token = MakeRestOneTimeToken(Secret, now, "0123456789abcdef", "GET", "/api/status");
    ASSERT_TRUE(client.send("GET http://127.0.0.1:" + port + "/api/status HTTP/1.1\r\nHost: 127.0.0.1:" + port
        + "\r\nAuthorization: Bearer " + token + "\r\n\r\n"));
    EXPECT_EQ(StatusOf(client.response()), 200);
}

TEST(RestConnections, ABodyOverItsLimitOrWithoutAuthorisationIsRefusedBeforeItIsRead)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, [](RestServer& s) {
        Paired(s);
        s.isLocalClient = [](const QHostAddress& address) { return address == QHostAddress("127.0.0.1"); };
    });
    // 100 << 20 is 104857600 bytes. ALargeUploadGoesToDiskAsItArrives has an upload of this size
    // accepted, so for uploads it is the missing token that is refused here and not the length.
    const QByteArray hundredMiB = QByteArray::number(qint64(100) << 20);
    struct Case
    {
        const char* name;
        const char* from;
        QByteArray head;
        int status;
    };
    // The statuses also show the order of the checks: an unknown route gives 404 without a token,
    // a missing token gives 401, and the size is judged only for authorised requests. The limit
    // depends on the route, as a jog is refused at a length an upload may have.
    const QList<Case> cases {
        { "an upload without a token", "127.0.0.1",
            "POST /api/file/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + hundredMiB + "\r\n\r\n",
            401 },
        { "an upload from another computer without a one-time token", "127.0.0.7",
            "POST /api/file/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Auth() + "Content-Length: " + hundredMiB
                + "\r\n\r\n",
            401 },
        { "a jog of a hundred megabytes", "127.0.0.1",
            "POST /api/jog HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Auth() + "Content-Length: " + hundredMiB
                + "\r\n\r\n",
            413 },
        { "an upload over its limit", "127.0.0.1",
            "POST /api/file/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Auth()
                + "Content-Length: " + QByteArray::number(RestServer::UploadLimit + 1) + "\r\n\r\n",
            413 },
        { "a route that is not there", "127.0.0.1",
            "POST /api/nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + hundredMiB + "\r\n\r\n",
            404 },
    };
    const QDir store(RestUploadStore::instance().root());
    const qsizetype foldersBefore = store.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 heldBefore = HeldMemoryKiB();
        RawClient client(server.port(), c.from);
        // The answer comes on the head alone: not a byte of the body was sent.
        ASSERT_TRUE(client.send(c.head));
        EXPECT_EQ(StatusOf(client.response(3000)), c.status);
        // A client that sends the body regardless has a little of it read
        // and dropped, then is cut off: the server takes no hundred megabytes.
        const QByteArray megabyte(1 << 20, 'x');
        int sent = 0;
        // Stops at the announced 100 MiB, or earlier when sending fails because the server has
        // closed. A few megabytes may still go out, since the socket buffers take them before the
        // close is noticed.
        while (sent < 100 && client.send(megabyte))
            ++sent;
        EXPECT_LT(sent, 16);
        // Counted in KiB, so the bound is 16 MiB. The client's own block of 1 MiB was made after
        // the first measurement and is part of the difference.
        EXPECT_LT(HeldMemoryKiB() - heldBefore, 16 * 1024);
        EXPECT_TRUE(client.closedWithin(5000));
    }
    // A refused upload must not even have had its folder made.
    EXPECT_EQ(store.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), foldersBefore);
    // The server answers on.
    RawClient after(server.port());
    ASSERT_TRUE(after.send(Get("/api/version")));
    EXPECT_EQ(StatusOf(after.response()), 200);
}

TEST(RestConnections, ALargeUploadGoesToDiskAsItArrives)
{
    RestBridge bridge;
    QString imported;
    // -1 stands for not imported yet, which a size of 0 could not, as an empty file has that size.
    // The wait at the end depends on it.
    qint64 importedSize = -1;
    // Looked at while the window would import it: the folder goes afterwards.
    QObject::connect(&bridge, &RestBridge::importFileFromRest, &bridge, [&](const QString& path) {
        imported = path;
        importedSize = QFileInfo(path).size();
    });
    RunningServer server(RestServerKind::Pendant, &bridge, Paired);
    const qint64 size = qint64(100) << 20;
    const qint64 heldBefore = HeldMemoryKiB();
    RawClient client(server.port());
    ASSERT_TRUE(client.send("POST /api/file/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Auth()
        + "X-Filename: big.svg\r\nExpect: 100-continue\r\nContent-Length: " + QByteArray::number(size)
        + "\r\n\r\n"));
    // The client holds the body back until this interim answer. It is taken with read(), and the
    // final answer is left for response() after the last byte.
    EXPECT_EQ(StatusOf(client.read(3000)), 100);
    const QByteArray megabyte(1 << 20, 'x');
    // One megabyte short of the announced length, so the upload is still under way when the memory
    // is measured.
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE(client.send(megabyte));
    // 99 MiB are in; the server holds none of them.
    QThread::msleep(100);
    EXPECT_LT(HeldMemoryKiB() - heldBefore, 16 * 1024);
    ASSERT_TRUE(client.send(megabyte));
    const QByteArray answer = client.response(10000);
    EXPECT_EQ(StatusOf(answer), 202);
    // The import signal is handled in the thread of the bridge, which is this one, and arrives
    // only while events are processed. WaitFor() would just sleep through it. The 202 may come
    // before the import, so the wait cannot be left out.
    QElapsedTimer clock;
    clock.start();
    while (importedSize < 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(importedSize, size);
    EXPECT_EQ(QFileInfo(imported).fileName(), QStringLiteral("big.svg"));
}

TEST(RestConnections, AnUploadThatIsNotCompletedLeavesNothingBehind)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, Quick(400, 400));
    const QDir store(RestUploadStore::instance().root());
    const auto folders = [&] { return store.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    // Compared with this count and not with zero, as the store may already hold folders from
    // elsewhere.
    const qsizetype foldersBefore = folders();
    const auto inFlight = [&] { return server.call([&] { return server->inFlightUploads(); }); };
    for (const bool hangUp : { true, false }) {
        SCOPED_TRACE(hangUp ? "the client hangs up" : "the body stalls");
        {
            // The inner block ends the client's life: in the first round leaving it is what hangs
            // up, with 4 of 1000 bytes sent.
            RawClient client(server.port());
            ASSERT_TRUE(client.send("POST /api/file/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Auth()
                + "X-Filename: part.svg\r\nContent-Length: 1000\r\n\r\n<svg"));
            // Its file is being written.
            ASSERT_TRUE(WaitFor([&] { return inFlight() == 1 && folders() == foldersBefore + 1; }));
            // Here the client stays connected and silent, so it is the 400 ms for a stalled body
            // that ends the upload.
            if (!hangUp) {
                EXPECT_EQ(StatusOf(client.response(3000)), 408);
            }
        }
        // Waits for the folder and the counter together, as they need not change at the same
        // moment. The second round also needs both back at their start, or its own check for one
        // more folder would not hold.
        EXPECT_TRUE(WaitFor([&] { return folders() == foldersBefore && inFlight() == 0; }));
    }
}
