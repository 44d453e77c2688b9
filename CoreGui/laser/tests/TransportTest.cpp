#include "FakeController.h"

#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "CoreGui/laser/Connection_None.h"
#include "CoreGui/laser/Connection_Serial_Async.h"
#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/Connection_UDP.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "CoreGui/laser/RxBuffer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>

TEST(RxBuffer, WriteStopsAtCapacityAndReadWrapsInOrder)
{
    RxBuffer ring(2048);
    const QByteArray big(3000, 'a');
    EXPECT_EQ(ring.Write(big.constData(), 3000), 2048);
    EXPECT_EQ(ring.Write("x", 1), 0);
    char out[4096];
    EXPECT_EQ(ring.Read(out, 0), 0);
    EXPECT_EQ(ring.Read(out, 2000), 2000);
    // The next write wraps round the end of the storage.
    const QByteArray tail = "0123456789ABCDEFGHIJ";
    EXPECT_EQ(ring.Write(tail.constData(), int(tail.size())), int(tail.size()));
    EXPECT_EQ(ring.Read(out, 4096), 48 + int(tail.size()));
    EXPECT_EQ(QByteArray(out + 48, int(tail.size())), tail);
    EXPECT_EQ(QByteArray(out, 48), QByteArray(48, 'a'));
    EXPECT_EQ(ring.Count(), 0);
}

TEST(RxBuffer, ReadLineTakesTerminatorRun)
{
    struct Case
    {
        QByteArray data;
        int length;
        QByteArray line;
    } cases[] = {
        { "abc", 0, "" },
        { "ok\r\nmore", 4, "ok\r\n" },
        { "\n\nX", 2, "\n\n" },
        { "ok\r", 3, "ok\r" },
    };
    for (const Case& c : cases) {
        RxBuffer ring(16);
        // Start near the end so lines cross the wrap.
        char skip[12];
        ring.Write("............", 12);
        ring.Read(skip, 12);
        ring.Write(c.data.constData(), int(c.data.size()));
        char out[16] = {};
        EXPECT_EQ(ring.ReadLine(out, 16), c.length) << c.data.constData();
        EXPECT_EQ(QByteArray(out, c.length), c.line);
        EXPECT_EQ(ring.Count(), int(c.data.size()) - c.length);
    }
}

TEST(ConnectionRegistry, FactoriesAndUnknownIds)
{
    for (int id : { 1, 7, 8, 10, 11, 99 }) {
        EXPECT_EQ(FindConnectionType(id), nullptr) << id;
        EXPECT_EQ(CreateConnection(id, true), nullptr) << id;
    }
    struct Case
    {
        int type;
        const char* className;
        bool network;
    } cases[] = { { 0, "Connection_Serial_Async", false }, { 3, "Connection_TCP", true },
        { 13, "Connection_None", false }, { 2, "Connection", true } };
    for (const Case& c : cases) {
        std::unique_ptr<Connection> conn(CreateConnection(c.type, true));
        ASSERT_NE(conn, nullptr) << c.type;
        EXPECT_EQ(conn->GetType(), c.type);
        EXPECT_STREQ(conn->metaObject()->className(), c.className);
        EXPECT_NE(conn->qt_metacast("Connection"), nullptr);
        EXPECT_EQ(IsNetworkConnection(conn.get()), c.network);
    }
    std::unique_ptr<Connection> serial(CreateConnection(0, true));
    EXPECT_NE(serial->qt_metacast("Connection_Serial"), nullptr);
    EXPECT_EQ(FindConnectionType(3)->code, QStringLiteral("TCP"));
}

TEST(ConnectionNone, NeverConnects)
{
    Connection_None none;
    EXPECT_FALSE(none.Connect(10));
    EXPECT_FALSE(none.IsConnected());
    EXPECT_EQ(none.Send("abc", 3), 0);
    QByteArray b;
    EXPECT_FALSE(none.Receive(b));
    EXPECT_FALSE(none.ReadLine(b));
}

