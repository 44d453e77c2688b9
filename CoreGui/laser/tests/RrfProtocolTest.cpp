#include "FakeFirmwareBoxes.h"
#include "FakeRrfBoard.h"
#include "StreamTestSupport.h"

#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/FirmwareDialogHooks.h"
#include "CoreGui/laser/Protocol_Flavor_RRF_HTTP.h"
#include "app/Preferences.h"
#include "app/SecretBox.h"
#include "app/UserDeviceDef.h"
#include "cnc/sim/SimMotionLimits.h"
#include "core/AppContext.h"
#include "net/ApiClient.h"
#include "project/Project.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool Until(const std::function<bool()>& done, int ms = 8000)
{
    return QTest::qWaitFor(done, ms);
}

// Every text the protocol wrote: its messages and the debug log.
class LogCapture
{
public:
    LogCapture()
    {
        previous = qInstallMessageHandler(&LogCapture::Handler);
        Active() = this;
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        Active() = nullptr;
    }
    QStringList lines;

private:
    static LogCapture*& Active()
    {
        static LogCapture* active = nullptr;
        return active;
    }
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (Active()) Active()->lines.append(text);
    }
    QtMessageHandler previous = nullptr;
};

// A protocol bound to a fake board as a TCP-attached "Duet / RepRap HTTP"
// device, its waits shortened.
struct RrfBoard : ::testing::Test
{
    RrfBoard()
    {
        SecretBox::SetDefaultKeyPath(keys.filePath(QStringLiteral("secret.key")));
        board.With(&FakeRrfBoard::MakeTypicalIdle);
        device.Info = QStringLiteral("127.0.0.1");
        device.Width = 300;
        device.Height = 200;
        device.Settings = QJsonObject { { "GCodeFlavor", "rrf_http" } };
        EXPECT_TRUE(Protocol_Flavor_RRF_HTTP::StorePassword(device, QStringLiteral("secret-pw")));
        protocol.SetDevice(&device);
        protocol.SetConnection(&connection);
        protocol.msgCallback = &messages;
        protocol.devicePort = board.port();
        protocol.connectDelayMs = 5;
        protocol.authRetryMs = 40;
        protocol.sessionDelayMs = 5;
        protocol.idlePollMs = 20;
        protocol.gcodeRetryMs = 5;
        keptProject = theApp.project;
        theApp.project = &project;
        project.askForSendName = false;
    }
    ~RrfBoard() override
    {
        protocol.Shutdown();
        theApp.project = keptProject;
        FirmwareDialogHooks::nameAsker() = nullptr;
        FirmwareDialogHooks::messageBoxMaker() = nullptr;
        SecretBox::SetDefaultKeyPath(QString());
    }

