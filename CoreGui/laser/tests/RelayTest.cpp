#include "FakeController.h"

#include "CoreGui/laser/Connection_TCP_Relay.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

namespace {
QByteArray ReadAtLeast(QTcpSocket* s, qsizetype n)
{
    QByteArray got;
    for (int i = 0; i < 200 && got.size() < n; ++i) {
        s->waitForReadyRead(20);
        got += s->readAll();
    }
    return got;
}
} // namespace

TEST(RelayConnection, FramesAreReassembledAndLongDataSplit)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    Connection_TCP_Relay relay;
    relay.SetPorts(server.serverPort(), server.serverPort());
    relay.SetHost(QStringLiteral("127.0.0.1"), server.serverPort());
    relay.Connect();
    ASSERT_TRUE(server.waitForNewConnection(3000));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_TRUE(FakeController::WaitFor([&] { return relay.IsConnected(); }, 3000));

    // A frame split inside its header, an empty frame, then a whole one.
    for (const QByteArray& piece : { QByteArray("L\x00", 2),
             QByteArray("\x03"
                        "abc",
                 4),
             QByteArray("L\x00\x00", 3), QByteArray("L\x00\x04ok\r\n", 7) }) {
        peer->write(piece);
        peer->waitForBytesWritten(1000);
        QThread::msleep(20);
    }
    QByteArray got;
    ASSERT_TRUE(FakeController::WaitFor([&] { return relay.Receive(got); }, 2000));
    EXPECT_EQ(got, "abc");
    QByteArray line;
    ASSERT_TRUE(FakeController::WaitFor([&] { return relay.ReadLine(line); }, 2000));
    EXPECT_EQ(line, "ok\r\n");
    EXPECT_FALSE(relay.ReadLine(line)); // the empty frame left no message

    // 5000 bytes do not fit one frame: three frames, no byte lost.
    QByteArray data(5000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char('a' + i % 26);
    EXPECT_EQ(relay.Send(data.constData(), int(data.size())), 5000);
    const QByteArray wire = ReadAtLeast(peer, 5000 + 9);
    ASSERT_EQ(wire.size(), 5009);
    QByteArray payload;
    qsizetype at = 0;
    QList<int> lengths;
    while (at + 3 <= wire.size()) {
        EXPECT_EQ(wire[at], 'L');
        const int n = (uchar(wire[at + 1]) << 8) | uchar(wire[at + 2]);
        lengths.append(n);
        payload += wire.mid(at + 3, n);
        at += 3 + n;
    }
    EXPECT_EQ(lengths, (QList<int> { 2048, 2048, 904 }));
    EXPECT_EQ(payload, data);
    relay.Close();
}

TEST(RelayConnection, RefusedPeerEndsTimedConnectEarly)
{
    // Bound and never listening: its port refuses connections, and no test
    // running beside this one can take it meanwhile.
    QTcpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const quint16 port = holder.localPort();
    Connection_TCP_Relay relay;
    relay.SetPorts(port, port);
    relay.SetHost(QStringLiteral("127.0.0.1"), port);
    QElapsedTimer t;
    t.start();
    // Well before the time-out it was given.
    EXPECT_FALSE(relay.Connect(20000));
    EXPECT_LT(t.elapsed(), 10000);
    relay.Close();
}