TEST(ConnectionPortAvailable, FalseWithoutConnection)
{
    Protocol_GCode_Custom p(1);
    EXPECT_FALSE(p.ConnectionPortAvailable());
    Connection_None none;
    p.SetConnection(&none);
    EXPECT_TRUE(p.ConnectionPortAvailable());
}

TEST(SerialTargetPort, NamesAndIdFilters)
{
    struct Case
    {
        QString text;
        QString name;
        QList<quint32> filters;
    } cases[] = {
        { "ttyUSB3", "ttyUSB3", {} }, { "0x7523:0x1A86,1234:0x0403", "", { 0x1A867523u, 0x040304D2u } },
        { "0x7523", "0x7523", {} }, { "1:2:3", "", {} }, { "65536:1,5:65535", "", { 0xFFFF0005u } },
        { "0X10:1", "", {} }, // only a lower-case prefix means hexadecimal
    };
    for (const Case& c : cases) {
        Connection_Serial_Async s;
        s.SetTargetPort(c.text);
        EXPECT_EQ(s.targetPortName, c.name) << c.text.toStdString();
        EXPECT_EQ(s.idFilters, c.filters) << c.text.toStdString();
    }
}

TEST(SerialPortFilter, IdsAndPlatformNames)
{
    SerialPortCandidate usb { "ttyUSB0", "/dev/ttyUSB0", 0x1A86, 0x7523, {}, {} };
    SerialPortCandidate other { "video0", "/dev/video0", 0x1A86, 0x7523, {}, {} };
    struct Case
    {
        const SerialPortCandidate* port;
        quint32 filter;
        bool match;
    } cases[] = {
        { &usb, 0, true },
        { &other, 0, false },
        { &usb, 0x1A867523u, true },
        { &usb, 0x1A860000u, true },
        { &usb, 0x04030000u, false },
        { &usb, 0x00001234u, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerialPortMatchesFilter(*c.port, c.filter), c.match)
            << c.port->name.toStdString() << " " << c.filter;
}

TEST(SerialAsync, SendFillsRingOnlyAndPtyPathIsAPort)
{
    Connection_Serial_Async s;
    const QByteArray data(10000, 'x');
    EXPECT_EQ(s.Send(data.constData(), int(data.size())), 8192);
    EXPECT_EQ(s.Send(data.constData(), 0), 0);
    FakeController fake;
    const QString path = fake.OpenPty();
    s.SetTargetPort(path);
    EXPECT_TRUE(s.IsPortAvailable());
    ASSERT_FALSE(s.SearchOrder().isEmpty());
    EXPECT_EQ(s.SearchOrder().first().location, path);
}

// The I/O thread sleeps until the port or the owner has something for it:
// however long it may sleep, a line sent goes out at once and its reply
// comes back at once.
TEST(SerialAsync, IoThreadWakesForOutputAndInput)
{
    FakeController fake;
    const QString pty = fake.OpenPty();
    ASSERT_FALSE(pty.isEmpty());
    Connection_Serial_Async s;
    s.ioSleepMs = 20000;
    s.enableDTR = true;
    s.SetTargetPort(pty);
    ASSERT_TRUE(s.Connect(5000));
    QByteArray line;
    for (int round = 0; round < 5; ++round) {
        QThread::msleep(50);
        while (s.ReadLine(line)) { }
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(s.Send("G4 P0\n", 6), 6);
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake.CountLines("G4 P0") > round; }, 5000)) << round;
        ASSERT_TRUE(s.ReadLine(line, 5000)) << round;
        EXPECT_EQ(line.trimmed(), "ok");
        // Unwoken, the I/O thread would sleep its 20 s.
        EXPECT_LT(timer.elapsed(), 10000) << round;
    }
    // A flush and a stop are taken at once too.
    QElapsedTimer timer;
    timer.start();
    s.Flush();
    s.Close();
    EXPECT_LT(timer.elapsed(), 10000);
}

