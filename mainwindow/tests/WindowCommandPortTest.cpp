#include "mainwindow/machine/WindowCommandPort.h"

#include "app/HandOverServer.h"
#include "app/SingleInstance.h"
#include "machine/LocalCommandPort.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <future>

namespace {

class WindowCommandPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        actions.blocked = [this] { return blocked; };
        actions.open = [this](const QString& path, bool isProject) {
            calls << (isProject ? "project " : "file ") + path;
            if (whileOpening) whileOpening();
        };
        actions.forceOpen = [this](const QString& path) { calls << "force " + path; };
        port = std::make_unique<WindowCommandPort>(actions, &parent);
        ASSERT_TRUE(port->Open(0));
        ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
        port->Port()->SetReplyPort(client.localPort());
    }
    QByteArray Command(const QByteArray& datagram)
    {
        client.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), port->Port()->LocalPort());
        // The datagram crosses loopback outside any event loop.
        for (int i = 0; i < 2000 && !port->Port()->Socket()->hasPendingDatagrams(); ++i)
            QThread::msleep(5);
        port->ReadPending();
        if (!client.hasPendingDatagrams() && !client.waitForReadyRead(10000)) return {};
        return client.receiveDatagram().data();
    }

    QObject parent;
    bool blocked = false;
    QStringList calls;
    // A question the open asks runs the event loop meanwhile.
    std::function<void()> whileOpening;
    WindowCommandPort::Actions actions;
    std::unique_ptr<WindowCommandPort> port;
    QUdpSocket client;
};

TEST_F(WindowCommandPortTest, CommandsReachTheWindowsActionsUnlessBlocked)
{
    EXPECT_EQ(Command("LOADFILE:/tmp/a.qnpj"), "OK");
    EXPECT_EQ(Command("LOADFILE:/tmp/b.svg"), "OK");
    EXPECT_EQ(Command("FORCELOAD:/tmp/c.qnpj"), "OK");
    EXPECT_EQ(calls, (QStringList { "project /tmp/a.qnpj", "file /tmp/b.svg", "force /tmp/c.qnpj" }));
    blocked = true;
    EXPECT_EQ(Command("LOADFILE:/tmp/d.qnpj"), "!");
    EXPECT_EQ(calls.size(), 3) << "a blocked window opens nothing";
}

TEST_F(WindowCommandPortTest, ATakenPortLeavesNoneAndOpeningAgainReplacesThePort)
{
    const quint16 number = port->Port()->LocalPort();
    WindowCommandPort second(actions, &parent);
    EXPECT_FALSE(second.Open(number));
    EXPECT_EQ(second.Port(), nullptr);
    second.ReadPending(); // nothing to read without a port

    QPointer<LocalCommandPort> first = port->Port();
    ASSERT_TRUE(port->Open(0));
    EXPECT_TRUE(first.isNull()) << "the earlier port is gone";
    ASSERT_NE(port->Port(), nullptr);
    port->Close();
    EXPECT_EQ(port->Port(), nullptr);
    EXPECT_TRUE(second.Open(number)) << "the closed port's number is free again";
}

// The second start's side, in a thread of its own while this one serves.
bool HandOver(const QString& socket, const QString& path)
{
    std::future<bool> done = std::async(std::launch::async, [=] {
        return ForwardToRunningInstance({ "Quenmark", path }, true, socket, HandOverReplyWaitMs);
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    return done.get();
}

// A second start's file goes to the window as a "LOADFILE:" would, and only
// while nothing else runs in the window.
TEST_F(WindowCommandPortTest, AHandedOverFileOpensLikeALoadUnlessTheWindowIsBusy)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QLatin1String(HandOverSocketName));
    ASSERT_TRUE(port->ListenForHandOver(socket));
    ASSERT_NE(port->HandOver(), nullptr);
    EXPECT_TRUE(HandOver(socket, "/tmp/a.qnpj"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 10000));
    EXPECT_TRUE(HandOver(socket, "/tmp/b.svg"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2; }, 10000));
    EXPECT_EQ(calls, (QStringList { "project /tmp/a.qnpj", "file /tmp/b.svg" }));

    blocked = true;
    EXPECT_FALSE(HandOver(socket, "/tmp/c.qnpj"));
    blocked = false;

    // While a handed-over file opens (its question runs the event loop),
    // neither another hand-over nor a command is taken.
    QStringList during;
    bool asked = false;
    whileOpening = [&] {
        if (asked) return;
        asked = true;
        during << (HandOver(socket, "/tmp/e.qnpj") ? "handed" : "refused");
        during << QString::fromLatin1(Command("LOADFILE:/tmp/f.qnpj"));
    };
    EXPECT_TRUE(HandOver(socket, "/tmp/d.qnpj"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return during.size() == 2; }, 30000));
    EXPECT_EQ(during, (QStringList { "refused", "!" }));
    EXPECT_EQ(calls.mid(2), QStringList { "project /tmp/d.qnpj" });

    port->Close();
    EXPECT_EQ(port->HandOver(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(socket)) << "a closed window takes no hand-over";
    EXPECT_FALSE(HandOver(socket, "/tmp/g.qnpj"));
}

} // namespace
