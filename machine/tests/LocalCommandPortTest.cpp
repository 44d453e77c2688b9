#include "machine/LocalCommandPort.h"

#include "MachineTestSupport.h"
#include "app/DebugLog.h"
#include "testsupport/CapturedMessages.h"
#include "testsupport/OtherUserChild.h"

#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <cstring>

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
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

// The port says why it dropped a datagram only into the debug log.
struct DebugLogOn
{
    DebugLogOn() { DebugLogEnabled = true; }
    ~DebugLogOn() { DebugLogEnabled = was; }
    bool was = DebugLogEnabled;
};

// Sends the word to the command port from a socket bound to the loopback
// address and port (0: any), with the socket option given (0: none), in
// system calls alone (a child process runs it); the socket is closed at
// once unless keepOpen.
bool SendFromPort(
    quint16 from, quint16 to, const QByteArray& word, int option, bool keepOpen, const char* device = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd < 0 || (option && ::setsockopt(fd, SOL_SOCKET, option, &on, sizeof on) != 0)) return false;
    if (device && ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device, socklen_t(std::strlen(device))) != 0)
        return false;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons(from);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return false;
    sockaddr_in target = local;
    target.sin_port = htons(to);
    const bool sent = ::sendto(fd, word.constData(), size_t(word.size()), 0,
                          reinterpret_cast<const sockaddr*>(&target), sizeof target)
        == word.size();
    if (!keepOpen) ::close(fd);
    return sent;
}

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

    // A datagram sent from elsewhere has reached the port.
    bool WaitForDatagram()
    {
        return port->Socket()->hasPendingDatagrams() || port->Socket()->waitForReadyRead(30000);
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

// The kernel's side as a table: the sockets on the sending port and what a
// bind beside them met.
struct FedKernel
{
    QList<UdpSocketEntry> sockets;
    int bindBeside = EADDRINUSE;
};

UdpSenderProbe Feed(const FedKernel& kernel)
{
    return { [=](const QHostAddress&, quint16) { return std::optional(kernel.sockets); },
        [=](const QHostAddress&, quint16) { return kernel.bindBeside; } };
}

// What came from which sender, with the same tables a shared port shows:
// another user's program bound beside the user's SO_REUSEADDR socket, sent
// and closed at once, so only the user's socket is listed.
TEST_F(LocalCommandPortTest, WordsThatOpenDropEndOrStartNeedASenderProvenTheUsers)
{
    const uint me = uint(::getuid());
    const struct
    {
        const char* name;
        FedKernel kernel;
        // Taken: harmless words, then the others.
        bool harmless;
        bool others;
        const char* logged;
    } cases[] = {
        { "own socket that lets nobody beside it", { { { me, 7 } }, EADDRINUSE }, true, true, nullptr },
        { "shared port: another user may have sent it", { { { me, 7 } }, 0 }, true, false,
            "lets other users bind beside it" },
        { "another user's socket", { { { me, 7 }, { me + 1, 8 } }, EADDRINUSE }, false, false,
            "another user's socket" },
        { "socket closed before it could be checked", { {}, EADDRINUSE }, false, false,
            "closed before it could be checked" },
        { "probe refused otherwise", { { { me, 7 } }, EACCES }, true, false, "could not be checked" },
    };
    const DebugLogOn logging;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port->senderProbe = Feed(c.kernel);
        UseMachine(Machine::Free);
        CapturedMessages log;
        for (const QByteArray& word : { QByteArray("PING"), QByteArray("STATUS") }) {
            Send({ word });
            port->ReadPending();
            EXPECT_EQ(
                Replies(c.harmless ? 300 : 0), c.harmless ? QList<QByteArray> { "OK" } : QList<QByteArray> {})
                << word.constData();
        }
        host->calls.clear();
        for (const QByteArray& word : { QByteArray("FORCELOAD:/t/x.qnpj"), QByteArray("LOADFILE:/t/y.qnpj"),
                 QByteArray("START"), QByteArray("CLOSE"), QByteArray("FORCECLOSE") }) {
            Send({ word });
            port->ReadPending();
            const QList<QByteArray> replies = Replies(c.others ? 300 : 0);
            EXPECT_EQ(replies, c.others ? QList<QByteArray> { "OK" } : QList<QByteArray> {})
                << word.constData();
        }
        const QStringList obeyed { "force /t/x.qnpj", "open /t/y.qnpj project", "start", "close", "quit" };
        EXPECT_EQ(host->calls, c.others ? obeyed : QStringList {});
        if (c.logged) {
            EXPECT_TRUE(log.Contains(QString::fromLatin1(c.logged))) << log.Text().toStdString();
            if (QByteArray(c.logged) != "another user's socket") {
                EXPECT_FALSE(log.Contains(QStringLiteral("another user"))) << "not known to be another's";
            }
        }
        EXPECT_FALSE(port->Socket()->hasPendingDatagrams());
    }
}