// A sender's bytes go to the port at once while nothing waits before them;
// once the port takes no more they queue in the ring and follow in order.
// Nothing is lost, doubled or reordered on either way, and the port keeps
// its order once it has room again.
TEST(SerialAsync, BytesThePortCannotTakeYetFollowInOrder)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString path = QString::fromLocal8Bit(::ptsname(master));
    Connection_Serial_Async s;
    s.enableDTR = true;
    s.SetTargetPort(path);
    ASSERT_TRUE(s.Connect(5000));
    const auto readAll = [&](QByteArray& into, qsizetype want) {
        QElapsedTimer timer;
        timer.start();
        char buf[4096];
        while (into.size() < want && timer.elapsed() < 10000) {
            pollfd p { master, POLLIN, 0 };
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) into.append(buf, qsizetype(n));
        }
    };
    const auto lineFor
        = [](int i) { return "N" + QByteArray::number(i) + " G1 X" + QByteArray::number(i) + "\n"; };

    // Nobody reads the other end: the terminal fills, then the ring.
    QByteArray accepted;
    int i = 0;
    for (; i < 100000; ++i) {
        const QByteArray line = lineFor(i);
        const int n = s.Send(line.constData(), int(line.size()));
        accepted += line.left(n);
        if (n < line.size()) break;
    }
    ASSERT_LT(i, 100000) << "the port never stopped taking bytes";
    EXPECT_GT(s.SendRing().Count(), 0);
    QByteArray received;
    readAll(received, accepted.size());
    EXPECT_EQ(received.size(), accepted.size());
    EXPECT_TRUE(received == accepted) << "bytes lost, doubled or out of order";
    ASSERT_TRUE(FakeController::WaitFor([&] { return s.SendRing().Count() == 0; }, 5000));

    // With room again, the next lines go straight out, in order.
    QByteArray more;
    for (int k = 0; k < 50; ++k) {
        const QByteArray line = lineFor(1000000 + k);
        ASSERT_EQ(s.Send(line.constData(), int(line.size())), line.size());
        more += line;
    }
    QByteArray after;
    readAll(after, more.size());
    EXPECT_TRUE(after == more);
    s.Close();
    ::close(master);
}

