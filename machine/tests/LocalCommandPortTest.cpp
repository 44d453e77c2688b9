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

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <cstring>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* NameOf(PortCommand command)
{
    switch (command) {
    case PortCommand::Open:
        return "open";
    case PortCommand::ForceOpen:
        return "force";
    case PortCommand::Close:
        return "close";
    case PortCommand::ForceClose:
        return "quit";
    case PortCommand::Start:
        return "start";
    }
    return "?";
}

// Writes down what the commands asked of the window, the user's word first.
class RecordingHost : public CommandPortHost
{
public:
    bool CommandsBlocked() override { return blocked; }
    bool UserAllows(PortCommand command, const QString& path) override
    {
        calls << (QStringLiteral("ask ") + QLatin1String(NameOf(command))
            + (path.isEmpty() ? QString() : QLatin1Char(' ') + path));
        // The question runs the event loop, and with it reads.
        if (whileAsking) whileAsking();
        return allowed;
    }
    bool StartRefused() override { return startRefused; }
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
        // The window's start runs after the read: until then it refuses more.
        if (startWaitsForItsQuestions) startRefused = true;
        return startTaken;
    }

    bool blocked = false;
    bool startTaken = true;
    bool startRefused = false;
    bool startWaitsForItsQuestions = false;
    bool allowed = true;
    std::function<void()> whileOpening;
    std::function<void()> whileAsking;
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
    // What the user answers when asked.
    bool allowed = true;
    // The window refuses a start before anything is asked.
    bool startRefused = false;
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
    host->allowed = c.allowed;
    host->startRefused = c.startRefused;
    // The window refuses a start at once (the machine locked while the user
    // was asked): "!".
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
        CommandCase { "StartWhenFree", "START", Machine::Free, false, "OK", { "ask start", "start" } },
        CommandCase {
            "StartRefusedByTheWindow", "START", Machine::Free, false, "!", { "ask start", "start" } },
        CommandCase { "StartRefusedBeforeAsking", "START", Machine::Free, false, "!", {}, true, true },
        CommandCase { "StartTheUserRefuses", "START", Machine::Free, false, "!", { "ask start" }, false },
        CommandCase { "StartWhileStreaming", "START", Machine::Busy, false, "!", {} },
        CommandCase { "StartWithTrailingByte", "START ", Machine::Free, false, "?", {} },
        CommandCase { "LowerCaseStart", "start", Machine::Free, false, "?", {} },
        CommandCase { "StatusWithoutMachine", "STATUS", Machine::None, false, "!", {} },
        CommandCase { "StatusWhenFree", "STATUS", Machine::Free, false, "OK", {} },
        CommandCase { "StatusWhileBusy", "STATUS", Machine::Busy, false, "!", {} },
        CommandCase { "LoadProject", "LOADFILE:/t/a.qnpj", Machine::None, false, "OK",
            { "ask open /t/a.qnpj", "open /t/a.qnpj project" } },
        CommandCase { "CapitalProjectExtension", "LOADFILE:/t/B.QNPJ", Machine::None, false, "OK",
            { "ask open /t/B.QNPJ", "open /t/B.QNPJ project" } },
        CommandCase { "LoadDesignFile", "LOADFILE:/t/a.svg", Machine::None, false, "OK",
            { "ask open /t/a.svg", "open /t/a.svg file" } },
        CommandCase { "Utf8Path", "LOADFILE:/t/M\xc3\xbcller.qnpj", Machine::None, false, "OK",
            { QString::fromUtf8("ask open /t/M\xc3\xbcller.qnpj"),
                QString::fromUtf8("open /t/M\xc3\xbcller.qnpj project") } },
        CommandCase { "ForceLoad", "FORCELOAD:/t/b.qnpj", Machine::None, false, "OK",
            { "ask force /t/b.qnpj", "force /t/b.qnpj" } },
        CommandCase { "Close", "CLOSE", Machine::None, false, "OK", { "ask close", "close" } },
        CommandCase { "ForceClose", "FORCECLOSE", Machine::Busy, false, "OK", { "ask quit", "quit" } },
        // Refused by the user: "!", and nothing done.
        CommandCase { "LoadTheUserRefuses", "LOADFILE:/t/a.qnpj", Machine::None, false, "!",
            { "ask open /t/a.qnpj" }, false },
        CommandCase { "ForceLoadTheUserRefuses", "FORCELOAD:/t/b.qnpj", Machine::None, false, "!",
            { "ask force /t/b.qnpj" }, false },
        CommandCase { "CloseTheUserRefuses", "CLOSE", Machine::None, false, "!", { "ask close" }, false },
        CommandCase {
            "ForceCloseTheUserRefuses", "FORCECLOSE", Machine::None, false, "!", { "ask quit" }, false },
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
    EXPECT_EQ(host->calls, (QStringList { "ask open /t/a.qnpj", "open /t/a.qnpj project" }));
    // Once it is done, commands act again.
    host->whileOpening = nullptr;
    Send({ "START" });
    port->ReadPending();
    EXPECT_EQ(Replies(), QList<QByteArray> { "OK" });
    EXPECT_EQ(host->calls.last(), "start");

    // The same while the user is asked whether the command is theirs.
    host->calls.clear();
    during.clear();
    bool asked = false;
    host->whileAsking = [&] {
        if (std::exchange(asked, true)) return;
        Send({ "PING", "FORCECLOSE", "START" });
        port->ReadPending();
        during = Replies();
    };
    Send({ "CLOSE" });
    port->ReadPending();
    EXPECT_EQ(during, (QList<QByteArray> { "OK", "!", "!" }));
    EXPECT_EQ(Replies(), QList<QByteArray> { "OK" });
    EXPECT_EQ(host->calls, (QStringList { "ask close", "close" }));
}

