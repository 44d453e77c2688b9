// Zero Z and the console on a RepRapFirmware board over HTTP: the
// machine-control object, the console and the flavour's state machine
// against the test board, all on this thread.
#include "FakeRrfBoard.h"
#include "StreamTestSupport.h"

#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/Protocol_Flavor_RRF_HTTP.h"
#include "app/SecretBox.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/ConsoleLineEdit.h"
#include "machine/widgets/ConsoleWidget.h"
#include "machine/widgets/MachineDocksHost.h"
#include "machine/widgets/MachineMessageBoxes.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class RecordingDocksHost : public MachineDocksHost
{
public:
    void PostProtocolMessage(int code, const QString& text) override { posted << qMakePair(code, text); }
    void SetConsoleVerbose(bool) override { }
    QList<QPair<int, QString>> posted;
};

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
    // The zero ended, the board is free again, and a few polls later nothing
    // more of the zero has reached it.
    QList<QByteArray> LinesInTheEnd()
    {
        EXPECT_TRUE(Until([&] { return !control.ZeroZPending() && protocol.IsIdle(); }));
        const int polls = board.LivePolls();
        EXPECT_TRUE(Until([&] { return board.LivePolls() >= polls + 3; }));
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

// The board runs a line whose answer is lost: the zero ends there, not set,
// and that line is never sent again, nor anything after it.
TEST_F(NetworkZeroZ, ALineWhoseAnswerIsLostIsSentOnceAndEndsTheZero)
{
    Connect();
    for (const QByteArray& lost : ZeroLines) {
        SCOPED_TRACE(lost.toStdString());
        critical.clear();
        messages.Clear();
        board.With([&](FakeRrfBoard::Board& b) {
            b.batches.clear();
            b.loseAnswerTo = lost;
        });
        control.ZeroZ_clicked();
        QList<QByteArray> expected;
        for (const QByteArray& line : ZeroLines) {
            expected << line;
            if (line == lost) break;
        }
        EXPECT_EQ(LinesInTheEnd(), expected);
        EXPECT_EQ(critical, QStringList { "Zero Z did not finish" });
        EXPECT_TRUE(messages.Mentions(1, "it may or may not have run: " + QString::fromLatin1(lost) + '.'))
            << messages.Dump().toStdString();
        EXPECT_FALSE(theApp.toolModel.state().flagA());
    }
}

// A board behind a slow link answers each request a second or two late: a
// line takes several requests before it counts as answered, and the zero's
// waits grow with the answer time the board shows.
TEST_F(NetworkZeroZ, ABoardAnsweringEachRequestInOneOrTwoSecondsZeroesZ)
{
    Connect();
    ASSERT_EQ(control.zeroZStallMs, 3000) << "the wait a user has";
    // The board's replies, read from its buffer, may come at once.
    const struct
    {
        int delayMs;
        QByteArray prompt;
    } boards[] = { { 1000, {} }, { 2000, {} }, { 1500, "/rr_reply" } };
    for (const auto& [delayMs, prompt] : boards) {
        SCOPED_TRACE(delayMs);
        critical.clear();
        board.With([&](FakeRrfBoard::Board& b) {
            b.batches.clear();
            b.answerDelayMs = delayMs;
            b.promptPath = prompt;
        });
        // The board's answer time is known from its polls before the click
        // (the board's timer may run a little early).
        ASSERT_TRUE(Until([&] { return protocol.answerTimeMs >= delayMs * 9 / 10; }, 4 * delayMs + 15000))
            << protocol.answerTimeMs;
        theApp.toolModel.state().SetFlagA(false);
        control.ZeroZ_clicked();
        ASSERT_TRUE(Until([&] { return !control.ZeroZPending(); }, 40 * delayMs + 15000));
        EXPECT_EQ(critical, QStringList {}) << messages.Dump().toStdString();
        EXPECT_TRUE(theApp.toolModel.state().flagA());
        EXPECT_EQ(board.Lines(), ZeroLines);
    }
    board.With([](FakeRrfBoard::Board& b) {
        b.answerDelayMs = 0;
        b.promptPath.clear();
    });
}

// A line typed for a board that stopped answering is not sent, and the
// console says why, as for a serial port that is gone; once the board
// answers again a typed line goes, shown once.
TEST_F(NetworkZeroZ, AConsoleLineForABoardThatStoppedAnsweringIsNotSentAndSaysSo)
{
    Connect();
    RecordingDocksHost host;
    ConsoleWidget console(&host);
    auto* entry = console.findChild<ConsoleLineEdit*>("leConsoleEntry");
    ASSERT_TRUE(entry);
    board.SetReachable(false);
    ASSERT_TRUE(Until([&] { return !protocol.ControllerAnswered(); }));
    EXPECT_TRUE(protocol.IsBusy());

    entry->setText("G91");
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(host.posted,
        (QList<QPair<int, QString>> { { 0, "G91" },
            { MsgCode_NotSent, "Not sent: the controller does not answer. Send it again once it does." } }));
    board.SetReachable(true);
    ASSERT_TRUE(Until([&] { return protocol.ControllerAnswered() && protocol.IsIdle(); }));
    EXPECT_TRUE(board.Lines().isEmpty());

    // Taken, the line is shown once: the console's own echo.
    host.posted.clear();
    messages.Clear();
    entry->setText("G90");
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(host.posted, (QList<QPair<int, QString>> { { 0, "G90" } }));
    ASSERT_TRUE(Until([&] { return board.Lines() == QList<QByteArray> { "G90" }; }));
    EXPECT_TRUE(messages.Bytes().isEmpty()) << "no second echo of the protocol's";
}

// Zero Z for a board that does not answer is refused at once, as a typed
// line is: nothing is sent, and the box says why before the click returns.
TEST_F(NetworkZeroZ, ZeroZForABoardThatDoesNotAnswerIsRefusedAtOnce)
{
    Connect();
    board.SetReachable(false);
    ASSERT_TRUE(Until([&] { return !protocol.ControllerAnswered(); }));
    control.ZeroZ_clicked();
    EXPECT_FALSE(control.ZeroZPending());
    EXPECT_EQ(critical, QStringList { "Z zero not set" });
    EXPECT_FALSE(theApp.toolModel.state().flagA()) << "not counted as set";
    board.SetReachable(true);
    ASSERT_TRUE(Until([&] { return protocol.ControllerAnswered() && protocol.IsIdle(); }));
    const int polls = board.LivePolls();
    ASSERT_TRUE(Until([&] { return board.LivePolls() >= polls + 3; }));
    EXPECT_TRUE(board.Lines().isEmpty());
}

// A line typed while the machine is paused is refused and the console says
// what releases it: held, it would run with the rest at the next Resume.
TEST_F(NetworkZeroZ, AConsoleLineWhileTheMachineIsPausedIsNotSentAndSaysWhy)
{
    Connect();
    RecordingDocksHost host;
    ConsoleWidget console(&host);
    auto* entry = console.findChild<ConsoleLineEdit*>("leConsoleEntry");
    ASSERT_TRUE(entry);
    ASSERT_TRUE(protocol.Pause());
    entry->setText("G1 X80 F600");
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(host.posted,
        (QList<QPair<int, QString>> { { 0, "G1 X80 F600" },
            { MsgCode_NotSent,
                "Not sent: the machine is paused. Press Resume (or Stop), then send it again." } }));
    ASSERT_TRUE(protocol.Resume());
    const int polls = board.LivePolls();
    ASSERT_TRUE(Until([&] { return board.LivePolls() >= polls + 3; }));
    EXPECT_EQ(board.Lines(), (QList<QByteArray> { "M25", "M24" }));
}

// A zero that ends while another box waits for the user (the question at
// Exit) opens its box only once that one is answered: over it, it would
// take the click meant for the question.
TEST_F(NetworkZeroZ, AZeroZThatEndsWhileAnotherBoxWaitsIsShownAfterIt)
{
    Connect();
    QWidget window;
    window.show();
    UseMessageBoxes(control, &window);
    RecordingMessageBoxResponder boxes;
    SetMessageBoxResponder(&boxes);
    board.With([](FakeRrfBoard::Board& b) { b.answers.insert("M5", QStringLiteral("Error: M5: refused")); });
    control.ZeroZ_clicked();
    QDialog question(&window);
    bool endedMeanwhile = false;
    int boxesMeanwhile = -1;
    QTimer::singleShot(0, &question, [&] {
        endedMeanwhile = Until([&] { return !control.ZeroZPending(); });
        QCoreApplication::processEvents();
        boxesMeanwhile = int(boxes.requests.size());
        question.reject();
    });
    question.exec();
    EXPECT_TRUE(endedMeanwhile);
    EXPECT_EQ(boxesMeanwhile, 0) << "nothing over the question";
    ASSERT_TRUE(Until([&] { return !boxes.requests.isEmpty(); }));
    EXPECT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests.value(0).title, "Tool length offset not cleared");
    SetMessageBoxResponder(nullptr);
}
