// The event streams and the cached state behind the state routes.

#include "net/tests/RestTestSupport.h"

#include "net/rest/RestBridge.h"

namespace {

// PendantGrant and MinuteAuth must both be given this text: the first registers it with the
// server, the second makes the token curl sends. A token made from another text is answered with
// 401.
const QString Secret = QStringLiteral("pendant");

// Passed to RunningServer as its setup step, so a test gets a server that already holds the
// pendant grant.
void Paired(RestServer& server)
{
    server.setAppAuths(PendantGrant(Secret));
}

} // namespace

// The stream stays open while it is examined, so the header block and the body are read from what
// curl has printed so far, not from a finished reply.
TEST(RestEvents, AStreamOpensWithItsHeadersAndAComment)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, Paired);
    CurlStream stream({ "-H", MinuteAuth(Secret), server.url("/api/events") });
    ASSERT_TRUE(stream.waitFor(":connected\n\n"));
    const CurlReply head = ParseCurlOutput(stream.output());
    EXPECT_EQ(head.status, 200);
    // Collected in the order sent, because the first four names are compared as a sequence.
    // Further headers may follow them without failing the test.
    QList<QByteArray> names;
    for (const auto& header : head.headers)
        names << header.first;
    ASSERT_GE(names.size(), 4);
    EXPECT_EQ(names.mid(0, 4),
        (QList<QByteArray> { "Content-Type", "Cache-Control", "Connection", "Access-Control-Allow-Origin" }));
    EXPECT_EQ(head.header("Content-Type"), "text/event-stream");
    EXPECT_EQ(head.header("Cache-Control"), "no-cache");
    EXPECT_EQ(head.header("Connection"), "keep-alive");
    EXPECT_EQ(head.header("Access-Control-Allow-Origin"), "*");
    // curl -N has undone the chunks: what is left is the stream itself.
    EXPECT_EQ(stream.body(), ":connected\n\n");
    // The server object is reached through server.call, here and in the other tests of this file.
    // Keep to that when adding a check, rather than reading the server directly.
    EXPECT_EQ(server.call([&] { return server->eventClientCount(); }), 1);

    // Refused streams get no body.
    const CurlReply refused = RunCurl({ server.url("/api/events") });
    // No token and a wrong one are both refused with a plain 401. The empty body differs from
    // /api/status, where the gate tests expect a JSON error with the same status.
    EXPECT_EQ(refused.status, 401);
    EXPECT_TRUE(refused.body.isEmpty());
    EXPECT_EQ(RunCurl({ "-H", MinuteAuth("wrong"), server.url("/api/events") }).status, 401);
}

// Two clients listen to one server and must end up with identical text, compared as a whole, so a
// missing, doubled or reordered event fails as well as a changed byte.
TEST(RestEvents, EveryStreamGetsTheSameBytes)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, Paired);
    CurlStream first({ "-H", MinuteAuth(Secret), server.url("/api/events") });
    CurlStream second({ "-H", MinuteAuth(Secret), server.url("/api/events") });
    // Both greetings are awaited before anything is raised, so both streams are registered when
    // the first broadcast goes out.
    ASSERT_TRUE(first.waitFor(":connected"));
    ASSERT_TRUE(second.waitFor(":connected"));

    server.call([&] {
        // The two arguments become the "machine" and "workpiece" members of one document. Fields
        // are passed on as given: the machine has no y here, and none is filled in.
        server->onPositionChanged(QJsonObject { { "x", 1.5 } }, QJsonObject { { "x", 0.5 }, { "y", 2 } });
        server->onJobChanged(QJsonObject { { "state", "idle" } });
        // On success the data holds just "success". The failing call after it adds its text as
        // "error", which comes first because QJsonObject keeps its keys sorted.
        server->onFileImportCompleted(true, QString());
        server->onFileImportCompleted(false, QStringLiteral("File import failed"));
        // Saved positions are no event.
        server->onSavedPositionsChanged(QJsonArray { QJsonObject { { "index", 0 }, { "name", "Corner" } } });
        server->onAuxChanged(QJsonObject { { "spindle_on", false } });
    });
    // An event is a line with its name, a line with compact JSON, and an empty line that ends it.
    // Without that empty line a client would go on collecting data for the same event.
    const QByteArray expected = ":connected\n\n"
                                "event: position\n"
                                R"(data: {"machine":{"x":1.5},"workpiece":{"x":0.5,"y":2}})"
                                "\n\n"
                                "event: job\n"
                                R"(data: {"state":"idle"})"
                                "\n\n"
                                "event: file_imported\n"
                                R"(data: {"success":true})"
                                "\n\n"
                                "event: file_imported\n"
                                R"(data: {"error":"File import failed","success":false})"
                                "\n\n"
                                "event: aux\n"
                                R"(data: {"spindle_on":false})"
                                "\n\n";
    // The aux event is raised last, so once its name has arrived the earlier events are already in
    // the output.
    ASSERT_TRUE(first.waitFor("event: aux"));
    ASSERT_TRUE(second.waitFor("event: aux"));
    first.waitFor("\"spindle_on\":false})\n\n", 500);
    second.waitFor("\"spindle_on\":false})\n\n", 500);
    EXPECT_EQ(first.body(), expected);
    EXPECT_EQ(second.body(), expected);

    // The saved positions handed over above left no trace in the streams, yet they were kept: the
    // route returns them, wrapped in a "positions" member.
    const CurlReply saved = RunCurl({ "-H", MinuteAuth(Secret), server.url("/api/goto/saved") });
    EXPECT_EQ(saved.body, R"({"positions":[{"index":0,"name":"Corner"}]})");
}

