/*
 * Runs the network transports against servers on the loopback address: blocking and asynchronous
 * HTTP, the Web API client and packet-wise TCP. HTTP requests are mostly started by emitting
 * signals of the connection, and the loopback server records what arrived for the test to inspect.
 * Replies and packets come in through the event loop, so a test waits for a signal or a condition,
 * with a time limit, before it checks the result. The transport registry and the payload size
 * derived from link MTUs are checked without traffic.
 */
#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "CoreGui/laser/Connection_HTTP_Sync.h"
#include "CoreGui/laser/Connection_HTTP_Sync_Private.h"
#include "CoreGui/laser/Connection_TCP_Packet.h"
#include "CoreGui/laser/Connection_WebApi.h"
#include "CoreGui/laser/NetworkLinkPayload.h"
#include "core/DeviceTables.h"
#include "net/ApiClient.h"

#include "LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers with a small JSON body, except that the reply to /hold is kept back. That keeps a
// request in flight while a test replaces or aborts it.
LoopbackHttpServer::Reply canned(const LoopbackHttpServer::Request& r)
{
    LoopbackHttpServer::Reply reply;
    if (r.target == "/hold") reply.hold = true;
    reply.body = R"({"ok": true})";
    return reply;
}

// The path is appended as it stands, so it has to bring its own leading slash.
QUrl at(const LoopbackHttpServer& server, const char* path)
{
    return QUrl(QString::fromLatin1(server.baseUrl() + path));
}

} // namespace

TEST(ConnectionRegistry, NetworkTransportsByTypeId)
{
    struct Case
    {
        int type;
        const char* code;
        const char* className;
    } cases[] = { { 5, "TCP_PK", "Connection" }, { 9, "HTTP", "Connection_HTTP_Sync" },
        { 12, "WebApi", "Connection_WebApi" } };
    for (const Case& c : cases) {
        // ASSERT and not EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(FindConnectionType(c.type), nullptr) << c.type;
        EXPECT_EQ(FindConnectionType(c.type)->code, QLatin1String(c.code));
        // The caller owns what the factory returns.
        std::unique_ptr<Connection> conn(CreateConnection(c.type, true));
        ASSERT_NE(conn, nullptr);
        EXPECT_EQ(conn->GetType(), c.type);
        // Type 5 answers with plain "Connection", since a class without its own Q_OBJECT macro
        // reports the name of the nearest base that has one.
        EXPECT_STREQ(conn->metaObject()->className(), c.className);
        EXPECT_TRUE(IsNetworkConnection(conn.get()));
        // None of them carries a byte stream of its own through ReadLine.
        QByteArray line;
        EXPECT_FALSE(conn->ReadLine(line));
    }
    // Device lists show the transports in this order.
    QStringList codes;
    for (int type : { 6, 3, 2, 0, 9, 4, 5, 12, 13 })
        codes.append(FindConnectionType(type)->code);
    QStringList registered;
    // The lookups above have already used the registry. The whole list is compared below, so a
    // call at this point must not enter a type twice.
    RegisterConnectionTypes();
    for (const ConnectionTypeInfo* info : ConnectionTypeRegistry())
        registered.append(info->code);
    EXPECT_EQ(registered, codes);
}