    // Init unless done, then until the static model is read and the machine idles.
    void Connect()
    {
        if (!protocol.apiClient) {
            ASSERT_TRUE(protocol.Init()) << messages.Dump().toStdString();
        }
        ASSERT_TRUE(Until([&] { return protocol.loggedIn && protocol.staticKeyIndex >= 16; }))
            << messages.Dump().toStdString();
        ASSERT_TRUE(Until([&] { return protocol.IsMachineIdle(); }));
    }
    bool LinesArrive(const QList<QByteArray>& lines)
    {
        return Until([&] { return board.Lines() == lines; });
    }
    // The device description with the G-code requests' time-outs set to ms,
    // so that a test waits for the time-out, never on a clock of its own.
    void UseCommandTimeout(int ms)
    {
        QFile resource(protocol.descriptorPath);
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(resource.readAll()).object();
        QJsonObject policies = root.value("policies").toObject();
        QJsonObject command = policies.value("command").toObject();
        command["request_timeout_ms"] = ms;
        command["response_timeout_ms"] = ms;
        policies["command"] = command;
        root["policies"] = policies;
        QFile file(keys.filePath(QStringLiteral("rrf.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(root).toJson());
        protocol.descriptorPath = file.fileName();
    }

    // The board reports status from its next live poll on.
    void SetStatus(const char* status)
    {
        board.With([status](FakeRrfBoard::Board& b) {
            QJsonObject state = b.live.value("state").toObject();
            state.insert("status", status);
            b.live.insert("state", state);
        });
    }
    bool StatusRead(const char* status)
    {
        return Until([&] { return protocol.firmwareStatus == QLatin1String(status); });
    }
    int Sent(const QByteArray& line)
    {
        return board.With([&line](FakeRrfBoard::Board& b) { return int(b.batches.count(line)); });
    }
    // A file job runs on the board and the user pauses it; its pause macro
    // raises a box of mode, asking for the probe plate.
    void PauseAJobWhoseMacroAsks(int mode, const FakeFirmwareBoxes& boxes)
    {
        board.With([mode](FakeRrfBoard::Board& b) {
            b.pauseBox = QJsonObject { { "mode", mode }, { "title", "Bench" },
                { "message", "Insert the probe plate" } };
        });
        SetStatus("processing");
        ASSERT_TRUE(StatusRead("processing"));
        board.With([](FakeRrfBoard::Board& b) { b.batches.clear(); });
        const qsizetype shown = boxes.shown.size();
        ASSERT_TRUE(protocol.Pause());
        ASSERT_TRUE(Until([&] { return boxes.shown.size() == shown + 1 && boxes.Open(); }))
            << messages.Dump().toStdString();
    }

    // Answers as the protocol words them for the box the board shows now:
    // each M292 names the box by its number.
    QList<QByteArray> NamingTheBoxShown(QList<QByteArray> lines)
    {
        const QByteArray seq = QByteArray::number(board.ShownBox().value("seq").toInt());
        for (QByteArray& line : lines)
            if (line.startsWith("M292")) line += " S" + seq;
        return lines;
    }

    // The state machine makes a few more round trips.
    void SomePolls()
    {
        const int polls = board.LivePolls();
        EXPECT_TRUE(Until([&] { return board.LivePolls() >= polls + 3; }));
    }

    FakeRrfBoard board;
    QTemporaryDir keys;
    UserDeviceDef device;
    Connection_TCP connection;
    RecordingCallback messages;
    Project project;
    Project* keptProject = nullptr;
    Protocol_Flavor_RRF_HTTP protocol;
};

} // namespace

// --- Session ---------------------------------------------------------------

TEST_F(RrfBoard, ASessionIsOpenedWithThePasswordAndEveryLaterRequestCarriesTheKey)
{
    LogCapture log;
    protocol.showAllCommands = true; // the console's verbose option
    protocol.connectDelayMs = 100;
    QElapsedTimer clock;
    ASSERT_TRUE(protocol.Init());
    clock.start();
    ASSERT_TRUE(Until([&] { return messages.Has(0, "Connecting..."); }));
    ASSERT_TRUE(Until([&] { return !board.Paths().isEmpty(); }));
    EXPECT_GE(clock.elapsed(), 90) << "authentication waits 100 ms after the link is up";
    Connect();
    EXPECT_EQ(protocol.StreamThread(), nullptr) << "no second way into the machine";
    EXPECT_TRUE(protocol.ControllerAnswered());

    const QList<FakeRrfBoard::Call> calls = board.With([](FakeRrfBoard::Board& b) { return b.calls; });
    ASSERT_GE(calls.size(), 17);
    EXPECT_EQ(calls[0].path, "/rr_connect");
    EXPECT_EQ(calls[0].query.value("password"), "secret-pw");
    EXPECT_TRUE(calls[0].sessionHeader.isEmpty()) << "no key before the session";
    for (int i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].sessionHeader, "key-one") << calls[i].path.toStdString();

    QList<QByteArray> expected;
    for (const QString& key : Protocol_Flavor_RRF_HTTP::StaticKeys())
        expected.append(key.toUtf8());
    EXPECT_EQ(board.StaticKeysRead(), expected);
    EXPECT_TRUE(messages.Has(-10, "Session opened (time-out 8 s)")) << messages.Dump().toStdString();

    // Neither the key nor the password reach the console or the log.
    for (const auto& m : messages.Messages()) {
        EXPECT_FALSE(m.second.contains("key-one")) << m.second.toStdString();
        EXPECT_FALSE(m.second.contains("secret-pw")) << m.second.toStdString();
    }
    for (const QString& line : log.lines) {
        EXPECT_FALSE(line.contains("key-one")) << line.toStdString();
        EXPECT_FALSE(line.contains("secret-pw")) << line.toStdString();
    }
}

TEST_F(RrfBoard, AFailedStaticKeyIsReadAgainBeforeTheNext)
{
    board.With([](FakeRrfBoard::Board& b) {
        b.failKey = QStringLiteral("heat");
        b.failModelKey = 2;
    });
    Connect();
    const QList<QByteArray> keys = board.StaticKeysRead();
    ASSERT_EQ(keys.size(), 18);
    EXPECT_EQ(keys.mid(2, 5), (QList<QByteArray> { "global", "heat", "heat", "heat", "inputs" }));
}

TEST_F(RrfBoard, ARefusedSessionIsReportedAndTriedAgainLater)
{
    struct Case
    {
        int err;
        const char* message;
    } cases[] = {
        { 1, "Invalid password" },
        { 2, "No more sessions available" },
        { 7, "The board refused the connection (error 7)." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        Protocol_Flavor_RRF_HTTP p;
        RecordingCallback seen;
        p.SetDevice(&device);
        Connection_TCP link;
        p.SetConnection(&link);
        p.msgCallback = &seen;
        p.devicePort = board.port();
        p.connectDelayMs = 5;
        board.With([&](FakeRrfBoard::Board& b) { b.connectErr = c.err; });
        ASSERT_TRUE(p.Init());
        ASSERT_TRUE(Until([&] { return seen.Has(1, c.message); })) << seen.Dump().toStdString();
        EXPECT_EQ(p.state, Protocol_Flavor_RRF_HTTP::AuthRetryWait);
        EXPECT_EQ(p.pollTimer.interval(), 5000) << "the next attempt in 5 s";
        EXPECT_TRUE(p.pollTimer.isActive());
        EXPECT_FALSE(p.IsConnected());
        p.Shutdown();
    }

    // Repeated until the board takes the password.
    board.With([](FakeRrfBoard::Board& b) { b.connectErr = 1; });
    ASSERT_TRUE(protocol.Init());
    ASSERT_TRUE(Until([&] { return messages.Count(1, "Invalid password") >= 3; }));
    board.With([](FakeRrfBoard::Board& b) { b.connectErr.reset(); });
    ASSERT_TRUE(Until([&] { return protocol.IsConnected(); }));
}

TEST_F(RrfBoard, ABoardAnswering503ToConnectIsAskedForItsRepliesFirst)
{
    board.With([](FakeRrfBoard::Board& b) {
        b.unavailableConnect = 1;
        b.replies = QStringList { QStringLiteral("Warning: busy starting") };
    });
    Connect();
    const QStringList paths = board.Paths();
    ASSERT_GE(paths.size(), 3);
    EXPECT_EQ(paths.mid(0, 3), (QStringList { "/rr_connect", "/rr_reply", "/rr_connect" }));
    EXPECT_TRUE(messages.Has(1, "Warning: busy starting"));
}

TEST_F(RrfBoard, ARejectedKeyOpensANewSessionAndTheInterruptedBatchFollows)
{
    Connect();
    board.With([](FakeRrfBoard::Board& b) { b.expireNext = 1; });
    protocol.QueueGCode("G1 X5");
    ASSERT_TRUE(LinesArrive({ "G1 X5" })) << messages.Dump().toStdString();
    const QList<FakeRrfBoard::Call> calls = board.With([](FakeRrfBoard::Board& b) { return b.calls; });
    int connects = 0;
    for (const auto& c : calls)
        connects += c.path == "/rr_connect";
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(calls.last().sessionHeader, "key-one-renewed");
}

TEST_F(RrfBoard, ALowerUpTimeMeansTheBoardRestartedAndANewSessionStarts)
{
    Connect();
    ASSERT_TRUE(Until([&] { return protocol.lastUpTime == 100; }));
    board.With([](FakeRrfBoard::Board& b) {
        b.live = QJsonObject { { "state", QJsonObject { { "status", "idle" }, { "upTime", 3 } } } };
    });
    ASSERT_TRUE(Until([&] { return messages.Has(1, "Firmware reboot detected. Reconnecting..."); }));
    ASSERT_TRUE(Until([&] { return board.Paths().count("/rr_connect") == 2; }));
    ASSERT_TRUE(Until([&] { return protocol.IsConnected() && protocol.staticKeyIndex == 16; }));
}

// --- Board report ----------------------------------------------------------

TEST_F(RrfBoard, TheStaticModelIsReportedOnceConnected)
{
    Connect();
    EXPECT_TRUE(messages.Has(-10, "Connected to 'bench' (bench.local)")) << messages.Dump().toStdString();
    EXPECT_TRUE(messages.Has(-10, "Fake 3, 3.5 2026-01-02, CNC"));
    EXPECT_TRUE(messages.Has(-10, "SD card: 1.00 GB free of 4.00 GB (25%)"));
    EXPECT_TRUE(messages.Has(-10, "Workspace Size X:300.00 Y:200.00 Z:50.00"));
    EXPECT_FLOAT_EQ(device.Depth, 50.0f);
    EXPECT_FALSE(messages.Has(-3, "Machine size mismatch"));
}

TEST(RrfStaticModel, WhatTheBoardReportIsMadeOf)
{
    const auto model = [](const QJsonValue& xOffsets, const QJsonObject& volume) {
        QJsonObject m = FakeRrfBoard::TypicalModel();
        QJsonObject move = m.value("move").toObject();
        QJsonArray axes = move.value("axes").toArray();
        QJsonObject x = axes[0].toObject();
        x["workplaceOffsets"] = xOffsets;
        axes[0] = x;
        move["axes"] = axes;
        m["move"] = move;
        m["volumes"] = QJsonArray { volume };
        return m;
    };
    const QJsonObject mounted { { "mounted", true }, { "freeSpace", 536870912.0 },
        { "capacity", 2147483648.0 } };
    const QJsonObject unmounted { { "mounted", false } };
    struct Case
    {
        const char* name;
        QJsonObject model;
        float width;
        QList<QPair<int, QString>> has;
        QList<QPair<int, QString>> hasNot;
    } cases[] = {
        { "offsets of 0.2", model(QJsonArray { 0.2 }, mounted), 300,
            { { -4, "G54 Offset values not 0" }, { -10, "SD card: 0.50 GB free of 2.00 GB (25%)" } },
            { { 1, "SD card: not available" } } },
        { "offsets within 0.0001", model(QJsonArray { 0.00005 }, mounted), 300, {},
            { { -4, "G54 Offset values not 0" } } },
        { "an unmounted card", model(QJsonArray { 0 }, unmounted), 300, { { 1, "SD card: not available" } },
            { { -10, "SD card: " } } },
        { "a profile wider than the board", model(QJsonArray { 0 }, mounted), 400,
            { { -3, "Machine size mismatch" }, { -10, "Workspace Size X:300.00 Y:200.00 Z:50.00" } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Protocol_Flavor_RRF_HTTP p;
        RecordingCallback seen;
        UserDeviceDef device;
        device.Width = c.width;
        device.Height = 200;
        device.Depth = 10;
        p.SetDevice(&device);
        p.msgCallback = &seen;
        p.objectModel = c.model;
        p.ReadStaticModel();
        for (const auto& m : c.has)
            EXPECT_TRUE(seen.Has(m.first, m.second)) << m.second.toStdString() << "\n"
                                                     << seen.Dump().toStdString();
        for (const auto& m : c.hasNot)
            EXPECT_FALSE(seen.Has(m.first, m.second)) << m.second.toStdString();
        EXPECT_FLOAT_EQ(device.Depth, 50.0f);
        EXPECT_EQ(p.firmwareStatus, "idle");
    }

    // A startup error is an error line; a board without axes reports no size.
    Protocol_Flavor_RRF_HTTP p;
    RecordingCallback seen;
    p.msgCallback = &seen;
    p.objectModel = QJsonObject { { "state",
        QJsonObject { { "startupError", QJsonObject { { "message", "config.g line 3" } } } } } };
    p.ReadStaticModel();
    EXPECT_TRUE(seen.Has(1, "config.g line 3"));
    EXPECT_FALSE(seen.Has(-10, "Workspace Size"));
    EXPECT_EQ(p.firmwareStatus, "unknown");
}

// --- G-code batches ----------------------------------------------------------

TEST_F(RrfBoard, BatchesTakeTheWholeLinesThatFitTheBoardsFreeSpace)
{
    struct Case
    {
        const char* name;
        int buffer;
        QList<QByteArray> lines;
        QList<QByteArray> batches; // after the first, empty one
    } cases[] = {
        { "all fit", 100, { "G1 X1", "G1 X2" }, { "G1 X1\nG1 X2\n" } },
        // 8 + 1 < 10 fits and leaves 1; "B" + 1 is not below 1.
        { "a line that no longer fits waits", 10, { "12345678", "B" }, { "12345678\n", "B\n" } },
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.With([&](FakeRrfBoard::Board& b) {
            b.buffer = c.buffer;
            b.batches.clear();
        });
        protocol.bufferSpace = 0;
        for (const QByteArray& line : c.lines)
            protocol.QueueGCode(line);
        ASSERT_TRUE(LinesArrive(c.lines)) << messages.Dump().toStdString();
        ASSERT_TRUE(Until([&] {
            return protocol.gcodeQueue.isEmpty() && protocol.state == Protocol_Flavor_RRF_HTTP::Idle;
        }));
        const QList<QByteArray> batches = board.With([](FakeRrfBoard::Board& b) { return b.batches; });
        ASSERT_EQ(batches.size(), c.batches.size() + 1);
        EXPECT_EQ(batches[0], "") << "space 0: the first batch only reads the space";
        EXPECT_EQ(batches.mid(1), c.batches);
    }
}

TEST_F(RrfBoard, ALineTooLongForTheSpaceHoldsBackTheLinesBehindIt)
{
    Connect();
    board.With([](FakeRrfBoard::Board& b) { b.buffer = 10; });
    protocol.QueueGCode("123456789\nB");
    ASSERT_TRUE(
        Until([&] { return board.With([](FakeRrfBoard::Board& b) { return b.batches.size(); }) >= 4; }));
    EXPECT_TRUE(board.Lines().isEmpty()) << "9 + 1 is not below 10, and B waits behind it";
    EXPECT_EQ(protocol.gcodeQueue, (QList<QByteArray> { "123456789", "B" }));
    EXPECT_TRUE(protocol.IsBusy());
    protocol.Stop(0);
}

TEST_F(RrfBoard, AnswersWithoutSpaceOrWithErr1KeepWhatIsNotTaken)
{
    Connect();
    protocol.QueueGCode("G0 X0");
    ASSERT_TRUE(LinesArrive({ "G0 X0" }));
    const auto batches = [&] { return board.With([](FakeRrfBoard::Board& b) { return b.batches; }); };

    // No "buff": the space is 0, so the next batch is empty again.
    board.With([](FakeRrfBoard::Board& b) {
        b.batches.clear();
        b.omitBuffNext = 1;
    });
    protocol.QueueGCode("G0 X1");
    ASSERT_TRUE(LinesArrive({ "G0 X1" }));
    ASSERT_TRUE(Until([&] { return protocol.state == Protocol_Flavor_RRF_HTTP::Idle; }));
    EXPECT_EQ(protocol.bufferSpace, 0);
    protocol.QueueGCode("G0 X2");
    ASSERT_TRUE(LinesArrive({ "G0 X1", "G0 X2" }));
    EXPECT_EQ(batches(), (QList<QByteArray> { "G0 X1\n", "", "G0 X2\n" }));

    // err 1: the batch stays queued and goes again after an empty one.
    board.With([](FakeRrfBoard::Board& b) {
        b.batches.clear();
        b.err1Next = 1;
    });
    protocol.QueueGCode("G0 X3");
    ASSERT_TRUE(Until([&] { return batches().size() >= 3; }));
    EXPECT_EQ(batches().mid(0, 3), (QList<QByteArray> { "G0 X3\n", "", "G0 X3\n" }));
    ASSERT_TRUE(Until([&] { return protocol.gcodeQueue.isEmpty(); }));
}

// A batch that never reached the board (its port refuses connections) is
// safe to send again: ten times, then the session starts afresh and the
// console names what was not sent.
TEST_F(RrfBoard, BatchesThatNeverReachedTheBoardAreRetriedTenTimesThenTheConnectionRestarts)
{
    Connect();
    protocol.showAllCommands = true;
    board.SetReachable(false);
    protocol.QueueGCode("G1 X1\nG1 X2");
    ASSERT_TRUE(Until([&] {
        return messages.Has(1, "Failed to send command after 10 retries, restarting connection.");
    })) << messages.Dump().toStdString();
    EXPECT_EQ(messages.Count(1, "Command failed, retrying."), 11) << "the first try and ten more";
    EXPECT_TRUE(messages.Has(3, "Not sent: G1 X1 | G1 X2. Send again what is still wanted."))
        << messages.Dump().toStdString();
    EXPECT_TRUE(protocol.gcodeQueue.isEmpty()) << "the queue is dropped";
    EXPECT_FALSE(messages.Mentions(1, "may or may not have run"));
    board.SetReachable(true);
    ASSERT_TRUE(Until([&] { return board.Paths().count("/rr_connect") == 2; }));
    EXPECT_TRUE(board.Lines().isEmpty());
}

// The board may run a batch and its answer never come: lost with the
// connection, held past the request's time-out, or an error status. None
// of it is sent again; the lines behind it are dropped, and the console
// says what may have run and what was not sent.
TEST_F(RrfBoard, ABatchTheBoardMayHaveRunIsNeverSentAgain)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeRrfBoard::Board&)> arm;
        const char* why; // in the console's message
    } cases[] = {
        { "its answer lost", [](FakeRrfBoard::Board& b) { b.loseGCodeAnswers = 1; },
            "The connection closed before the device answered" },
        { "every answer held past the time-out", [](FakeRrfBoard::Board& b) { b.holdGCodeAnswers = true; },
            "timeout after 300 ms" },
        { "answered with an HTTP error", [](FakeRrfBoard::Board& b) { b.failGCode = 1; }, "HTTP 500" },
    };
    UseCommandTimeout(300);
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        board.With([&](FakeRrfBoard::Board& b) {
            b.batches.clear();
            // The relative move fits; the line back to absolute waits.
            b.buffer = 18;
            c.arm(b);
        });
        protocol.bufferSpace = 18;
        ASSERT_TRUE(protocol.SendRawCommand("G91\nG1 Z-2 F600\nG90\n", false));
        ASSERT_TRUE(Until([&] {
            return messages.Mentions(1, "it may or may not have run: G91 | G1 Z-2 F600.");
        })) << messages.Dump().toStdString();
        EXPECT_TRUE(messages.Mentions(1, c.why)) << messages.Dump().toStdString();
        EXPECT_TRUE(messages.Has(3, "Not sent: G90. Send again what is still wanted."));
        ASSERT_TRUE(Until([&] { return protocol.IsIdle(); }));
        // Nothing of it follows, however long the board is watched.
        const int polls = board.LivePolls();
        ASSERT_TRUE(Until([&] { return board.LivePolls() >= polls + 3; }));
        EXPECT_EQ(board.Lines(), (QList<QByteArray> { "G91", "G1 Z-2 F600" }));
        EXPECT_EQ(board.Paths().count("/rr_connect"), 1) << "the session goes on";

        // The user decides what goes next, and it goes once.
        board.With([](FakeRrfBoard::Board& b) {
            b.holdGCodeAnswers = false;
            b.buffer = 1024;
        });
        ASSERT_TRUE(protocol.SendRawCommand("G90\n", false));
        ASSERT_TRUE(LinesArrive({ "G91", "G1 Z-2 F600", "G90" })) << messages.Dump().toStdString();
        // The board has the line before its answer is read: the space that
        // answer gives would overwrite the next case's.
        ASSERT_TRUE(Until([&] { return protocol.IsIdle(); }));
    }
}