// Two users on one computer: the other binds beside a socket of this user
// that allows it (as device finders and mDNS responders bind), sends and
// closes at once. At the read only this user's socket is on that port.
TEST_F(LocalCommandPortTest, AnotherUsersWordsFromASharedPortChangeNothing)
{
    if (!OtherUserChild::Possible()) GTEST_SKIP() << "needs root to act as a second user";
    QUdpSocket shared;
    ASSERT_TRUE(shared.bind(QHostAddress::LocalHost, 0, QAbstractSocket::ShareAddress));
    const quint16 sharedPort = shared.localPort();
    const quint16 commandPort = port->LocalPort();
    UseMachine(Machine::Free);
    const DebugLogOn logging;
    CapturedMessages log;
    const QList<QByteArray> words
        = { "FORCELOAD:/tmp/theirs.qnpj", "FORCECLOSE", "CLOSE", "START", "LOADFILE:/tmp/theirs.qnpj" };
    for (const QByteArray& word : words) {
        SCOPED_TRACE(word.constData());
        OtherUserChild other(
            [&] { return SendFromPort(sharedPort, commandPort, word, SO_REUSEADDR, false) ? 0 : 1; });
        ASSERT_EQ(other.Result(), 0) << "the other user could not bind beside the shared socket";
        ASSERT_TRUE(WaitForDatagram());
        port->ReadPending();
        EXPECT_TRUE(host->calls.isEmpty());
        EXPECT_TRUE(Replies(0).isEmpty()) << "not answered \"OK\", nor at all";
    }
    EXPECT_EQ(log.Text().count(QStringLiteral("lets other users bind beside it")), words.size())
        << log.Text().toStdString();
    EXPECT_FALSE(log.Contains(QStringLiteral("another user's socket")));

    // Its socket still open at the read: known to be another user's.
    const QByteArray forceClose("FORCECLOSE");
    OtherUserChild other([&] { return SendFromPort(0, commandPort, forceClose, 0, true) ? 0 : 1; });
    ASSERT_EQ(other.Result(), 0);
    ASSERT_TRUE(WaitForDatagram());
    port->ReadPending();
    EXPECT_TRUE(host->calls.isEmpty());
    EXPECT_TRUE(log.Contains(QStringLiteral("another user's socket sent it")));

    // This user's own word from a socket that shares nothing is obeyed.
    Send({ "FORCELOAD:/t/mine.qnpj" });
    port->ReadPending();
    EXPECT_EQ(Replies(), QList<QByteArray> { "OK" });
    EXPECT_EQ(host->calls, QStringList { "force /t/mine.qnpj" });
}

// The kernel's own tables and bind: this user's sockets are told apart by
// whether they let others beside them and whether they still exist.
TEST_F(LocalCommandPortTest, ThisUsersOwnSendersAsTheKernelShowsThem)
{
    const DebugLogOn logging;
    CapturedMessages log;
    const QHostAddress loopback(QHostAddress::LocalHost);
    const uint me = uint(::getuid());

    // A socket of this process that shares nothing: every word goes.
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, 0));
    EXPECT_EQ(CheckUdpSender(loopback, other.localPort(), me, true), UdpSender::Own);
    EXPECT_EQ(CheckUdpSender(loopback, other.localPort(), me + 1, false), UdpSender::OtherUser);
    Send({ "PING" }, &other);
    port->ReadPending();
    EXPECT_EQ(Replies(), QList<QByteArray> { "OK" });
    EXPECT_FALSE(other.waitForReadyRead(50)) << "the sender's own port is not the reply port";

    // One that lets others bind beside it: harmless words only.
    QUdpSocket shared;
    ASSERT_TRUE(shared.bind(QHostAddress::LocalHost, 0, QAbstractSocket::ShareAddress));
    EXPECT_EQ(CheckUdpSender(loopback, shared.localPort(), me, false), UdpSender::Own);
    EXPECT_EQ(CheckUdpSender(loopback, shared.localPort(), me, true), UdpSender::Shared);
    Send({ "FORCECLOSE" }, &shared);
    port->ReadPending();
    EXPECT_TRUE(Replies(0).isEmpty());
    EXPECT_TRUE(host->calls.isEmpty());

    // A sender that closes at once (a shell's printf to /dev/udp): whose it
    // was cannot be told, and the log does not call it another user's.
    const quint16 closedPort = other.localPort();
    Send({ "LOADFILE:/t/a.qnpj" }, &other);
    other.close();
    EXPECT_EQ(CheckUdpSender(loopback, closedPort, me, false), UdpSender::Gone);
    port->ReadPending();
    EXPECT_TRUE(Replies(0).isEmpty());
    EXPECT_TRUE(host->calls.isEmpty());
    EXPECT_TRUE(log.Contains(QStringLiteral("closed before it could be checked")))
        << log.Text().toStdString();
    EXPECT_FALSE(log.Contains(QStringLiteral("another user")));
}