TEST(ConnectionHttpSync, BlockingRequestsReachTheServer)
{
    LoopbackHttpServer server(canned);
    Connection_HTTP_Sync http;
    http.SetHost("127.0.0.1");
    // No port was given, so none appears in the URL.
    EXPECT_EQ(http.BaseUrl(), "http://127.0.0.1");
    // HTTP keeps no lasting link here: Connect fails, IsConnected stays false and Send takes 0
    // bytes, yet the requests below go out all the same.
    EXPECT_FALSE(http.IsConnected());
    EXPECT_FALSE(http.Connect(10));
    EXPECT_EQ(http.Send("x", 1), 0);

    // Each blocking request replaces the one before it, so the test lets
    // each reach the server first.
    emit http.internalGetRequest(at(server, "/status?x=1"));
    ASSERT_TRUE(server.waitForRequests(1, 3000));
    emit http.internalDelete(at(server, "/files/a.gc"));
    ASSERT_TRUE(server.waitForRequests(2, 3000));
    emit http.internalPostJson(at(server, "/job"), QJsonObject { { "run", true } });
    ASSERT_TRUE(server.waitForRequests(3, 3000));
    emit http.internalPostFile(at(server, "/upload"), QByteArray("a.gc"), QByteArray("G0 X1\n"));
    ASSERT_TRUE(server.waitForRequests(4, 3000));
    // The waits above fix the order of arrival, so an index names one request: 0 the GET, 1 the
    // DELETE, 2 the JSON post and 3 the upload.
    const QList<LoopbackHttpServer::Request> got = server.requests();
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].target, "/status?x=1");
    EXPECT_FALSE(got[0].headers.contains("content-type"));
    EXPECT_EQ(got[1].method, "DELETE");
    EXPECT_EQ(got[2].method, "POST");
    EXPECT_EQ(got[2].headers.value("content-type"), "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(got[2].body).object().value("run"), QJsonValue(true));
    EXPECT_TRUE(got[2].body.contains('\n')); // indented
    // After a JSON post the upload still carries its own multipart type.
    EXPECT_TRUE(got[3].headers.value("content-type").startsWith("multipart/form-data; boundary="))
        << got[3].headers.value("content-type").constData();
    EXPECT_TRUE(got[3].body.contains("Content-Disposition: form-data; name=\"data\"; filename=\"a.gc\""));
    EXPECT_TRUE(got[3].body.contains("Content-Type: text/plain"));
    EXPECT_TRUE(got[3].body.contains("G0 X1\n"));
}

TEST(ConnectionHttpSync, AsyncUploadReportsProgressAndCompletion)
{
    LoopbackHttpServer server(canned);
    Connection_HTTP_Sync http;
    // Both spies are attached before the upload starts; a signal sent earlier would be lost to
    // them.
    QSignalSpy progress(&http, &Connection_HTTP_Sync::asyncUploadProgress);
    QSignalSpy done(&http, &Connection_HTTP_Sync::asyncUploadFinished);

    QTemporaryDir dir;
    const QString path = dir.filePath("part.nc");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(200000, 'G'));
    // Closing writes out the buffered bytes, which matters because the upload is given the path
    // and opens the file itself.
    f.close();

    emit http.internalPostFileAsync(at(server, "/upload"), path);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_TRUE(done[0][0].toBool());
    EXPECT_EQ(done[0][1].toString(), QString());
    ASSERT_GE(progress.size(), 1);
    // How many progress reports arrive varies from run to run, so just the last one is checked:
    // bytes sent equal the total.
    EXPECT_EQ(progress.last()[0].toLongLong(), progress.last()[1].toLongLong());
    const LoopbackHttpServer::Request r = server.requests().value(0);
    // The asynchronous upload names its form field "file" and sends an octet stream, whereas the
    // blocking one uses "data" and text/plain.
    EXPECT_TRUE(r.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"part.nc\""));
    EXPECT_TRUE(r.body.contains("Content-Type: application/octet-stream"));

    // A file that cannot be opened is reported through the same finished signal, as false with a
    // message, so a listener needs no second path for this failure.
    emit http.internalPostFileAsync(at(server, "/upload"), dir.filePath("missing.nc"));
    ASSERT_TRUE(done.wait(2000));
    EXPECT_FALSE(done[1][0].toBool());
    EXPECT_TRUE(done[1][1].toString().startsWith("Failed to open file: "))
        << done[1][1].toString().toStdString();
}