// A board that no longer answers its polls is no longer ready: within a few
// polls it reads as not answering, busy, and refuses commands, sequences and
// jobs; once it answers again it is ready as before.
TEST_F(RrfBoard, ABoardThatStoppedAnsweringIsNotReadyUntilItAnswersAgain)
{
    Connect();
    ASSERT_TRUE(protocol.ControllerAnswered());
    board.SetReachable(false);
    ASSERT_TRUE(Until([&] { return !protocol.ControllerAnswered(); })) << messages.Dump().toStdString();
    EXPECT_LE(protocol.unansweredRequests, Protocol_Flavor_RRF_HTTP::UnansweredLimit);
    EXPECT_TRUE(messages.Has(1, "The board does not answer: it takes no commands until it does."));
    EXPECT_TRUE(protocol.IsConnected()) << "the session is kept for when it is back";
    EXPECT_TRUE(protocol.IsBusy());
    EXPECT_FALSE(protocol.IsIdle());
    EXPECT_FALSE(protocol.SendRawCommand("G0 X1\n", false));
    EXPECT_FALSE(protocol.SendCommandWithTimeout("G0 X1", false));
    EXPECT_FALSE(protocol.PostCommandSequence("M5\n"));
    EXPECT_EQ(protocol.SendJob("G0 X1\n", 0, 1), 1);
    EXPECT_TRUE(protocol.gcodeQueue.isEmpty());

    board.SetReachable(true);
    ASSERT_TRUE(Until([&] { return protocol.ControllerAnswered() && protocol.IsIdle(); }));
    EXPECT_TRUE(messages.Has(0, "The board answers again."));
    ASSERT_TRUE(protocol.SendRawCommand("G0 X1\n", false));
    ASSERT_TRUE(LinesArrive({ "G0 X1" }));
}

TEST_F(RrfBoard, ABoardAnswering503IsRetriedWithoutLimit)
{
    Connect();
    board.With([](FakeRrfBoard::Board& b) { b.unavailableGCode = 25; });
    protocol.QueueGCode("G1 X1");
    ASSERT_TRUE(LinesArrive({ "G1 X1" }));
    EXPECT_FALSE(messages.Has(1, "Failed to send command"));
    EXPECT_EQ(board.Paths().count("/rr_connect"), 1);
}

TEST_F(RrfBoard, TheBoardsRepliesAreShownLineByLine)
{
    Connect();
    board.With([](FakeRrfBoard::Board& b) {
        b.replies = QStringList { QStringLiteral("Error: G1 out of range\nok then\n"),
            QStringLiteral("Warning: hot\r\n") };
    });
    protocol.QueueGCode("G1 X9999");
    ASSERT_TRUE(Until([&] { return messages.Has(0, "ok then"); }));
    EXPECT_TRUE(messages.Has(1, "Error: G1 out of range"));
    EXPECT_FALSE(messages.Has(0, "Error:"));
    protocol.QueueGCode("M105");
    ASSERT_TRUE(Until([&] { return messages.Has(1, "Warning: hot"); }));
}

