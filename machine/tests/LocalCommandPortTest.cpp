#include "machine/LocalCommandPort.h"

#include "MachineTestSupport.h"

#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

// Writes down what the commands asked of the window.
class RecordingHost : public CommandPortHost
{
public:
    bool CommandsBlocked() override { return blocked; }
    void OpenFile(const QString& path, bool isProject) override
    {
        calls << QStringLiteral("open %1 %2").arg(path, isProject ? "project" : "file");
        // A question the open asks runs the event loop, and with it reads.
        if (whileOpening) whileOpening();
    }
    void ForceOpenFile(const QString& path) override { calls << QStringLiteral("force %1").arg(path); }
    void CloseAllWindows() override { calls << QStringLiteral("close"); }
    void QuitAtOnce() override { calls << QStringLiteral("quit"); }
    bool StartCurrentJob() override
    {
        calls << QStringLiteral("start");
        return startTaken;
    }

    bool blocked = false;
    bool startTaken = true;
    std::function<void()> whileOpening;
    QStringList calls;
};

enum class Machine
{
    None,
    Free,
    Busy
};

// A port on a free loopback port whose answers come to a client socket of
// the test, as a second program would see them.
class LocalCommandPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto recording = std::make_unique<RecordingHost>();
        host = recording.get();
        port = std::make_unique<LocalCommandPort>(std::move(recording));
        ASSERT_TRUE(port->Bind(QHostAddress(QHostAddress::LocalHost), 0));
        ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
        port->SetReplyPort(client.localPort());
    }
    void TearDown() override { theApp.protocol = nullptr; }

    void UseMachine(Machine machine)
    {
        protocol.busy = machine == Machine::Busy;
        theApp.protocol = machine == Machine::None ? nullptr : &protocol;
    }

    // Queues the datagrams on the port before anything reads them.
    void Send(const QList<QByteArray>& datagrams, QUdpSocket* from = nullptr)
    {
        QUdpSocket& sender = from ? *from : client;
        for (const QByteArray& datagram : datagrams)
            ASSERT_EQ(
                sender.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), port->LocalPort()),
                datagram.size());
        for (int i = 0; i < 200 && !port->Socket()->hasPendingDatagrams(); ++i)
            QThread::msleep(5);
    }

    QList<QByteArray> Replies(int waitMs = 300)
    {
        if (!client.hasPendingDatagrams()) client.waitForReadyRead(waitMs);
        QList<QByteArray> replies;
        while (client.hasPendingDatagrams())
            replies << client.receiveDatagram().data();
        return replies;
    }

    RecordingProtocol protocol;
    RecordingHost* host = nullptr;
    std::unique_ptr<LocalCommandPort> port;
    QUdpSocket client;
};

struct CommandCase
{
    const char* name;
    QByteArray datagram;
    Machine machine;
    bool blocked;
    QByteArray reply;
    QStringList calls;
};

class CommandTableTest : public LocalCommandPortTest, public ::testing::WithParamInterface<CommandCase>
{
};

} // namespace