// Two or three "START"s in one read: the first asks the user and starts;
// while that start has not run its questions the others are refused, and
// ask nothing.
TEST_F(LocalCommandPortTest, StartsInOneReadAskAndStartOnce)
{
    UseMachine(Machine::Free);
    host->startWaitsForItsQuestions = true;
    Send({ "START", "START", "START" });
    port->ReadPending();
    EXPECT_EQ(Replies(), (QList<QByteArray> { "OK", "!" }));
    port->ReadPending();
    EXPECT_EQ(Replies(), QList<QByteArray> { "!" });
    EXPECT_EQ(host->calls, (QStringList { "ask start", "start" }));
    // Its questions ran: the next start asks again.
    host->startRefused = false;
    Send({ "START" });
    port->ReadPending();
    EXPECT_EQ(Replies(), QList<QByteArray> { "OK" });
    EXPECT_EQ(host->calls.size(), 4);
}

// The kernel's side as a table: the sockets on the sending port, or none
// when they cannot be listed.
UdpSenderProbe Feed(const std::optional<QList<UdpSocketEntry>>& sockets)
{
    return { [=](const QHostAddress&, quint16) { return sockets; } };
}

// What came from which sender, with the tables the kernel shows. Only this
// user's sockets on the port: the words that open, drop, end or start need
// the user's word all the same, since those tables show who holds the port
// now, not who sent (another user may have bound it in a gap of a program of
// this user that binds it now and then, or beside a socket that shares it);
// the harmless ones are answered. Anything else is dropped unanswered, and
// asks nothing.
TEST_F(LocalCommandPortTest, WordsThatOpenDropEndOrStartAskTheUserWhoeverSentThem)
{
    const uint me = uint(::getuid());
    const struct
    {
        const char* name;
        std::optional<QList<UdpSocketEntry>> sockets;
        bool taken;
        const char* logged;
    } cases[] = {
        // Also what a race shows: another user's word from a port that only
        // this user's socket holds by the time it is read.
        { "only this user's sockets", QList<UdpSocketEntry> { { me, 7 }, { me, 9 } }, true, nullptr },
        { "another user's socket beside", QList<UdpSocketEntry> { { me, 7 }, { me + 1, 8 } }, false,
            "another user's socket" },
        { "socket closed before it could be checked", QList<UdpSocketEntry> {}, false,
            "closed before it could be checked" },
        { "tables that cannot be read", std::nullopt, false, "could not be checked" },
    };
    const DebugLogOn logging;
    for (const auto& c : cases) {
        for (const bool agrees : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (agrees ? ", the user agrees" : ", the user refuses"));
            port->senderProbe = Feed(c.sockets);
            UseMachine(Machine::Free);
            host->allowed = agrees;
            CapturedMessages log;
            for (const QByteArray& word : { QByteArray("PING"), QByteArray("STATUS") }) {
                Send({ word });
                port->ReadPending();
                EXPECT_EQ(
                    Replies(c.taken ? 300 : 0), c.taken ? QList<QByteArray> { "OK" } : QList<QByteArray> {})
                    << word.constData();
            }
            host->calls.clear();
            for (const QByteArray& word :
                { QByteArray("FORCELOAD:/t/x.qnpj"), QByteArray("LOADFILE:/t/y.qnpj"), QByteArray("START"),
                    QByteArray("CLOSE"), QByteArray("FORCECLOSE") }) {
                Send({ word });
                port->ReadPending();
                const QList<QByteArray> replies = Replies(c.taken ? 300 : 0);
                EXPECT_EQ(replies,
                    !c.taken ? QList<QByteArray> {}
                             : QList<QByteArray> { agrees ? QByteArray("OK") : QByteArray("!") })
                    << word.constData();
            }
            const QStringList asked { "ask force /t/x.qnpj", "ask open /t/y.qnpj", "ask start", "ask close",
                "ask quit" };
            const QStringList obeyed { "ask force /t/x.qnpj", "force /t/x.qnpj", "ask open /t/y.qnpj",
                "open /t/y.qnpj project", "ask start", "start", "ask close", "close", "ask quit", "quit" };
            EXPECT_EQ(host->calls, !c.taken ? QStringList {} : agrees ? obeyed : asked);
            if (c.logged) {
                EXPECT_TRUE(log.Contains(QString::fromLatin1(c.logged))) << log.Text().toStdString();
                if (QByteArray(c.logged) != "another user's socket") {
                    EXPECT_FALSE(log.Contains(QStringLiteral("another user"))) << "not known to be another's";
                }
            }
            EXPECT_FALSE(port->Socket()->hasPendingDatagrams());
        }
    }
}