TEST_F(RrfBoard, LinesReachTheBoardByteExact)
{
    Connect();
    const QList<QByteArray> lines { R"(M117 "a&b#c+d=e")", "M118 S\"100% ; done\"", "G1 X1+2" };
    for (const QByteArray& line : lines)
        protocol.QueueGCode(line);
    ASSERT_TRUE(LinesArrive(lines));
}

// --- Uploads -----------------------------------------------------------------

TEST_F(RrfBoard, AnUploadGoesToTheJobFolderAndStartsWhenAsked)
{
    struct Case
    {
        const char* name;
        QByteArray jobName;
        QString extension;
        bool start;
        int uploadErr;
        QByteArray path;
        QByteArray startLine; // empty: nothing started
        const char* message;
        int code;
    } cases[] = {
        { "no job name", "", QString(), true, 0, "0:/gcodes/job1.gc", R"(M32 "0:/gcodes/job1.gc")",
            "Upload Complete. Starting job.", -10 },
        { "a quote in the name", "say\"hi", QStringLiteral("nc"), true, 0, "0:/gcodes/say\"hi.nc",
            R"(M32 "0:/gcodes/say""hi.nc")", "Upload Complete. Starting job.", -10 },
        { "without starting", "plate", QString(), false, 0, "0:/gcodes/plate.gc", "", "Upload Complete.",
            -10 },
        { "refused by the board", "plate", QString(), true, 1, "0:/gcodes/plate.gc", "", "Upload Failed.",
            1 },
        { "a long name", QByteArray(40, 'n'), QString(), false, 0, "0:/gcodes/" + QByteArray(32, 'n') + ".gc",
            "", "Upload Complete.", -10 },
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.With([&](FakeRrfBoard::Board& b) {
            b.uploads.clear();
            b.batches.clear();
            b.uploadErr = c.uploadErr;
        });
        messages.Clear();
        project.lastSendName = c.jobName;
        if (c.extension.isEmpty())
            device.Settings.remove("SaveFileExtension");
        else
            device.Settings.insert("SaveFileExtension", c.extension);
        QByteArray job("G21\nG1 X1 Y1\n");
        EXPECT_EQ(protocol.UploadLaserFile(job, false, c.start), 0);
        ASSERT_TRUE(Until([&] { return messages.Has(c.code, c.message); })) << messages.Dump().toStdString();
        const auto uploads = board.With([](FakeRrfBoard::Board& b) { return b.uploads; });
        ASSERT_EQ(uploads.size(), 1);
        EXPECT_EQ(uploads[0].first, c.path);
        EXPECT_EQ(uploads[0].second, job);
        EXPECT_TRUE(messages.Has(0, QString("Uploading 13 bytes to ") + QString::fromUtf8(c.path)));
        if (!c.startLine.isEmpty()) {
            ASSERT_TRUE(LinesArrive({ c.startLine }));
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(board.Lines().isEmpty());
        }
        EXPECT_EQ(project.lastSendName, c.path.mid(10, c.path.lastIndexOf('.') - 10));
        EXPECT_FLOAT_EQ(protocol.GetJobProgress(), 1.0f);
    }
}

TEST_F(RrfBoard, TheTargetNameIsAskedForWhenTheProjectSaysSo)
{
    struct Asked
    {
        QString title, prompt, proposed;
        int maxLength = 0;
    } asked;
    std::optional<QByteArray> answer;
    FirmwareDialogHooks::nameAsker()
        = [&](const QString& title, const QString& prompt, const QString& proposed, int maxLength) {
              asked = { title, prompt, proposed, maxLength };
              return answer;
          };
    Connect();
    device.Settings.remove("SaveFileExtension");
    project.askForSendName = true;
    project.lastSendName = "first";
    QByteArray job("G0 X0\n");

    EXPECT_EQ(protocol.UploadLaserFile(job, false, true), 1) << "cancelled";
    EXPECT_EQ(asked.title, "Enter a name for the target file");
    EXPECT_EQ(asked.prompt, "Filename: ");
    EXPECT_EQ(asked.proposed, "first");
    EXPECT_EQ(asked.maxLength, 32);
    EXPECT_TRUE(protocol.pendingUpload.path.isEmpty());

    answer = QByteArray("chosen");
    EXPECT_EQ(protocol.UploadLaserFile(job, false, false), 0);
    ASSERT_TRUE(Until([&] { return messages.Has(-10, "Upload Complete."); }));
    EXPECT_EQ(
        board.With([](FakeRrfBoard::Board& b) { return b.uploads.value(0).first; }), "0:/gcodes/chosen.gc");
    EXPECT_EQ(project.lastSendName, "chosen");
}

TEST_F(RrfBoard, ASecondUploadWhileOneWaitsIsRefusedNotLost)
{
    // Not connected yet: the first upload waits for the session.
    QByteArray first("G0 X1\n"), second("G0 X2\n");
    device.Settings.remove("SaveFileExtension");
    project.lastSendName = "one";
    EXPECT_EQ(protocol.UploadLaserFile(first, false, false), 0);
    project.lastSendName = "two";
    EXPECT_EQ(protocol.UploadLaserFile(second, false, false), 1);
    EXPECT_TRUE(messages.Has(1, "An upload to the board is still waiting; 0:/gcodes/two.gc was not sent."));
    Connect();
    ASSERT_TRUE(Until([&] { return messages.Has(-10, "Upload Complete."); }));
    const auto uploads = board.With([](FakeRrfBoard::Board& b) { return b.uploads; });
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].first, "0:/gcodes/one.gc");
}