TEST_P(CommandTableTest, AnswersAndActsByTheTable)
{
    const CommandCase& c = GetParam();
    UseMachine(c.machine);
    host->blocked = c.blocked;
    // The window refuses a start at once (a locked machine): "!".
    host->startTaken = std::string(c.name) != "StartRefusedByTheWindow";
    Send({ c.datagram });
    port->ReadPending();
    EXPECT_EQ(Replies(), QList<QByteArray> { c.reply });
    EXPECT_EQ(host->calls, c.calls);
    EXPECT_FALSE(port->Socket()->hasPendingDatagrams());
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandTableTest,
    ::testing::Values(CommandCase { "Ping", "PING", Machine::None, false, "OK", {} },
        CommandCase { "LowerCasePing", "ping", Machine::None, false, "?", {} },
        CommandCase { "PingWithNewline", "PING\n", Machine::None, false, "?", {} },
        CommandCase { "StartWithoutMachine", "START", Machine::None, false, "!", {} },
        CommandCase { "StartWhenFree", "START", Machine::Free, false, "OK", { "start" } },
        CommandCase { "StartRefusedByTheWindow", "START", Machine::Free, false, "!", { "start" } },
        CommandCase { "StartWhileStreaming", "START", Machine::Busy, false, "!", {} },
        CommandCase { "StartWithTrailingByte", "START ", Machine::Free, false, "?", {} },
        CommandCase { "LowerCaseStart", "start", Machine::Free, false, "?", {} },
        CommandCase { "StatusWithoutMachine", "STATUS", Machine::None, false, "!", {} },
        CommandCase { "StatusWhenFree", "STATUS", Machine::Free, false, "OK", {} },
        CommandCase { "StatusWhileBusy", "STATUS", Machine::Busy, false, "!", {} },
        CommandCase {
            "LoadProject", "LOADFILE:/t/a.qnpj", Machine::None, false, "OK", { "open /t/a.qnpj project" } },
        CommandCase { "CapitalProjectExtension", "LOADFILE:/t/B.QNPJ", Machine::None, false, "OK",
            { "open /t/B.QNPJ project" } },
        CommandCase {
            "LoadDesignFile", "LOADFILE:/t/a.svg", Machine::None, false, "OK", { "open /t/a.svg file" } },
        CommandCase { "Utf8Path", "LOADFILE:/t/M\xc3\xbcller.qnpj", Machine::None, false, "OK",
            { QString::fromUtf8("open /t/M\xc3\xbcller.qnpj project") } },
        CommandCase { "ForceLoad", "FORCELOAD:/t/b.qnpj", Machine::None, false, "OK", { "force /t/b.qnpj" } },
        CommandCase { "Close", "CLOSE", Machine::None, false, "OK", { "close" } },
        CommandCase { "ForceClose", "FORCECLOSE", Machine::Busy, false, "OK", { "quit" } },
        CommandCase { "PingDuringModalDialog", "PING", Machine::Free, true, "OK", {} },
        CommandCase { "StatusDuringModalDialog", "STATUS", Machine::Free, true, "!", {} },
        CommandCase { "LoadDuringModalDialog", "LOADFILE:/t/a.qnpj", Machine::None, true, "!", {} },
        CommandCase { "ForceCloseDuringModalDialog", "FORCECLOSE", Machine::None, true, "!", {} }),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(LocalCommandPortTest, SomeAnswersEndTheReadAndTheRestWaitsForTheNext)
{
    const struct
    {
        Machine machine;
        bool blocked;
        QList<QByteArray> queued;
        QList<QByteArray> firstRead;
        QList<QByteArray> secondRead;
    } cases[] = {
        { Machine::None, false, { "PING", "XYZ", "PING" }, { "OK", "?" }, { "OK" } },
        { Machine::None, false, { "CLOSE", "PING" }, { "OK" }, { "OK" } },
        { Machine::None, false, { "FORCECLOSE", "PING" }, { "OK" }, { "OK" } },
        { Machine::Busy, false, { "STATUS", "PING" }, { "!" }, { "OK" } },
        { Machine::Busy, false, { "START", "PING" }, { "!" }, { "OK" } },
        // A refusal for an open dialog does not end the read.
        { Machine::Free, true, { "STATUS", "PING", "START" }, { "!", "OK", "!" }, {} },
        // An empty datagram gets no answer.
        { Machine::None, false, { "", "PING" }, { "OK" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queued.join(' ').constData());
        UseMachine(c.machine);
        host->blocked = c.blocked;
        Send(c.queued);
        port->ReadPending();
        EXPECT_EQ(Replies(), c.firstRead);
        port->ReadPending();
        EXPECT_EQ(Replies(c.secondRead.isEmpty() ? 50 : 300), c.secondRead);
        EXPECT_FALSE(port->Socket()->hasPendingDatagrams());
    }
}

// A read while a command is still being carried out (its question box runs
// the event loop) answers "PING" and refuses the rest, which does nothing.
TEST_F(LocalCommandPortTest, AReadDuringACommandAnswersPingAndRefusesTheRest)
{
    UseMachine(Machine::Free);
    QList<QByteArray> during;
    host->whileOpening = [&] {
        Send({ "PING", "START", "FORCECLOSE", "PING" });
        port->ReadPending();
        during = Replies();
    };
    Send({ "LOADFILE:/t/a.qnpj" });
    port->ReadPending();
    EXPECT_EQ(during, (QList<QByteArray> { "OK", "!", "!", "OK" }));
    EXPECT_EQ(Replies(), QList<QByteArray> { "OK" });
    EXPECT_EQ(host->calls, QStringList { "open /t/a.qnpj project" });
    // Once it is done, commands act again.
    host->whileOpening = nullptr;
    Send({ "START" });
    port->ReadPending();
    EXPECT_EQ(Replies(), QList<QByteArray> { "OK" });
    EXPECT_EQ(host->calls.last(), "start");
}

TEST_F(LocalCommandPortTest, DatagramsOfOtherUsersAreDroppedUnanswered)
{
    QList<quint16> senders;
    bool ownSender = false;
    port->senderIsOwn = [&](const QHostAddress& address, quint16 senderPort) {
        EXPECT_TRUE(address.isLoopback());
        senders << senderPort;
        return ownSender;
    };
    UseMachine(Machine::Free);
    Send({ "START", "FORCELOAD:/t/x.qnpj", "LOADFILE:/etc/passwd", "FORCECLOSE" });
    port->ReadPending();
    EXPECT_TRUE(Replies(100).isEmpty());
    EXPECT_TRUE(host->calls.isEmpty());
    EXPECT_EQ(senders, QList<quint16>(4, client.localPort()));

    // Nothing was left behind for the next read either.
    ownSender = true;
    Send({ "PING" });
    port->ReadPending();
    EXPECT_EQ(Replies(), QList<QByteArray> { "OK" });
}

TEST_F(LocalCommandPortTest, ThisUsersSocketsAreRecognisedAndAnswersGoToTheReplyPort)
{
    // The kernel's own tables, not a stand-in: a socket of this process is ours.
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, 0));
    Send({ "PING" }, &other);
    port->ReadPending();
    EXPECT_EQ(Replies(), QList<QByteArray> { "OK" });
    EXPECT_FALSE(other.waitForReadyRead(50)) << "the sender's own port is not the reply port";

    EXPECT_TRUE(
        UdpSenderBelongsToUser(QHostAddress(QHostAddress::LocalHost), other.localPort(), uint(::getuid())));
    EXPECT_FALSE(UdpSenderBelongsToUser(
        QHostAddress(QHostAddress::LocalHost), other.localPort(), uint(::getuid()) + 1));
    const quint16 closedPort = other.localPort();
    other.close();
    EXPECT_FALSE(UdpSenderBelongsToUser(QHostAddress(QHostAddress::LocalHost), closedPort, uint(::getuid())))
        << "a sender whose socket is gone cannot be checked and is refused";
}

