// The WebSocket link against a real server (Qt's own), and against a peer
// that answers the handshake or frames its messages wrong.
#include "net/WebSocketLink.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using namespace WebAPI;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    return QTest::qWaitFor(done, ms);
}

// A server on 127.0.0.1 that sends every message back as it came.
class EchoServer
{
public:
    EchoServer()
        : server(QStringLiteral("echo"), QWebSocketServer::NonSecureMode)
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket* s = server.nextPendingConnection()) {
                peer = s;
                QObject::connect(
                    s, &QWebSocket::textMessageReceived, s, [s](const QString& m) { s->sendTextMessage(m); });
                QObject::connect(s, &QWebSocket::binaryMessageReceived, s,
                    [s](const QByteArray& m) { s->sendBinaryMessage(m); });
                QObject::connect(s, &QWebSocket::pong, s,
                    [this](quint64, const QByteArray& payload) { pongs.append(payload); });
                QObject::connect(s, &QWebSocket::disconnected, s, [this, s] {
                    closeCode = s->closeCode();
                    closeReason = s->closeReason();
                    s->deleteLater();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(server.serverPort())); }

    QWebSocketServer server;
    QPointer<QWebSocket> peer;
    QList<QByteArray> pongs;
    int closeCode = -1;
    QString closeReason;
};

// Opens link to url and waits until it is open.
bool Open(WebSocketLink& link, const QUrl& url)
{
    QSignalSpy opened(&link, &WebSocketLink::connected);
    link.open(url, { { QStringLiteral("X-Device-Key"), QStringLiteral("k1") } }, 5000);
    return opened.wait(10000);
}

} // namespace

// Every size of frame length (7, 16 and 64 bits), messages Qt sends in
// fragments, text in several bytes a letter and binary: each goes and comes
// back whole, in order.
TEST(WebSocketLink, MessagesOfEverySizeAndKindGoAndComeWhole)
{
    EchoServer server;
    WebSocketLink link;
    ASSERT_TRUE(Open(link, server.url()));
    EXPECT_EQ(link.state(), QAbstractSocket::ConnectedState);
    QStringList texts;
    QList<QByteArray> binaries;
    QObject::connect(&link, &WebSocketLink::textMessageReceived, [&](const QString& m) { texts.append(m); });
    QObject::connect(
        &link, &WebSocketLink::binaryMessageReceived, [&](const QByteArray& m) { binaries.append(m); });

    QStringList sentTexts;
    QList<QByteArray> sentBinaries;
    for (const qsizetype size : { 0, 1, 125, 126, 65535, 65536, 1200 * 1024 }) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + 3);
        sentBinaries.append(bytes);
        link.sendBinaryMessage(bytes);
    }
    sentTexts << QString() << QStringLiteral("M3 S1000")
              << QStringLiteral("Größe € \U0001F642 ").repeated(60000); // past a fragment of Qt's
    for (const QString& text : std::as_const(sentTexts))
        link.sendTextMessage(text);
    ASSERT_TRUE(
        waitFor([&] { return texts.size() == sentTexts.size() && binaries.size() == sentBinaries.size(); }));
    EXPECT_EQ(texts, sentTexts);
    EXPECT_EQ(binaries, sentBinaries);
    link.close();
}

// Pings are answered both ways, and the closing handshake carries its code
// and reason to the server, or the server's close ends the link.
TEST(WebSocketLink, PingsAreAnsweredAndTheClosingHandshakeCarriesItsCode)
{
    EchoServer server;
    WebSocketLink link;
    ASSERT_TRUE(Open(link, server.url()));
    ASSERT_TRUE(waitFor([&] { return server.peer; }));
    QSignalSpy pongs(&link, &WebSocketLink::pong);
    link.ping("ours");
    ASSERT_TRUE(pongs.wait(10000));
    EXPECT_EQ(pongs.at(0).at(1).toByteArray(), "ours");
    server.peer->ping("theirs");
    ASSERT_TRUE(waitFor([&] { return server.pongs == QList<QByteArray> { "theirs" }; }));

    QSignalSpy ended(&link, &WebSocketLink::disconnected);
    link.close(4001, QStringLiteral("job done"));
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(link.state(), QAbstractSocket::UnconnectedState);
    ASSERT_TRUE(waitFor([&] { return server.closeCode == 4001; })) << server.closeCode;
    EXPECT_EQ(server.closeReason, "job done");

    ASSERT_TRUE(Open(link, server.url()));
    ASSERT_TRUE(waitFor([&] { return server.peer; }));
    QSignalSpy endedByServer(&link, &WebSocketLink::disconnected);
    server.peer->close(QWebSocketProtocol::CloseCodeGoingAway);
    ASSERT_TRUE(endedByServer.wait(10000));
    EXPECT_EQ(link.state(), QAbstractSocket::UnconnectedState);
}

namespace {

// A peer that answers the handshake with bytes of its own making: answer
// gets the request's key.
class RawPeer
{
public:
    explicit RawPeer(std::function<QByteArray(const QByteArray& key)> answer)
        : answer(std::move(answer))
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                in += s->readAll();
                if (answered) return;
                const qsizetype end = in.indexOf("\r\n\r\n");
                if (end < 0) return;
                QByteArray key;
                for (const QByteArray& line : in.left(end).split('\n'))
                    if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
                request = in.left(end);
                in.remove(0, end + 4);
                answered = true;
                s->write(this->answer(key));
            });
        });
    }
    static QByteArray Accept(const QByteArray& key)
    {
        return QCryptographicHash::hash(
            key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
            .toBase64();
    }
    static QByteArray Switch(const QByteArray& key)
    {
        return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Accept: "
            + Accept(key) + "\r\n\r\n";
    }
    // The code of the close frame the link sent, -1 for none.
    int CloseCode() const
    {
        if (in.size() < 8 || quint8(in.at(0)) != 0x88) return -1;
        const char* mask = in.constData() + 2;
        const char code[2] = { char(in.at(6) ^ mask[0]), char(in.at(7) ^ mask[1]) };
        return qFromBigEndian<quint16>(code);
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(server.serverPort())); }

    QTcpServer server;
    std::function<QByteArray(const QByteArray&)> answer;
    bool answered = false;
    QByteArray request;
    QByteArray in; // what the link wrote after its handshake
};