namespace {
// A serial transport open on the far end of a pseudo-terminal whose near end
// the test writes the controller's bytes to itself.
class RawTerminal
{
public:
    RawTerminal()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        link.enableDTR = true; // no settle wait; the terminal has no modem lines
        link.SetTargetPort(QString::fromLocal8Bit(::ptsname(master)));
        open = link.Connect(5000);
    }
    ~RawTerminal()
    {
        link.ReleaseInput();
        link.Close();
        CloseFarEnd();
    }
    void Say(const QByteArray& bytes) const
    {
        ASSERT_EQ(::write(master, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    void CloseFarEnd()
    {
        if (master >= 0) ::close(master);
        master = -1;
    }
    // The next line the reader gets, waiting as a sender does (mark, look,
    // wait) for up to ms; empty when none came.
    QByteArray NextLine(int ms = 3000)
    {
        QByteArray line;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            const quint64 mark = link.ActivityMark();
            if (link.ReadLine(line)) return line;
            link.WaitForActivity(mark, 50);
        }
        return QByteArray();
    }

    int master = -1;
    bool open = false;
    Connection_Serial_Async link;
};
} // namespace

// A sender that claims the input reads the replies on its own thread: each
// reply comes whole, whether it arrives in pieces or several at once, in the
// order the controller gave them, before, during and after the claim.
TEST(SerialAsync, ClaimedInputKeepsEveryReplyWholeAndInOrder)
{
    RawTerminal t;
    ASSERT_TRUE(t.open);
    // Read by the I/O thread before the claim, taken by the claiming reader.
    t.Say("ok\r\n");
    ASSERT_TRUE(FakeController::WaitFor([&] { return t.link.ReceiveRing().Count() == 4; }, 3000));
    t.Say("error:2\r\n");
    QThread::msleep(50);
    ASSERT_TRUE(t.link.ClaimInput());
    EXPECT_EQ(t.NextLine(), "ok\r\n");
    EXPECT_EQ(t.NextLine(), "error:2\r\n");

    struct Case
    {
        const char* name;
        QList<QByteArray> pieces; // written with a pause between them
        QList<QByteArray> lines;
    } cases[] = {
        { "one reply", { "ok\r\n" }, { "ok\r\n" } },
        { "a reply split across reads", { "o", "k", "\r\n" }, { "ok\r\n" } },
        { "several replies in one read", { "ok\r\nok\r\nALARM:1\r\n" },
            { "ok\r\n", "ok\r\n", "ALARM:1\r\n" } },
        { "a status report split in the middle", { "<Run|MPos:1.0", "00,0.000,0.000|FS:500,0>\r\nok\r\n" },
            { "<Run|MPos:1.000,0.000,0.000|FS:500,0>\r\n", "ok\r\n" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> got;
        QByteArray line;
        for (const QByteArray& piece : c.pieces) {
            t.Say(piece);
            // The reader waits on the port itself: the piece wakes it.
            QElapsedTimer wait;
            wait.start();
            const quint64 mark = t.link.ActivityMark();
            if (!t.link.ReadLine(line)) t.link.WaitForActivity(mark, 20000);
            EXPECT_LT(wait.elapsed(), 10000);
            while (t.link.ReadLine(line))
                got << line;
        }
        while (got.size() < c.lines.size()) {
            const QByteArray more = t.NextLine(500);
            if (more.isEmpty()) break;
            got << more;
        }
        EXPECT_EQ(got, c.lines);
    }

    // A reader that waits for one line with a time-out gets it from the port too.
    t.Say("ok\r\n");
    QByteArray waited;
    EXPECT_TRUE(t.link.ReadLine(waited, 3000));
    EXPECT_EQ(waited, "ok\r\n");

    // Given back, the port is the I/O thread's again, bytes already waiting
    // included.
    t.Say("ok\r\n");
    QThread::msleep(50);
    t.link.ReleaseInput();
    t.Say("error:9\r\n");
    EXPECT_EQ(t.NextLine(), "ok\r\n");
    EXPECT_EQ(t.NextLine(), "error:9\r\n");
    EXPECT_EQ(t.link.LinkDrops(), 0u);
}

// A claiming reader asleep on the port wakes at once for a request (a
// Pause or Stop to write), however long it was to sleep; and a port that
// hangs up under it is reported as a lost link, as without the claim.
TEST(SerialAsync, ClaimedInputWakesForRequestsAndReportsAHangUp)
{
    RawTerminal t;
    ASSERT_TRUE(t.open);
    ASSERT_TRUE(t.link.ClaimInput());
    for (int round = 0; round < 3; ++round) {
        const quint64 mark = t.link.ActivityMark();
        QElapsedTimer timer;
        timer.start();
        std::thread request([&] {
            QThread::msleep(100);
            t.link.NoteActivity();
        });
        t.link.WaitForActivity(mark, 20000);
        request.join();
        EXPECT_LT(timer.elapsed(), 10000) << round;
    }
    // A request made before the wait begins ends it at once too.
    const quint64 mark = t.link.ActivityMark();
    t.link.NoteActivity();
    QElapsedTimer timer;
    timer.start();
    t.link.WaitForActivity(mark, 20000);
    EXPECT_LT(timer.elapsed(), 10000);

    const quint32 drops = t.link.LinkDrops();
    t.CloseFarEnd();
    timer.restart();
    QByteArray line;
    while (t.link.LinkDrops() == drops && timer.elapsed() < 20000) {
        const quint64 m = t.link.ActivityMark();
        if (!t.link.ReadLine(line)) t.link.WaitForActivity(m, 1000);
    }
    EXPECT_GT(t.link.LinkDrops(), drops);
    EXPECT_FALSE(t.link.IsConnected());
}

TEST(SerialAsync, PortGivenByALinkOpensTheDeviceItNames)
{
    FakeController fake;
    const QString pty = fake.OpenPty();
    ASSERT_FALSE(pty.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("by-id-link"));
    const QString chained = dir.filePath(QStringLiteral("link-to-link"));
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    const QString plain = dir.filePath(QStringLiteral("plain-file"));
    ASSERT_TRUE(QFile::link(pty, link));
    ASSERT_TRUE(QFile::link(link, chained));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("ttyUSB-unplugged")), dangling));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case
    {
        QString target;
        bool found;
    } cases[] = {
        { pty, true },
        { link, true },
        { chained, true },
        { dangling, false },
        { plain, false },
        { QStringLiteral("ttyNoSuchPort"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        Connection_Serial_Async s;
        s.SetTargetPort(c.target);
        const QList<SerialPortCandidate> order = s.FindPorts();
        EXPECT_EQ(s.targetPortMissing.load(), !c.found);
        ASSERT_EQ(order.size(), c.found ? 1 : 0);
        if (c.found) {
            EXPECT_TRUE(s.IsPortAvailable());
            EXPECT_EQ(order.first().location, pty);
            EXPECT_EQ(order.first().name, c.target);
        }
    }
    // The link is opened like the device itself.
    Connection_Serial_Async s;
    s.SetTargetPort(link);
    s.enableDTR = true; // no settle wait; the terminal has no modem lines
    EXPECT_TRUE(s.Connect(3000));
    EXPECT_EQ(s.lastPortName, link);
    s.Close();
}

TEST(SerialAsync, ConnectGivesUpOnceSearchFails)
{
    Connection_Serial_Async s;
    s.SetTargetPort(QStringLiteral("/dev/ttyUSB-not-there"));
    QElapsedTimer t;
    t.start();
    // Well before the time-out it was given.
    EXPECT_FALSE(s.Connect(20000));
    EXPECT_LT(t.elapsed(), 10000);
    s.Close();
}

TEST(TcpConnection, SendTakesWhatFitsInTheRing)
{
    Connection_TCP tcp;
    const QByteArray fill(32768 - 10, 'f');
    ASSERT_EQ(tcp.Send(fill.constData(), int(fill.size())), int(fill.size()));
    EXPECT_EQ(tcp.Send("01234567890123456789", 20), 10);
    EXPECT_EQ(tcp.Send("x", 0), 0);
}

TEST(TcpConnection, ReadLineSplitsOneSegmentIntoLines)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    Connection_TCP tcp;
    tcp.SetPorts(server.serverPort(), server.serverPort());
    tcp.SetHost(QStringLiteral("127.0.0.1"), server.serverPort());
    tcp.Connect();
    ASSERT_TRUE(server.waitForNewConnection(3000));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_TRUE(FakeController::WaitFor([&] { return tcp.IsConnected(); }, 3000));
    peer->write("ok\r\n<Idle|MPos:0,0,0>\r\n");
    peer->flush();
    peer->waitForBytesWritten(1000);
    QByteArray line;
    ASSERT_TRUE(FakeController::WaitFor([&] { return tcp.ReceiveRing().Count() >= 23; }, 3000));
    ASSERT_TRUE(tcp.ReadLine(line));
    EXPECT_EQ(line, "ok\r\n");
    ASSERT_TRUE(tcp.ReadLine(line));
    EXPECT_EQ(line, "<Idle|MPos:0,0,0>\r\n");
    EXPECT_FALSE(tcp.ReadLine(line));
    // Bytes written go out through the I/O thread.
    EXPECT_EQ(tcp.Send("G0\n", 3), 3);
    ASSERT_TRUE(peer->waitForReadyRead(2000));
    EXPECT_EQ(peer->readAll(), "G0\n");
    tcp.Close();
}

TEST(TcpConnection, FullReceiveRingPausesReadingWithoutLosingReplies)
{
    FakeController fake;
    const quint16 port = fake.ListenTcp();
    Connection_TCP tcp;
    tcp.SetPorts(port, port);
    tcp.SetHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(tcp.Connect(3000));
    const int count = 6000;
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "G1\n";
    ASSERT_EQ(tcp.Send(lines.constData(), int(lines.size())), int(lines.size()));
    // Returns once the I/O thread has taken everything, not at its 2000 ms limit.
    tcp.WaitForSendSpace(tcp.GetSendBufferSize());
    EXPECT_EQ(tcp.SendRing().Count(), 0);
    // 6000 replies of 4 bytes overfill the 16384-byte ring; once it is read the
    // I/O thread goes on reading and nothing is lost.
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake.LineCount() >= count; }, 20000));
    ASSERT_TRUE(FakeController::WaitFor([&] { return tcp.ReceiveRing().Free() == 0; }, 5000));
    int oks = 0;
    QByteArray line;
    FakeController::WaitFor(
        [&] {
            while (tcp.ReadLine(line))
                oks += line.startsWith("ok");
            return oks >= count;
        },
        20000);
    EXPECT_EQ(oks, count);
    tcp.Close();
}

