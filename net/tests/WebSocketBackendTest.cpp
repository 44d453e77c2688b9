/*
 * Drives the WebSocket backend against a small device on loopback that runs in the same thread, so
 * both ends advance only while a test waits in the event loop. The tests follow a connection
 * through greeting, loss, growing reconnect delays and deliberate disconnect, and then requests
 * through sending, matching of answers, pushes and cancelling. Signal spies record what the
 * backend reports, and the device records what really arrived. LogCapture collects debug output to
 * show what is logged, and what is not.
 */
#include "net/WebSocketBackend.h"

#include "app/DebugLog.h"
#include "net/RequestState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

using namespace WebAPI;

namespace {

// A device on 127.0.0.1 that records what it receives and answers text
// messages that carry a "requestId" with {"requestId": ..., "ok": true}.
class LoopbackDevice : public QObject
{
public:
    LoopbackDevice()
        : server(QStringLiteral("device"), QWebSocketServer::NonSecureMode)
    {
        listen();
        QObject::connect(&server, &QWebSocketServer::newConnection, this, [this] {
            // Takes all waiting connections, until the server returns null.
            while (QWebSocket* s = server.nextPendingConnection()) {
                ++connections;
                clients.append(s);
                QObject::connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString& m) {
                    texts.append(m);
                    // One list for both kinds of message, since texts and binaries on their own
                    // cannot show which came first.
                    order.append(QStringLiteral("T"));
                    const QJsonObject o = QJsonDocument::fromJson(m.toUtf8()).object();
                    if (answer && o.contains("requestId"))
                        s->sendTextMessage(QString::fromUtf8(QJsonDocument(
                            QJsonObject { { "requestId", o.value("requestId") },
                                { "ok", true } }).toJson(QJsonDocument::Compact)));
                });
                QObject::connect(s, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& b) {
                    binaries.append(b);
                    order.append(QStringLiteral("B"));
                });
                // Qt leaves a socket alive after it disconnects. Deleting it here turns the entry
                // in clients into null, which is why that list holds QPointers.
                QObject::connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    // The first call passes port 0 and gets a free port from the system. Later calls ask for the
    // same port again, so url() stays right when the device goes away and comes back. It is a
    // method of its own because ASSERT_TRUE cannot be used in a constructor.
    void listen()
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
        port = server.serverPort();
    }

    void dropClients()
    {
        // abort() drops the link without a closing handshake, as a failing network would. The
        // sockets are deleted later from the event loop, so the pointers hold during this loop.
        for (QWebSocket* s : std::as_const(clients))
            if (s) s->abort();
        clients.clear();
    }

    QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(port); }

    QWebSocketServer server;
    quint16 port = 0;
    bool answer = true;
    int connections = 0;
    QList<QPointer<QWebSocket>> clients;
    QStringList texts;
    QList<QByteArray> binaries;
    QStringList order;
};

ConnectionSettings settingsFor(const QString& url)
{
    ConnectionSettings s;
    s.transport = "websocket";
    s.baseUrl = url;
    s.resolvedBaseUrl = url;
    return s;
}

// Two endpoints for the two ways a request can end: "ask" waits for a JSON answer, while "tell"
// keeps the default response kind and is complete once sent.
QHash<QString, EndpointConfig> endpoints()
{
    QHash<QString, EndpointConfig> e;
    EndpointConfig ask;
    ask.name = "ask";
    ask.response.kind = ResponseKind::Json;
    EndpointConfig tell;
    tell.name = "tell";
    e.insert("ask", ask);
    e.insert("tell", tell);
    return e;
}

// The context points into state, which must therefore outlive the request. The id is also put into
// the message, where the device finds it and echoes it for the matching.
RequestContext request(const QString& id, const QString& endpoint, RequestState& state)
{
    RequestContext ctx;
    ctx.requestId = id;
    ctx.endpointName = endpoint;
    ctx.message = QStringLiteral(R"({"requestId": "%1"})").arg(id);
    ctx.uploadProgress = &state.uploadProgress;
    ctx.bytesSent = &state.bytesSent;
    ctx.uploadDone = &state.uploadDone;
    ctx.uploadDoneAtMs = &state.uploadDoneAtMs;
    return ctx;
}

// Collects the transport's connection errors as texts.
QStringList errors(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out.append(args.at(0).toString());
    return out;
}

// Keeps the event loop running while it polls, which lets backend and device work. Returns false
// when the time is up.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    return QTest::qWaitFor(done, ms);
}

// A Qt message handler is a plain function and cannot carry an object, so the target list has to
// be reached through a global.
QStringList* captured = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (captured) captured->append(message);
}

