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
#include <utility>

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
            return true;
        };
        actions.forceOpen = [this](const QString& path) { calls << "force " + path; };
        actions.allow = [this](PortCommand, const QString& path) {
            calls << "asked " + path;
            return allowed;
        };
        // A dialog that steps aside opens the file itself, and closes.
        actions.giveWay = [this](const std::function<bool()>& open) {
            if (!givingWay) return false;
            calls << "gave way";
            givingWay = false;
            open();
            return true;
        };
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
    bool allowed = true;
    bool givingWay = false;
    QStringList calls;
    // A question the open asks runs the event loop meanwhile.
    std::function<void()> whileOpening;
    WindowCommandPort::Actions actions;
    std::unique_ptr<WindowCommandPort> port;
    QUdpSocket client;
};

TEST_F(WindowCommandPortTest, CommandsReachTheWindowsActionsWithTheUsersWordUnlessBlocked)
{
    EXPECT_EQ(Command("LOADFILE:/tmp/a.qnpj"), "OK");
    EXPECT_EQ(Command("LOADFILE:/tmp/b.svg"), "OK");
    EXPECT_EQ(Command("FORCELOAD:/tmp/c.qnpj"), "OK");
    EXPECT_EQ(calls,
        (QStringList { "asked /tmp/a.qnpj", "project /tmp/a.qnpj", "asked /tmp/b.svg", "file /tmp/b.svg",
            "asked /tmp/c.qnpj", "force /tmp/c.qnpj" }));
    allowed = false;
    EXPECT_EQ(Command("LOADFILE:/tmp/e.qnpj"), "!");
    EXPECT_EQ(calls.size(), 7) << "refused by the user, nothing is opened";
    blocked = true;
    EXPECT_EQ(Command("LOADFILE:/tmp/d.qnpj"), "!");
    EXPECT_EQ(calls.size(), 7) << "a blocked window asks nothing and opens nothing";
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

// A second start's file goes to the window as a "LOADFILE:" would, without
// the question: the kernel names the sender of a hand-over.
TEST_F(WindowCommandPortTest, AHandedOverFileOpensLikeALoad)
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

    port->Close();
    EXPECT_EQ(port->HandOver(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(socket)) << "a closed window takes no hand-over";
    EXPECT_FALSE(HandOver(socket, "/tmp/g.qnpj"));
}

// A window busy with a dialog, or with another handed-over file, keeps the
// file: the second start is answered at once and ends, and the file opens
// once the window is free, in the order the files came. A dialog that gives
// way opens it at once instead.
TEST_F(WindowCommandPortTest, AFileHandedOverWhileTheWindowIsBusyOpensOnceItIsFree)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QLatin1String(HandOverSocketName));
    ASSERT_TRUE(port->ListenForHandOver(socket));

    blocked = true;
    EXPECT_TRUE(HandOver(socket, "/tmp/a.qnpj"));
    EXPECT_TRUE(HandOver(socket, "/tmp/b.svg"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return port->KeptHandOvers().size() == 2; }, 10000));
    EXPECT_TRUE(calls.isEmpty()) << "nothing opens while the dialog is open";
    blocked = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2; }, 10000));
    EXPECT_EQ(calls, (QStringList { "project /tmp/a.qnpj", "file /tmp/b.svg" }));

    // While a handed-over file opens (its question runs the event loop),
    // another hand-over is kept for after it, and a command is refused.
    calls.clear();
    QStringList during;
    bool asked = false;
    whileOpening = [&] {
        if (std::exchange(asked, true)) return;
        during << (HandOver(socket, "/tmp/e.qnpj") ? "handed" : "refused");
        during << QString::fromLatin1(Command("LOADFILE:/tmp/f.qnpj"));
    };
    EXPECT_TRUE(HandOver(socket, "/tmp/d.qnpj"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2; }, 30000));
    EXPECT_EQ(during, (QStringList { "handed", "!" }));
    EXPECT_EQ(calls, (QStringList { "project /tmp/d.qnpj", "project /tmp/e.qnpj" }));

    // A dialog that gives way takes the file though the window is blocked.
    calls.clear();
    blocked = true;
    givingWay = true;
    EXPECT_TRUE(HandOver(socket, "/tmp/h.qnpj"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2; }, 10000));
    EXPECT_EQ(calls, (QStringList { "gave way", "project /tmp/h.qnpj" }));
    EXPECT_TRUE(port->KeptHandOvers().isEmpty());

    // Past what a window keeps, a start is told "!" and opens its own.
    calls.clear();
    for (int i = 0; i < WindowCommandPort::MaxKeptHandOvers; ++i)
        EXPECT_TRUE(HandOver(socket, QStringLiteral("/tmp/k%1.qnpj").arg(i)));
    EXPECT_FALSE(HandOver(socket, "/tmp/past.qnpj"));
    blocked = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls.size() == WindowCommandPort::MaxKeptHandOvers; }, 10000));
    EXPECT_FALSE(calls.contains("project /tmp/past.qnpj"));
}

} // namespace
