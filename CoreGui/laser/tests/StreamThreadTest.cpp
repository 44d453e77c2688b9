#include "FakeController.h"
#include "StreamTestSupport.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/GCodeFlavor.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A stream thread on a real transport talking to the fake controller.
class StreamFixture : public ::testing::Test {
protected:
    void Start(int flavor = Flavor_Grbl, bool serial = false,
               FakeController::Firmware fw = FakeController::Grbl, bool silent = false)
    {
        fake = std::make_unique<FakeController>(fw);
        fake->answer = !silent;
        protocol = std::make_unique<TestProtocol>(flavor);
        protocol->msgCallback = &messages;
        if (serial) {
            auto* s = new Connection_Serial_Async;
            const QString path = fake->OpenPty();
            ASSERT_FALSE(path.isEmpty());
            s->SetTargetPort(path);
            s->enableDTR = true; // no settle wait; the terminal refuses the modem lines
            link.reset(s);
        } else {
            auto* t = new Connection_TCP;
            const quint16 port = fake->ListenTcp();
            t->SetPorts(port, port);
            t->SetHost(QStringLiteral("127.0.0.1"), port);
            link.reset(t);
        }
        link->Connect();
        protocol->SetConnection(link.get());
        thread = CreateStreamThread(protocol.get(), flavor);
        ASSERT_NE(thread, nullptr);
        protocol->AttachStreamThread(thread);
        thread->start();
    }

    bool WaitReady(int ms = 3000)
    {
        return FakeController::WaitFor(
            [&] { return thread->LinkStateValue() == Protocol_GCode_Thread::LINK_READY && thread->ConnectStep() >= 6 && !thread->busy; },
            ms);
    }

    bool WaitJobEnd(int ms)
    {
        return FakeController::WaitFor([&] { return !protocol->commandPending && protocol->commandSlotFree && !thread->busy; }, ms);
    }

    void TearDown() override
    {
        if (protocol)
            protocol->Shutdown();
        if (link)
            link->Close();
    }

    RecordingCallback messages;
    std::unique_ptr<FakeController> fake;
    std::unique_ptr<TestProtocol> protocol;
    std::unique_ptr<Connection> link;
    Protocol_GCode_Thread* thread = nullptr;
};

TEST_F(StreamFixture, WakeUpRepeatsUntilAnsweredThenQueriesBufferAndSettings)
{
    Start(Flavor_Grbl, false, FakeController::Grbl, true);
    protocol->targetBufferSize = 64;
    QThread::msleep(900);
    const int wakeUps = fake->CountLines("G0");
    // About every 250 ms while the controller stays silent.
    EXPECT_GE(wakeUps, 2);
    EXPECT_LE(wakeUps, 5);
    EXPECT_TRUE(thread->IsLinkConnected());
    fake->answer = true;
    ASSERT_TRUE(WaitReady());
    const QList<QByteArray> lines = fake->Lines();
    const qsizetype info = lines.indexOf("$I"), settings = lines.indexOf("$$");
    ASSERT_GE(info, 0);
    ASSERT_GT(settings, info);
    EXPECT_EQ(thread->TargetBufferSize(), 128);
    EXPECT_TRUE(messages.Has(0, QStringLiteral("Target buffer size found: 128")));
}

TEST_F(StreamFixture, MarlinGetsNoGrblQueriesAtConnect)
{
    Start(Flavor_Marlin, false, FakeController::Marlin);
    ASSERT_TRUE(WaitReady());
    for (const QByteArray& l : fake->Lines())
        EXPECT_EQ(l, "G0") << "unexpected line " << l.constData();
}

TEST_F(StreamFixture, StatusPolledEvery500msAnd150msAfterAMove)
{
    Start();
    ASSERT_TRUE(WaitReady());
    protocol->pollStatus = true;
    const int before = fake->RealtimeCount('?');
    QThread::msleep(1600);
    const int slow = fake->RealtimeCount('?') - before;
    EXPECT_GE(slow, 2);
    EXPECT_LE(slow, 4);
    // After a move the polls come fast until the machine reports Idle again.
    fake->statusReport = "<Run|MPos:1.000,0.000,0.000|FS:0,0>";
    protocol->pollFast = true;
    const int fastBefore = fake->RealtimeCount('?');
    QThread::msleep(800);
    const int fast = fake->RealtimeCount('?') - fastBefore;
    EXPECT_GE(fast, 4);
    fake->statusReport = "<Idle|MPos:1.000,0.000,0.000|FS:0,0>";
    EXPECT_TRUE(FakeController::WaitFor([&] { return !protocol->pollFast; }, 1000));
}

