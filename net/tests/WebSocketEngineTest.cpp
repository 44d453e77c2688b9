#include "net/ApiEngine.h"
#include "net/ApiError.h"
#include "net/ITransportBackend.h"
#include "net/RequestState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

using namespace WebAPI;

namespace {

const char* const kDescriptor = R"({
  "connection": {"base_url": "ws://127.0.0.1:{port}", "transport": "websocket"},
  "queues": {"q": {"max_concurrency": 4}},
  "policies": {"p": {"queue": "q", "request_timeout_ms": 0, "response_timeout_ms": 0},
               "once": {"queue": "q", "request_timeout_ms": 0, "response_timeout_ms": 0, "send_once": true}},
  "endpoints": {
    "status": {"policy": "p", "message": "{\"requestId\": \"{_requestId}\", \"axis\": \"{axis}\", \"n\": {n}}",
               "response": {"type": "json", "extract": [{"name": "ok", "path": "ok"}]}},
    "move": {"policy": "once", "message": "{\"requestId\": \"{_requestId}\", \"axis\": \"{axis}\", \"n\": {n}}",
             "response": {"type": "json", "extract": [{"name": "ok", "path": "ok"}]}}
  }
})";

// Answers a request only when told to; drops links on request.
class Device : public QObject
{
public:
    Device()
        : server(QStringLiteral("device"), QWebSocketServer::NonSecureMode)
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* s = server.nextPendingConnection()) {
                client = s;
                QObject::connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString& m) {
                    received.append(m);
                    const QJsonObject o = QJsonDocument::fromJson(m.toUtf8()).object();
                    if (answer)
                        s->sendTextMessage(QString::fromUtf8(QJsonDocument(
                            QJsonObject { { "requestId", o.value("requestId") },
                                { "ok", 1 } }).toJson(QJsonDocument::Compact)));
                });
                QObject::connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QWebSocketServer server;
    QPointer<QWebSocket> client;
    bool answer = false;
    QStringList received;
};

std::shared_ptr<RequestState> call(
    ApiEngine& engine, const QVariantMap& params, const QString& endpoint = QStringLiteral("status"))
{
    auto state = std::make_shared<RequestState>();
    state->endpointName = endpoint;
    engine.onCallRequested(endpoint, params, {}, state);
    return state;
}

std::string failure(const std::shared_ptr<RequestState>& s)
{
    try {
        s->result.get();
    } catch (const ApiError& e) {
        return e.message.toStdString();
    }
    return std::string();
}

class WebSocketEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.config.loadJson(QJsonDocument::fromJson(kDescriptor)))
            << engine.config.errorText.toStdString();
    }
    void connectEngine()
    {
        QSignalSpy spy(&engine, &ApiEngine::connected);
        engine.onConnectRequested({ { "port", device.server.serverPort() } });
        ASSERT_TRUE(spy.wait(10000));
    }
    Device device;
    ApiEngine engine;
};

} // namespace

TEST_F(WebSocketEngine, AnswerCompletesTheRequestByItsKey)
{
    connectEngine();
    device.answer = true;
    const auto s = call(engine, { { "axis", "X" }, { "n", 3 } });
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->finished.load(); }, 10000));
    ASSERT_TRUE(s->succeeded.load());
    EXPECT_EQ(s->result.get().values.value("ok").toInt(), 1);
    ASSERT_EQ(device.received.size(), 1);
    const QJsonObject sentObject = QJsonDocument::fromJson(device.received[0].toUtf8()).object();
    EXPECT_EQ(sentObject.value("requestId").toString(), s->requestId());
    EXPECT_EQ(sentObject.value("n").toInt(), 3);
}

TEST_F(WebSocketEngine, RequestsWaitThroughALostLinkAndGoOutWhenItIsBack)
{
    connectEngine();
    const auto before = call(engine, { { "axis", "X" }, { "n", 1 } });
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.received.size() == 1; }, 10000));
    const qint64 firstUpload = before->uploadDoneAtMs.load();
    EXPECT_GT(firstUpload, 0);

    QSignalSpy lost(&engine, &ApiEngine::disconnected);
    QSignalSpy back(&engine, &ApiEngine::connected);
    device.client->abort();
    ASSERT_TRUE(lost.wait(10000));
    // Released while the link is down: kept, not failed.
    const auto during = call(engine, { { "axis", "Y" }, { "n", 2 } });
    EXPECT_FALSE(during->finished.load());
    EXPECT_FALSE(before->finished.load());

    device.answer = true;
    ASSERT_TRUE(back.wait(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return before->finished.load() && during->finished.load(); }, 10000));
    EXPECT_TRUE(before->succeeded.load()) << failure(before);
    EXPECT_TRUE(during->succeeded.load()) << failure(during);
    EXPECT_EQ(device.received.size(), 3);
    // Sent again from scratch: the request phase is not timed, the upload is restamped.
    EXPECT_EQ(before->sentAtMs.load(), 0);
    EXPECT_GE(before->uploadDoneAtMs.load(), firstUpload);
}