TEST(ConnectionHttpSync, SecondUploadAbortsTheFirst)
{
    LoopbackHttpServer server(canned);
    Connection_HTTP_Sync http;
    QSignalSpy done(&http, &Connection_HTTP_Sync::asyncUploadFinished);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.nc");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("G1 X2\n");
    f.close();

    emit http.internalPostFileAsync(at(server, "/hold"), path);
    // The held upload cannot end by itself. Waiting until it has reached the server makes sure
    // that the second upload finds it in flight and has something to abort.
    ASSERT_TRUE(server.waitForRequests(1, 3000));
    emit http.internalPostFileAsync(at(server, "/upload"), path);
    // The replaced upload reports its end too, and does so first, so entry 0 is the aborted one
    // and entry 1 the one that succeeded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 2; }, 5000));
    EXPECT_FALSE(done[0][0].toBool());
    EXPECT_FALSE(done[0][1].toString().isEmpty());
    EXPECT_TRUE(done[1][0].toBool());

    // abort from the owner's thread ends an upload in flight.
    emit http.internalPostFileAsync(at(server, "/hold"), path);
    // The server counts from the start of the test: hold, upload and hold again make three.
    ASSERT_TRUE(server.waitForRequests(3, 3000));
    http.abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 3; }, 3000));
    EXPECT_FALSE(done[2][0].toBool());
}

// The first post uses up the 250 ms override, and the second is back at 120000 ms. The timeout is
// read from the request inside the current reply, so the test need not wait for an answer.
TEST(ConnectionHttpSync, PostTimeoutOverrideAppliesOnce)
{
    LoopbackHttpServer server(canned);
    Connection_HTTP_Sync_Private d;
    d.SetNextPostTimeout(250);
    d.postJson(at(server, "/a"), QJsonObject());
    ASSERT_NE(d.CurrentReply(), nullptr);
    EXPECT_EQ(d.CurrentReply()->request().transferTimeout(), 250);
    d.postJson(at(server, "/b"), QJsonObject());
    EXPECT_EQ(d.CurrentReply()->request().transferTimeout(), 120000);
}

namespace {

// A reply that never talks to the network.
class StubReply : public QNetworkReply
{
public:
    // QNetworkReply leaves this pure virtual; with nothing in flight there is nothing to stop.
    void abort() override { }

protected:
    // QIODevice requires this one as well, and -1 tells it that no data can be read.
    qint64 readData(char*, qint64) override { return -1; }
};

} // namespace

TEST(ConnectionHttpSync, ANewCurrentReplyDeletesThePreviousOneLater)
{
    Connection_HTTP_Sync_Private d;
    // A QPointer turns null when its object is destroyed, which lets the test see the moment of
    // deletion without touching freed memory.
    QPointer<StubReply> first = new StubReply;
    auto* second = new StubReply;
    d.setCurrentReply(first);
    EXPECT_EQ(d.CurrentReply(), first.data());
    d.setCurrentReply(second);
    EXPECT_EQ(d.CurrentReply(), second);
    EXPECT_FALSE(first.isNull()) << "deleted later, not at once";
    // No event loop runs in this test, so the posted deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // The end of the previous reply does not make the transport forget the new one.
    EXPECT_EQ(d.CurrentReply(), second);
    // A reply deleted from outside has to vanish from the transport as well, or CurrentReply would
    // hand out a dangling pointer.
    delete second;
    EXPECT_EQ(d.CurrentReply(), nullptr);
}

namespace {

// Describes a device with one endpoint, status, whose policy p is bound to queue q and whose reply
// yields the value "ok". The braces in base_url are placeholders for the scheme, host and port
// that are passed on at connect time.
const char* const kDeviceApi = R"({
  "connection": {"base_url": "{scheme}://{host}:{port}", "transport": "http"},
  "queues": {"q": {}}, "policies": {"p": {"queue": "q"}},
  "endpoints": {"status": {"policy": "p", "url": "/status", "response": {"type": "json",
                "extract": [{"name": "ok", "path": "ok"}]}}}
})";

} // namespace