TEST(UdpSocketOwnersTest, MatchesAddressAndPortWithWildcardsAndMappedAddresses)
{
    const QByteArray v4 = "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   "
                          "uid  timeout inode ref "
                          "pointer drops\n"
                          "  101: 0100007F:4D41 00000000:0000 07 00000000:00000000 00:00000000 00000000  "
                          "1000        0 11 2 0 0\n"
                          "  102: 00000000:1388 00000000:0000 07 00000000:00000000 00:00000000 00000000     "
                          "0        0 12 2 0 0\n"
                          "  103: 0200007F:1770 00000000:0000 07 00000000:00000000 00:00000000 00000000  "
                          "1001        0 13 2 0 0\n"
                          "  104: 0100007F:1770 0100007F:4D45 01 00000000:00000000 00:00000000 00000000  "
                          "1002        0 14 2 0 0\n";
    const QByteArray v6 = "  sl  local_address                         remote_address                        "
                          "st tx_queue rx_queue tr "
                          "tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
                          "  201: 0000000000000000FFFF00000100007F:1B58 "
                          "00000000000000000000000000000000:0000 07 00000000:00000000 "
                          "00:00000000 00000000  1000        0 21 2 0 0\n"
                          "  202: 00000000000000000000000000000000:1F40 "
                          "00000000000000000000000000000000:0000 07 00000000:00000000 "
                          "00:00000000 00000000  1003        0 22 2 0 0\n"
                          "  203: 00000000000000000000000001000000:2328 "
                          "00000000000000000000000000000000:0000 07 00000000:00000000 "
                          "00:00000000 00000000  1004        0 23 2 0 0\n";
    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    const struct
    {
        bool v6;
        QHostAddress address;
        quint16 port;
        QList<uint> owners;
    } cases[] = {
        { false, loopback, 19777, { 1000 } },
        { false, loopback, 5000, { 0 } }, // bound to every address
        { false, loopback, 6000, { 1002 } }, // 127.0.0.2 does not send from 127.0.0.1
        { false, QHostAddress(QStringLiteral("127.0.0.2")), 6000, { 1001 } },
        { false, loopback, 19841, {} },
        { true, loopback, 7000, { 1000 } }, // ::ffff:127.0.0.1
        { true, loopback, 8000, { 1003 } }, // ::
        { true, loopback, 9000, {} }, // ::1 sends no IPv4
        { true, loopback, 19777, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(UdpSocketOwners(c.v6 ? v6 : v4, c.v6, c.address, c.port), c.owners);
    }
    EXPECT_TRUE(UdpSocketOwners("garbage\n  1: zz:zz 0 0 0 0 0 1000\n\n", false, loopback, 0).isEmpty());
}

TEST(EscapedDatagramTest, ControlBytesAreEscapedAndLongDatagramsCut)
{
    EXPECT_EQ(EscapedDatagram("PING", 160), QStringLiteral("PING"));
    EXPECT_EQ(EscapedDatagram("PING\n", 160), QStringLiteral("PING\\x0a"));
    EXPECT_EQ(EscapedDatagram(QByteArray("a\\b\x00\xff", 5), 160), QStringLiteral("a\\x5cb\\x00\\xff"));
    EXPECT_EQ(EscapedDatagram(QByteArray(500, 'x'), 160), QString(160, u'x') + QStringLiteral("..."));
}