TEST_F(StreamFixture, CountingSenderKeepsBufferBelowLimitForLongJob)
{
    Start();
    ASSERT_TRUE(WaitReady());
    const QByteArray job = MakeJob(10000);
    PostJob(*protocol, {job});
    ASSERT_TRUE(FakeController::WaitFor([&] { return thread->busy.load() || fake->LineCount() > 10; }, 2000));
    float lastProgress = 0;
    bool monotonic = true;
    QElapsedTimer t;
    t.start();
    while (!WaitJobEnd(0) && t.elapsed() < 20000) {
        const float p = thread->Progress();
        if (p < lastProgress && p != 1.0f)
            monotonic = false;
        lastProgress = p;
        QThread::msleep(5);
    }
    ASSERT_TRUE(WaitJobEnd(100)) << messages.Dump().toStdString();
    EXPECT_TRUE(monotonic);
    EXPECT_FALSE(fake->Overflowed()) << "max unacknowledged " << fake->MaxUnacknowledged();
    EXPECT_LE(fake->MaxUnacknowledged(), 127);
    EXPECT_GT(fake->MaxUnacknowledged(), 60); // it does keep the buffer busy
    EXPECT_TRUE(protocol->lastJobComplete);
    EXPECT_FLOAT_EQ(thread->Progress(), 1.0f);
    EXPECT_TRUE(messages.Has(-1, QStringLiteral("Stream completed in 0:")));
    EXPECT_TRUE(messages.Has(0, QStringLiteral("Starting stream")));
    int jobLines = 0;
    for (const QByteArray& l : fake->Lines())
        jobLines += l.startsWith("G1 ");
    EXPECT_EQ(jobLines, 10000);
}

TEST_F(StreamFixture, LineByLineWaitsForEachReply)
{
    Start();
    ASSERT_TRUE(WaitReady());
    fake->lineDelayMs = 2;
    protocol->transferMode = 1;
    PostJob(*protocol, {MakeJob(60)});
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 5; }, 2000));
    ASSERT_TRUE(WaitJobEnd(5000));
    EXPECT_EQ(fake->MaxOutstandingLines(), 1);
    EXPECT_TRUE(protocol->lastJobComplete);
    EXPECT_TRUE(messages.Has(0, QStringLiteral("Stream completed in 0:0")));
}

TEST_F(StreamFixture, ErrorReplyHaltsJobNamingTheLine)
{
    struct Case {
        int mode;
        QString where;
    } cases[] = {{0, QStringLiteral("On or near line 50:")}, {1, QStringLiteral("On or near line 49:")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Start();
        ASSERT_TRUE(WaitReady());
        fake->errorOnLine = 50;
        protocol->transferMode = c.mode;
        PostJob(*protocol, {MakeJob(400)});
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 5; }, 2000));
        ASSERT_TRUE(WaitJobEnd(5000));
        EXPECT_FALSE(protocol->lastJobComplete);
        EXPECT_TRUE(messages.Has(1, c.where)) << messages.Dump().toStdString();
        EXPECT_TRUE(messages.Has(2, QStringLiteral("error:20")));
        if (c.mode == 0) {
            EXPECT_TRUE(messages.Has(2, QStringLiteral("Job halted")));
        }
        EXPECT_LT(fake->LineCount(), 120);
        TearDown();
        protocol.reset();
        link.reset();
    }
}

TEST_F(StreamFixture, UserStopSendsAbortWithoutWaiting)
{
    Start();
    ASSERT_TRUE(WaitReady());
    fake->lineDelayMs = 5;
    PostJob(*protocol, {MakeJob(2000)});
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 20; }, 3000));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(protocol->Stop(0));
    EXPECT_LT(t.elapsed(), 50);
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->RealtimeCount('\x18') == 1; }, 2000));
    EXPECT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("M5") == 1 && fake->CountLines("M2") == 1; }, 2000));
    EXPECT_LT(fake->LineCount(), 1000);
    EXPECT_TRUE(messages.Has(2, QStringLiteral("Job halted")));
}

TEST_F(StreamFixture, PauseAndResumeWriteTheirBlocksOnce)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->pause = "M0 P1\n";
        protocol->resume = "M0 R1\n";
        protocol->transferMode = mode;
        fake->lineDelayMs = 1;
        PostJob(*protocol, {MakeJob(300)});
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 30; }, 3000));
        thread->SetPaused(true);
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("M0 P1") == 1; }, 2000));
        QThread::msleep(100);
        const int during = fake->LineCount();
        QThread::msleep(150);
        EXPECT_EQ(fake->LineCount(), during); // nothing more while paused
        EXPECT_EQ(fake->CountLines("M0 P1"), 1);
        thread->SetPaused(false);
        ASSERT_TRUE(WaitJobEnd(5000));
        EXPECT_EQ(fake->CountLines("M0 P1"), 1);
        EXPECT_EQ(fake->CountLines("M0 R1"), 1);
        EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
        TearDown();
        protocol.reset();
        link.reset();
    }
}