// Two users on one computer. A status script of this user binds the reply
// port (here any port), reads an answer and closes it, now and then; the
// other user binds that port in a gap, sends and closes, and the script's
// next bind holds the port by the time the window reads. Or the other binds
// beside a socket of this user that allows it (as device finders and mDNS
// responders bind). Either way only this user's socket is on the port at the
// read, and nothing happens without the user's word.
TEST_F(LocalCommandPortTest, AnotherUserRacingASocketOfTheUsersChangesNothing)
{
    if (!OtherUserChild::Possible()) GTEST_SKIP() << "needs root to act as a second user";
    const quint16 commandPort = port->LocalPort();
    UseMachine(Machine::Free);
    host->allowed = false;
    const QList<QByteArray> words
        = { "FORCELOAD:/tmp/theirs.qnpj", "FORCECLOSE", "CLOSE", "START", "LOADFILE:/tmp/theirs.qnpj" };
    for (const bool shared : { false, true }) {
        SCOPED_TRACE(shared ? "beside a shared socket" : "in the gaps of the user's binds");
        for (const QByteArray& word : words) {
            SCOPED_TRACE(word.constData());
            host->calls.clear();
            QUdpSocket script;
            ASSERT_TRUE(script.bind(QHostAddress::LocalHost, 0,
                shared ? QAbstractSocket::ShareAddress : QAbstractSocket::DontShareAddress));
            const quint16 scriptPort = script.localPort();
            if (!shared) script.close();
            OtherUserChild other([&] {
                return SendFromPort(scriptPort, commandPort, word, shared ? SO_REUSEADDR : 0, false) ? 0 : 1;
            });
            ASSERT_EQ(other.Result(), 0) << "the other user could not send from the port";
            ASSERT_TRUE(WaitForDatagram());
            // The script's next round.
            if (!shared) {
                ASSERT_TRUE(script.bind(QHostAddress::LocalHost, scriptPort));
            }
            port->ReadPending();
            const QString kind = QLatin1String(NameOf(word.startsWith("FORCELOAD") ? PortCommand::ForceOpen
                    : word.startsWith("LOADFILE")                                  ? PortCommand::Open
                    : word == "FORCECLOSE"                                         ? PortCommand::ForceClose
                    : word == "CLOSE"                                              ? PortCommand::Close
                                                                                   : PortCommand::Start));
            ASSERT_EQ(host->calls.size(), 1) << host->calls.join(", ").toStdString();
            EXPECT_TRUE(host->calls.first().startsWith("ask " + kind)) << "only asked, nothing done";
            EXPECT_EQ(Replies(), QList<QByteArray> { "!" });
        }
    }

    // Its socket still open at the read: known to be another user's, and
    // nobody is asked.
    host->calls.clear();
    const QByteArray forceClose("FORCECLOSE");
    OtherUserChild other([&] { return SendFromPort(0, commandPort, forceClose, 0, true) ? 0 : 1; });
    ASSERT_EQ(other.Result(), 0);
    ASSERT_TRUE(WaitForDatagram());
    port->ReadPending();
    EXPECT_TRUE(host->calls.isEmpty());
    EXPECT_TRUE(Replies(0).isEmpty());

    // This user's own word, with the user's yes, is obeyed.
    host->allowed = true;
    Send({ "FORCELOAD:/t/mine.qnpj" });
    port->ReadPending();
    EXPECT_EQ(Replies(), QList<QByteArray> { "OK" });
    EXPECT_EQ(host->calls, (QStringList { "ask force /t/mine.qnpj", "force /t/mine.qnpj" }));
}