// A client that goes away is still counted until the server next writes to its streams. The two
// rounds provoke that write in the two possible ways: by an event, and by the timer alone.
TEST(RestEvents, AClosedClientGoesAtTheNextBroadcastOrKeepalive)
{
    RestBridge bridge;
    for (bool keepalive : { false, true }) {
        SCOPED_TRACE(keepalive ? "keepalive" : "broadcast");
        // Each round has a server of its own, so the count starts from zero. The short interval of
        // 200 ms is set just for the keepalive round.
        RunningServer server(RestServerKind::Pendant, &bridge, [&](RestServer& s) {
            Paired(s);
            if (keepalive) s.keepaliveIntervalMs = 200;
        });
        CurlStream leaving({ "-H", MinuteAuth(Secret), server.url("/api/events") });
        CurlStream staying({ "-H", MinuteAuth(Secret), server.url("/api/events") });
        ASSERT_TRUE(leaving.waitFor(":connected"));
        ASSERT_TRUE(staying.waitFor(":connected"));
        EXPECT_EQ(server.call([&] { return server->eventClientCount(); }), 2);
        // Ending curl closes the connection from the client's side. The pause after it gives the
        // closing time to reach the server before the next write.
        leaving.stop();
        QThread::msleep(100);
        if (keepalive) {
            ASSERT_TRUE(staying.waitFor(":keepalive\n\n"));
            // The result is not checked. The line gives a second keepalive round time to pass
            // before the clients are counted.
            staying.waitFor(":keepalive\n\n:keepalive\n\n");
        } else {
            server.call([&] { server->onConnectionChanged(QJsonObject { { "connected", true } }); });
            // When the remaining client has the event, the broadcast has been sent, so the count
            // below is taken after the write that drops the closed client.
            ASSERT_TRUE(staying.waitFor("event: connection"));
        }
        EXPECT_EQ(server.call([&] { return server->eventClientCount(); }), 1);
    }
}

// An event stream has no end of its own, so curl would go on reading. Its exit shows that the
// server closed the connection when it stopped.
TEST(RestEvents, StoppingTheServerEndsEveryStream)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, Paired);
    CurlStream first({ "-H", MinuteAuth(Secret), server.url("/api/events") });
    CurlStream second({ "-H", MinuteAuth(Secret), server.url("/api/events") });
    ASSERT_TRUE(first.waitFor(":connected"));
    ASSERT_TRUE(second.waitFor(":connected"));
    server.stop();
    EXPECT_TRUE(first.waitForExit());
    EXPECT_TRUE(second.waitForExit());
}

// The routes are asked twice: before a document has come in, and after three have. They repeat
// what the server was last told, without a machine being set on the bridge.
TEST(RestEvents, TheStateRoutesAnswerFromTheLastDocuments)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, Paired);
    const QString auth = MinuteAuth(Secret);
    // The poll answers with six documents at once, and ones not received yet appear as empty
    // objects. The saved positions are not among them, just as they are no event.
    EXPECT_EQ(RunCurl({ "-H", auth, server.url("/api/events/poll") }).body,
        R"({"aux":{},"connection":{},"job":{},"overrides":{},"position":{},"settings":{}})");
    EXPECT_EQ(RunCurl({ "-H", auth, server.url("/api/status") }).body, "{}");
    EXPECT_EQ(RunCurl({ "-H", auth, server.url("/api/position") }).body, "{}");
    // Unlike the routes above, this one names its two members even before settings have arrived,
    // with empty texts.
    EXPECT_EQ(RunCurl({ "-H", auth, server.url("/api/units") }).body, R"({"distance_units":"","units":""})");

    server.call([&] {
        server->onConnectionChanged(QJsonObject { { "connected", true } });
        // One settings document feeds two routes: /api/jog/settings returns all of it, /api/units
        // picks out the two unit members and leaves z_speed behind.
        server->onSettingsChanged(
            QJsonObject { { "units", "in/min" }, { "distance_units", "in" }, { "z_speed", 2 } });
        // An empty workpiece is still written out as {} once a position has come in, whereas
        // before that /api/position is a bare {} with neither member.
        server->onPositionChanged(QJsonObject { { "x", 1 } }, QJsonObject {});
    });
    EXPECT_EQ(RunCurl({ "-H", auth, server.url("/api/status") }).body, R"({"connected":true})");
    EXPECT_EQ(
        RunCurl({ "-H", auth, server.url("/api/position") }).body, R"({"machine":{"x":1},"workpiece":{}})");
    EXPECT_EQ(RunCurl({ "-H", auth, server.url("/api/jog/settings") }).body,
        R"({"distance_units":"in","units":"in/min","z_speed":2})");
    EXPECT_EQ(RunCurl({ "-H", auth, server.url("/api/units") }).body,
        R"({"distance_units":"in","units":"in/min"})");
    EXPECT_EQ(RunCurl({ "-H", auth, server.url("/api/events/poll") }).json().value("connection").toObject(),
        (QJsonObject { { "connected", true } }));
}