// The endpoint is handed to the client once two conditions hold: Connect was called and the client
// is marked ready. Here Connect comes first, so the request is remembered until ApplyEndpoint
// finds both fulfilled.
TEST(ConnectionWebApi, EndpointGoesOutOnceBothSidesAsked)
{
    Connection_WebApi web;
    EXPECT_EQ(web.GetType(), 12);
    EXPECT_FALSE(web.Connect(100));
    EXPECT_EQ(web.Send("x", 1), 0);
    QByteArray in;
    EXPECT_FALSE(web.Receive(in));
    EXPECT_FALSE(web.IsConnected());
    EXPECT_EQ(web.GetReplyTimeout(), 1000);
    ASSERT_NE(web.Client(), nullptr);
    EXPECT_EQ(web.Client()->parent(), &web);

    // Counts the handovers, so the test can tell a request that is still waiting from one that was
    // passed on.
    QSignalSpy handed(web.Client(), &WebAPI::ApiClient::_connectRequested);
    web.SetHost("192.168.1.20");
    web.SetPort(8080);
    web.Connect(); // before the protocol loaded its description
    EXPECT_TRUE(web.ApplyRequested());
    EXPECT_EQ(handed.size(), 0);
    web.SetClientReady(true);
    web.ApplyEndpoint();
    ASSERT_EQ(handed.size(), 1);
    const QVariantMap params = handed[0][0].toMap();
    EXPECT_EQ(params.value("scheme"), QVariant("http"));
    EXPECT_EQ(params.value("host"), QVariant("192.168.1.20"));
    EXPECT_EQ(params.value("port"), QVariant("8080"));
    // The handover clears the request, which is why a further ApplyEndpoint does nothing.
    EXPECT_FALSE(web.ApplyRequested());
    web.ApplyEndpoint(); // nothing more until the next Connect
    EXPECT_EQ(handed.size(), 1);
    web.Close();
    // After Close a call has already failed when it returns, so there is nothing to wait for.
    EXPECT_TRUE(web.Client()->call("status").failed());
}

TEST(ConnectionWebApi, ClientTalksToTheDeviceAfterConnect)
{
    LoopbackHttpServer server(canned);
    QTemporaryDir dir;
    const QString path = dir.filePath("api.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kDeviceApi);
    f.close();

    Connection_WebApi web;
    ASSERT_TRUE(web.Client()->loadDescriptor(path));
    web.SetHost("127.0.0.1");
    web.SetPort(server.port());
    // Readiness comes before Connect this time, so Connect itself hands over the endpoint and no
    // ApplyEndpoint call is needed.
    web.SetClientReady(true);
    QSignalSpy up(web.Client(), &WebAPI::ApiClient::connected);
    web.Connect();
    ASSERT_TRUE(up.wait(3000));
    EXPECT_TRUE(web.IsConnected());
    const WebAPI::RequestHandle h = web.Client()->call("status");
    ASSERT_TRUE(h.waitFor(3000));
    // The name comes from the "extract" list of the description, not straight from the JSON body.
    EXPECT_EQ(h.value("ok"), QVariant(true));
    EXPECT_EQ(server.requests().value(0).target, "/status");

    QSignalSpy down(web.Client(), &WebAPI::ApiClient::disconnected);
    web.Disconnect();
    ASSERT_TRUE(down.wait(3000));
    EXPECT_FALSE(web.IsConnected());
}

TEST(ConnectionTcpPacket, EachReadIsOnePacketAndReplacesTheArray)
{
    QTcpServer server;
    // Port 0 lets the system pick a free port, which serverPort then reports.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    Connection_TCP_Packet link;
    EXPECT_GE(link.GetMaxPacketSize(), 0);
    link.SetHost("127.0.0.1", server.serverPort());
    ASSERT_TRUE(link.Connect(2000));
    ASSERT_TRUE(server.waitForNewConnection(2000));
    // Declared after the server, so the socket is destroyed first; the server, as its parent,
    // would otherwise delete it too.
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    EXPECT_EQ(link.Send("\x01\x02\x03", 3), 3);
    ASSERT_TRUE(peer->waitForReadyRead(2000));
    EXPECT_EQ(peer->readAll(), QByteArray("\x01\x02\x03"));

    // The old content shows that a packet replaces what the array holds: the result below is "ABC"
    // and not "staleABC".
    QByteArray in("stale");
    EXPECT_FALSE(link.Receive(in)); // nothing yet
    peer->write("ABC");
    peer->flush();
    // Bytes reach the link through the event loop, which qWaitFor runs between two tries. The try
    // that succeeds also takes the packet out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.Receive(in); }, 2000));
    EXPECT_EQ(in, "ABC");
    peer->write("x");
    peer->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.Receive(in); }, 2000));
    EXPECT_EQ(in, "x");

    peer->write("drop");
    peer->flush();
    QTest::qWait(100); // the packet arrives through the event loop
    // Flush discards what has arrived but has not been read, so the Receive after it finds
    // nothing.
    link.Flush();
    EXPECT_FALSE(link.Receive(in));

    link.Disconnect();
    EXPECT_FALSE(link.IsConnected());
    // After Close the link cannot be opened again, although the server is still listening, and
    // Send takes 0 bytes.
    link.Close();
    EXPECT_FALSE(link.IsConnected());
    EXPECT_FALSE(link.Connect(10));
    EXPECT_EQ(link.Send("a", 1), 0);
}