TEST(TcpConnection, UnresolvableHostKeepsRetryingAndTimesOut)
{
    Connection_TCP tcp;
    tcp.SetPorts(5000, 5000);
    tcp.SetHost(QString(), 5000); // an empty name never resolves, without asking any resolver
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(tcp.Connect(350));
    EXPECT_GE(t.elapsed(), 340);
    EXPECT_FALSE(tcp.IsConnected());
    tcp.Close();
}

TEST(UdpConnection, HostNormalisationAndLoopbackDatagrams)
{
    struct Case
    {
        QString in, out;
    } cases[]
        = { { "010.000.000.001", "10.0.0.1" }, { "192.168.001.020", "192.168.1.20" }, { "a.b", "a.b." } };
    for (const Case& c : cases)
        EXPECT_EQ(Connection_UDP::NormaliseHost(c.in), c.out) << c.in.toStdString();

    Connection_UDP udp;
    udp.SetPorts(0, 0);
    udp.SetHost(QStringLiteral("010.000.000.001"), 0);
    EXPECT_EQ(udp.Address(), QHostAddress(QStringLiteral("10.0.0.1")));

    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    udp.SetPorts(0, peer.localPort());
    udp.SetHost(QStringLiteral("127.000.000.001"), peer.localPort());
    ASSERT_TRUE(udp.Connect(500));
    EXPECT_EQ(udp.Send("hello", 5), 5);
    ASSERT_TRUE(peer.waitForReadyRead(2000));
    QHostAddress from;
    quint16 fromPort = 0;
    char buf[16];
    const qint64 n = peer.readDatagram(buf, sizeof buf, &from, &fromPort);
    EXPECT_EQ(QByteArray(buf, int(n)), "hello");
    peer.writeDatagram("one", 3, QHostAddress::LocalHost, fromPort);
    peer.writeDatagram("two", 3, QHostAddress::LocalHost, fromPort);
    QByteArray got;
    ASSERT_TRUE(FakeController::WaitFor(
        [&] {
            QByteArray b;
            if (udp.Receive(b)) got += b + "|";
            return got.count('|') == 2;
        },
        2000));
    EXPECT_EQ(got, "one|two|");
}