// The kernel's own tables: this user's sockets, shared or not, are this
// user's; one closed at once is nobody's any more.
TEST_F(LocalCommandPortTest, ThisUsersOwnSendersAsTheKernelShowsThem)
{
    const DebugLogOn logging;
    CapturedMessages log;
    const QHostAddress loopback(QHostAddress::LocalHost);
    const uint me = uint(::getuid());

    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, 0));
    EXPECT_EQ(CheckUdpSender(loopback, other.localPort(), me), UdpSender::Own);
    EXPECT_EQ(CheckUdpSender(loopback, other.localPort(), me + 1), UdpSender::OtherUser);
    Send({ "PING" }, &other);
    port->ReadPending();
    EXPECT_EQ(Replies(), QList<QByteArray> { "OK" });
    EXPECT_FALSE(other.waitForReadyRead(50)) << "the sender's own port is not the reply port";

    QUdpSocket shared;
    ASSERT_TRUE(shared.bind(QHostAddress::LocalHost, 0, QAbstractSocket::ShareAddress));
    EXPECT_EQ(CheckUdpSender(loopback, shared.localPort(), me), UdpSender::Own);
    host->allowed = false;
    Send({ "FORCECLOSE" }, &shared);
    port->ReadPending();
    EXPECT_EQ(Replies(), QList<QByteArray> { "!" });
    EXPECT_EQ(host->calls, QStringList { "ask quit" });

    // A sender that closes at once (a shell's printf to /dev/udp): whose it
    // was cannot be told, and the log does not call it another user's.
    host->calls.clear();
    const quint16 closedPort = other.localPort();
    Send({ "LOADFILE:/t/a.qnpj" }, &other);
    other.close();
    EXPECT_EQ(CheckUdpSender(loopback, closedPort, me), UdpSender::Gone);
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
// loopback address comes through, sends and closes at once: the tables show
// only this user's socket, and nothing happens without the user's word.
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
    host->allowed = false;
    const QByteArray word("FORCELOAD:/tmp/theirs.qnpj");
    OtherUserChild other([&] { return SendFromPort(ownPort, commandPort, word, 0, false, "lo") ? 0 : 1; });
    ASSERT_EQ(other.Result(), 0) << "the other user could not bind beside the socket on "
                                 << device.constData();
    ASSERT_TRUE(WaitForDatagram());
    port->ReadPending();
    EXPECT_EQ(host->calls, QStringList { "ask force /tmp/theirs.qnpj" });
    EXPECT_EQ(Replies(), QList<QByteArray> { "!" });
}

