#include "app/SingleInstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <atomic>

TEST(InstanceLockTest, OnlyOneHolderAtATime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QuenmarkMutex.lock"));
    InstanceLock first(path);
    InstanceLock second(path);
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_TRUE(second.acquire());
    EXPECT_FALSE(first.acquire());
}

TEST(InstanceLockTest, LockOfADeadProcessIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QuenmarkMutex.lock"));
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // A process id far beyond the kernel's limit never runs.
    stale.write("99999999\nQuenmark\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    InstanceLock lock(path);
    EXPECT_TRUE(lock.acquire());
}

TEST(InstanceLockTest, DefaultPathIsInTheRuntimeFolder)
{
    const QString path = InstanceLock::DefaultPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/QuenmarkMutex.lock")));
}

namespace {

struct ForwardCase
{
    const char* name;
    QStringList arguments;
    bool otherRuns;
    bool sent;
    QByteArray datagram;
};

class ForwardTest : public ::testing::TestWithParam<ForwardCase>
{
};

} // namespace

TEST_P(ForwardTest, SendsOnlyTheLastArgumentWhenAnotherInstanceRuns)
{
    const ForwardCase& c = GetParam();
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    const quint16 port = receiver.localPort();

    EXPECT_EQ(ForwardToRunningInstance(c.arguments, c.otherRuns, port), c.sent);
    const bool arrived = receiver.waitForReadyRead(c.sent ? 2000 : 200);
    ASSERT_EQ(arrived, c.sent);
    if (c.sent) {
        const QNetworkDatagram datagram = receiver.receiveDatagram();
        EXPECT_EQ(datagram.data(), c.datagram);
        EXPECT_FALSE(receiver.hasPendingDatagrams());
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, ForwardTest,
    ::testing::Values(ForwardCase { "ProgramOnly", { "Quenmark" }, true, false, {} },
        ForwardCase { "OneFile", { "Quenmark", "/home/u/a.qnpj" }, true, true, "LOADFILE:/home/u/a.qnpj" },
        ForwardCase { "LastOfSeveral", { "Quenmark", "a.svg", "b.dxf" }, true, true, "LOADFILE:b.dxf" },
        ForwardCase { "Utf8Path", { "Quenmark", QString::fromUtf8("/t/M\xc3\xbcller.qnpj") }, true, true,
            "LOADFILE:/t/M\xc3\xbcller.qnpj" },
        ForwardCase { "DebugFirst", { "Quenmark", "-d", "a.qnpj" }, true, false, {} },
        ForwardCase { "DashLFirst", { "Quenmark", "-l", "a.qnpj" }, true, false, {} },
        ForwardCase { "DashPFirst", { "Quenmark", "-p", "a.qnpj" }, true, false, {} },
        ForwardCase { "DebugLater", { "Quenmark", "a.qnpj", "-d" }, true, true, "LOADFILE:-d" },
        ForwardCase { "NobodyRunning", { "Quenmark", "a.qnpj" }, false, false, {} }),
    [](const ::testing::TestParamInfo<ForwardCase>& info) { return std::string(info.param.name); });

TEST(HandOverTest, DatagramHasNoTerminator)
{
    const QByteArray datagram = HandOverDatagram(QStringLiteral("x"));
    EXPECT_EQ(datagram, QByteArrayLiteral("LOADFILE:x"));
    EXPECT_EQ(datagram.size(), 10);
}

TEST(HandOverTest, WaitsOnTheReplyPortForTheRunningInstancesAnswer)
{
    // The hand-over's own socket takes a port of the system's choice; the
    // running instance answers the port the datagram came from.
    std::atomic<quint16> commandPort { 0 };
    quint16 senderPort = 0;
    // The running instance answers from its own thread while the hand-over blocks.
    std::unique_ptr<QThread> answering(QThread::create([&] {
        QUdpSocket socket;
        if (!socket.bind(QHostAddress::LocalHost, 0)) return;
        commandPort = socket.localPort();
        if (!socket.waitForReadyRead(3000)) return;
        const QNetworkDatagram datagram = socket.receiveDatagram();
        senderPort = quint16(datagram.senderPort());
        socket.writeDatagram("OK", QHostAddress(QHostAddress::LocalHost), senderPort);
    }));
    answering->start();
    while (commandPort == 0 && !answering->isFinished())
        QThread::msleep(5);
    ASSERT_NE(commandPort, 0);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(ForwardToRunningInstance({ "Quenmark", "a.qnpj" }, true, commandPort, 0));
    // Without the answer the wait lasts its whole time-out: the datagram
    // left from the socket that waits for the answer.
    EXPECT_LT(timer.elapsed(), HandOverReplyWaitMs) << "the answer ends the wait";
    answering->wait();
    EXPECT_NE(senderPort, 0);
}