TEST_F(StreamFixture, RealtimeHoldAndResumeDuringAStream)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->transferMode = mode;
        fake->lineDelayMs = 1;
        PostJob(*protocol, {MakeJob(300)});
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 30; }, 3000));
        // The byte is written by the sender itself, which pauses when it goes out.
        ASSERT_TRUE(protocol->PostRealtimeCommand("!"));
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->RealtimeCount('!') == 1 && thread->IsPaused(); }, 2000));
        QThread::msleep(100);
        const int during = fake->LineCount();
        QThread::msleep(150);
        EXPECT_EQ(fake->LineCount(), during);
        EXPECT_TRUE(thread->busy);
        ASSERT_TRUE(protocol->PostRealtimeCommand("~"));
        ASSERT_TRUE(WaitJobEnd(5000));
        EXPECT_EQ(fake->RealtimeCount('~'), 1);
        EXPECT_FALSE(thread->IsPaused());
        EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
        int jobLines = 0;
        for (const QByteArray& l : fake->Lines())
            jobLines += l.startsWith("G1 ");
        EXPECT_EQ(jobLines, 300);
        TearDown();
        protocol.reset();
        link.reset();
    }
}

TEST_F(StreamFixture, SplitJobWaitsAtTheChunkBreak)
{
    Start();
    ASSERT_TRUE(WaitReady());
    PostJob(*protocol, {"G1 X1\nG1 X2\n", "G1 X3\n"}, {JobDirective{0, QStringLiteral("Change the bit")}});
    ASSERT_TRUE(FakeController::WaitFor([&] { return messages.Has(-2, QStringLiteral("Change the bit")); }, 3000));
    QThread::msleep(300);
    EXPECT_EQ(fake->CountLines("G1 X3"), 0);
    EXPECT_TRUE(protocol->chunkBreakPending);
    protocol->chunkBreakPending = false;
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("G1 X3") == 1; }, 2000));
    ASSERT_TRUE(WaitJobEnd(2000));
    EXPECT_TRUE(protocol->lastJobComplete);
}

TEST_F(StreamFixture, CommentsAreNotSentAndLayersReported)
{
    Start();
    ASSERT_TRUE(WaitReady());
    PostJob(*protocol, {"; Layer Outline\nG1 X1\n; plain note\nG1 X2\n"});
    ASSERT_TRUE(WaitJobEnd(3000));
    for (const QByteArray& l : fake->Lines())
        EXPECT_FALSE(l.startsWith(';'));
    bool layer = false;
    for (const auto& b : messages.Bytes())
        layer = layer || (b.first == -1 && b.second == "Layer Outline");
    EXPECT_TRUE(layer);
    EXPECT_TRUE(protocol->lastJobComplete);
}

TEST_F(StreamFixture, OverlongLineFailsTheJobNamingIt)
{
    Start();
    ASSERT_TRUE(WaitReady());
    QByteArray job = "G1 X1\nG1 X2\n" + QByteArray("G1 X3 ") + QByteArray(121, '1') + "\nG1 X4\n";
    PostJob(*protocol, {job});
    ASSERT_TRUE(WaitJobEnd(2000)) << "the sender stalled";
    EXPECT_FALSE(protocol->lastJobComplete);
    EXPECT_TRUE(messages.Has(2, QStringLiteral("Line 3 is too long"))) << messages.Dump().toStdString();
    EXPECT_EQ(fake->CountLines("G1 X4"), 0);
}

TEST_F(StreamFixture, CommandWithTimeoutReportsTheReplyOfItsOwnCommand)
{
    Start();
    ASSERT_TRUE(WaitReady());
    protocol->pollIntervalMs = 10;
    EXPECT_EQ(thread->FirmwareText(), QStringLiteral("Grbl 1.1h")); // from the greeting banner
    EXPECT_TRUE(protocol->SendCommandWithTimeout("G0 X1\n", true));
    fake->errorOnLine = 2; // the second G line is refused
    EXPECT_FALSE(protocol->SendCommandWithTimeout("G1 X5\n", true));
    EXPECT_TRUE(messages.Has(1, QStringLiteral("Unsupported or invalid G-code command found in block.")));
}

// Pulling the link mid-job must fail the job, whatever the transport.
class LinkDropTest : public StreamFixture, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(LinkDropTest, JobFailsAndLinkStateClears)
{
    const auto [serial, mode] = GetParam();
    Start(Flavor_Grbl, serial);
    ASSERT_TRUE(WaitReady(4000)) << messages.Dump().toStdString();
    fake->lineDelayMs = 2;
    protocol->transferMode = mode;
    PostJob(*protocol, {MakeJob(3000)});
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 40; }, 3000));
    fake->DropLink();
    ASSERT_TRUE(WaitJobEnd(4000));
    EXPECT_FALSE(protocol->lastJobComplete);
    EXPECT_TRUE(messages.Has(2, QStringLiteral("Connection lost"))) << messages.Dump().toStdString();
    EXPECT_TRUE(FakeController::WaitFor([&] { return !thread->IsLinkConnected() && !thread->busy; }, 2000));
    EXPECT_EQ(thread->LinkStateValue(), Protocol_GCode_Thread::LINK_WAIT_PORT);
}

INSTANTIATE_TEST_SUITE_P(Transports, LinkDropTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1)));

} // namespace