// Routes debug output into a list while traffic logging is on.
struct LogCapture
{
    LogCapture()
        : wasOn(DebugLogEnabled.exchange(true))
    {
        // Set before the handler is installed, and cleared after it is removed, so the handler
        // never runs without a list.
        captured = &lines;
        previous = qInstallMessageHandler(capture);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        captured = nullptr;
        DebugLogEnabled.store(wasOn);
    }
    QStringList lines;
    QtMessageHandler previous = nullptr;
    bool wasOn;
};

} // namespace

TEST(WebSocketBackend, GreetsOnEveryConnectionBeforeAnnouncingIt)
{
    LoopbackDevice device;
    LogCapture log;
    WebSocketBackend ws;
    ConnectionSettings s = settingsFor(device.url());
    s.firstText = R"({"hello": 1, "token": "t0k"})";
    s.firstBinary = QByteArray("\x01\xfe", 2);
    QStringList logAtConnected;
    // Copies the log inside the signal. What it holds was written before the connection was
    // announced, which a look after the wait could not prove.
    QObject::connect(&ws, &ITransportBackend::connected, [&] { logAtConnected = log.lines; });
    QSignalSpy connectedSpy(&ws, &ITransportBackend::connected);
    QSignalSpy lost(&ws, &ITransportBackend::disconnected);
    ws.connectToServer(s);
    ASSERT_TRUE(connectedSpy.wait(10000));
    // The greeting goes out as written and is logged with its secret masked.
    EXPECT_TRUE(logAtConnected.contains(R"(O: {"hello":1,"token":"***"})"))
        << logAtConnected.join('|').toStdString();
    EXPECT_TRUE(logAtConnected.contains("O: 01fe"));
    // The signal says that the greeting was handed over, not that it has arrived, so the device's
    // side needs its own wait.
    ASSERT_TRUE(waitFor([&] { return device.order.size() == 2; }));
    EXPECT_EQ(device.order, QStringList({ "T", "B" }));

    device.dropClients();
    ASSERT_TRUE(lost.wait(10000));
    ASSERT_TRUE(waitFor([&] { return connectedSpy.size() == 2; }));
    // Two greetings of two messages each: the reconnect has to send text and binary again.
    ASSERT_TRUE(waitFor([&] { return device.order.size() == 4; }));
    EXPECT_EQ(device.texts, QStringList({ s.firstText, s.firstText }));
    EXPECT_EQ(device.binaries.value(1), s.firstBinary);
    ws.disconnectFromServer();
}

TEST(WebSocketBackend, ReconnectDelaysGrowAndStartAgainAfterASuccess)
{
    LoopbackDevice device;
    WebSocketBackend ws;
    QSignalSpy connectedSpy(&ws, &ITransportBackend::connected);
    QSignalSpy errorSpy(&ws, &ITransportBackend::connectionError);
    ws.connectToServer(settingsFor(device.url()));
    ASSERT_TRUE(connectedSpy.wait(10000));

    // Lose the link with the device gone: two attempts fail before it is back.
    device.server.close();
    device.dropClients();
    // Counts just the reconnect notices, as failed attempts may report other errors in between.
    const auto announced = [&](int n) { return errors(errorSpy).filter("Connection lost").size() >= n; };
    // The second notice appears when the attempt after 1 s has failed, the third when the one 2 s
    // later has failed too.
    ASSERT_TRUE(waitFor([&] { return announced(2); }, 8000));
    EXPECT_FALSE(ws.isConnected());
    ASSERT_TRUE(waitFor([&] { return announced(3); }, 8000));
    // Back during the 3 s wait, so the third attempt is the one that succeeds.
    device.listen();
    ASSERT_TRUE(waitFor([&] { return connectedSpy.size() == 2; }, 10000));
    EXPECT_EQ(ws.reconnectAttemptCount(), 0);

    // A new loss after a success. The fourth notice must say 1 s again, not 4 s.
    device.dropClients();
    ASSERT_TRUE(waitFor([&] { return announced(4); }, 8000));
    EXPECT_EQ(errors(errorSpy).filter("Connection lost"),
        QStringList({ "Connection lost, reconnecting in 1s...", "Connection lost, reconnecting in 2s...",
            "Connection lost, reconnecting in 3s...", "Connection lost, reconnecting in 1s..." }));
    ws.disconnectFromServer();
}

