#include "mainwindow/machine/WindowCommandPort.h"

#include "machine/LocalCommandPort.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPointer>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

class WindowCommandPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        actions.blocked = [this] { return blocked; };
        actions.open = [this](const QString& path, bool isProject) {
            calls << (isProject ? "project " : "file ") + path;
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

} // namespace