TEST(SerialSync, TalksOverAPseudoTerminal)
{
    std::unique_ptr<Connection> conn(CreateConnection(0, false));
    ASSERT_NE(conn, nullptr);
    EXPECT_STREQ(conn->metaObject()->className(), "Connection_Serial_Sync");
    EXPECT_NE(conn->qt_metacast("Connection_Serial"), nullptr);
    auto* sync = static_cast<Connection_Serial*>(conn.get());
    FakeController fake;
    sync->SetTargetPort(fake.OpenPty());
    sync->enableDTR = true;
    ASSERT_TRUE(conn->Connect(100));
    EXPECT_EQ(conn->Send("$I\n", 3), 3);
    QByteArray line;
    ASSERT_TRUE(sync->ReadLine(line, 2000));
    EXPECT_EQ(line, "[VER:1.1h.20190825:]\r\n");
    ASSERT_TRUE(sync->ReadLine(line, 2000));
    EXPECT_EQ(line, "[OPT:V,15,128]\r\n");
    ASSERT_TRUE(sync->ReadLine(line, 2000));
    EXPECT_EQ(line, "ok\r\n");
    EXPECT_FALSE(sync->ReadLine(line, 30));
    conn->Close();
    EXPECT_FALSE(conn->IsConnected());
    EXPECT_EQ(conn->Send("x", 1), 0);
}
