// The WebSocket link against a real server (Qt's own), and against a peer
// that answers the handshake or frames its messages wrong.
#include "net/WebSocketLink.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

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

namespace {

// A peer on a thread of its own, with blocking sockets: it opens the
// WebSocket, then writes frame over and over, as fast as the link takes
// it, up to cap bytes or until the link drops it (with no frame it writes
// nothing). What the link writes back it reads on one more thread when
// reads is set, else never.
class FloodingPeer
{
public:
    FloodingPeer(QByteArray frame, qint64 cap, bool reads)
        : frame(std::move(frame))
        , cap(cap)
        , reads(reads)
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        writer = std::thread([this] { Run(); });
    }
    ~FloodingPeer()
    {
        ::shutdown(listener, SHUT_RDWR);
        if (connection.load() >= 0) ::shutdown(connection.load(), SHUT_RDWR);
        writer.join();
        if (reader.joinable()) reader.join();
        if (connection.load() >= 0) ::close(connection.load());
        ::close(listener);
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(port)); }
    // What the link writes back for every frame the peer wrote so far.
    qint64 Owed(qint64 answer) const { return frame.isEmpty() ? 0 : written.load() / frame.size() * answer; }

    std::atomic<qint64> written { 0 };
    std::atomic<qint64> read { 0 };
    std::atomic<bool> done { false }; // the cap reached, or the link dropped it
    std::atomic<bool> dropped { false };

private:
    void Run()
    {
        const int s = ::accept(listener, nullptr, nullptr);
        if (s < 0) return;
        connection = s;
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, n);
        }
        QByteArray key;
        for (const QByteArray& line : request.split('\n'))
            if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
        if (!SendAll(s, RawPeer::Switch(key))) return;
        if (reads)
            reader = std::thread([this, s] {
                char piece[65536];
                for (;;) {
                    const ssize_t n = ::recv(s, piece, sizeof piece, 0);
                    if (n <= 0) return;
                    read += n;
                }
            });
        if (frame.isEmpty()) return;
        QByteArray burst;
        while (burst.size() < 64 * 1024)
            burst += frame;
        while (written.load() < cap) {
            if (!SendAll(s, burst)) {
                dropped = true;
                break;
            }
            written += burst.size();
        }
        done = true;
    }
    static bool SendAll(int s, const QByteArray& bytes)
    {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::send(s, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += n;
        }
        return true;
    }

    const QByteArray frame;
    const qint64 cap;
    const bool reads;
    int listener = -1;
    std::atomic<int> connection { -1 };
    quint16 port = 0;
    std::thread writer;
    std::thread reader;
};

} // namespace

// A peer that pings and never reads, or that we send messages it never
// reads, is dropped with a message once the link owes it a little: what
// the link holds stays under a few MB, where it grew by gigabytes. A peer
// that reads gets every Pong, however fast it pings.
TEST(WebSocketLink, APeerThatDoesNotReadIsDroppedOnceTheLinkOwesItALittle)
{
    constexpr qint64 FewMegabytes = 4 * 1024 * 1024;
    constexpr qint64 Plenty = qint64(256) * 1024 * 1024;
    const QByteArray ping = Frame(0x89, QByteArray(125, 'p'));
    // Our Pong: its head, its mask and the ping's payload.
    constexpr qint64 PongBytes = 2 + 4 + 125;
    const struct
    {
        const char* name;
        QByteArray floods; // what the peer writes over and over
        qint64 cap; // at most this much of it
        bool reads;
        bool messages; // we send it messages meanwhile, at most Plenty
        bool dropped;
    } rows[] = {
        { "pings, never reading", ping, Plenty, false, false, true },
        { "our messages, never read", QByteArray(), 0, false, true, true },
        { "pings, reading", ping, 16 * 1024 * 1024, true, false, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FloodingPeer peer(row.floods, row.cap, row.reads);
        WebSocketLink link;
        ASSERT_TRUE(Open(link, peer.url()));
        QSignalSpy ended(&link, &WebSocketLink::disconnected);
        // What the link owes, looked at between every two events; and our
        // messages, one each time.
        qint64 most = 0;
        qint64 sent = 0;
        const QByteArray message(64 * 1024, 'm');
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            most = qMax(most, link.bytesToWrite());
            if (row.messages && link.state() == QAbstractSocket::ConnectedState && sent < Plenty)
                sent += link.sendBinaryMessage(message);
            most = qMax(most, link.bytesToWrite());
        });
        look.start(0);
        const bool over = QTest::qWaitFor(
            [&] {
                // Or nothing more can come: the peer wrote all it had and
                // took what it reads, or all our messages went.
                return !ended.isEmpty() || sent >= Plenty
                    || (peer.done.load() && (!row.reads || peer.read.load() >= peer.Owed(PongBytes)));
            },
            120000);
        look.stop();
        ASSERT_TRUE(over) << "owes " << link.bytesToWrite() << ", the peer wrote " << peer.written.load();
        EXPECT_LT(most, FewMegabytes);
        if (row.dropped) {
            ASSERT_FALSE(ended.isEmpty());
            EXPECT_TRUE(link.errorString().startsWith(
                QLatin1String("The device does not read what the link sends it")))
                << link.errorString().toStdString();
            EXPECT_EQ(link.state(), QAbstractSocket::UnconnectedState);
            if (!row.floods.isEmpty()) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return peer.done.load(); }, 60000));
                EXPECT_TRUE(peer.dropped.load()) << "the peer wrote all it had: " << peer.written.load();
            }
        } else {
            EXPECT_TRUE(ended.isEmpty()) << link.errorString().toStdString();
            EXPECT_EQ(peer.read.load(), peer.Owed(PongBytes));
        }
    }
}