TEST(WebSocketBackend, DisconnectDuringTheWaitStopsReconnecting)
{
    LoopbackDevice device;
    WebSocketBackend ws;
    QSignalSpy connectedSpy(&ws, &ITransportBackend::connected);
    QSignalSpy lost(&ws, &ITransportBackend::disconnected);
    ws.connectToServer(settingsFor(device.url()));
    ASSERT_TRUE(connectedSpy.wait(10000));
    device.dropClients();
    // From this moment a reconnect is scheduled, and that is the wait the next call has to end.
    ASSERT_TRUE(lost.wait(10000));
    ws.disconnectFromServer();
    // Checks that the reconnect due after 1 s never comes.
    QTest::qWait(1500);
    // The device counts too, so an attempt that the backend did not announce would also show.
    EXPECT_EQ(device.connections, 1);
    EXPECT_EQ(connectedSpy.size(), 1);
}

TEST(WebSocketBackend, ConnectTimeOutAndBadUrl)
{
    // A peer that accepts the connection but never answers the handshake.
    QTcpServer silent;
    // The system completes the TCP connection, but nothing reads the request, so the upgrade to
    // WebSocket never comes.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("ws://127.0.0.1:%1").arg(silent.serverPort());
    {
        WebSocketBackend ws;
        QSignalSpy errorSpy(&ws, &ITransportBackend::connectionError);
        ConnectionSettings s = settingsFor(url);
        s.connectTimeoutMs = 300;
        ws.connectToServer(s);
        ASSERT_TRUE(waitFor([&] { return errors(errorSpy).contains("No connection within 300 ms"); }));
        ws.disconnectFromServer();
    }
    {
        // Without a connect time-out the connection's stall time-out ends
        // the attempt: a peer that never finishes its answer holds no
        // attempt, and no reconnect after it, for ever.
        WebSocketBackend ws;
        QSignalSpy errorSpy(&ws, &ITransportBackend::connectionError);
        ConnectionSettings s = settingsFor(url);
        s.stallTimeoutMs = 300;
        ws.connectToServer(s);
        ASSERT_TRUE(waitFor([&] { return errors(errorSpy).contains("No connection within 300 ms"); }));
        ASSERT_TRUE(waitFor([&] { return !errors(errorSpy).filter("Connection lost").isEmpty(); }))
            << "and the next attempt is on its way";
        ws.disconnectFromServer();
    }
    // No scheme, a scheme that is not WebSocket, and no host.
    for (const char* bad : { "not a url", "http://127.0.0.1:1", "ws://" }) {
        WebSocketBackend ws;
        QSignalSpy errorSpy(&ws, &ITransportBackend::connectionError);
        ws.connectToServer(settingsFor(bad));
        // Compared without any wait: a bad address is reported before connectToServer returns.
        EXPECT_EQ(errors(errorSpy), QStringList(QStringLiteral("Invalid WebSocket URL: %1").arg(bad)));
        // Checks that no second error follows.
        QTest::qWait(50);
        EXPECT_EQ(errorSpy.size(), 1);
        EXPECT_EQ(ws.webSocket().state(), QAbstractSocket::UnconnectedState);
    }
}