QByteArray Frame(int b0, const QByteArray& payload)
{
    QByteArray frame = WebSocketLink::frame(b0 & 0x0F, payload, true, false);
    frame[0] = char(b0);
    return frame;
}

} // namespace

// A handshake that is not answered as it must be, or a frame a server may
// not send, ends the link with its reason and, once it is open, a close
// frame with the code that says why. A message that came with the head is
// read.
TEST(WebSocketLink, APeerThatBreaksTheProtocolIsLetGoWithItsReason)
{
    const QByteArray huge = QByteArray::fromHex("827f7fffffffffffffff");
    const struct
    {
        const char* name;
        std::function<QByteArray(const QByteArray&)> answer;
        const char* said; // empty: the message "ok" arrives
        int closeCode; // sent by the link, -1 for none
    } rows[] = {
        { "a refusal",
            [](const QByteArray&) {
                return QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            },
            "The device did not open the WebSocket: HTTP 404 Not Found", -1 },
        { "a wrong accept", [](const QByteArray&) { return RawPeer::Switch("dGhlIHNhbXBsZSBub25jZQ=="); },
            "The device's WebSocket handshake is not valid: its Sec-WebSocket-Accept does not answer our key",
            -1 },
        { "no upgrade",
            [](const QByteArray& key) {
                return "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
                    + RawPeer::Accept(key) + "\r\n\r\n";
            },
            "The device's WebSocket handshake is not valid: it does not upgrade to websocket", -1 },
        { "a message with the head",
            [](const QByteArray& key) { return RawPeer::Switch(key) + Frame(0x81, "ok"); }, "", -1 },
        { "a masked frame",
            [](const QByteArray& key) { return RawPeer::Switch(key) + WebSocketLink::frame(1, "ok"); },
            "The device's WebSocket frame is masked", 1002 },
        { "reserved bits", [](const QByteArray& key) { return RawPeer::Switch(key) + Frame(0xC1, "ok"); },
            "The device's WebSocket frame sets reserved bits", 1002 },
        { "an unknown kind", [](const QByteArray& key) { return RawPeer::Switch(key) + Frame(0x83, "ok"); },
            "The device sent a WebSocket frame of an unknown kind (3)", 1002 },
        { "a continuation first",
            [](const QByteArray& key) { return RawPeer::Switch(key) + Frame(0x80, "ok"); },
            "The device's WebSocket message is not framed in order", 1002 },
        { "a long ping",
            [](const QByteArray& key) { return RawPeer::Switch(key) + Frame(0x89, QByteArray(126, 'p')); },
            "The device's WebSocket control frame is not valid", 1002 },
        { "text not UTF-8",
            [](const QByteArray& key) { return RawPeer::Switch(key) + Frame(0x81, "\xff\xfe"); },
            "The device's text message is not valid UTF-8", 1007 },
        { "a frame of 2^63 - 1 bytes", [&huge](const QByteArray& key) { return RawPeer::Switch(key) + huge; },
            "The device's message is larger than 16777216 bytes", 1009 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RawPeer peer(row.answer);
        WebSocketLink link;
        QStringList texts;
        QObject::connect(
            &link, &WebSocketLink::textMessageReceived, [&](const QString& m) { texts.append(m); });
        QSignalSpy failed(&link, &WebSocketLink::errorOccurred);
        QSignalSpy ended(&link, &WebSocketLink::disconnected);
        link.open(peer.url(), {}, 5000);
        if (!*row.said) {
            ASSERT_TRUE(waitFor([&] { return texts == QStringList { "ok" }; }));
            EXPECT_TRUE(failed.isEmpty()) << link.errorString().toStdString();
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); })) << link.errorString().toStdString();
        EXPECT_EQ(failed.size(), 1);
        EXPECT_TRUE(link.errorString().startsWith(QLatin1String(row.said)))
            << link.errorString().toStdString();
        EXPECT_TRUE(texts.isEmpty());
        EXPECT_EQ(link.state(), QAbstractSocket::UnconnectedState);
        if (row.closeCode > 0) {
            EXPECT_TRUE(waitFor([&] { return peer.CloseCode() == row.closeCode; })) << peer.CloseCode();
        }
    }
}

// The handshake asks for a WebSocket with the caller's headers, as a
// server checks it.
TEST(WebSocketLink, TheHandshakeAsksForAWebSocketWithTheCallersHeaders)
{
    RawPeer peer([](const QByteArray& key) { return RawPeer::Switch(key); });
    WebSocketLink link;
    ASSERT_TRUE(Open(link, peer.url()));
    const QByteArray request = peer.request + "\r\n";
    EXPECT_TRUE(request.startsWith("GET /socket HTTP/1.1\r\n")) << request.constData();
    for (const char* line : { "\r\nHost: 127.0.0.1:", "\r\nUpgrade: websocket\r\n",
             "\r\nConnection: Upgrade\r\n", "\r\nSec-WebSocket-Version: 13\r\n", "\r\nX-Device-Key: k1\r\n" })
        EXPECT_TRUE(request.contains(line)) << line << " in " << request.constData();
    EXPECT_FALSE(request.contains("Connection: close"));
}