// The state routes never wait for the GUI thread.
TEST(RestEvents, StateRoutesAnswerWhileTheGuiThreadIsBlocked)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, Paired);
    const QString auth = MinuteAuth(Secret);
    RunCurl({ "-H", auth, server.url("/api/status") }); // curl itself warmed up
    for (const char* path : { "/api/status", "/api/position", "/api/jog/settings", "/api/goto/saved",
             "/api/events/poll", "/api/units" }) {
        SCOPED_TRACE(path);
        // The -w text is printed right after the body, giving for example {}0.004. Everything
        // behind the last closing brace is therefore the time in seconds.
        const CurlReply reply = RunCurl({ "-H", auth, "-w", "%{time_total}", server.url(path) }, false);
        EXPECT_EQ(reply.status, 200);
        // curl's own measure, from before connecting to the last byte.
        const double seconds = reply.body.mid(reply.body.lastIndexOf('}') + 1).toDouble();
        EXPECT_LT(seconds, 0.05);
    }
}

// Three streams show the three outcomes of a new grant list: a caller removed from it, one that
// stays with fewer capabilities, and one left unchanged.
TEST(RestEvents, RevokingACallerEndsItsStreamsAndConnectionsAtOnce)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge, [](RestServer& s) {
        s.setAppAuths(
            { { "phone-a", PendantCaps() }, { "phone-b", PendantCaps() }, { "phone-c", PendantCaps() } });
    });
    CurlStream revoked({ "-H", MinuteAuth("phone-a"), server.url("/api/events") });
    CurlStream lessened({ "-H", MinuteAuth("phone-c"), server.url("/api/events") });
    CurlStream kept({ "-H", MinuteAuth("phone-b"), server.url("/api/events") });
    ASSERT_TRUE(revoked.waitFor(":connected"));
    ASSERT_TRUE(lessened.waitFor(":connected"));
    ASSERT_TRUE(kept.waitFor(":connected"));
    // A kept-alive connection of the revoked phone, idle between requests.
    RawClient idle(server.port());
    // Written by hand because the connection must stay open after its reply. HTTP/1.1 keeps it
    // open by default, and no "Connection: close" is sent.
    ASSERT_TRUE(idle.send("GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
        + RestMinuteToken("phone-a", QDateTime::currentSecsSinceEpoch()) + "\r\n\r\n"));
    EXPECT_EQ(StatusOf(idle.response()), 200);

    // Phone a is revoked; phone c may no longer read the state.
    server.call([&] {
        // The new list replaces the old one entirely: phone-a is revoked simply by being left out,
        // while phone-b has to be named again to keep its access.
        server->setAppAuths({ { "phone-b", PendantCaps() }, { "phone-c", { QStringLiteral("control") } } });
    });
    EXPECT_TRUE(revoked.waitForExit(2000));
    EXPECT_TRUE(lessened.waitForExit(2000));
    EXPECT_TRUE(idle.closedWithin(2000));
    server.call([&] { server->onJobChanged(QJsonObject { { "state", "idle" } }); });
    // This wait must come before the check below it. Once the kept stream has the event, the
    // broadcast is over, and its absence from the revoked stream means something.
    EXPECT_TRUE(kept.waitFor("event: job"));
    EXPECT_FALSE(revoked.output().contains("event: job"));
    EXPECT_EQ(server.call([&] { return server->eventClientCount(); }), 1);
    EXPECT_EQ(RunCurl({ "-H", MinuteAuth("phone-a"), server.url("/api/events") }).status, 401);
}