TEST(WebSocketBackend, SendsRequestsAndAttributesAnswers)
{
    LoopbackDevice device;
    WebSocketBackend ws;
    ws.configureCorrelation(settingsFor(device.url()), endpoints());
    QSignalSpy failed(&ws, &ITransportBackend::requestFailed);
    QSignalSpy answered(&ws, &ITransportBackend::responseReceived);
    QSignalSpy uploaded(&ws, &ITransportBackend::uploadCompleted);
    QSignalSpy pushes(&ws, &ITransportBackend::pushMessageReceived);

    RequestState early;
    ws.send(request("early", "ask", early));
    // Sending without a connection fails within the call; the request is not queued for later.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(1).toString(), "WebSocket not connected");

    QSignalSpy connectedSpy(&ws, &ITransportBackend::connected);
    ws.connectToServer(settingsFor(device.url()));
    ASSERT_TRUE(connectedSpy.wait(10000));

    // No answer expected: done within send.
    RequestState told;
    RequestContext tell = request("t1", "tell", told);
    tell.hasBinary = true;
    tell.binaryPayload = QByteArray(10, 'x');
    // The message carries a requestId, so a device that answers would send a text nobody waits
    // for, and the check for no pushes further down would fail.
    device.answer = false;
    ws.send(tell);
    ASSERT_EQ(uploaded.size(), 1);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered.at(0).at(0).toString(), "t1");
    EXPECT_TRUE(answered.at(0).at(1).value<RawResponse>().body.isEmpty());
    // The count covers both messages: 19 bytes of text for the id t1 and 10 of payload, 29 in all.
    EXPECT_EQ(told.bytesSent.load(), tell.message.toUtf8().size() + 10);
    EXPECT_TRUE(told.uploadDone.load());
    EXPECT_GT(told.uploadDoneAtMs.load(), 0);
    EXPECT_FLOAT_EQ(told.uploadProgress.load(), 100.0f);
    ASSERT_TRUE(waitFor([&] { return device.order.size() == 2; }));
    EXPECT_EQ(device.order, QStringList({ "T", "B" }));

    // A binary flag with nothing to carry sends the text alone.
    RequestState bare;
    RequestContext flagged = request("t2", "tell", bare);
    // The flag is set but the payload stays empty, so no empty binary message may follow the text.
    flagged.hasBinary = true;
    ws.send(flagged);
    EXPECT_EQ(bare.bytesSent.load(), flagged.message.toUtf8().size());
    ASSERT_TRUE(waitFor([&] { return device.order.size() == 3; }));
    EXPECT_EQ(device.order.last(), "T");

    // An answer carrying the request's key completes it.
    device.answer = true;
    RequestState asked;
    ws.send(request("abc", "ask", asked));
    // Still the two "tell" requests: an "ask" does not complete inside send but waits for its
    // answer.
    EXPECT_EQ(answered.size(), 2);
    ASSERT_TRUE(waitFor([&] { return answered.size() == 3; }));
    EXPECT_EQ(answered.at(2).at(0).toString(), "abc");
    EXPECT_TRUE(answered.at(2).at(1).value<RawResponse>().body.contains("\"ok\":true"));

    // Binary messages and unknown texts are pushes.
    EXPECT_TRUE(pushes.isEmpty());
    device.clients.value(0)->sendBinaryMessage("\x07");
    // An id that no request is waiting for does not get lost; the text is passed on as a push.
    device.clients.value(0)->sendTextMessage(R"({"requestId": "nobody"})");
    ASSERT_TRUE(waitFor([&] { return pushes.size() == 2; }));
    EXPECT_EQ(pushes.at(0).at(0).toByteArray(), QByteArray("\x07"));

    // Removes the failure of the early request, so the count below belongs to the cancel alone.
    failed.clear();
    // Cancelling an unknown id still reports a failure, so a caller gets its end signal whether or
    // not the request was ever sent.
    ws.cancel("never-seen");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "never-seen");
    EXPECT_EQ(failed.at(0).at(1).toString(), "Cancelled");
    ws.disconnectFromServer();
}

TEST(WebSocketBackend, PingsWhileConnected)
{
    LoopbackDevice device;
    WebSocketBackend ws;
    ws.setKeepAliveInterval(100);
    QSignalSpy pongs(&ws.webSocket(), &WebSocketLink::pong);
    QSignalSpy connectedSpy(&ws, &ITransportBackend::connected);
    ws.connectToServer(settingsFor(device.url()));
    ASSERT_TRUE(connectedSpy.wait(10000));
    // Two pongs, because a single one would not show that the ping repeats.
    EXPECT_TRUE(waitFor([&] { return pongs.size() >= 2; }));
    ws.disconnectFromServer();
}

TEST(WebSocketBackend, SuppressedOrClosedLogWritesNoTraffic)
{
    LoopbackDevice device;
    // Each pass closes one of the two gates. With true the log is on but the connection suppresses
    // it; with false the connection would log but the log is off.
    for (const bool suppress : { true, false }) {
        LogCapture log;
        // Overrides what LogCapture has just switched on; its destructor still restores the
        // earlier setting.
        DebugLogEnabled.store(suppress);
        WebSocketBackend ws;
        ws.logAsText = true;
        ws.configureCorrelation(settingsFor(device.url()), endpoints());
        ConnectionSettings s = settingsFor(device.url());
        s.suppressLog = suppress;
        s.firstText = "hi";
        QSignalSpy connectedSpy(&ws, &ITransportBackend::connected);
        QSignalSpy answered(&ws, &ITransportBackend::responseReceived);
        ws.connectToServer(s);
        ASSERT_TRUE(connectedSpy.wait(10000));
        RequestState state;
        // With the greeting and this answered request, traffic has gone both ways, so an empty
        // result means something.
        ws.send(request("quiet", "ask", state));
        ASSERT_TRUE(answered.wait(10000));
        ws.disconnectFromServer();
        // Looks for the traffic prefixes alone, since other debug output may appear.
        EXPECT_TRUE(log.lines.filter(QRegularExpression("^[OI]:")).isEmpty())
            << log.lines.join('|').toStdString();
    }
}