TEST_F(RrfBoard, StopDuringAnUploadCancelsItAndSendsNoGCode)
{
    Connect();
    board.With([](FakeRrfBoard::Board& b) { b.holdUploads = true; });
    QByteArray job(200000, 'G');
    EXPECT_EQ(protocol.UploadLaserFile(job, false, true), 0);
    ASSERT_TRUE(
        Until([&] { return !board.With([](FakeRrfBoard::Board& b) { return b.uploads; }).isEmpty(); }));
    EXPECT_EQ(protocol.state, Protocol_Flavor_RRF_HTTP::Uploading);
    EXPECT_TRUE(protocol.IsBusy());
    EXPECT_GE(protocol.GetJobProgress2(), 0.0f) << "seconds since the upload started";
    theApp.runType = 3;
    EXPECT_TRUE(protocol.Stop(0));
    EXPECT_EQ(theApp.runType, 0);
    ASSERT_TRUE(Until([&] { return messages.Has(1, "Upload Failed."); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(board.With([](FakeRrfBoard::Board& b) { return b.batches; }).isEmpty());
    EXPECT_FALSE(messages.Has(-10, "Upload Complete"));
}

TEST_F(RrfBoard, JobsAndCommandsAreTakenOnlyFromAnIdleOrHaltedBoard)
{
    Connect();
    struct Case
    {
        const char* status;
        bool accepted;
    } cases[] = { { "idle", true }, { "halted", true }, { "busy", false }, { "processing", false },
        { "paused", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        protocol.firmwareStatus = QString::fromLatin1(c.status);
        const int expected = c.accepted ? 0 : 1;
        EXPECT_EQ(protocol.SendJob("G0 X1", 0, 1), expected);
        EXPECT_EQ(protocol.SendCommandWithTimeout("M114", false), c.accepted);
        EXPECT_EQ(protocol.IsIdle(), c.accepted && protocol.gcodeQueue.isEmpty());
        protocol.gcodeQueue.clear();
    }
    protocol.firmwareStatus = QStringLiteral("idle");
    EXPECT_EQ(protocol.SendJob("G0 X1", 0, 7), 2);
}

TEST_F(RrfBoard, SendJobQueuesLinesInMode1AndUploadsAndStartsInMode0)
{
    Connect();
    board.With([](FakeRrfBoard::Board& b) { b.live = QJsonObject(); }); // the status stays idle
    EXPECT_EQ(protocol.SendJob("G0 X1\nG0 X2\n", 0, 1), 0);
    ASSERT_TRUE(LinesArrive({ "G0 X1", "G0 X2" }));
    project.lastSendName = "whole";
    device.Settings.remove("SaveFileExtension");
    EXPECT_EQ(protocol.SendJob("G0 X3\n", 0, 0), 0);
    ASSERT_TRUE(LinesArrive({ "G0 X1", "G0 X2", R"(M32 "0:/gcodes/whole.gc")" }));
    EXPECT_EQ(board.With([](FakeRrfBoard::Board& b) { return b.uploads.value(0).second; }), "G0 X3\n");
}

// --- Files and control ----------------------------------------------------

TEST_F(RrfBoard, TheFileListHoldsTheJobFoldersFilesAndRemovalQueuesM30)
{
    board.With([](FakeRrfBoard::Board& b) {
        b.files = QJsonArray { QJsonObject { { "type", "f" }, { "name", "a.gc" }, { "size", 12 } },
            QJsonObject { { "type", "d" }, { "name", "old" }, { "size", 0 } },
            QJsonObject { { "type", "f" }, { "name", "b \"x\".gc" }, { "size", 3 } } };
    });
    Connect();
    QList<QPair<QByteArray, QByteArray>> files;
    ASSERT_TRUE(protocol.ListFiles(files));
    EXPECT_EQ(files, (QList<QPair<QByteArray, QByteArray>> { { "a.gc", "12" }, { "b \"x\".gc", "3" } }));
    const auto calls = board.With([](FakeRrfBoard::Board& b) { return b.calls; });
    bool listed = false;
    for (const auto& c : calls)
        listed |= c.path == "/rr_filelist" && c.query.value("dir") == "0:/gcodes";
    EXPECT_TRUE(listed);

    ASSERT_TRUE(protocol.DeleteAllFiles());
    ASSERT_TRUE(LinesArrive({ R"(M30 "0:/gcodes/a.gc")", R"(M30 "0:/gcodes/b ""x"".gc")" }));
    EXPECT_FALSE(protocol.DeleteFile("x.gc\nM112"));

    board.With([](FakeRrfBoard::Board& b) { b.fileListErr = 2; });
    files.clear();
    EXPECT_FALSE(protocol.ListFiles(files));
    EXPECT_FALSE(protocol.DeleteAllFiles());
}

TEST_F(RrfBoard, PauseResumeAndStopGoOutAtOnce)
{
    Connect();
    struct Case
    {
        const char* name;
        std::function<bool(Protocol_Flavor_RRF_HTTP&)> run;
        QByteArray line;
        const char* done;
        const char* failed;
    } cases[] = {
        { "pause", [](Protocol_Flavor_RRF_HTTP& p) { return p.Pause(); }, "M25", "Paused.", "Pause Failed." },
        { "resume", [](Protocol_Flavor_RRF_HTTP& p) { return p.Resume(); }, "M24", "Resumed.",
            "Resume Failed." },
        { "stop", [](Protocol_Flavor_RRF_HTTP& p) { return p.Stop(0); }, "M25 M0", "Stopped.",
            "Stop Failed." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.With([](FakeRrfBoard::Board& b) { b.batches.clear(); });
        EXPECT_TRUE(c.run(protocol));
        EXPECT_TRUE(messages.Has(1, c.done));
        EXPECT_EQ(board.With([](FakeRrfBoard::Board& b) { return b.batches; }).value(0), c.line);

        // A board that answered busy before taking the line gets it again,
        // five times in all; one that may have run it (its answer lost, held
        // past the time-out, or an error status) gets it once, and the
        // console says it may have run.
        const struct
        {
            const char* name;
            std::function<void(FakeRrfBoard::Board&)> arm;
            int sent;
            const char* why;
        } failures[] = {
            { "busy", [](FakeRrfBoard::Board& b) { b.unavailableGCode = 5; }, 5, nullptr },
            { "an error status", [](FakeRrfBoard::Board& b) { b.failEstop = 5; }, 1, "HTTP 500" },
            { "its answer lost", [&c](FakeRrfBoard::Board& b) { b.loseAnswerTo = c.line; }, 1,
                "The connection closed before the device answered" },
            { "its answer held", [](FakeRrfBoard::Board& b) { b.holdGCodeAnswers = true; }, 1, "timeout" },
        };
        for (const auto& f : failures) {
            SCOPED_TRACE(f.name);
            messages.Clear();
            board.With([&f](FakeRrfBoard::Board& b) {
                b.batches.clear();
                f.arm(b);
            });
            EXPECT_FALSE(c.run(protocol));
            EXPECT_TRUE(messages.Has(1, c.failed)) << messages.Dump().toStdString();
            EXPECT_EQ(board.With([&c](FakeRrfBoard::Board& b) { return b.batches.count(c.line); }), f.sent);
            if (f.why) {
                EXPECT_TRUE(messages.Mentions(1, "it may or may not have run. It is not sent again"))
                    << messages.Dump().toStdString();
                EXPECT_TRUE(messages.Mentions(1, f.why)) << messages.Dump().toStdString();
            }
            board.With([](FakeRrfBoard::Board& b) {
                b.unavailableGCode = 0;
                b.failEstop = 0;
                b.holdGCodeAnswers = false;
            });
        }
    }
}

TEST_F(RrfBoard, PausedLinesWaitAndStopDropsThem)
{
    Connect();
    ASSERT_TRUE(protocol.Pause());
    EXPECT_TRUE(protocol.IsPaused());
    board.With([](FakeRrfBoard::Board& b) { b.batches.clear(); });
    protocol.QueueGCode("G1 X10\nG1 X20");
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    EXPECT_TRUE(board.Lines().isEmpty()) << "nothing moves while paused";
    ASSERT_TRUE(protocol.Resume());
    ASSERT_TRUE(LinesArrive({ "M24", "G1 X10", "G1 X20" }));

    // Lines still queued when the user stops are never sent.
    board.With([](FakeRrfBoard::Board& b) {
        b.batches.clear();
        b.buffer = 10;
    });
    protocol.bufferSpace = 0;
    protocol.QueueGCode("123456789\nG1 X30");
    ASSERT_TRUE(protocol.Stop(0));
    EXPECT_TRUE(protocol.gcodeQueue.isEmpty());
    board.With([](FakeRrfBoard::Board& b) { b.buffer = 1024; });
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    EXPECT_EQ(board.Lines(), (QList<QByteArray> { "M25 M0" }));
}

// A held queue takes no line: one typed while the board is paused, or
// while a Resume whose answer was lost is unconfirmed, is refused, so
// nothing typed then runs later in one batch with the rest. The board's
// next status says what became of the Resume.
TEST_F(RrfBoard, NoLineTypedWhileTheQueueIsHeldRunsLaterAndALostResumeIsJudgedByTheBoard)
{
    Connect();
    const QList<QByteArray> typed { "G1 X80 F600", "G10 L2 P1 X0 Y0 Z0", "G1 X20 Y20 Z-5 F3000" };
    const struct
    {
        const char* name;
        const char* statusAfterResume; // what the board reports once it took M24, or not
        bool held; // the queue after the board's status came
        const char* said;
    } rows[] = {
        { "the board resumed", "idle", false, "The board says it is idle: it took the Resume." },
        { "the board is still paused", "paused", true,
            "The board is still paused: it did not take the Resume." },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Paused by the user (the board, with nothing to pause, stays idle).
        SetStatus("idle");
        ASSERT_TRUE(StatusRead("idle"));
        ASSERT_TRUE(protocol.Pause());
        EXPECT_EQ(protocol.MachineState(), "Paused");
        EXPECT_FALSE(protocol.SendRawCommand(typed[0] + "\n", false)) << "held, it would go at the Resume";
        EXPECT_FALSE(protocol.SendCommandWithTimeout(typed[1], false));
        EXPECT_EQ(protocol.SendJob(typed[2] + "\n", 0, 1), 1);
        EXPECT_FALSE(protocol.StartFile("job1.gc"));
        EXPECT_TRUE(protocol.gcodeQueue.isEmpty());

        // The Resume reaches the board, its answer is lost.
        messages.Clear();
        board.With([&row](FakeRrfBoard::Board& b) {
            b.loseAnswerTo = "M24";
            QJsonObject state = b.live.value("state").toObject();
            state.insert("status", row.statusAfterResume);
            b.live.insert("state", state);
        });
        EXPECT_FALSE(protocol.Resume());
        EXPECT_TRUE(messages.Has(1, "Resume Failed."));
        EXPECT_EQ(Sent("M24"), 1) << "not sent again";
        // Typed before the board's status came: refused, none kept for later.
        EXPECT_FALSE(protocol.SendRawCommand(typed[2] + "\n", false));
        EXPECT_FALSE(protocol.SendRawCommand(typed[0] + "\n", false));
        ASSERT_TRUE(Until([&] { return messages.Has(row.held ? 1 : -10, row.said); }))
            << messages.Dump().toStdString();
        EXPECT_EQ(protocol.queueHeld, row.held);
        EXPECT_EQ(protocol.IsPaused(), row.held);

        // The next Resume the user gives releases nothing typed before.
        SetStatus("idle");
        ASSERT_TRUE(protocol.Resume());
        SomePolls();
        for (const QByteArray& line : typed)
            EXPECT_EQ(board.Lines().count(line), 0) << line.constData();
        board.With([](FakeRrfBoard::Board& b) { b.batches.clear(); });
    }
    // Free again, a typed line goes at once.
    ASSERT_TRUE(protocol.SendRawCommand("G1 X1\n", false));
    ASSERT_TRUE(LinesArrive({ "G1 X1" }));
}

// The firmware's pause macro raises a box while the job is paused (the
// queue held): the user's answer goes to the board at once, before any
// later Resume, and nothing else leaves the held queue. A Stop with the box
// open answers it as closing it would, ahead of the Stop in one request,
// so the macro waiting on it ends and the board stops.
TEST_F(RrfBoard, TheAnswerToTheFirmwaresBoxReachesTheBoardAtOnceWhileTheQueueIsHeld)
{
    FakeFirmwareBoxes boxes;
    Connect();
    const QList<QByteArray> held { "G1 X10 F600", "G1 X20 F600" };
    const struct
    {
        const char* name;
        int mode;
        std::optional<int> answer; // the button pressed, if any
        QByteArray answerLine;
        bool stop; // then Stop, else Resume
        QList<QByteArray> lines; // what the board got after the Pause, in order
    } rows[] = {
        { "mode 2, OK, Resume", 2, FirmwareDialogHooks::Ok, "M292 P0", false,
            { "M292 P0", "M24", "G1 X10 F600", "G1 X20 F600" } },
        { "mode 3, OK, Resume", 3, FirmwareDialogHooks::Ok, "M292 P0", false,
            { "M292 P0", "M24", "G1 X10 F600", "G1 X20 F600" } },
        { "mode 3, Cancel, Resume", 3, FirmwareDialogHooks::Cancel, "M292 P1", false,
            { "M292 P1", "M24", "G1 X10 F600", "G1 X20 F600" } },
        { "mode 3, Cancel, Stop", 3, FirmwareDialogHooks::Cancel, "M292 P1", true, { "M292 P1", "M25 M0" } },
        { "mode 2, OK, Stop", 2, FirmwareDialogHooks::Ok, "M292 P0", true, { "M292 P0", "M25 M0" } },
        { "mode 3, Stop with the box open", 3, std::nullopt, QByteArray(), true, { "M292 P1", "M25 M0" } },
        { "mode 2, Stop with the box open", 2, std::nullopt, QByteArray(), true, { "M292 P0", "M25 M0" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PauseAJobWhoseMacroAsks(row.mode, boxes);
        if (HasFatalFailure()) return;
        const QByteArray answerLine = NamingTheBoxShown({ row.answerLine }).value(0);
        const QList<QByteArray> lines = NamingTheBoxShown(row.lines);
        // What waited behind the Pause (the rest of a job sent line by line).
        protocol.QueueGCode(held.join('\n'));
        EXPECT_EQ(boxes.shown.last().title, "RepRap Firmware : Bench");
        EXPECT_EQ(boxes.shown.last().text, "Insert the probe plate");
        EXPECT_EQ(boxes.shown.last().mode, row.mode);
        EXPECT_EQ(protocol.firmwareStatus, "pausing");
        EXPECT_EQ(board.Lines(), QList<QByteArray> { "M25" });
        board.With([](FakeRrfBoard::Board& b) { b.batches.clear(); });

        if (row.answer) {
            boxes.Answer(*row.answer);
            ASSERT_TRUE(Until([&] { return board.Lines() == QList<QByteArray> { answerLine }; }))
                << "at once, not at the next Resume: " << messages.Dump().toStdString();
            ASSERT_TRUE(StatusRead("paused")) << "the macro ended";
            EXPECT_TRUE(board.ShownBox().isEmpty());
            // Everything else stays held.
            SomePolls();
            EXPECT_EQ(board.Lines(), QList<QByteArray> { answerLine });
            EXPECT_TRUE(protocol.queueHeld);
            EXPECT_EQ(protocol.gcodeQueue, held);
            EXPECT_FALSE(protocol.SendRawCommand("G1 X99\n", false));
        }
        if (row.stop) {
            ASSERT_TRUE(protocol.Stop(0)) << messages.Dump().toStdString();
            EXPECT_TRUE(boxes.shown.last().box->hidden) << "the box the Stop answered is closed";
            ASSERT_TRUE(StatusRead("idle")) << "the board stopped";
            EXPECT_TRUE(board.ShownBox().isEmpty());
            EXPECT_TRUE(protocol.gcodeQueue.isEmpty());
            SomePolls();
        } else {
            ASSERT_TRUE(protocol.Resume());
            ASSERT_TRUE(Until([&] { return board.Lines().size() == 4; }));
        }
        EXPECT_EQ(board.Lines(), lines);
        if (!row.answer) {
            EXPECT_TRUE(
                board.With([](FakeRrfBoard::Board& b) { return b.batches; }).contains(lines.join('\n')))
                << "the answer and the Stop go in one request";
        }
        protocol.gcodeQueue.clear();
        SetStatus("idle");
        ASSERT_TRUE(StatusRead("idle"));
    }
}

// An answer that provably did not reach the board (no byte of it left, or
// the board answered busy each time) is never kept for a later Resume: its
// box shows again and says why, once a status read after it finds the box
// still open. One whose request got no answer may still land: it is not
// sent again nor its box shown again, and the box's closing says what
// became of it.
TEST_F(RrfBoard, AnAnswerThatDidNotReachTheBoardShowsItsBoxAgainAndIsNeverSentLater)
{
    FakeFirmwareBoxes boxes;
    Connect();
    const struct
    {
        const char* name;
        std::function<void(RrfBoard&)> arm, disarm;
        bool shownAgain;
        const char* said; // by the box shown again, else on the console
        bool atTheMachine; // the box still open is then answered there
        int taken; // answers of ours the board ran
    } rows[] = {
        { "the board is gone", [](RrfBoard& t) { t.board.SetReachable(false); },
            [](RrfBoard& t) {
                t.board.SetReachable(true);
                ASSERT_TRUE(Until([&] { return t.protocol.ControllerAnswered(); }, 30000));
            },
            true, "The board still waits for it: answer again.", false, 1 },
        { "the board busy",
            [](RrfBoard& t) { t.board.With([](FakeRrfBoard::Board& b) { b.unavailableGCode = 5; }); },
            [](RrfBoard&) {}, true, "Your answer did not reach the board (HTTP 503", false, 1 },
        { "its request lost before the board took it",
            [](RrfBoard& t) { t.board.With([](FakeRrfBoard::Board& b) { b.loseBoxAnswersUntaken = 1; }); },
            [](RrfBoard&) {}, false, "It may still reach the board, so it is not sent again", true, 0 },
        { "its answer lost after the board took it",
            [](RrfBoard& t) {
                t.board.With([](FakeRrfBoard::Board& b) {
                    b.loseAnswerTo = "M292 P0 S" + QByteArray::number(b.boxSeq);
                });
            },
            [](RrfBoard&) {}, false, "It may still reach the board, so it is not sent again", false, 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PauseAJobWhoseMacroAsks(2, boxes);
        if (HasFatalFailure()) return;
        board.With([](FakeRrfBoard::Board& b) {
            b.batches.clear();
            b.boxAnswers.clear();
        });
        messages.Clear();
        const int shown = int(boxes.shown.size());
        const QList<QByteArray> ours = NamingTheBoxShown({ "M292 P0" });
        const auto taken = [this] { return board.With([](FakeRrfBoard::Board& b) { return b.boxAnswers; }); };
        const auto sent = [this] {
            return board.With([](FakeRrfBoard::Board& b) {
                return int(std::count_if(b.batches.cbegin(), b.batches.cend(),
                    [](const QByteArray& batch) { return batch.startsWith("M292"); }));
            });
        };

        row.arm(*this);
        boxes.Answer(FirmwareDialogHooks::Ok);
        if (row.shownAgain) {
            // Given up on: no request of it out, nothing of it waiting.
            ASSERT_TRUE(Until([&] { return !protocol.answerOut && !protocol.boxAnswers.Waiting(); }));
            row.disarm(*this);
            ASSERT_TRUE(Until([&] { return boxes.shown.size() == shown + 1; }, 30000))
                << messages.Dump().toStdString();
            EXPECT_TRUE(boxes.shown.last().text.startsWith("Insert the probe plate\n\n"));
            EXPECT_TRUE(boxes.shown.last().text.contains(row.said)) << boxes.shown.last().text.toStdString();
            EXPECT_TRUE(messages.Mentions(1, row.said)) << messages.Dump().toStdString();
            // Nothing of it waits: it goes when the user answers again.
            SomePolls();
            EXPECT_TRUE(taken().isEmpty());
            boxes.Answer(FirmwareDialogHooks::Ok);
        } else {
            ASSERT_TRUE(Until([&] { return messages.Mentions(1, row.said); }))
                << messages.Dump().toStdString();
            SomePolls();
            EXPECT_EQ(boxes.shown.size(), shown) << "a box whose answer may still land is not shown again";
            EXPECT_EQ(sent(), 1) << "nor answered again";
            if (row.atTheMachine) {
                EXPECT_FALSE(board.ShownBox().isEmpty());
                board.With(&FakeRrfBoard::AnswerAtTheMachine);
            }
            ASSERT_TRUE(Until([&] {
                return messages.Mentions(-10, "The board no longer shows its message");
            })) << messages.Dump().toStdString();
        }
        ASSERT_TRUE(Until([&] { return board.ShownBox().isEmpty(); })) << messages.Dump().toStdString();
        ASSERT_TRUE(StatusRead("paused"));
        ASSERT_TRUE(protocol.Resume());
        SomePolls();
        EXPECT_EQ(taken(), ours.mid(0, row.taken)) << "the board took one answer at most";
        EXPECT_EQ(boxes.shown.size(), shown + (row.shownAgain ? 1 : 0));
        EXPECT_EQ(board.Lines().last(), "M24") << "no answer follows the Resume";
        SetStatus("idle");
        ASSERT_TRUE(StatusRead("idle"));
    }
}

namespace {

// The firmware's probe-plate macro: it asks twice, moving between.
const QList<QJsonObject>& ProbePlateMacro()
{
    static const QList<QJsonObject> steps {
        { { "mode", 2 }, { "title", "Probe" }, { "message", "Insert the probe plate" } },
        { { "run", "G38.2 Z-20" } },
        { { "mode", 2 }, { "title", "Probe" }, { "message", "Remove the probe plate" } },
        { { "run", "G0 Z10" } },
    };
    return steps;
}

} // namespace

// The first answer of the probe-plate macro reaches the board late, long
// after the program gave up waiting for it, while the board's status still
// answers. The program neither answers again nor asks again, so the late
// answer ends the first box, and the second is the user's own to answer:
// the macro moves only after the user answered each box, with firmware that
// takes the box's number or not.
TEST_F(RrfBoard, AnAnswerTheBoardTakesLateNeverAnswersItsNextBox)
{
    FakeFirmwareBoxes boxes;
    Connect();
    for (const bool ignoresSeq : { false, true }) {
        SCOPED_TRACE(ignoresSeq ? "firmware before box numbers" : "firmware that takes the box's number");
        messages.Clear();
        const qsizetype first = boxes.shown.size();
        board.With([ignoresSeq](FakeRrfBoard::Board& b) {
            b.ignoresBoxSeq = ignoresSeq;
            b.ran.clear();
            b.boxAnswered.clear();
            b.holdBoxAnswers = true;
            FakeRrfBoard::StartMacro(b, ProbePlateMacro());
        });
        const auto ran = [this] { return board.With([](FakeRrfBoard::Board& b) { return b.ran; }); };
        ASSERT_TRUE(Until([&] { return boxes.shown.size() == first + 1 && boxes.Open(); }));
        const QByteArray insert = NamingTheBoxShown({ "M292 P0" }).value(0);
        boxes.Answer(FirmwareDialogHooks::Ok);
        // The program gives up on it, and reads the board's status again
        // and again: the box stays open there.
        ASSERT_TRUE(Until([&] {
            return messages.Mentions(1, "Your answer to the board's message got no reply");
        })) << messages.Dump().toStdString();
        board.With([](FakeRrfBoard::Board& b) { b.holdBoxAnswers = false; });
        SomePolls();
        EXPECT_EQ(boxes.shown.size(), first + 1) << "asked again for a box whose answer may still land";
        // As a user would, answer what is asked.
        if (boxes.Open()) boxes.Answer(FirmwareDialogHooks::Ok);
        SomePolls();
        EXPECT_TRUE(ran().isEmpty()) << "nothing ran before the board took an answer";

        // The first answer lands.
        board.LandHeldBoxAnswers();
        ASSERT_TRUE(Until([&] {
            return boxes.Open() && boxes.shown.last().text == "Remove the probe plate";
        })) << messages.Dump().toStdString();
        const QByteArray remove = NamingTheBoxShown({ "M292 P0" }).value(0);
        SomePolls();
        EXPECT_EQ(ran(), (QList<QByteArray> { insert, "G38.2 Z-20" }))
            << "the macro waits for the user's answer to its second box";
        EXPECT_FALSE(board.ShownBox().isEmpty());
        boxes.Answer(FirmwareDialogHooks::Ok);
        ASSERT_TRUE(Until([&] { return ran().contains("G0 Z10"); })) << messages.Dump().toStdString();
        EXPECT_EQ(ran(), (QList<QByteArray> { insert, "G38.2 Z-20", remove, "G0 Z10" }));
        EXPECT_EQ(boxes.shown.size(), first + 2) << "each box asked once";
        EXPECT_EQ(board.With([](FakeRrfBoard::Board& b) { return b.boxAnswered; }),
            (QList<QPair<QByteArray, int>> {
                { insert, insert.mid(9).toInt() }, { remove, remove.mid(9).toInt() } }));
        EXPECT_TRUE(messages.Mentions(-10, "The board no longer shows its message: it took your answer"));
    }
}

// An answer names its box: one still on its way when its box was answered
// at the machine, and the macro's next box raised, leaves that next box to
// the user on firmware that takes the box's number.
TEST_F(RrfBoard, AnAnswerNamesItsBoxSoItNeverClosesAnother)
{
    FakeFirmwareBoxes boxes;
    Connect();
    board.With([](FakeRrfBoard::Board& b) {
        b.holdBoxAnswers = true;
        FakeRrfBoard::StartMacro(b, ProbePlateMacro());
    });
    const auto ran = [this] { return board.With([](FakeRrfBoard::Board& b) { return b.ran; }); };
    ASSERT_TRUE(Until([&] { return boxes.Open(); }));
    const int insert = board.ShownBox().value("seq").toInt();
    boxes.Answer(FirmwareDialogHooks::Ok);
    ASSERT_TRUE(Until(
        [&] { return board.With([](FakeRrfBoard::Board& b) { return b.heldBoxAnswers.size(); }) == 1; }));
    board.With([](FakeRrfBoard::Board& b) {
        b.holdBoxAnswers = false;
        FakeRrfBoard::AnswerAtTheMachine(b);
    });
    ASSERT_TRUE(Until([&] { return boxes.Open() && boxes.shown.last().text == "Remove the probe plate"; }))
        << messages.Dump().toStdString();
    board.LandHeldBoxAnswers();
    SomePolls();
    EXPECT_EQ(board.ShownBox().value("seq").toInt(), insert + 1) << "the next box is still open";
    EXPECT_EQ(ran(), (QList<QByteArray> { "G38.2 Z-20", "M292 P0 S" + QByteArray::number(insert) }));
    EXPECT_EQ(board.With([](FakeRrfBoard::Board& b) { return b.boxAnswered; }),
        (QList<QPair<QByteArray, int>> {
            { "at the machine", insert }, { "M292 P0 S" + QByteArray::number(insert), -1 } }));
    boxes.Answer(FirmwareDialogHooks::Ok);
    ASSERT_TRUE(Until([&] { return ran().contains("G0 Z10"); })) << messages.Dump().toStdString();
    EXPECT_EQ(boxes.shown.size(), 2);
}

// A Stop and a Pause go out at once, on requests of their own, however long
// an answer to the firmware's box is out: each reaches the board as fast as
// it does with nothing else out, while the answer is still on its way.
TEST_F(RrfBoard, StopAndPauseGoOutAtOnceWhileAnAnswerIsOut)
{
    FakeFirmwareBoxes boxes;
    Connect();
    const struct
    {
        const char* name;
        std::function<bool(Protocol_Flavor_RRF_HTTP&)> run;
        QByteArray line;
    } controls[] = {
        { "Stop", [](Protocol_Flavor_RRF_HTTP& p) { return p.Stop(0); }, "M25 M0" },
        { "Pause", [](Protocol_Flavor_RRF_HTTP& p) { return p.Pause(); }, "M25" },
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.name);
        messages.Clear();
        board.With([](FakeRrfBoard::Board& b) { b.batches.clear(); });
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(control.run(protocol));
        const qint64 alone = clock.elapsed();
        if (protocol.queueHeld) {
            ASSERT_TRUE(protocol.Resume());
        }

        // The board holds the answer to its box.
        board.With([](FakeRrfBoard::Board& b) {
            b.holdBoxAnswers = true;
            FakeRrfBoard::RaiseBox(b, QJsonObject { { "mode", 2 }, { "message", "Tool changed?" } });
        });
        ASSERT_TRUE(Until([&] { return boxes.Open(); }));
        boxes.Answer(FirmwareDialogHooks::Ok);
        ASSERT_TRUE(Until(
            [&] { return board.With([](FakeRrfBoard::Board& b) { return b.heldBoxAnswers.size(); }) == 1; }));
        QElapsedTimer answer;
        answer.start();
        clock.restart();
        ASSERT_TRUE(control.run(protocol)) << messages.Dump().toStdString();
        const qint64 beside = clock.elapsed();
        EXPECT_TRUE(protocol.answerOut.has_value()) << "it went while the answer was still out";
        EXPECT_EQ(Sent(control.line), 2);
        // The answer's own wait: until the program gives up on it.
        ASSERT_TRUE(Until([&] {
            return messages.Mentions(1, "Your answer to the board's message got no reply");
        })) << messages.Dump().toStdString();
        const qint64 held = answer.elapsed();
        EXPECT_LT(beside, (alone + held) / 2) << "alone " << alone << " ms, beside the answer " << beside
                                              << " ms, the answer out " << held << " ms";

        board.LandHeldBoxAnswers();
        board.With([](FakeRrfBoard::Board& b) { b.holdBoxAnswers = false; });
        ASSERT_TRUE(Until([&] { return messages.Mentions(-10, "The board no longer shows its message"); }));
        if (protocol.queueHeld) {
            ASSERT_TRUE(protocol.Resume());
        }
    }
}

// A Resume given while the answer to the firmware's box is still out waits
// for it: the board takes the answer first, so that the pause macro waiting
// on the box has ended when the Resume comes.
TEST_F(RrfBoard, AResumeWaitsForTheAnswerStillOut)
{
    FakeFirmwareBoxes boxes;
    Connect();
    PauseAJobWhoseMacroAsks(2, boxes);
    if (HasFatalFailure()) return;
    const QByteArray answer = NamingTheBoxShown({ "M292 P0" }).value(0);
    board.With([](FakeRrfBoard::Board& b) {
        b.boxAnswerDelayMs = 300;
        b.ran.clear();
    });
    boxes.Answer(FirmwareDialogHooks::Ok);
    ASSERT_TRUE(Until([&] { return Sent(answer) == 1; }));
    ASSERT_TRUE(protocol.Resume()) << messages.Dump().toStdString();
    ASSERT_TRUE(StatusRead("processing")) << "the board resumed: " << protocol.firmwareStatus.toStdString();
    EXPECT_EQ(
        board.With([](FakeRrfBoard::Board& b) { return b.ran; }), (QList<QByteArray> { answer, "M24" }));
}

// The answer follows the button, or else the box's mode, as it would when
// closed any other way (Escape, the title bar); a box the board shows
// without a job goes the same way.
TEST_F(RrfBoard, TheAnswerFollowsTheButtonOrElseTheMode)
{
    FakeFirmwareBoxes boxes;
    Connect();
    const struct
    {
        int mode;
        int answer;
        QByteArray sent; // empty: nothing
    } cases[] = {
        { 3, FirmwareDialogHooks::Cancel, "M292 P1" }, // Escape
        { 3, FirmwareDialogHooks::Ok, "M292 P0" },
        { 3, FirmwareDialogHooks::ClosedOtherwise, "M292 P1" },
        { 2, FirmwareDialogHooks::Ok, "M292 P0" },
        { 2, FirmwareDialogHooks::ClosedOtherwise, "M292 P0" },
        { 1, FirmwareDialogHooks::ClosedOtherwise, "M292 P0" }, // its Close button
        { 0, FirmwareDialogHooks::ClosedOtherwise, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.answer));
        board.With([&c](FakeRrfBoard::Board& b) {
            b.batches.clear();
            FakeRrfBoard::RaiseBox(b, QJsonObject { { "mode", c.mode }, { "message", "?" } });
        });
        ASSERT_TRUE(Until([&] { return boxes.Open(); }));
        const QList<QByteArray> sent = NamingTheBoxShown({ c.sent });
        boxes.Answer(c.answer);
        EXPECT_TRUE(protocol.messageBox.isNull()) << "the protocol forgets a finished box";
        if (c.sent.isEmpty()) {
            SomePolls();
            EXPECT_TRUE(board.Lines().isEmpty());
            board.With(&FakeRrfBoard::CloseBox);
        } else {
            ASSERT_TRUE(LinesArrive(sent));
        }
        ASSERT_TRUE(Until([&] { return board.ShownBox().isEmpty(); }));
        SomePolls();
    }
}

// A Stop whose answer was lost is judged by the board's next status: a
// board that stopped is not sent it again (its stop macro would run once
// more); one that still runs its job, or stays busy past its stop macro,
// is sent Stop again.
TEST_F(RrfBoard, AStopWhoseAnswerIsLostGoesAgainOnlyToABoardThatStillRuns)
{
    Connect();
    const struct
    {
        const char* name;
        const char* statusAfter;
        int stops; // "M25 M0" the board got in the end
        const char* said;
    } rows[] = {
        { "the board stopped", "idle", 1, "The board says it is idle: it took the Stop." },
        { "the board still cuts", "processing", 2, "The board still runs (processing) after the Stop" },
        { "the board stays busy", "busy", 2, "The board still runs (busy) after the Stop" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetStatus("processing");
        ASSERT_TRUE(StatusRead("processing"));
        messages.Clear();
        board.With([&row](FakeRrfBoard::Board& b) {
            b.batches.clear();
            b.loseAnswerTo = "M25 M0";
            QJsonObject state = b.live.value("state").toObject();
            state.insert("status", row.statusAfter);
            b.live.insert("state", state);
        });
        EXPECT_FALSE(protocol.Stop(0));
        EXPECT_TRUE(messages.Has(1, "Stop Failed."));
        ASSERT_TRUE(Until([&] { return messages.Mentions(row.stops == 1 ? -10 : 1, row.said); }))
            << messages.Dump().toStdString();
        if (row.stops > 1) {
            ASSERT_TRUE(Until([&] { return messages.Has(1, "Stopped."); }));
        }
        SomePolls();
        EXPECT_EQ(Sent("M25 M0"), row.stops);
    }
}

// A board that takes connections and leaves a request unanswered reads as
// not answering within its overdue time, before any request has timed out:
// a line typed then is refused, and one that waited is dropped, named, and
// never sent when the board wakes.
TEST_F(RrfBoard, ABoardHoldingItsAnswersIsNotRespondingBeforeAnyRequestTimesOut)
{
    Connect();
    protocol.overdueMs = 300;
    board.With([](FakeRrfBoard::Board& b) {
        b.buffer = 0;
        b.answerDelayMs = 60000;
    });
    // Waits behind the requests the board holds.
    protocol.bufferSpace = 0;
    ASSERT_TRUE(protocol.SendRawCommand("G1 X40 F600\n", false));
    ASSERT_TRUE(Until([&] { return !protocol.ControllerAnswered(); })) << messages.Dump().toStdString();
    EXPECT_EQ(protocol.unansweredRequests, 0) << "no request has failed yet";
    EXPECT_TRUE(messages.Has(1, "The board does not answer: it takes no commands until it does."));
    EXPECT_TRUE(messages.Has(3, "Not sent: G1 X40 F600.")) << messages.Dump().toStdString();
    EXPECT_FALSE(protocol.SendRawCommand("G1 X50 F600\n", false));
    EXPECT_TRUE(protocol.gcodeQueue.isEmpty());

    board.With([](FakeRrfBoard::Board& b) {
        b.answerDelayMs = 0;
        b.buffer = 1024;
    });
    ASSERT_TRUE(Until([&] { return protocol.ControllerAnswered() && protocol.IsIdle(); }, 30000));
    EXPECT_TRUE(messages.Has(0, "The board answers again."));
    SomePolls();
    EXPECT_EQ(board.Lines().count("G1 X40 F600"), 0);
    EXPECT_EQ(board.Lines().count("G1 X50 F600"), 0);
}

// --- Sequences (Zero Z) ---------------------------------------------------

// Each line goes in a batch of its own once a status poll after the one
// before found the board idle with its replies read; the board is busy for
// anything else meanwhile. An error reply to a line ends the item refused
// there, nothing after it sent.
TEST_F(RrfBoard, ASequenceGoesLineByLineAndAnErrorReplyEndsItRefused)
{
    Connect();
    const auto livePolls = [&] {
        return board.With([](FakeRrfBoard::Board& b) {
            int n = 0;
            for (const FakeRrfBoard::Call& c : std::as_const(b.calls))
                n += c.path == "/rr_model" && c.query.value("flags") == "d99fn";
            return n;
        });
    };
    const struct
    {
        const char* refused; // the line answered with an error, or none
        QList<QByteArray> lines;
        int answered;
    } cases[] = {
        { "", { "M5", "G43.1 Z0", "G10 L20 P1 Z0" }, 3 },
        { "G43.1 Z0", { "M5", "G43.1 Z0" }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        board.With([&](FakeRrfBoard::Board& b) {
            b.batches.clear();
            b.calls.clear();
            b.answers.clear();
            if (*c.refused) b.answers.insert(c.refused, "Error: G43.1: unsupported");
        });
        const quint32 items = protocol.completedItems;
        ASSERT_TRUE(protocol.PostCommandSequence("M5\n; a comment\nG43.1 Z0\n\nG10 L20 P1 Z0\n"));
        EXPECT_TRUE(protocol.IsBusy());
        EXPECT_FALSE(protocol.SendRawCommand("G0 X1\n", false));
        EXPECT_FALSE(protocol.PostCommandSequence("M5\n"));
        ASSERT_TRUE(Until([&] { return protocol.completedItems != items; }));
        EXPECT_EQ(protocol.lastJobComplete, !*c.refused);
        EXPECT_EQ(protocol.lastItemRefused, bool(*c.refused));
        EXPECT_EQ(protocol.sequenceLinesAnswered, c.answered);
        EXPECT_FALSE(protocol.IsBusy());
        const auto batches = board.With([](FakeRrfBoard::Board& b) { return b.batches; });
        QList<QByteArray> sent;
        for (const QByteArray& batch : batches)
            if (!batch.isEmpty()) sent << batch;
        QList<QByteArray> expected;
        for (const QByteArray& line : c.lines)
            expected << line + '\n';
        EXPECT_EQ(sent, expected);
        // A status poll between every two of them.
        const auto calls = board.With([](FakeRrfBoard::Board& b) { return b.calls; });
        int polls = 0, lines = 0;
        for (const FakeRrfBoard::Call& call : calls) {
            if (call.path == "/rr_gcode" && !call.query.value("gcode").isEmpty()) {
                if (lines++ > 0) {
                    EXPECT_GT(polls, 0) << "line " << lines;
                }
                polls = 0;
            }
            polls += call.path == "/rr_model" && call.query.value("flags") == "d99fn";
        }
        // Nothing more of it goes later.
        const int after = livePolls();
        ASSERT_TRUE(Until([&] { return livePolls() >= after + 3; }));
        EXPECT_EQ(board.Lines(), c.lines);
    }
}

// A line the board has not got yet is taken back when the sequence is
// called off; the line out before it is followed to its poll, and the item
// ends then, not complete.
TEST_F(RrfBoard, ACalledOffSequenceSendsNoMoreOfItAndEndsOnceItsLineIsAnswered)
{
    Connect();
    board.With([](FakeRrfBoard::Board& b) {
        b.batches.clear();
        b.busyOn = "G91";
    });
    const quint32 items = protocol.completedItems;
    ASSERT_TRUE(protocol.PostCommandSequence("G91\nG0 Z1\nG90\n"));
    ASSERT_TRUE(Until([&] { return protocol.firmwareStatus == QLatin1String("busy"); }));
    EXPECT_EQ(board.Lines(), QList<QByteArray> { "G91" });
    EXPECT_EQ(protocol.sequenceLinesAnswered, 0);
    // Held, the next line waits in the queue once the first is answered.
    ASSERT_TRUE(protocol.Pause());
    board.With([](FakeRrfBoard::Board& b) {
        QJsonObject state = b.live.value("state").toObject();
        state.insert("status", "idle");
        b.live.insert("state", state);
    });
    ASSERT_TRUE(
        Until([&] { return protocol.sequenceLinesAnswered == 1 && protocol.sequenceLinesTaken == 2; }));
    EXPECT_EQ(protocol.CallOffSequence(), 1);
    EXPECT_TRUE(protocol.gcodeQueue.isEmpty());
    EXPECT_EQ(protocol.completedItems, items) << "its caller reads what was taken first";
    ASSERT_TRUE(Until([&] { return protocol.completedItems != items; }));
    EXPECT_FALSE(protocol.lastJobComplete);
    EXPECT_FALSE(protocol.lastItemRefused);
    ASSERT_TRUE(protocol.Resume());
    EXPECT_FALSE(protocol.IsBusy());
    EXPECT_EQ(board.Lines(), (QList<QByteArray> { "G91", "M25", "M24" }));

    // A stop ends the item at once, and drops the line queued.
    board.With([](FakeRrfBoard::Board& b) {
        b.batches.clear();
        b.busyOn.clear();
    });
    const quint32 stopped = protocol.completedItems;
    ASSERT_TRUE(protocol.PostCommandSequence("G91\nG0 Z1\n"));
    ASSERT_TRUE(protocol.Stop(0));
    EXPECT_EQ(protocol.completedItems, stopped + 1);
    EXPECT_FALSE(protocol.lastJobComplete);
    EXPECT_FALSE(protocol.IsBusy());
}

TEST_F(RrfBoard, PositionsComeFromAnAxesQueryAndLimitsFromTheModel)
{
    Connect();
    float x = 0, y = 0, z = 0, a = 0;
    bool zValid = false, aValid = true;
    ASSERT_TRUE(protocol.GetPosition(x, y, z, zValid, a, aValid));
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(y, 20);
    EXPECT_TRUE(zValid);
    EXPECT_FLOAT_EQ(z, 1);

    SimMotionLimits limits;
    limits.CornerTolerance = 0.5f;
    ASSERT_TRUE(protocol.ReadSimSettings(limits));
    EXPECT_FLOAT_EQ(limits.MaxSpeedX, 100);
    EXPECT_FLOAT_EQ(limits.MaxSpeedZ, 100);
    EXPECT_FLOAT_EQ(limits.MaxAccelY, 1000);
    EXPECT_FLOAT_EQ(limits.ScanAccelX, 1000);
    EXPECT_FLOAT_EQ(limits.RapidSpeed, 100);
    EXPECT_FLOAT_EQ(limits.CornerTolerance, SimMotionLimits().CornerTolerance) << "the rest are defaults";
}

// --- Password ---------------------------------------------------------------

TEST(RrfPassword, KeptProtectedAndTheDefaultIsASetting)
{
    QTemporaryDir dir;
    SecretBox::SetDefaultKeyPath(dir.filePath(QStringLiteral("k")));
    Preferences prefs;
    Preferences* kept = theApp.preferences;
    theApp.preferences = &prefs;

    UserDeviceDef device;
    EXPECT_EQ(Protocol_Flavor_RRF_HTTP::DevicePassword(device), "quilmo");
    prefs.RRFDefaultPassword = QStringLiteral("site-wide");
    EXPECT_EQ(Protocol_Flavor_RRF_HTTP::DevicePassword(device), "site-wide");

    ASSERT_TRUE(Protocol_Flavor_RRF_HTTP::StorePassword(device, QStringLiteral("hunter2")));
    const QString stored
        = device.Settings.value(QLatin1String(Protocol_Flavor_RRF_HTTP::PasswordKey)).toString();
    EXPECT_TRUE(SecretBox::IsProtected(stored));
    EXPECT_FALSE(stored.contains("hunter2"));
    EXPECT_EQ(Protocol_Flavor_RRF_HTTP::DevicePassword(device), "hunter2");

    // A value this user's key does not open is reported; the default is used.
    device.Settings.insert(
        QLatin1String(Protocol_Flavor_RRF_HTTP::PasswordKey), QStringLiteral("qmenc1:AAAAbroken"));
    QString error;
    EXPECT_EQ(Protocol_Flavor_RRF_HTTP::DevicePassword(device, &error), "site-wide");
    EXPECT_FALSE(error.isEmpty());

    theApp.preferences = kept;
    SecretBox::SetDefaultKeyPath(QString());
}
