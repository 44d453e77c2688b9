// Zero Z on a RepRapFirmware board over HTTP: the machine-control object and
// the flavour's state machine against the test board, all on this thread.
#include "FakeRrfBoard.h"
#include "StreamTestSupport.h"

#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/Protocol_Flavor_RRF_HTTP.h"
#include "app/SecretBox.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct NetworkZeroZ : ::testing::Test
{
    NetworkZeroZ()
    {
        SecretBox::SetDefaultKeyPath(keys.filePath(QStringLiteral("secret.key")));
        board.With(&FakeRrfBoard::MakeTypicalIdle);
        device.Info = QStringLiteral("127.0.0.1");
        device.Settings = QJsonObject { { "GCodeFlavor", "rrf_http" } };
        EXPECT_TRUE(Protocol_Flavor_RRF_HTTP::StorePassword(device, QStringLiteral("secret-pw")));
        protocol.SetDevice(&device);
        protocol.SetConnection(&connection);
        protocol.msgCallback = &messages;
        protocol.devicePort = board.port();
        protocol.homeOnConnect = false;
        protocol.connectDelayMs = 5;
        protocol.sessionDelayMs = 5;
        protocol.idlePollMs = 20;
        protocol.gcodeRetryMs = 5;
        theApp.protocol = &protocol;
        theApp.currentDevice = &device;
        TheMachineControl = &control;
        control.showCritical = [this](const QString& title, const QString&) { critical << title; };
    }
    ~NetworkZeroZ() override
    {
        TheMachineControl = nullptr;
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        protocol.Shutdown();
        theApp.toolModel.Reset();
        SecretBox::SetDefaultKeyPath(QString());
    }

    // Runs this thread's events, the protocol's and the zero's, until done.
    static bool Until(const std::function<bool()>& done, int ms = 15000) { return QTest::qWaitFor(done, ms); }
    void Connect()
    {
        ASSERT_TRUE(protocol.Init()) << messages.Dump().toStdString();
        ASSERT_TRUE(Until([&] { return protocol.loggedIn && protocol.staticKeyIndex >= 16; }))
            << messages.Dump().toStdString();
        ASSERT_TRUE(Until([&] { return protocol.IsIdle(); }));
    }
    int LivePolls()
    {
        return board.With([](FakeRrfBoard::Board& b) {
            int n = 0;
            for (const FakeRrfBoard::Call& c : std::as_const(b.calls))
                n += c.path == "/rr_model" && c.query.value("flags") == "d99fn";
            return n;
        });
    }
    // The zero ended, the board is free again, and a few polls later nothing
    // more of the zero has reached it.
    QList<QByteArray> LinesInTheEnd()
    {
        EXPECT_TRUE(Until([&] { return !control.ZeroZPending() && protocol.IsIdle(); }));
        const int polls = LivePolls();
        EXPECT_TRUE(Until([&] { return LivePolls() >= polls + 3; }));
        return board.Lines();
    }
    void SetBoardIdle()
    {
        board.With([](FakeRrfBoard::Board& b) {
            QJsonObject state = b.live.value("state").toObject();
            state.insert("status", "idle");
            b.live.insert("state", state);
            b.busyOn.clear();
        });
    }

    FakeRrfBoard board;
    QTemporaryDir keys;
    UserDeviceDef device;
    Connection_TCP connection;
    RecordingCallback messages;
    Protocol_Flavor_RRF_HTTP protocol;
    Core_MachineControl control;
    QStringList critical;
};

const QList<QByteArray> ZeroLines { "M5", "G43.1 Z0", "G10 L20 P1 Z0" };

} // namespace

// The click returns while the zero runs, as on a serial link: its lines go
// one by one, each once the board has finished the one before, and an error
// reply to one ends the zero there, not counted as set.
TEST_F(NetworkZeroZ, RunsAfterItsClickAndAnErrorReplyEndsItUnset)
{
    Connect();
    const struct
    {
        const char* refused; // answered "Error:", or none
        const char* title; // empty: set
        QList<QByteArray> lines;
    } cases[] = {
        { "", "", ZeroLines },
        { "M5", "Tool length offset not cleared", { "M5" } },
        { "G43.1 Z0", "Tool length offset not cleared", { "M5", "G43.1 Z0" } },
        { "G10 L20 P1 Z0", "Z zero not set", ZeroLines },
    };
    ToolState& tool = theApp.toolModel.state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        critical.clear();
        board.With([&](FakeRrfBoard::Board& b) {
            b.batches.clear();
            b.answers.clear();
            if (*c.refused) b.answers.insert(c.refused, QStringLiteral("Error: %1: refused").arg(c.refused));
        });
        tool.SetFlagA(!*c.title);
        control.ZeroZ_clicked();
        EXPECT_TRUE(control.ZeroZPending());
        EXPECT_FALSE(tool.flagA()) << "not set before the board had it";
        EXPECT_EQ(LinesInTheEnd(), c.lines);
        EXPECT_EQ(critical, *c.title ? QStringList { c.title } : QStringList {});
        EXPECT_EQ(tool.flagA(), !*c.title);
    }
}

// Stop acts while a line runs, and nothing of the zero follows it.
TEST_F(NetworkZeroZ, StopWhileALineRunsEndsItAndSendsNoMoreOfIt)
{
    Connect();
    control.zeroZStallMs = 60000;
    board.With([](FakeRrfBoard::Board& b) {
        b.batches.clear();
        b.busyOn = "G43.1 Z0";
    });
    control.ZeroZ_clicked();
    ASSERT_TRUE(Until([&] { return protocol.firmwareStatus == QLatin1String("busy"); }));
    EXPECT_TRUE(control.ZeroZPending());
    ASSERT_TRUE(protocol.Stop(0));
    ASSERT_TRUE(Until([&] { return !control.ZeroZPending(); }));
    EXPECT_EQ(critical, QStringList { "Zero Z did not finish" });
    EXPECT_FALSE(theApp.toolModel.state().flagA());
    SetBoardIdle();
    EXPECT_EQ(LinesInTheEnd(), (QList<QByteArray> { "M5", "G43.1 Z0", "M25 M0" }));
}

// A line the board does not finish within the zero's wait ends the zero:
// the rest is called off and never sent, however late the board is done.
TEST_F(NetworkZeroZ, ALineStillRunningWhenTheWaitGivesUpIsTheLastOfIt)
{
    Connect();
    // Counted from the line taken: the first goes out with the click.
    control.zeroZStallMs = 300;
    board.With([](FakeRrfBoard::Board& b) {
        b.batches.clear();
        b.busyOn = "M5";
    });
    control.ZeroZ_clicked();
    ASSERT_TRUE(Until([&] { return !control.ZeroZPending(); }));
    EXPECT_EQ(critical, QStringList { "Tool length offset not cleared" });
    EXPECT_TRUE(protocol.IsBusy()) << "the line out is followed to its end";
    SetBoardIdle();
    EXPECT_EQ(LinesInTheEnd(), QList<QByteArray> { "M5" });
    EXPECT_FALSE(theApp.toolModel.state().flagA());
}