namespace {

// A UDP socket bound to the address and port with SO_REUSEADDR (so that
// several share the port), in system calls alone; -1 on failure.
int BoundUdpSocket(int family, const char* address, quint16 port)
{
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    const int off = 0;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return -1;
    int bound = -1;
    if (family == AF_INET) {
        sockaddr_in where {};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &where.sin_addr);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    } else {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 where {};
        where.sin6_family = AF_INET6;
        where.sin6_port = htons(port);
        ::inet_pton(AF_INET6, address, &where.sin6_addr);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    }
    if (bound != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

quint64 InodeOf(int fd)
{
    struct stat info
    {
    };
    return ::fstat(fd, &info) == 0 ? quint64(info.st_ino) : 0;
}

quint16 PortOf(int fd)
{
    sockaddr_in where {};
    socklen_t size = sizeof where;
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size) == 0 ? ntohs(where.sin_port) : 0;
}

QList<UdpSocketEntry> SortedByInode(QList<UdpSocketEntry> sockets)
{
    std::sort(sockets.begin(), sockets.end(),
        [](const UdpSocketEntry& a, const UdpSocketEntry& b) { return a.inode < b.inode; });
    return sockets;
}

} // namespace

// The kernel's socket diagnostics list every socket that sends from the
// address and port, whoever holds it, with its owner and inode: on the
// address, on every IPv4 address and on every IPv6 address (which sends
// IPv4 from a mapped address); not those on other addresses.
TEST(DiagnosedUdpSocketsTest, EverySocketSendingFromTheAddressAndPortWithItsOwner)
{
    const int first = BoundUdpSocket(AF_INET, "127.0.0.1", 0);
    ASSERT_GE(first, 0);
    const quint16 port = PortOf(first);
    QList<int> fds { first };
    const auto closeAll = qScopeGuard([&fds] {
        for (const int fd : std::as_const(fds))
            ::close(fd);
    });
    const uint me = uint(::geteuid());
    QList<UdpSocketEntry> sending { { me, InodeOf(first) } };
    for (const auto& [family, address, sends] :
        { std::tuple { AF_INET, "0.0.0.0", true }, std::tuple { AF_INET6, "::", true },
            std::tuple { AF_INET6, "::1", false }, std::tuple { AF_INET, "127.0.0.2", false } }) {
        const int fd = BoundUdpSocket(family, address, port);
        if (fd < 0 && family == AF_INET6) continue; // no IPv6 here
        ASSERT_GE(fd, 0) << address;
        fds << fd;
        if (sends) sending << UdpSocketEntry { me, InodeOf(fd) };
    }
    const int elsewhere = BoundUdpSocket(AF_INET, "127.0.0.1", 0);
    ASSERT_GE(elsewhere, 0);
    fds << elsewhere;

    // Another user's socket beside them, where root can make one.
    std::unique_ptr<OtherUserChild> other;
    if (OtherUserChild::Possible()) {
        int told[2];
        ASSERT_EQ(::pipe(told), 0);
        other = std::make_unique<OtherUserChild>([&] {
            const int fd = BoundUdpSocket(AF_INET, "127.0.0.1", port);
            const quint64 inode = fd >= 0 ? InodeOf(fd) : 0;
            (void)!::write(told[1], &inode, sizeof inode);
            return fd >= 0 ? 0 : 1;
        });
        quint64 inode = 0;
        ASSERT_EQ(::read(told[0], &inode, sizeof inode), ssize_t(sizeof inode));
        ::close(told[0]);
        ::close(told[1]);
        ASSERT_EQ(other->Result(), 0);
        sending << UdpSocketEntry { OtherUserChild::Uid, inode };
    }

    const std::optional<QList<UdpSocketEntry>> listed
        = DiagnosedUdpSockets(QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(listed.has_value()) << "the kernel's UDP diagnostics answer";
    EXPECT_EQ(SortedByInode(*listed), SortedByInode(sending));
    EXPECT_EQ(SortedByInode(*SystemUdpSenderProbe().sockets(QHostAddress(QHostAddress::LocalHost), port)),
        SortedByInode(sending));
}

// While other programs open and close sockets by the hundred, a socket that
// stays is never missed: the kernel lists the sockets of one port in one
// look, where a table read page by page skips one whose place shifted.
TEST(DiagnosedUdpSocketsTest, ASocketThatStaysIsNeverMissedWhileOthersComeAndGo)
{
    // The one that stays sits late in the kernel's table, the others before it.
    int stays = -1;
    for (quint16 port = 60999; port > 60000 && stays < 0; --port)
        stays = BoundUdpSocket(AF_INET, "127.0.0.1", port);
    ASSERT_GE(stays, 0);
    const auto closeStays = qScopeGuard([stays] { ::close(stays); });
    const quint16 port = PortOf(stays);
    const QList<UdpSocketEntry> expected { { uint(::geteuid()), InodeOf(stays) } };

    std::atomic<bool> done { false };
    std::thread churn([&] {
        std::vector<int> others;
        quint16 next = 20000;
        const auto another = [&] {
            for (int tries = 0; tries < 100; ++tries) {
                next = next >= 40000 ? 20000 : quint16(next + 7);
                const int fd = BoundUdpSocket(AF_INET, "127.0.0.1", next);
                if (fd >= 0) return fd;
            }
            return -1;
        };
        for (int i = 0; i < 600; ++i)
            if (const int fd = another(); fd >= 0) others.push_back(fd);
        for (size_t i = 0; !done; i = (i + 1) % std::max<size_t>(others.size(), 1)) {
            if (others.empty()) break;
            ::close(others[i]);
            others[i] = another();
            if (others[i] < 0) break;
        }
        for (const int fd : others)
            if (fd >= 0) ::close(fd);
    });
    const UdpSenderProbe probe = SystemUdpSenderProbe();
    int missed = 0;
    for (int i = 0; i < 400; ++i) {
        const std::optional<QList<UdpSocketEntry>> listed
            = probe.sockets(QHostAddress(QHostAddress::LocalHost), port);
        if (!listed || *listed != expected) ++missed;
    }
    done = true;
    churn.join();
    EXPECT_EQ(missed, 0) << "of 400 looks";
}

// The check only looks at the kernel's tables and binds nothing: a program
// of the user on a port that others may share (SO_REUSEADDR) loses no
// datagram to it, however often its port is checked meanwhile.
TEST(CheckUdpSenderTest, ChecksTakeNoDatagramFromTheUsersOwnProgram)
{
    const int receiver = BoundUdpSocket(AF_INET, "127.0.0.1", 0);
    ASSERT_GE(receiver, 0);
    const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sender, 0);
    const auto closeBoth = qScopeGuard([&] {
        ::close(receiver);
        ::close(sender);
    });
    const quint16 port = PortOf(receiver);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::atomic<bool> done { false };
    std::atomic<int> checks { 0 };
    std::thread checker([&] {
        while (!done) {
            (void)CheckUdpSender(QHostAddress(QHostAddress::LocalHost), port, uint(::geteuid()));
            ++checks;
        }
    });
    int lost = 0;
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(::sendto(sender, &i, sizeof i, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
            ssize_t(sizeof i));
        pollfd readable { receiver, POLLIN, 0 };
        int got = -1;
        if (::poll(&readable, 1, 200) <= 0 || ::recv(receiver, &got, sizeof got, 0) != ssize_t(sizeof got)
            || got != i)
            ++lost;
    }
    done = true;
    checker.join();
    EXPECT_EQ(lost, 0) << "of 20000 datagrams, while the port was checked " << checks << " times";
    EXPECT_GT(checks.load(), 100);
}

TEST(CheckUdpSenderTest, TablesThatCannotBeReadProveNothing)
{
    const UdpSenderProbe unreadable { [](const QHostAddress&, quint16) {
        return std::optional<QList<UdpSocketEntry>>();
    } };
    EXPECT_EQ(CheckUdpSender(QHostAddress(QHostAddress::LocalHost), 4000, 5, unreadable), UdpSender::Unknown);
}

TEST(EscapedDatagramTest, ControlBytesAreEscapedAndLongDatagramsCut)
{
    EXPECT_EQ(EscapedDatagram("PING", 160), QStringLiteral("PING"));
    EXPECT_EQ(EscapedDatagram("PING\n", 160), QStringLiteral("PING\\x0a"));
    EXPECT_EQ(EscapedDatagram(QByteArray("a\\b\x00\xff", 5), 160), QStringLiteral("a\\x5cb\\x00\\xff"));
    EXPECT_EQ(EscapedDatagram(QByteArray(500, 'x'), 160), QString(160, u'x') + QStringLiteral("..."));
}