// A request that must go once and went out before the link was lost may
// have acted: it fails instead of going again. One that waited for the link
// never went, and goes once it is back.
TEST_F(WebSocketEngine, ARequestThatMustGoOnceIsNotSentAgainAfterALostLink)
{
    connectEngine();
    const auto before = call(engine, { { "axis", "X" }, { "n", 1 } }, QStringLiteral("move"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.received.size() == 1; }, 10000));
    EXPECT_TRUE(before->reachedPeer.load());

    QSignalSpy lost(&engine, &ApiEngine::disconnected);
    QSignalSpy back(&engine, &ApiEngine::connected);
    device.client->abort();
    ASSERT_TRUE(lost.wait(10000));
    const auto during = call(engine, { { "axis", "Y" }, { "n", 2 } }, QStringLiteral("move"));
    EXPECT_FALSE(during->reachedPeer.load());

    device.answer = true;
    ASSERT_TRUE(back.wait(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return before->finished.load() && during->finished.load(); }, 10000));
    EXPECT_FALSE(before->succeeded.load());
    EXPECT_EQ(failure(before), "The link was lost after the request went out; it is not sent again");
    EXPECT_TRUE(during->succeeded.load()) << failure(during);
    ASSERT_EQ(device.received.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(device.received[1].toUtf8()).object().value("axis").toString(), "Y");
}

TEST_F(WebSocketEngine, DisconnectFailsQueuedAndSentRequests)
{
    connectEngine();
    const auto a = call(engine, { { "axis", "X" }, { "n", 1 } });
    const auto b = call(engine, { { "axis", "Y" }, { "n", 2 } });
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.received.size() == 2; }, 10000));
    engine.onDisconnectRequested();
    EXPECT_EQ(failure(a), "Connection closed");
    EXPECT_EQ(failure(b), "Connection closed");
}

TEST_F(WebSocketEngine, ValuesKeepTheMessageAndTheBaseUrlInShape)
{
    // A value that would break out of the base URL is refused at connect.
    QSignalSpy errorSpy(&engine, &ApiEngine::connectionError);
    engine.onConnectRequested({ { "port", "80@evil.example/x" } });
    ASSERT_EQ(errorSpy.size(), 1);
    EXPECT_TRUE(errorSpy.at(0).at(0).toString().contains("base URL"))
        << errorSpy.at(0).at(0).toString().toStdString();
    EXPECT_EQ(engine.currentTransport(), nullptr);

    connectEngine();
    device.answer = true;
    const auto quoted = call(engine, { { "axis", "X\", \"n\": 9, \"z\": \"" }, { "n", 1 } });
    ASSERT_TRUE(QTest::qWaitFor([&] { return quoted->finished.load(); }, 10000));
    ASSERT_EQ(device.received.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(device.received[0].toUtf8()).object();
    EXPECT_EQ(o.value("axis").toString(), "X\", \"n\": 9, \"z\": \"");
    EXPECT_EQ(o.value("n").toInt(), 1);
    EXPECT_FALSE(o.contains("z"));

    // Outside a string only a JSON literal may stand.
    const auto injected = call(engine, { { "axis", "X" }, { "n", "1, \"admin\": true" } });
    ASSERT_TRUE(injected->finished.load());
    EXPECT_NE(failure(injected).find("is not a JSON number"), std::string::npos) << failure(injected);
    EXPECT_EQ(device.received.size(), 1);
}

TEST_F(WebSocketEngine, SecondConnectReplacesTheTransport)
{
    connectEngine();
    ITransportBackend* first = engine.currentTransport();
    QSignalSpy lost(&engine, &ApiEngine::disconnected);
    QSignalSpy back(&engine, &ApiEngine::connected);
    engine.onConnectRequested({ { "port", device.server.serverPort() } });
    EXPECT_EQ(lost.size(), 1);
    ASSERT_NE(engine.currentTransport(), first);
    EXPECT_FALSE(engine.currentTransport()->isConnected());
    ASSERT_TRUE(back.wait(10000));
    device.answer = true;
    const auto s = call(engine, { { "axis", "Z" }, { "n", 0 } });
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->finished.load(); }, 10000));
    EXPECT_TRUE(s->succeeded.load()) << failure(s);
}