TEST(UdpSocketsSendingFromTest, MatchesAddressAndPortWithWildcardsAndMappedAddresses)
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
        QList<UdpSocketEntry> sockets;
    } cases[] = {
        { false, loopback, 19777, { { 1000, 11 } } },
        { false, loopback, 5000, { { 0, 12 } } }, // bound to every address
        { false, loopback, 6000, { { 1002, 14 } } }, // 127.0.0.2 does not send from 127.0.0.1
        { false, QHostAddress(QStringLiteral("127.0.0.2")), 6000, { { 1001, 13 } } },
        { false, loopback, 19841, {} },
        { true, loopback, 7000, { { 1000, 21 } } }, // ::ffff:127.0.0.1
        { true, loopback, 8000, { { 1003, 22 } } }, // ::
        { true, loopback, 9000, {} }, // ::1 sends no IPv4
        { true, loopback, 19777, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(UdpSocketsSendingFrom(c.v6 ? v6 : v4, c.v6, c.address, c.port), c.sockets);
    }
    EXPECT_TRUE(
        UdpSocketsSendingFrom("garbage\n  1: zz:zz 0 0 0 0 0 1000 0 1\n\n", false, loopback, 0).isEmpty());
}

// Sockets bound to different network devices keep each other out of
// nothing: beside this user's socket on another device, the other user binds
// the same port on the loopback device, which every datagram to the
// loopback address comes through.
TEST_F(LocalCommandPortTest, AnotherUsersWordBesideASocketOnAnotherDeviceChangesNothing)
{
    if (!OtherUserChild::Possible()) GTEST_SKIP() << "needs root to act as a second user";
    QByteArray device;
    if (struct if_nameindex* names = ::if_nameindex()) {
        for (const struct if_nameindex* name = names; name->if_name && device.isEmpty(); ++name)
            if (std::strcmp(name->if_name, "lo") != 0) device = name->if_name;
        ::if_freenameindex(names);
    }
    if (device.isEmpty()) GTEST_SKIP() << "no network device besides the loopback";
    // This user's socket on every address of that device, sharing nothing.
    const int own = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const auto closeOwn = qScopeGuard([own] { ::close(own); });
    ASSERT_EQ(
        ::setsockopt(own, SOL_SOCKET, SO_BINDTODEVICE, device.constData(), socklen_t(device.size())), 0);
    sockaddr_in any {};
    any.sin_family = AF_INET;
    ASSERT_EQ(::bind(own, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    socklen_t size = sizeof any;
    ASSERT_EQ(::getsockname(own, reinterpret_cast<sockaddr*>(&any), &size), 0);
    const quint16 ownPort = ntohs(any.sin_port);
    const quint16 commandPort = port->LocalPort();
    UseMachine(Machine::Free);
    const QByteArray word("FORCELOAD:/tmp/theirs.qnpj");
    OtherUserChild other([&] { return SendFromPort(ownPort, commandPort, word, 0, false, "lo") ? 0 : 1; });
    ASSERT_EQ(other.Result(), 0) << "the other user could not bind beside the socket on "
                                 << device.constData();
    ASSERT_TRUE(WaitForDatagram());
    port->ReadPending();
    EXPECT_TRUE(host->calls.isEmpty());
    EXPECT_TRUE(Replies(0).isEmpty());
}

// The sockets must be the same before and after the bind beside them: one
// that came meanwhile may be what kept the bind out.
TEST(CheckUdpSenderTest, SocketsThatChangeDuringTheCheckProveNothing)
{
    int reads = 0;
    const UdpSenderProbe probe { [&](const QHostAddress&, quint16) {
                                    ++reads;
                                    return std::optional(reads == 1 ? QList<UdpSocketEntry> { { 5, 1 } }
                                                                    : QList<UdpSocketEntry> { { 5, 2 } });
                                },
        [](const QHostAddress&, quint16) { return EADDRINUSE; } };
    EXPECT_EQ(
        CheckUdpSender(QHostAddress(QHostAddress::LocalHost), 4000, 5, true, probe), UdpSender::Unknown);
    const UdpSenderProbe unreadable { [](const QHostAddress&, quint16) {
                                         return std::optional<QList<UdpSocketEntry>>();
                                     },
        [](const QHostAddress&, quint16) { return EADDRINUSE; } };
    EXPECT_EQ(CheckUdpSender(QHostAddress(QHostAddress::LocalHost), 4000, 5, false, unreadable),
        UdpSender::Unknown);
}

TEST(EscapedDatagramTest, ControlBytesAreEscapedAndLongDatagramsCut)
{
    EXPECT_EQ(EscapedDatagram("PING", 160), QStringLiteral("PING"));
    EXPECT_EQ(EscapedDatagram("PING\n", 160), QStringLiteral("PING\\x0a"));
    EXPECT_EQ(EscapedDatagram(QByteArray("a\\b\x00\xff", 5), 160), QStringLiteral("a\\x5cb\\x00\\xff"));
    EXPECT_EQ(EscapedDatagram(QByteArray(500, 'x'), 160), QString(160, u'x') + QStringLiteral("..."));
}