// The payload is the smallest MTU among the valid Ethernet and Wi-Fi links that are up, less 12:
// 1500 gives 1488 and 9000 gives 8988. Without such a link it is 0, and an MTU of 8 also gives 0
// instead of -4.
TEST(LinkPayload, SmallestMtuOfTheEthernetAndWifiLinksThatAreUp)
{
    using Type = QNetworkInterface::InterfaceType;
    // The defaults let a case name just what is special about it. The struct takes its fields in
    // another order: valid, up, type, mtu.
    const auto link = [](Type type, int mtu, bool up = true, bool valid = true) {
        return LinkInterface { valid, up, type, mtu };
    };
    struct Case
    {
        const char* what;
        QList<LinkInterface> interfaces;
        int payload;
    } cases[] = {
        { "none", {}, 0 },
        { "loopback and down links only",
            { link(Type::Loopback, 65536), link(Type::Ethernet, 1500, false), link(Type::Wifi, 1500, false) },
            0 },
        { "Wi-Fi and Ethernet", { link(Type::Wifi, 1500), link(Type::Ethernet, 9000) }, 1488 },
        { "other kinds do not count",
            { link(Type::Ethernet, 9000), link(Type::Virtual, 576), link(Type::Ppp, 296) }, 8988 },
        { "an invalid entry does not count",
            { link(Type::Ethernet, 1500), link(Type::Ethernet, 576, true, false) }, 1488 },
        { "never negative", { link(Type::Ethernet, 8) }, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmallestLinkPayload(c.interfaces), c.payload) << c.what;
}

TEST(ConnectionTcpPacket, NeverConnectedAnswersAtOnce)
{
    Connection_TCP_Packet link;
    QElapsedTimer timer;
    timer.start();
    // A wait of even a millisecond a call would add up to ten seconds.
    for (int i = 0; i < 10000; ++i)
        EXPECT_FALSE(link.IsConnected());
    // The limit is half of what such waits would add up to, which still leaves a slow machine
    // ample time.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(ConnectionTcpPacket, EverySocketReadIsItsOwnEntryInOrder)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    Connection_TCP_Packet link;
    link.SetHost("127.0.0.1", server.serverPort());
    ASSERT_TRUE(link.Connect(2000));
    ASSERT_TRUE(server.waitForNewConnection(2000));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    // Each write is read on its own before the next is made.
    peer->write(QByteArray(10, 'a'));
    peer->flush();
    // Runs the event loop so that the link reads these ten bytes by themselves. TCP keeps no
    // message borders, so without the pause both writes could arrive as one read of 30 bytes.
    QTest::qWait(100);
    peer->write(QByteArray(20, 'b'));
    peer->flush();
    QTest::qWait(100);
    QByteArray first, second, none;
    // Both packets are queued by now, and each Receive takes out the oldest one.
    ASSERT_TRUE(link.Receive(first));
    ASSERT_TRUE(link.Receive(second));
    EXPECT_EQ(first, QByteArray(10, 'a'));
    EXPECT_EQ(second, QByteArray(20, 'b'));
    EXPECT_FALSE(link.Receive(none));
}
