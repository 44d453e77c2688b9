#include "FakeController.h"
#include "StreamTestSupport.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/SplitJobAtDirectives.h"
#include "cnc/sim/SimMotionLimits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// Sleeps every thread of the process woke from, but those named.
long long VoluntarySwitchesBut(std::initializer_list<int> excluded)
{
    long long total = 0;
    const QStringList tasks
        = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : tasks) {
        if (std::find(excluded.begin(), excluded.end(), tid.toInt()) != excluded.end()) continue;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) total += line.mid(24).trimmed().toLongLong();
    }
    return total;
}

// Sleeps one thread woke from, found by the start of its name (Qt names a
// thread after its class); -1 when there is none.
long long VoluntarySwitchesOf(const QByteArray& namePrefix)
{
    const QStringList tasks
        = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(namePrefix)) continue;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toLongLong();
    }
    return -1;
}

// A stream thread on a real transport talking to the fake controller.
class StreamFixture : public ::testing::Test
{
protected:
    void Start(int flavor = Flavor_Grbl, bool serial = false,
        FakeController::Firmware fw = FakeController::Grbl, bool silent = false)
    {
        fake = std::make_unique<FakeController>(fw);
        fake->answer = !silent;
        if (configure) configure(*fake);
        protocol = std::make_unique<TestProtocol>(flavor);
        protocol->msgCallback = &messages;
        if (configureProtocol) configureProtocol(*protocol);
        if (serial) {
            auto* s = new Connection_Serial_Async;
            const QString path = fake->OpenPty();
            ASSERT_FALSE(path.isEmpty());
            s->SetTargetPort(targetFor ? targetFor(path) : path);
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
            [&] {
                return thread->LinkStateValue() == Protocol_GCode_Thread::LINK_READY
                    && thread->ConnectStep() >= 6 && !thread->busy;
            },
            ms);
    }

    bool WaitJobEnd(int ms)
    {
        return FakeController::WaitFor(
            [&] { return !protocol->commandPending && protocol->commandSlotFree && !thread->busy; }, ms);
    }

    void TearDown() override
    {
        if (protocol) protocol->Shutdown();
        if (link) link->Close();
    }

    // Lines of the job that reached the controller.
    int JobLinesSent() const
    {
        int n = 0;
        for (const QByteArray& l : fake->Lines())
            n += l.startsWith("G1 ");
        return n;
    }

    // Lines written before the sender held still reach the controller after
    // it, later on a busy machine: the count once no line came for 100 ms
    // (a sender that goes on writing never settles, and shows in the next check).
    int SettledLineCount() const
    {
        int n = fake->LineCount();
        for (int i = 0; i < 50; ++i) {
            QThread::msleep(100);
            const int now = fake->LineCount();
            if (now == n) break;
            n = now;
        }
        return n;
    }

    // The serial port name the device is given, from the terminal's path.
    std::function<QString(const QString& ptyPath)> targetFor;
    // Sets the controller up before its link opens.
    std::function<void(FakeController&)> configure;
    // Sets the protocol up before its thread starts.
    std::function<void(TestProtocol&)> configureProtocol;
    // Ends the run of one case of a table.
    void Restart()
    {
        TearDown();
        protocol.reset();
        link.reset();
        messages.Clear();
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
    // The "ok"s of the stored wake-ups did not stand in for the set-up replies.
    EXPECT_EQ(fake->CountLines("$I"), 1);
    EXPECT_EQ(fake->CountLines("$$"), 1);
    EXPECT_TRUE(thread->FirmwareSettings().contains(110));
}

// The link's own set-up queries share the one command slot with the user's:
// until they are done the protocol says busy, so a command sent the moment
// it looks idle is neither overwritten by them nor answered by their replies.
TEST_F(StreamFixture, ACommandSentTheMomentTheLinkLooksIdleReachesTheController)
{
    for (int round = 0; round < 3; ++round) {
        Start();
        ASSERT_TRUE(
            FakeController::WaitFor([&] { return protocol->IsConnected() && !protocol->IsBusy(); }, 3000));
        EXPECT_GE(thread->ConnectStep(), 6) << "round " << round;
        EXPECT_TRUE(protocol->SendCommandWithTimeout("G0 X7\n", true)) << "round " << round;
        EXPECT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("G0 X7") == 1; }, 2000))
            << fake->Lines().join(" | ").toStdString();
        EXPECT_EQ(fake->CountLines("$I"), 1);
        Restart();
    }
}

// A sequence called off writes nothing after the line that is out, whose
// reply is still awaited: the item ends with that reply, not complete, and
// there is nothing to stop. Called off before its first line, it writes none.
TEST_F(StreamFixture, ACalledOffSequenceWritesNothingMore)
{
    Start();
    ASSERT_TRUE(WaitReady());
    const int before = fake->LineCount();
    fake->HoldLine("G4 P0");
    ASSERT_TRUE(protocol->PostCommandSequence("G4 P0\nG0 X1\nG0 X2\n"));
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("G4 P0") == 1; }, 5000));
    EXPECT_EQ(protocol->CallOffSequence(), 1);
    fake->ReleaseLine();
    ASSERT_TRUE(WaitJobEnd(5000));
    EXPECT_EQ(fake->Lines().mid(before), QList<QByteArray> { "G4 P0" });
    EXPECT_FALSE(protocol->lastJobComplete);
    EXPECT_FALSE(protocol->lastItemRefused);
    EXPECT_EQ(protocol->sequenceLinesAnswered.load(), 1);
    EXPECT_TRUE(messages.Has(-1, QStringLiteral("Command called off"))) << messages.Dump().toStdString();
    EXPECT_EQ(fake->RealtimeSequence(), QByteArray()) << "nothing to stop";

    ASSERT_TRUE(protocol->HoldStream());
    ASSERT_TRUE(protocol->PostCommandSequence("G0 X3\n"));
    ASSERT_TRUE(FakeController::WaitFor([&] { return !protocol->commandPending; }, 5000));
    EXPECT_EQ(protocol->CallOffSequence(), 0);
    ASSERT_TRUE(protocol->ReleaseStream());
    ASSERT_TRUE(WaitJobEnd(5000));
    EXPECT_EQ(fake->CountLines("G0 X3"), 0);
    EXPECT_FALSE(protocol->lastJobComplete);

    // The next one goes as usual.
    ASSERT_TRUE(protocol->PostCommandSequence("G0 X4\nG0 X5\n"));
    ASSERT_TRUE(WaitJobEnd(5000));
    EXPECT_TRUE(protocol->lastJobComplete);
    EXPECT_EQ(fake->Lines().mid(fake->LineCount() - 2), (QList<QByteArray> { "G0 X4", "G0 X5" }));
}

// A controller that greeted before the port was open and answers each line
// only after a while, as a real one behind a USB serial adapter does.
TEST_F(StreamFixture, StartUpAfterAMissedBannerSendsEachLineOnce)
{
    Start(Flavor_Grbl, true);
    fake->replyDelayMs = 80;
    ASSERT_TRUE(WaitReady(5000)) << messages.Dump().toStdString();
    EXPECT_EQ(fake->CountLines("G0"), 1);
    EXPECT_EQ(fake->CountLines("$I"), 1);
    EXPECT_EQ(fake->CountLines("$$"), 1);
    // Set-up ends only once the settings it asked for are in.
    const QMap<int, float> settings = thread->FirmwareSettings();
    EXPECT_TRUE(settings.contains(13));
    EXPECT_TRUE(settings.contains(110));
    EXPECT_TRUE(
        FakeController::WaitFor([&] { return thread->FirmwareText() == QStringLiteral("Grbl 1.1h"); }, 1000))
        << thread->FirmwareText().toStdString();
    // The replies stay in step: a command gets its own answer, however long
    // the controller takes.
    EXPECT_TRUE(SendAndAwaitReply(*protocol, "G1 X5\n"));
    EXPECT_EQ(fake->CountLines("G1 X5"), 1);
}

TEST_F(StreamFixture, PortGivenByALinkConnects)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    targetFor = [&](const QString& pty) {
        const QString link = dir.filePath(QStringLiteral("usb-Controller-if00-port0"));
        return QFile::link(pty, link) ? link : QString();
    };
    Start(Flavor_Grbl, true);
    ASSERT_TRUE(WaitReady(5000)) << messages.Dump().toStdString();
    EXPECT_FALSE(messages.Has(0, QStringLiteral("Port not found")));
}

// A name that leads to no device is reported instead of waited on for ever;
// the search goes on, as the device may still be plugged in.
TEST_F(StreamFixture, PortThatIsNoDeviceIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString dangling = dir.filePath(QStringLiteral("usb-Unplugged-if00-port0"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("ttyUSB9")), dangling));
    for (const QString& target : { dangling, plain, QStringLiteral("ttyNoSuchPort") }) {
        SCOPED_TRACE(target.toStdString());
        targetFor = [&](const QString&) { return target; };
        Start(Flavor_Grbl, true);
        EXPECT_TRUE(FakeController::WaitFor(
            [&] { return messages.Has(0, QStringLiteral("Port not found: ") + target); }, 3000))
            << messages.Dump().toStdString();
        EXPECT_EQ(messages.Count(0, QStringLiteral("Port not found")), 1);
        EXPECT_EQ(thread->LinkStateValue(), Protocol_GCode_Thread::LINK_WAIT_PORT);
        EXPECT_FALSE(thread->IsLinkConnected());
        TearDown();
        protocol.reset();
        link.reset();
        messages.Clear();
    }
}

// Grbl answers every "$" line with "ok" and holds it in the same receive
// buffer, so the counting sender must count it like any other line.
TEST_F(StreamFixture, DollarLinesAreCountedAndAcknowledged)
{
    struct Case
    {
        const char* name;
        QByteArray job;
    } cases[] = {
        { "one $G between moves", "G21 G90\n$G\nG0 X1\nG0 X0\n" },
        { "a start script of system lines", "$X\n$G\n$#\n$N\n$I\n$C\n$C\n" + MakeJob(60, 30) },
        { "jog lines that fill the buffer",
            [] {
                QByteArray job;
                for (int i = 0; i < 40; ++i)
                    job += "$J=G91 X1.000 Y1.000 F1000\nG1 X" + QByteArray::number(i)
                        + " Y0000000000000000000\n";
                return job;
            }() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        ASSERT_TRUE(WaitReady());
        fake->lineDelayMs = 1;
        const int before = fake->LineCount();
        PostJob(*protocol, { c.job });
        ASSERT_TRUE(WaitJobEnd(5000));
        EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
        EXPECT_FALSE(fake->Overflowed()) << "max unacknowledged " << fake->MaxUnacknowledged();
        EXPECT_EQ(fake->Lines().mid(before), c.job.trimmed().split('\n'));
        EXPECT_FALSE(messages.Has(2, QStringLiteral("Connection lost")));
        TearDown();
        protocol.reset();
        link.reset();
        messages.Clear();
    }
}

TEST_F(StreamFixture, JobSplitWithDollarLinesRunsEveryPart)
{
    Start();
    ASSERT_TRUE(WaitReady());
    fake->lineDelayMs = 5; // the replies trickle in, as from a machine that moves
    PostJob(*protocol, { "$G\nG1 X1\n$#\nG1 X2\n", "$G\nG1 X3\n$G\n", "G1 X4\n" },
        { JobDirective { 0, QStringLiteral("Change the bit") },
            JobDirective { 0, QStringLiteral("Change again") } });
    for (const QString& prompt : { QStringLiteral("Change the bit"), QStringLiteral("Change again") }) {
        ASSERT_TRUE(FakeController::WaitFor([&] { return messages.Has(-2, prompt); }, 3000))
            << messages.Dump().toStdString();
        ASSERT_TRUE(FakeController::WaitFor([&] { return protocol->chunkBreakPending.load(); }, 1000));
        protocol->chunkBreakPending = false;
    }
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("G1 X4") == 1; }, 3000));
    ASSERT_TRUE(WaitJobEnd(2000));
    EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
    EXPECT_EQ(fake->CountLines("$G"), 3);
}

TEST_F(StreamFixture, DollarLineErrorFailsTheJobNamingIt)
{
    Start();
    ASSERT_TRUE(WaitReady());
    PostJob(*protocol, { "G1 X1\n\n$Z\n" + MakeJob(200) });
    ASSERT_TRUE(WaitJobEnd(3000));
    EXPECT_FALSE(protocol->lastJobComplete);
    EXPECT_TRUE(messages.Has(2, QStringLiteral("error:3")));
    EXPECT_TRUE(messages.Has(1, QStringLiteral("On or near line 3: $Z"))) << messages.Dump().toStdString();
    EXPECT_LT(JobLinesSent(), 100);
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
    protocol->SetPositionPolling(true);
    const int before = fake->RealtimeCount('?');
    QThread::msleep(1600);
    const int slow = fake->RealtimeCount('?') - before;
    EXPECT_GE(slow, 2);
    EXPECT_LE(slow, 4);
    // After a move the polls come fast until the machine reports Idle again.
    fake->statusReport = "<Run|MPos:1.000,0.000,0.000|FS:0,0>";
    protocol->InvalidatePosition();
    const int fastBefore = fake->RealtimeCount('?');
    QThread::msleep(800);
    const int fast = fake->RealtimeCount('?') - fastBefore;
    // About five at 150 ms; polls every 500 ms would make two at most, and
    // a busy machine that delays each poll a little still makes three.
    EXPECT_GE(fast, 3);
    fake->statusReport = "<Idle|MPos:1.000,0.000,0.000|FS:0,0>";
    EXPECT_TRUE(FakeController::WaitFor([&] { return !protocol->pollFast; }, 1000));
}

TEST_F(StreamFixture, CountingSenderKeepsBufferBelowLimitForLongJob)
{
    Start();
    ASSERT_TRUE(WaitReady());
    const QByteArray job = MakeJob(10000);
    PostJob(*protocol, { job });
    // From the job's first line on: before it, the progress may still be the
    // 1.0 of the last command of the connect.
    ASSERT_TRUE(FakeController::WaitFor([&] { return JobLinesSent() > 0; }, 5000));
    float lastProgress = 0;
    bool monotonic = true;
    QElapsedTimer t;
    t.start();
    while (!WaitJobEnd(0) && t.elapsed() < 20000) {
        const float p = thread->Progress();
        if (p < lastProgress && p != 1.0f) monotonic = false;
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
    PostJob(*protocol, { MakeJob(60) });
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 5; }, 2000));
    ASSERT_TRUE(WaitJobEnd(5000));
    EXPECT_EQ(fake->MaxOutstandingLines(), 1);
    EXPECT_TRUE(protocol->lastJobComplete);
    EXPECT_TRUE(messages.Has(-1, QStringLiteral("Stream completed in 0:0")));
}

// A job with comments and blank lines before its moves, so the count of lines
// sent differs from the line's own number.
QByteArray JobWithPreamble(int moves)
{
    return "; Job preamble\n\nG21 G90\n; Layer Outline\n" + MakeJob(moves);
}

TEST_F(StreamFixture, ErrorReplyStopsTheMachineAndNamesTheFailingLine)
{
    // The 50th "G" line is the job's line 53: "G1 X48 Y11".
    for (int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->pause = "!";
        fake->lineDelayMs = 1;
        fake->errorOnLine = 50;
        protocol->transferMode = mode;
        PostJob(*protocol, { JobWithPreamble(400) });
        ASSERT_TRUE(WaitJobEnd(5000));
        EXPECT_FALSE(protocol->lastJobComplete);
        EXPECT_TRUE(messages.Has(1, QStringLiteral("On or near line 53: G1 X48 Y11")))
            << messages.Dump().toStdString();
        EXPECT_EQ(messages.Count(1, QStringLiteral("On or near line")), 1);
        EXPECT_TRUE(messages.Has(2, QStringLiteral("error:20")));
        if (mode == 0) {
            EXPECT_TRUE(messages.Has(2, QStringLiteral("Job halted")));
        }
        // The lines the controller still held are stopped: feed hold, reset,
        // then the closing commands, and no job line after the reset.
        ASSERT_TRUE(
            FakeController::WaitFor([&] { return fake->CountLines("M2") == 1 && !thread->busy; }, 3000))
            << fake->RealtimeSequence().toHex().toStdString();
        EXPECT_EQ(fake->RealtimeSequence(), QByteArray("!\x18"));
        const QList<QByteArray> lines = fake->Lines();
        EXPECT_EQ(lines.mid(lines.size() - fake->LinesSinceReset()), (QList<QByteArray> { "M5", "M2" }));
        EXPECT_FALSE(protocol->lastJobComplete) << "the stop's replies must not make the job a success";
        EXPECT_FALSE(thread->IsPaused());
        const float progress = thread->Progress();
        EXPECT_GT(progress, 0.0f);
        EXPECT_LT(progress, 0.6f);
        EXPECT_LT(JobLinesSent(), 200);
        TearDown();
        protocol.reset();
        link.reset();
        messages.Clear();
    }
}

TEST_F(StreamFixture, HaltOnAnIdleControllerLeavesItReadyForTheNextJob)
{
    Start();
    ASSERT_TRUE(WaitReady());
    protocol->pause = "!";
    fake->errorOnLine = 2; // the last line: everything before it has run
    PostJob(*protocol, { "G1 X1\nG1 X2\n" });
    ASSERT_TRUE(WaitJobEnd(3000));
    EXPECT_FALSE(protocol->lastJobComplete);
    EXPECT_TRUE(messages.Has(1, QStringLiteral("On or near line 2: G1 X2")));
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("M2") == 1 && !thread->busy; }, 3000));
    EXPECT_EQ(fake->RealtimeSequence(), QByteArray("!\x18"));
    EXPECT_FALSE(thread->IsPaused());
    PostJob(*protocol, { "G1 X3\nG1 X4\n" });
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("G1 X4") == 1; }, 3000))
        << fake->Lines().join('|').constData() << "\n"
        << messages.Dump().toStdString();
    ASSERT_TRUE(WaitJobEnd(3000));
    EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
    EXPECT_FLOAT_EQ(thread->Progress(), 1.0f);
}

// A command the controller refuses (a jog past the travel, a line it cannot
// take) is no halted job: no hold, no reset and no closing lines follow the
// refusal, nor a later line of the command, and it ends refused. A job
// halted by an error is still stopped, and so is a command whose later
// lines the controller had taken already.
TEST_F(StreamFixture, ARefusedCommandWritesNothingAfterTheRefusal)
{
    const struct
    {
        const char* name;
        bool job;
        int transferMode;
        QByteArray item;
        int errorOnLine; // -1: the jog's own refusal
        QByteArray refused;
        bool stopped;
    } cases[] = {
        { "a jog past the travel", false, 0, "$J=G91G21 X10 Y0 F800\n", -1, "$J=G91G21 X10 Y0 F800", false },
        { "a command sent line by line", false, 1, "G1 X-1\nG1 X-2\n", 1, "G1 X-1", false },
        { "a command with its later line taken", false, 0, "G1 X-1\nG1 X-2\n", 1, "G1 X-1", true },
        { "a job", true, 0, "G1 X-1\nG1 X-2\n", 2, "G1 X-2", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configure = [](FakeController& f) { f.extraSettings = { "$20=1" }; };
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->pause = "!";
        protocol->transferMode = c.transferMode;
        // Both lines are out before the first is answered.
        fake->replyDelayMs = 100;
        fake->errorOnLine = c.errorOnLine;
        protocol->frameRun = !c.job;
        PostJob(*protocol, { c.item });
        // A stop, where one follows, is written before the protocol is idle.
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return !protocol->commandPending && protocol->commandSlotFree && !protocol->IsBusy(); },
            5000))
            << messages.Dump().toStdString();
        EXPECT_FALSE(protocol->lastJobComplete);
        EXPECT_TRUE(messages.Has(2, QStringLiteral("error:"))) << messages.Dump().toStdString();
        const QList<QByteArray> lines = fake->Lines();
        if (c.stopped) {
            EXPECT_EQ(fake->RealtimeSequence(), QByteArray("!\x18"));
            EXPECT_EQ(lines.mid(lines.size() - fake->LinesSinceReset()), (QList<QByteArray> { "M5", "M2" }));
        } else {
            EXPECT_EQ(fake->RealtimeSequence(), QByteArray()) << "no hold, no reset";
            EXPECT_EQ(lines.last(), c.refused) << lines.join('|').constData();
            EXPECT_FALSE(messages.Has(2, QStringLiteral("Job halted"))) << messages.Dump().toStdString();
            EXPECT_FALSE(messages.Has(-1, QStringLiteral("Job halted"))) << messages.Dump().toStdString();
            EXPECT_TRUE(messages.Has(-1, QStringLiteral("The controller refused the command: error:")))
                << messages.Dump().toStdString();
            // Its line is noted in the console, not reported as a job's.
            EXPECT_FALSE(messages.Has(1, QStringLiteral("On or near line"))) << messages.Dump().toStdString();
            // The next command goes as the first did.
            fake->errorOnLine = -1;
            PostJob(*protocol, { "G1 X-3\n" });
            ASSERT_TRUE(WaitJobEnd(3000));
            EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
        }
        configure = nullptr;
        Restart();
    }
}

TEST_F(StreamFixture, ResetMidJobFailsTheJobAndNothingFollowsTheResetByte)
{
    for (int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        Start();
        ASSERT_TRUE(WaitReady());
        fake->lineDelayMs = 3;
        protocol->transferMode = mode;
        PostJob(*protocol, { MakeJob(2000) });
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 20; }, 3000));
        ASSERT_TRUE(protocol->PostRealtimeCommand("\x18"));
        ASSERT_TRUE(WaitJobEnd(3000));
        EXPECT_FALSE(protocol->lastJobComplete);
        EXPECT_TRUE(FakeController::WaitFor(
            [&] { return messages.Has(2, QStringLiteral("Job stopped by reset")); }, 1000))
            << messages.Dump().toStdString();
        EXPECT_FALSE(messages.Has(2, QStringLiteral("Job halted")));
        EXPECT_LT(thread->Progress(), 1.0f);
        // A line written late would show up here; a reset needs no stop after it.
        QThread::msleep(400);
        EXPECT_EQ(fake->LinesSinceReset(), 0) << fake->Lines().last().constData();
        EXPECT_EQ(fake->RealtimeSequence(), QByteArray("\x18"));
        EXPECT_FALSE(protocol->lastJobComplete);
        TearDown();
        protocol.reset();
        link.reset();
        messages.Clear();
    }
}

TEST_F(StreamFixture, ResetWhileIdleLeavesNoJobState)
{
    Start();
    ASSERT_TRUE(WaitReady());
    ASSERT_TRUE(protocol->PostRealtimeCommand("!"));
    ASSERT_TRUE(FakeController::WaitFor([&] { return thread->IsPaused(); }, 2000));
    ASSERT_TRUE(protocol->PostRealtimeCommand("\x18"));
    ASSERT_TRUE(FakeController::WaitFor(
        [&] { return fake->RealtimeCount('\x18') == 1 && !thread->IsPaused(); }, 2000));
    EXPECT_FALSE(protocol->IsBusy());
    EXPECT_TRUE(protocol->commandSlotFree);
    PostJob(*protocol, { "G1 X1\nG1 X2\n" });
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("G1 X2") == 1; }, 3000));
    ASSERT_TRUE(WaitJobEnd(3000));
    EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
    EXPECT_FALSE(messages.Has(2, QStringLiteral("Job stopped by reset")));
}

TEST_F(StreamFixture, UserStopSendsAbortWithoutWaiting)
{
    Start();
    ASSERT_TRUE(WaitReady());
    fake->lineDelayMs = 5;
    PostJob(*protocol, { MakeJob(2000) });
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 20; }, 3000));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(protocol->Stop(0));
    // A stop that waited on the sender would wait out the hold's 5 s time-out
    // or the job's 10 s of lines; a busy machine delays a call by far less.
    EXPECT_LT(t.elapsed(), 4000);
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->RealtimeCount('\x18') == 1; }, 2000));
    EXPECT_TRUE(FakeController::WaitFor(
        [&] { return fake->CountLines("M5") == 1 && fake->CountLines("M2") == 1; }, 2000));
    EXPECT_LT(fake->LineCount(), 1000);
    EXPECT_TRUE(messages.Has(2, QStringLiteral("Job halted")));
}

TEST_F(StreamFixture, PauseAndResumeWriteTheirBlocksOnce)
{
    for (int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->pause = "M0 P1\n";
        protocol->resume = "M0 R1\n";
        protocol->transferMode = mode;
        fake->lineDelayMs = 1;
        PostJob(*protocol, { MakeJob(300) });
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 30; }, 3000));
        thread->SetPaused(true);
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("M0 P1") == 1; }, 2000));
        const int during = SettledLineCount();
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
        messages.Clear();
    }
}

TEST_F(StreamFixture, PauseMadeOfLinesIsRefusedWithoutAJob)
{
    Start();
    ASSERT_TRUE(WaitReady());
    protocol->pause = "M0 P1\n";
    protocol->resume = "M0 R1\n";
    EXPECT_FALSE(protocol->Pause());
    EXPECT_FALSE(protocol->IsPaused());
    QThread::msleep(100);
    EXPECT_EQ(fake->CountLines("M0 P1"), 0);
}

TEST_F(StreamFixture, RealtimeHoldAndResumeDuringAStream)
{
    for (int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->transferMode = mode;
        fake->lineDelayMs = 1;
        PostJob(*protocol, { MakeJob(300) });
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 30; }, 3000));
        // The byte is written by the sender itself, which pauses when it goes out.
        ASSERT_TRUE(protocol->PostRealtimeCommand("!"));
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return fake->RealtimeCount('!') == 1 && thread->IsPaused(); }, 2000));
        const int during = SettledLineCount();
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
        messages.Clear();
    }
}

// The job clock stands still while the job is paused and goes on from there:
// the hold is not counted, whether the pause went out as the device's pause
// lines or as a realtime hold byte.
TEST_F(StreamFixture, TheJobClockLeavesOutTheTimePaused)
{
    struct Case
    {
        const char* name;
        bool realtime;
        int mode;
    };
    for (const Case& test :
        { Case { "pause lines, counting", false, 0 }, Case { "pause lines, line by line", false, 1 },
            Case { "hold byte, counting", true, 0 }, Case { "hold byte, line by line", true, 1 } }) {
        SCOPED_TRACE(test.name);
        Start();
        ASSERT_TRUE(WaitReady());
        if (!test.realtime) {
            protocol->pause = "M0 P1\n";
            protocol->resume = "M0 R1\n";
        }
        protocol->transferMode = test.mode;
        fake->lineDelayMs = 2;
        QElapsedTimer wall;
        wall.start();
        PostJob(*protocol, { MakeJob(600) });
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 30; }, 3000));
        if (test.realtime)
            ASSERT_TRUE(protocol->PostRealtimeCommand("!"));
        else
            thread->SetPaused(true);
        ASSERT_TRUE(FakeController::WaitFor([&] { return thread->IsPaused(); }, 2000));
        QThread::msleep(100);
        const float atPause = thread->ChunkSeconds();
        constexpr int HoldMs = 900;
        QThread::msleep(HoldMs);
        EXPECT_NEAR(thread->ChunkSeconds(), atPause, 0.01f) << "the clock runs on while paused";
        if (test.realtime)
            ASSERT_TRUE(protocol->PostRealtimeCommand("~"));
        else
            thread->SetPaused(false);
        const int resumedAt = fake->LineCount();
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > resumedAt + 20; }, 3000));
        const float afterResume = thread->ChunkSeconds();
        const float wallSeconds = float(wall.elapsed()) / 1000.0f;
        EXPECT_GE(afterResume, atPause);
        EXPECT_LT(afterResume, wallSeconds - 0.6f)
            << "the " << HoldMs << " ms held count: " << afterResume << " s of " << wallSeconds << " s";
        ASSERT_TRUE(WaitJobEnd(10000));
        EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
        TearDown();
        protocol.reset();
        link.reset();
        messages.Clear();
    }
}

// A hold keeps the job's next lines back without touching the machine;
// holds nest, and only the last release lets the job go on to its end.
TEST_F(StreamFixture, HeldStreamSendsNothingNewUntilTheLastRelease)
{
    for (int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->transferMode = mode;
        fake->lineDelayMs = 1;
        PostJob(*protocol, { MakeJob(300) });
        ASSERT_TRUE(FakeController::WaitFor([&] { return JobLinesSent() > 30; }, 3000));
        ASSERT_TRUE(protocol->HoldStream());
        ASSERT_TRUE(protocol->HoldStream());
        SettledLineCount();
        const int held = JobLinesSent();
        EXPECT_LT(held, 300);
        EXPECT_TRUE(protocol->ReleaseStream());
        QThread::msleep(150);
        EXPECT_EQ(JobLinesSent(), held) << "one hold is still taken";
        EXPECT_TRUE(thread->busy);
        EXPECT_FALSE(thread->IsPaused()) << "a hold is not a pause";
        EXPECT_EQ(fake->RealtimeCount('!'), 0);
        EXPECT_TRUE(protocol->ReleaseStream());
        ASSERT_TRUE(WaitJobEnd(5000));
        EXPECT_EQ(JobLinesSent(), 300);
        EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
        // More releases than holds count nothing up: the next hold holds again.
        EXPECT_TRUE(protocol->ReleaseStream());
        EXPECT_TRUE(protocol->HoldStream());
        EXPECT_TRUE(thread->IsStreamHeld());
        EXPECT_TRUE(protocol->ReleaseStream());
        EXPECT_FALSE(thread->IsStreamHeld());
        Restart();
    }
}

TEST_F(StreamFixture, StopWhileHeldActsAtOnceAndTheJobIsNotComplete)
{
    Start();
    ASSERT_TRUE(WaitReady());
    fake->lineDelayMs = 1;
    PostJob(*protocol, { MakeJob(2000) });
    ASSERT_TRUE(FakeController::WaitFor([&] { return JobLinesSent() > 20; }, 3000));
    ASSERT_TRUE(protocol->HoldStream());
    QThread::msleep(50);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(protocol->Stop(0));
    // A stop that waited for the release would never return; one that waited
    // out the hold's time-out would take 5 s.
    EXPECT_LT(t.elapsed(), 4000);
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->RealtimeCount('\x18') == 1; }, 2000));
    ASSERT_TRUE(WaitJobEnd(5000));
    EXPECT_FALSE(protocol->lastJobComplete);
    EXPECT_LT(JobLinesSent(), 2000);
}

TEST_F(StreamFixture, SplitJobWaitsAtTheChunkBreak)
{
    Start();
    ASSERT_TRUE(WaitReady());
    PostJob(
        *protocol, { "G1 X1\nG1 X2\n", "G1 X3\n" }, { JobDirective { 0, QStringLiteral("Change the bit") } });
    ASSERT_TRUE(
        FakeController::WaitFor([&] { return messages.Has(-2, QStringLiteral("Change the bit")); }, 3000));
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
    PostJob(*protocol, { "; Layer Outline\nG1 X1\n; plain note\nG1 X2\n" });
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
    for (const QByteArray& overlong :
        { QByteArray("G1 X3 ") + QByteArray(121, '1'), QByteArray("$J=G91 X") + QByteArray(130, '1') }) {
        SCOPED_TRACE(overlong.left(3).constData());
        Start();
        ASSERT_TRUE(WaitReady());
        PostJob(*protocol, { "G1 X1\n; note\n" + overlong + "\nG1 X4\n" });
        ASSERT_TRUE(WaitJobEnd(2000)) << "the sender stalled";
        EXPECT_FALSE(protocol->lastJobComplete);
        EXPECT_TRUE(messages.Has(2, QStringLiteral("Line 3 is too long"))) << messages.Dump().toStdString();
        EXPECT_EQ(fake->CountLines("G1 X4"), 0);
        EXPECT_FALSE(fake->Overflowed());
        TearDown();
        protocol.reset();
        link.reset();
        messages.Clear();
    }
}

TEST_F(StreamFixture, CommandWithTimeoutReportsTheReplyOfItsOwnCommand)
{
    Start();
    ASSERT_TRUE(WaitReady());
    // Its wait gives up after ten polls without progress: long ones here,
    // so that only a reply that never comes ends it.
    protocol->pollIntervalMs = 500;
    EXPECT_EQ(thread->FirmwareText(), QStringLiteral("Grbl 1.1h")); // from the greeting banner
    EXPECT_TRUE(protocol->SendCommandWithTimeout("G0 X1\n", true));
    fake->errorOnLine = 2; // the second G line is refused
    EXPECT_FALSE(protocol->SendCommandWithTimeout("G1 X5\n", true));
    EXPECT_TRUE(messages.Has(1, QStringLiteral("Unsupported or invalid G-code command found in block.")));
}

// A stop mid-job on a machine that takes time to slow down: feed hold, then
// the reset only once the controller reports "Hold:0". The machine keeps its
// position (no ALARM:3), nothing unlocks it, no job line follows the reset,
// and the job is reported stopped.
TEST_F(StreamFixture, StopMidJobHoldsUntilTheMachineRestsThenResets)
{
    for (int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->pause = "!";
        protocol->resume = "~";
        fake->motionMs = 15;
        fake->holdMs = 300;
        protocol->transferMode = mode;
        PostJob(*protocol, { MakeJob(400) });
        ASSERT_TRUE(
            FakeController::WaitFor([&] { return JobLinesSent() > 40 && fake->State() == "Run"; }, 5000));
        QElapsedTimer sinceStop;
        sinceStop.start();
        ASSERT_TRUE(protocol->Stop(0));
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->RealtimeCount('\x18') == 1; }, 3000));
        EXPECT_GE(sinceStop.elapsed(), 300) << "reset before the hold was complete";
        ASSERT_TRUE(
            FakeController::WaitFor([&] { return !protocol->IsBusy() && protocol->commandSlotFree; }, 4000));
        EXPECT_EQ(fake->State(), "Idle");
        EXPECT_EQ(fake->AlarmCount(3), 0);
        EXPECT_EQ(fake->CountLines("$X"), 0);
        EXPECT_EQ(fake->RealtimeSequence(), QByteArray("!\x18"));
        const QList<QByteArray> lines = fake->Lines();
        EXPECT_EQ(lines.mid(lines.size() - fake->LinesSinceReset()), (QList<QByteArray> { "M5", "M2" }));
        EXPECT_FALSE(protocol->lastJobComplete);
        EXPECT_TRUE(messages.Has(-1, QStringLiteral("Job stopped after"))) << messages.Dump().toStdString();
        EXPECT_FALSE(messages.Has(-1, QStringLiteral("Stream completed")));
        EXPECT_LT(thread->Progress(), 1.0f);
        Restart();
    }
}

// Grbl locks itself (homing enabled at start, or an alarm) and prompts for
// "$H" or "$X"; after a hard limit it also waits for a reset. The program
// shows it and sends neither on the controller's word: only the user's
// Unlock clears it.
TEST_F(StreamFixture, ControllerLocksAreShownAndClearedOnlyByTheUser)
{
    struct Case
    {
        const char* name;
        QList<QByteArray> settings;
        int alarmOnLine;
        bool waitsForReset;
    } cases[] = {
        { "homing enabled at start", { "$22=1" }, -1, false },
        { "hard limit mid-job", {}, 30, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure = [&](FakeController& f) { f.extraSettings = c.settings; };
        Start();
        ASSERT_TRUE(WaitReady());
        if (c.alarmOnLine > 0) {
            fake->alarmOnLine = c.alarmOnLine;
            fake->alarmCode = 1;
            PostJob(*protocol, { MakeJob(200) });
            ASSERT_TRUE(WaitJobEnd(4000));
            EXPECT_FALSE(protocol->lastJobComplete);
            EXPECT_TRUE(messages.Has(2, QStringLiteral("ALARM:1")));
            EXPECT_TRUE(messages.Has(1, QStringLiteral("Hard limit triggered.")))
                << messages.Dump().toStdString();
            EXPECT_TRUE(messages.Has(-1, QStringLiteral("Job halted after")));
        }
        // Time enough for an unlock or a reset that should not be sent.
        QThread::msleep(400);
        EXPECT_EQ(fake->CountLines("$X"), 0);
        EXPECT_EQ(fake->RealtimeCount('\x18'), 0);
        EXPECT_EQ(fake->State(), "Alarm");
        EXPECT_TRUE(protocol->IsAlarmLocked());
        EXPECT_EQ(protocol->WaitsForReset(), c.waitsForReset);

        ASSERT_TRUE(protocol->Unlock());
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return fake->State() == "Idle" && !protocol->IsAlarmLocked(); }, 3000))
            << fake->State().constData() << "\n"
            << messages.Dump().toStdString();
        EXPECT_EQ(fake->CountLines("$X"), 1);
        EXPECT_EQ(fake->RealtimeCount('\x18'), c.waitsForReset ? 1 : 0);
        EXPECT_FALSE(protocol->WaitsForReset());
        fake->alarmOnLine = -1;
        ASSERT_TRUE(
            FakeController::WaitFor([&] { return !protocol->IsBusy() && protocol->commandSlotFree; }, 2000));
        PostJob(*protocol, { MakeJob(20) });
        ASSERT_TRUE(WaitJobEnd(3000));
        EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
        Restart();
    }
}

// Grbl ignores a cycle start while its hold still decelerates ("Hold:1"): a
// Resume pressed then waits for "Hold:0" and the job runs on to its end.
TEST_F(StreamFixture, ResumeDuringTheDecelerationWaitsForTheCompletedHold)
{
    for (int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->pause = "!";
        protocol->resume = "~";
        fake->motionMs = 10;
        fake->holdMs = 400;
        protocol->transferMode = mode;
        PostJob(*protocol, { MakeJob(150) });
        ASSERT_TRUE(
            FakeController::WaitFor([&] { return JobLinesSent() > 20 && fake->State() == "Run"; }, 5000));
        ASSERT_TRUE(protocol->Pause());
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->State() == "Hold:1"; }, 1000));
        ASSERT_TRUE(protocol->Resume());
        QThread::msleep(150);
        EXPECT_EQ(fake->State(), "Hold:1");
        EXPECT_EQ(fake->RealtimeCount('~'), 0) << "a resume Grbl would have dropped";
        ASSERT_TRUE(WaitJobEnd(8000)) << fake->State().constData();
        EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
        EXPECT_EQ(JobLinesSent(), 150);
        EXPECT_EQ(fake->RealtimeCount('~'), 1);
        EXPECT_FALSE(protocol->IsPaused());
        Restart();
    }
}

// A tool-change pause between two chunks is part of a running job: busy, not
// complete, its progress kept, the status still polled, no second job taken.
TEST_F(StreamFixture, ToolChangePauseIsARunningJob)
{
    Start();
    ASSERT_TRUE(WaitReady());
    protocol->SetPositionPolling(true);
    QList<JobDirective> directives;
    const QList<QByteArray> chunks
        = SplitJobAtDirectives("G1 X1\nG1 X2\nG1 X3\n@P Change to tool T2\nG1 X4\n", directives);
    PostJob(*protocol, chunks, directives);
    ASSERT_TRUE(FakeController::WaitFor(
        [&] { return messages.Has(-2, QStringLiteral("Change to tool T2")) && protocol->chunkBreakPending; },
        3000));
    const int polls = fake->RealtimeCount('?');
    QThread::msleep(1200);
    EXPECT_GE(fake->RealtimeCount('?') - polls, 2) << "the status is polled during the pause";
    EXPECT_TRUE(protocol->IsBusy());
    EXPECT_FALSE(protocol->commandSlotFree);
    EXPECT_FALSE(protocol->lastJobComplete);
    EXPECT_GT(thread->Progress(), 0.0f);
    EXPECT_LT(thread->Progress(), 1.0f);
    EXPECT_FALSE(messages.Has(-1, QStringLiteral("Stream completed")));
    EXPECT_EQ(protocol->SendJob("G1 X9\n", 0, 0), 2);
    protocol->chunkBreakPending = false;
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("G1 X4") == 1; }, 3000));
    ASSERT_TRUE(WaitJobEnd(3000));
    EXPECT_TRUE(protocol->lastJobComplete);
    EXPECT_EQ(messages.Count(-1, QStringLiteral("Stream completed")), 1);
    EXPECT_EQ(fake->CountLines("G1 X9"), 0);
}

// Every awaited reply has a time-out, counted only while the controller
// reports that nothing moves: a line it never answers ends the job (and the
// link stays usable), a line held back by slow moves does not.
TEST_F(StreamFixture, AnUnansweredLineEndsTheJobButSlowMotionDoesNot)
{
    struct Case
    {
        const char* name;
        int mode;
        int silentFromLine;
        int motionMs;
        bool completes;
    } cases[] = {
        { "silent line, counting sender", 0, 25, 0, false },
        { "silent line, line by line", 1, 25, 0, false },
        { "slow moves, counting sender", 0, -1, 150, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        ASSERT_TRUE(WaitReady());
        thread->replyTimeoutMs = 800;
        fake->silentFromLine = c.silentFromLine;
        fake->motionMs = c.motionMs;
        protocol->transferMode = c.mode;
        PostJob(*protocol, { MakeJob(c.completes ? 30 : 60) });
        ASSERT_TRUE(WaitJobEnd(9000));
        EXPECT_EQ(protocol->lastJobComplete.load(), c.completes) << messages.Dump().toStdString();
        EXPECT_EQ(messages.Has(2, QStringLiteral("No reply from the controller")), !c.completes);
        if (!c.completes) {
            EXPECT_TRUE(messages.Has(1, QStringLiteral("On or near line 25: G1 X24 Y24")))
                << messages.Dump().toStdString();
            ASSERT_TRUE(FakeController::WaitFor([&] { return !protocol->IsBusy(); }, 5000));
            PostJob(*protocol, { "G1 X1\nG1 X2\n" });
            ASSERT_TRUE(WaitJobEnd(3000));
            EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
        }
        Restart();
    }
}

TEST_F(StreamFixture, AnUnansweredCommandTimesOutAndTheNextOneGoes)
{
    Start();
    ASSERT_TRUE(WaitReady());
    thread->replyTimeoutMs = 600;
    protocol->pollIntervalMs = 10;
    fake->answer = false;
    ASSERT_TRUE(protocol->SendCommandWithTimeout("G1 X5\n", false));
    ASSERT_TRUE(
        FakeController::WaitFor([&] { return !protocol->IsBusy() && protocol->commandSlotFree; }, 3000));
    EXPECT_TRUE(messages.Has(2, QStringLiteral("No reply from the controller to G1 X5")));
    EXPECT_FALSE(protocol->lastJobComplete);
    fake->answer = true;
    EXPECT_TRUE(SendAndAwaitReply(*protocol, "G1 X6\n"));
    EXPECT_EQ(fake->CountLines("G1 X6"), 1);
}

// An error names the line by its number in the job: blank lines and the
// directive lines the job was split at count.
TEST_F(StreamFixture, ErrorNamesTheJobsOwnLineNumberAcrossASplit)
{
    const QByteArray job = "G21 G90\n\nG1 X1\n\n\nG1 X2\n@P Change\n\nG1 X3\nG1 X4\nG1 X5\n";
    for (int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        Start();
        ASSERT_TRUE(WaitReady());
        fake->errorOnLine = 5; // the fifth G line, "G1 X4", line 10 of the job
        protocol->transferMode = mode;
        QList<JobDirective> directives;
        PostJob(*protocol, SplitJobAtDirectives(job, directives), directives);
        ASSERT_TRUE(FakeController::WaitFor([&] { return protocol->chunkBreakPending.load(); }, 3000));
        protocol->chunkBreakPending = false;
        ASSERT_TRUE(WaitJobEnd(3000));
        EXPECT_FALSE(protocol->lastJobComplete);
        EXPECT_TRUE(messages.Has(1, QStringLiteral("On or near line 10: G1 X4")))
            << messages.Dump().toStdString();
        Restart();
    }
}

// A stop while homing runs (no feed hold acts then) resets at once; the home
// ends failed with its alarm shown, and the stop is spent: the next job streams.
TEST_F(StreamFixture, StopDuringHomingResetsAtOnceAndIsSpent)
{
    configure = [](FakeController& f) {
        f.extraSettings = { "$22=1" };
        // Long enough that a reset held back until the end of homing shows.
        f.homeMs = 30000;
    };
    Start();
    ASSERT_TRUE(WaitReady());
    protocol->pause = "!";
    protocol->pollIntervalMs = 10;
    ASSERT_TRUE(protocol->SendCommandWithTimeout("$H\n", false));
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->State() == "Home"; }, 1000));
    QElapsedTimer sinceStop;
    sinceStop.start();
    ASSERT_TRUE(protocol->Stop(0));
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->RealtimeCount('\x18') == 1; }, 10000));
    EXPECT_LT(sinceStop.elapsed(), 10000);
    ASSERT_TRUE(
        FakeController::WaitFor([&] { return !protocol->IsBusy() && protocol->commandSlotFree; }, 3000));
    EXPECT_FALSE(protocol->lastJobComplete);
    EXPECT_TRUE(messages.Has(1, QStringLiteral("Homing fail. Reset during active homing cycle.")))
        << messages.Dump().toStdString();
    EXPECT_EQ(fake->CountLines("$X"), 0);
    const QByteArray afterStop = fake->RealtimeSequence();
    EXPECT_TRUE(afterStop.endsWith('\x18'));

    ASSERT_TRUE(protocol->Unlock());
    ASSERT_TRUE(
        FakeController::WaitFor([&] { return fake->State() == "Idle" && !protocol->IsBusy(); }, 3000));
    PostJob(*protocol, { MakeJob(10) });
    ASSERT_TRUE(WaitJobEnd(3000));
    EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
    EXPECT_EQ(JobLinesSent(), 10);
    EXPECT_EQ(fake->RealtimeSequence(), afterStop) << "no hold or reset of the old stop";
}

// A heavy machine takes longer to slow down than the stop's time-out: as
// long as the reports show it decelerating the stop waits for "Hold:0",
// and the reset finds it at rest.
TEST_F(StreamFixture, StopWaitsOutASlowHoldWhileTheMachineDecelerates)
{
    Start();
    ASSERT_TRUE(WaitReady());
    protocol->pause = "!";
    thread->holdTimeoutMs = 300;
    fake->motionMs = 400;
    fake->holdMs = 1500;
    PostJob(*protocol, { MakeJob(100) });
    ASSERT_TRUE(FakeController::WaitFor([&] { return JobLinesSent() > 10 && fake->State() == "Run"; }, 5000));
    QElapsedTimer sinceStop;
    sinceStop.start();
    ASSERT_TRUE(protocol->Stop(0));
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->RealtimeCount('\x18') == 1; }, 5000));
    EXPECT_GE(sinceStop.elapsed(), 1500) << "reset while the machine still decelerated";
    ASSERT_TRUE(WaitJobEnd(4000));
    EXPECT_EQ(fake->AlarmCount(3), 0);
    EXPECT_EQ(fake->RealtimeSequence(), QByteArray("!\x18"));
    EXPECT_FALSE(messages.Has(2, QStringLiteral("The controller did not report")))
        << messages.Dump().toStdString();
    EXPECT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("M2") == 1; }, 2000));
    EXPECT_FALSE(protocol->lastJobComplete);
}

// A hold that the reports show neither resting nor slowing down, and a
// controller that stops answering altogether: the stop resets after the
// time-out and says that the position may be lost; into a controller that
// did not answer the reset either, no closing line is written.
TEST_F(StreamFixture, StopResetsAfterTheTimeOutOnlyWithoutSignsOfSlowingDown)
{
    struct Case
    {
        const char* name;
        bool freeze;
        const char* message;
        bool closingLines;
    } cases[] = {
        { "reports without deceleration", false,
            "The controller did not report that the machine came to rest", true },
        { "frozen controller", true, "The controller stopped answering during the stop", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->pause = "!";
        thread->holdTimeoutMs = 400;
        fake->motionMs = 300;
        PostJob(*protocol, { MakeJob(100) });
        ASSERT_TRUE(
            FakeController::WaitFor([&] { return JobLinesSent() > 10 && fake->State() == "Run"; }, 5000));
        if (c.freeze)
            fake->frozen = true;
        else
            fake->statusReport = "<Hold:1|MPos:5.000,5.000,0.000|FS:500,0>";
        ASSERT_TRUE(protocol->Stop(0));
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->RealtimeCount('\x18') == 1; }, 4000));
        ASSERT_TRUE(WaitJobEnd(6000));
        EXPECT_FALSE(protocol->lastJobComplete);
        EXPECT_TRUE(
            FakeController::WaitFor([&] { return messages.Has(2, QString::fromLatin1(c.message)); }, 3000))
            << messages.Dump().toStdString();
        EXPECT_TRUE(messages.Dump().contains(QStringLiteral("position may be lost")));
        // The stop is over once the protocol is no longer busy with it.
        ASSERT_TRUE(FakeController::WaitFor([&] { return !protocol->IsBusy(); }, 5000));
        EXPECT_EQ(messages.Has(2, QStringLiteral("The controller did not answer the stop")), !c.closingLines);
        QThread::msleep(300);
        EXPECT_EQ(fake->CountLines("M2"), c.closingLines ? 1 : 0);
        Restart();
    }
}

// The machine's own hold and cycle-start buttons at rest: the paused state
// follows the controller, and a job started during such a hold sends nothing
// and says why instead of showing as running.
TEST_F(StreamFixture, AHoldAtRestIsTheControllersAndAJobStartIsRefusedDuringIt)
{
    Start();
    ASSERT_TRUE(WaitReady());
    protocol->SetPositionPolling(true);
    fake->PressButton('!');
    ASSERT_TRUE(FakeController::WaitFor([&] { return thread->IsPaused(); }, 2000));
    fake->PressButton('~');
    ASSERT_TRUE(FakeController::WaitFor([&] { return !thread->IsPaused(); }, 2000));

    fake->PressButton('!');
    ASSERT_TRUE(FakeController::WaitFor([&] { return thread->IsPaused(); }, 2000));
    PostJob(*protocol, { MakeJob(10) });
    ASSERT_TRUE(WaitJobEnd(2000));
    EXPECT_FALSE(protocol->lastJobComplete);
    EXPECT_TRUE(messages.Has(2, QStringLiteral("The controller is in a feed hold")))
        << messages.Dump().toStdString();
    EXPECT_FALSE(messages.Has(-1, QStringLiteral("Stream completed")));
    EXPECT_EQ(JobLinesSent(), 0);

    fake->PressButton('~');
    ASSERT_TRUE(FakeController::WaitFor([&] { return !thread->IsPaused(); }, 2000));
    PostJob(*protocol, { MakeJob(10) });
    ASSERT_TRUE(WaitJobEnd(3000));
    EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
    EXPECT_EQ(JobLinesSent(), 10);
}

// A command whose "ok" was lost while the controller reports that it is idle
// with nothing held: the wait ends after a short time, well before the long
// reply time-out, and the next command goes.
TEST_F(StreamFixture, ALostReplyOfAnIdleControllerEndsTheWaitSoon)
{
    for (bool buffers : { false, true }) {
        SCOPED_TRACE(buffers ? "with buffer counts" : "without buffer counts");
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->SetPositionPolling(true);
        protocol->pollIntervalMs = 10;
        thread->idleReplyTimeoutMs = 500;
        fake->reportBuffers = buffers;
        fake->dropOks = 1;
        QElapsedTimer waited;
        waited.start();
        ASSERT_TRUE(protocol->SendCommandWithTimeout("G4 P0.1\n", false));
        ASSERT_TRUE(
            FakeController::WaitFor([&] { return !protocol->IsBusy() && protocol->commandSlotFree; }, 15000));
        // Well before the 20 s a lost reply of a busy controller is waited for.
        EXPECT_LT(waited.elapsed(), 10000);
        EXPECT_GE(waited.elapsed(), 500);
        EXPECT_TRUE(
            messages.Has(2, QStringLiteral("No reply from the controller to G4 P0.1, though it reports")))
            << messages.Dump().toStdString();
        EXPECT_FALSE(protocol->lastJobComplete);
        EXPECT_TRUE(SendAndAwaitReply(*protocol, "G1 X6\n"));
        Restart();
    }
}

// Unlock while a lost reply is still awaited, and Unlock on a controller that
// waited for a reset before the link opened (it greets nobody and answers
// nothing): the controller is reset, then unlocked.
TEST_F(StreamFixture, UnlockResetsAControllerThatAnswersNothingThenUnlocks)
{
    struct Case
    {
        const char* name;
        bool waitsAtStart;
    } cases[] = { { "lost reply", false }, { "waiting for a reset at connect", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure = [&](FakeController& f) { f.waitsForResetAtStart = c.waitsAtStart; };
        Start();
        if (c.waitsAtStart) {
            QThread::msleep(600);
            EXPECT_TRUE(thread->IsLinkConnected());
            EXPECT_FALSE(protocol->ControllerAnswered());
        } else {
            ASSERT_TRUE(WaitReady());
            thread->idleReplyTimeoutMs = 60000;
            fake->dropOks = 1;
            ASSERT_TRUE(protocol->SendCommandWithTimeout("G4 P0.1\n", false));
            QThread::msleep(300);
            ASSERT_TRUE(protocol->IsBusy());
        }
        ASSERT_TRUE(protocol->Unlock());
        ASSERT_TRUE(FakeController::WaitFor([&] { return fake->CountLines("$X") == 1; }, 4000))
            << messages.Dump().toStdString();
        EXPECT_EQ(fake->RealtimeCount('\x18'), 1);
        ASSERT_TRUE(WaitReady(4000)) << messages.Dump().toStdString();
        EXPECT_EQ(fake->State(), "Idle");
        EXPECT_TRUE(protocol->ControllerAnswered());
        EXPECT_FALSE(protocol->IsAlarmLocked());
        PostJob(*protocol, { MakeJob(5) });
        ASSERT_TRUE(WaitJobEnd(3000));
        EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
        Restart();
    }
}

// Home on connect follows the controller's homing setting, and so does the
// protocol's idea of it after a "$22=" line the user sends or a job writes.
TEST_F(StreamFixture, HomingFollowsTheControllersSettingAtConnectAndAfterItChanges)
{
    for (bool homing : { false, true }) {
        SCOPED_TRACE(homing ? "$22=1" : "$22=0");
        configure = [&](FakeController& f) { f.extraSettings = { homing ? "$22=1" : "$22=0" }; };
        configureProtocol = [](TestProtocol& p) { p.homeOnConnect = true; };
        Start();
        ASSERT_TRUE(WaitReady(4000));
        ASSERT_TRUE(FakeController::WaitFor([&] { return !protocol->IsBusy(); }, 3000));
        EXPECT_EQ(fake->CountLines("$H"), homing ? 1 : 0);
        EXPECT_EQ(messages.Has(0, QStringLiteral("Not homing: homing is off")), !homing);
        EXPECT_EQ(protocol->ReportsHomingOff(), !homing);
        Restart();
    }
    configure = nullptr;
    configureProtocol = nullptr;

    Start();
    ASSERT_TRUE(WaitReady());
    EXPECT_TRUE(protocol->ReportsHomingOff());
    EXPECT_TRUE(SendAndAwaitReply(*protocol, "$22=1\n"));
    EXPECT_FALSE(protocol->ReportsHomingOff());
    PostJob(*protocol, { "G1 X1\n$22=0\nG1 X2\n" });
    ASSERT_TRUE(WaitJobEnd(3000));
    EXPECT_TRUE(protocol->ReportsHomingOff());
}

// A controller that restarts mid-job (its banner, then Idle at zero): the
// job ends at once as failed, with nothing more sent to it.
TEST_F(StreamFixture, ARestartMidJobEndsTheJobAtOnce)
{
    for (int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->pause = "!";
        protocol->transferMode = mode;
        fake->motionMs = 20;
        // Without the banner's word the job would end only as a lost reply,
        // after this long.
        thread->idleReplyTimeoutMs = 20000;
        PostJob(*protocol, { MakeJob(400) });
        ASSERT_TRUE(FakeController::WaitFor([&] { return JobLinesSent() > 40; }, 5000));
        QElapsedTimer sinceRestart;
        sinceRestart.start();
        fake->Restart();
        ASSERT_TRUE(WaitJobEnd(30000));
        EXPECT_LT(sinceRestart.elapsed(), 10000);
        EXPECT_FALSE(protocol->lastJobComplete);
        EXPECT_TRUE(
            messages.Has(2, QStringLiteral("The controller restarted (reset or power loss); position lost")))
            << messages.Dump().toStdString();
        EXPECT_FALSE(messages.Has(2, QStringLiteral("No reply")));
        EXPECT_FALSE(messages.Has(-1, QStringLiteral("Stream completed")));
        QThread::msleep(300);
        EXPECT_EQ(fake->RealtimeSequence(), QByteArray()) << "no stop sequence after a restart";
        EXPECT_EQ(fake->CountLines("M2"), 0);
        EXPECT_LE(fake->LinesSinceReset(), 3) << "lines kept going after the banner";
        Restart();
    }
}

// Grbl answers no status query while it waits for a reset after a critical
// alarm. One whose alarm names no such wait (its message line lost, or a
// firmware that does not print it) but that falls silent in the alarm waits
// for the reset all the same: that is what the state says, long past the
// time after which a silent controller counts as not responding, and no
// reset goes out until the user unlocks. Unlock resets it, then unlocks it.
TEST_F(StreamFixture, AControllerSilentInItsAlarmWaitsForAResetNotNotResponding)
{
    Start();
    ASSERT_TRUE(WaitReady());
    protocol->SetPositionPolling(true);
    thread->replyTimeoutMs = 2500;
    thread->idleReplyTimeoutMs = 1000;
    ASSERT_TRUE(
        FakeController::WaitFor([&] { return protocol->MachineState() == QStringLiteral("Idle"); }, 2000));
    fake->RaiseAlarm(9, true);
    ASSERT_TRUE(
        FakeController::WaitFor([&] { return protocol->MachineState() == QStringLiteral("Alarm"); }, 2000));
    EXPECT_FALSE(protocol->WaitsForReset()) << "ALARM:9 alone waits for no reset";
    ASSERT_TRUE(FakeController::WaitFor([&] { return protocol->WaitsForReset(); }, 4000))
        << messages.Dump().toStdString();
    EXPECT_TRUE(messages.Has(0, QStringLiteral("The controller answers nothing since its alarm")))
        << messages.Dump().toStdString();
    const int polls = fake->RealtimeCount('?');
    // Past the time of unanswered polls that makes a controller silent.
    QThread::msleep(3000);
    EXPECT_GE(fake->RealtimeCount('?') - polls, 1) << "the polls go on";
    EXPECT_TRUE(protocol->ControllerAnswered());
    EXPECT_TRUE(protocol->IsAlarmLocked());
    EXPECT_EQ(protocol->MachineState(), QStringLiteral("Alarm"));
    EXPECT_EQ(fake->RealtimeCount('\x18'), 0);

    ASSERT_TRUE(protocol->Unlock());
    ASSERT_TRUE(FakeController::WaitFor(
        [&] { return protocol->ControllerAnswered() && protocol->MachineState() == QStringLiteral("Idle"); },
        4000))
        << messages.Dump().toStdString();
    EXPECT_EQ(fake->RealtimeCount('\x18'), 1);
    EXPECT_EQ(fake->CountLines("$X"), 1);
    EXPECT_EQ(fake->LinesSinceReset(), 1) << "the unlock came after the reset";
    EXPECT_FALSE(protocol->WaitsForReset());
    EXPECT_EQ(messages.Count(0, QStringLiteral("The controller answers again")), 1)
        << messages.Dump().toStdString();
}

// A controller that answers nothing at connect gets one reset and, if the
// reset brings it back, its queries again; a Grbl that waits for a reset
// (silently, or with the lines of its alarm still unread) greets after it,
// locked: its alarm is the user's to clear. One that the reset does not
// bring back is named as not answering, and is reset no more.
TEST_F(StreamFixture, AControllerThatAnswersNothingAtConnectIsResetOnceThenNamed)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeController&)> setUp;
        bool answers;
        // The link's set-up is over (true) or still waits for an answer.
        bool setUpOver;
        const char* message;
    } cases[] = {
        { "waits for a reset, silently", [](FakeController& f) { f.waitsForResetAtStart = true; }, true, true,
            "No answer from the controller: it is reset once" },
        { "waits for a reset, its alarm lines unread",
            [](FakeController& f) {
                f.waitsForResetAtStart = true;
                f.unreadAlarmAtStart = 2;
            },
            true, true, "The controller waits for a reset after its alarm: it is reset once" },
        { "answers its wake-up, then nothing", [](FakeController& f) { f.freezeAfterLines = 1; }, false, true,
            "The controller does not answer $I, nor did a reset bring it back" },
        { "answers nothing at all", [](FakeController& f) { f.answer = false; }, false, false,
            "The controller does not answer: neither the wake-up lines nor a reset" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure = c.setUp;
        Start();
        thread->connectSilenceMs = 600;
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(FakeController::WaitFor([&] { return messages.Has(c.answers ? 0 : 2, c.message); }, 8000))
            << messages.Dump().toStdString();
        // The message may come before the controller has read the reset byte.
        EXPECT_TRUE(FakeController::WaitFor([&] { return fake->RealtimeCount('\x18') == 1; }, 5000))
            << fake->RealtimeCount('\x18');
        if (c.answers) {
            ASSERT_TRUE(WaitReady(6000)) << messages.Dump().toStdString();
            // Well inside the time a lost reply is waited for.
            EXPECT_LT(clock.elapsed(), 12000);
            EXPECT_TRUE(protocol->ControllerAnswered());
            EXPECT_TRUE(protocol->IsAlarmLocked());
            EXPECT_FALSE(protocol->WaitsForReset());
            EXPECT_EQ(fake->CountLines("$I"), 1);
            EXPECT_EQ(fake->CountLines("$X"), 0) << "not unlocked on the program's word";
            EXPECT_EQ(fake->State(), "Alarm");
        } else {
            if (c.setUpOver) {
                ASSERT_TRUE(FakeController::WaitFor([&] { return !protocol->IsBusy(); }, 4000));
            }
            EXPECT_FALSE(protocol->ControllerAnswered());
            EXPECT_EQ(fake->CountLines("$$"), 0) << "no query after the give-up";
        }
        // No second reset, however long it stays silent.
        QThread::msleep(1500);
        EXPECT_EQ(fake->RealtimeCount('\x18'), 1);
        configure = nullptr;
        Restart();
    }
}

// Grbl 1.1h answers no status query while it homes (a seek lasts seconds on
// a real machine). Homing from the boot lock ($22=1), that silence in the
// alarm is no sign of a reset awaited: once the cycle ends ("Home", then
// "ok", then Idle) the machine is unlocked and takes a jog and a job, no
// reset is written and none is said to be awaited. The silence lasts four
// times the time after which a controller silent in its alarm is taken to
// wait for a reset, and twice the time an awaited reply may stay away: a
// homing cycle gets the time its travel and rates take.
TEST_F(StreamFixture, AHomingCycleThatAnswersNothingLeavesTheMachineReadyWithoutAReset)
{
    configure = [](FakeController& f) {
        f.extraSettings = { "$22=1" };
        f.silentHoming = true;
    };
    Start();
    ASSERT_TRUE(WaitReady());
    thread->idleReplyTimeoutMs = 400;
    thread->replyTimeoutMs = 800;
    fake->homeMs = 4 * thread->idleReplyTimeoutMs;
    protocol->SetPositionPolling(true);
    ASSERT_TRUE(FakeController::WaitFor(
        [&] { return protocol->IsAlarmLocked() && protocol->MachineState() == QStringLiteral("Alarm"); },
        3000));
    EXPECT_FALSE(protocol->MachineMoves()) << "locked and at rest";

    ASSERT_TRUE(protocol->SendCommandWithTimeout("$H\n", false));
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->State() == "Home"; }, 3000));
    const int polls = fake->RealtimeCount('?');
    bool waitedForReset = false, movedThroughout = true;
    ASSERT_TRUE(FakeController::WaitFor(
        [&] {
            waitedForReset |= protocol->WaitsForReset();
            // The program read while the controller is held: a cycle that
            // ended between two reads would count against the program.
            bool homing = false;
            fake->Hold([&](const QByteArray& state) {
                homing = state == "Home";
                if (homing) movedThroughout &= protocol->MachineMoves();
            });
            return !homing && protocol->MachineState() == QStringLiteral("Idle") && !protocol->IsBusy();
        },
        fake->homeMs + 5000))
        << messages.Dump().toStdString();
    EXPECT_GE(fake->RealtimeCount('?') - polls, 3) << "the polls went on, unanswered";
    EXPECT_FALSE(waitedForReset) << messages.Dump().toStdString();
    EXPECT_TRUE(movedThroughout) << "a homing cycle moves the machine";
    EXPECT_FALSE(protocol->IsAlarmLocked());
    EXPECT_FALSE(protocol->MachineMoves());
    EXPECT_FALSE(messages.Has(0, QStringLiteral("The controller answers nothing since its alarm")));
    EXPECT_FALSE(messages.Has(2, QStringLiteral("No reply")));

    // A jog and a job, with the job's lock check on.
    PostJob(*protocol, { "$J=G91 G21 X10 F1000\n" });
    ASSERT_TRUE(WaitJobEnd(4000));
    EXPECT_EQ(fake->CountLines("$J=G91 G21 X10 F1000"), 1);
    protocol->splitAtDirectives = true;
    PostJob(*protocol, { MakeJob(20) });
    ASSERT_TRUE(WaitJobEnd(8000)) << messages.Dump().toStdString();
    EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
    EXPECT_EQ(JobLinesSent(), 20);
    EXPECT_FALSE(messages.Has(2, QStringLiteral("Unlock or home the machine first")));
    EXPECT_EQ(fake->RealtimeCount('\x18'), 0);
    EXPECT_FALSE(protocol->WaitsForReset());
}

// A controller fallen silent in its alarm is taken to wait for a reset.
// Grbl 1.1h answers no status query at all while it waits for one, so a
// status report of any state, its alarm too, or a banner, shows it out of
// that wait, whoever ended it, and no reset of ours follows. Out of the wait
// on its Alarm reports, it stays shown locked until the user unlocks it, and
// Unlock then writes "$X" alone.
TEST_F(StreamFixture, AnAnswerOutOfTheAlarmEndsTheWaitForAReset)
{
    Start();
    ASSERT_TRUE(WaitReady());
    protocol->SetPositionPolling(true);
    thread->idleReplyTimeoutMs = 300;
    enum class Answer
    {
        AlarmReports,
        Banner,
        IdleReport
    };
    const struct
    {
        const char* name;
        Answer answer;
    } cases[] = {
        { "its Alarm reports", Answer::AlarmReports },
        { "a banner", Answer::Banner },
        { "a report of another state", Answer::IdleReport },
    };
    int waitsEnded = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return protocol->MachineState() == QStringLiteral("Idle") && !protocol->IsBusy(); }, 3000));
        fake->RaiseAlarm(9);
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return protocol->IsAlarmLocked() && protocol->MachineState() == QStringLiteral("Alarm"); },
            3000));
        // A stalled link: the polls go unanswered.
        fake->frozen = true;
        ASSERT_TRUE(FakeController::WaitFor([&] { return protocol->WaitsForReset(); }, 4000));
        const int reports = thread->statusReports;
        switch (c.answer) {
        case Answer::AlarmReports:
            fake->frozen = false;
            break;
        case Answer::Banner:
            // Reset at the machine.
            fake->Restart();
            fake->frozen = false;
            break;
        case Answer::IdleReport:
            // Written while the controller reads nothing.
            fake->statusReport = "<Idle|MPos:0.000,0.000,0.000|FS:0,0>";
            fake->frozen = false;
            break;
        }
        ASSERT_TRUE(FakeController::WaitFor([&] { return !protocol->WaitsForReset(); }, 3000))
            << messages.Dump().toStdString();
        EXPECT_EQ(fake->RealtimeCount('\x18'), 0);
        // The console that was told of the wait is told of its end, once.
        ++waitsEnded;
        EXPECT_TRUE(FakeController::WaitFor(
            [&] { return messages.Count(0, QStringLiteral("The controller answers again")) == waitsEnded; },
            2000))
            << messages.Dump().toStdString();
        if (c.answer != Answer::AlarmReports) continue;

        ASSERT_TRUE(FakeController::WaitFor([&] { return thread->statusReports > reports + 1; }, 3000));
        EXPECT_FALSE(protocol->WaitsForReset()) << "the reports go on, and so does the end of the wait";
        EXPECT_TRUE(protocol->IsAlarmLocked()) << "the alarm is the user's to clear";
        EXPECT_EQ(protocol->MachineState(), QStringLiteral("Alarm"));
        EXPECT_EQ(fake->CountLines("$X"), 0);
        ASSERT_TRUE(protocol->Unlock());
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return fake->State() == "Idle" && !protocol->IsAlarmLocked(); }, 3000))
            << messages.Dump().toStdString();
        EXPECT_EQ(fake->CountLines("$X"), 1);
        EXPECT_EQ(fake->RealtimeCount('\x18'), 0) << "Unlock resets no controller that answers";
    }
}

// Grbl 1.1h clears a pending reset as it enters its wait for one after a
// critical alarm, which its "[MSG:Reset to continue]" announces. Connecting
// to a Grbl that has just raised ALARM:2, a reset sent before that line is
// lost: it is sent again once the line shows it lost, whether the line comes
// while the reset waits for the banner or only after the first set-up query
// went unanswered. The controller greets, locked, and Unlock makes it Idle.
TEST_F(StreamFixture, AConnectResetLostAsGrblEntersItsWaitIsSentAgain)
{
    const struct
    {
        const char* name;
        std::function<bool(FakeController&)> lineComesWhen;
        int queries; // "$I" lines written in all
        const char* message;
    } cases[] = {
        { "the line comes while the reset awaits the banner",
            [](FakeController& f) { return f.RealtimeCount('\x18') >= 1; }, 1,
            "The controller waits for a reset after its alarm: it is reset once" },
        { "the line comes after the set-up query went",
            [](FakeController& f) { return f.CountLines("$I") >= 1; }, 2,
            "No answer from the controller to $I: it said it waits for a reset after its alarm, so it is "
            "reset again" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configure = [](FakeController& f) {
            f.waitsForResetAtStart = true;
            f.unreadAlarmAtStart = 2;
            // Held until the test lets it come.
            f.resetWaitDelayMs = 600000;
        };
        Start();
        thread->connectSilenceMs = 600;
        ASSERT_TRUE(FakeController::WaitFor([&] { return c.lineComesWhen(*fake); }, 8000))
            << messages.Dump().toStdString();
        fake->EnterResetWait();
        ASSERT_TRUE(WaitReady(8000)) << messages.Dump().toStdString();
        EXPECT_EQ(fake->DroppedResets(), 1);
        EXPECT_EQ(fake->RealtimeCount('\x18'), 2);
        EXPECT_EQ(fake->CountLines("$I"), c.queries);
        EXPECT_TRUE(messages.Has(0, c.message)) << messages.Dump().toStdString();
        EXPECT_FALSE(messages.Has(2, QStringLiteral("The controller does not answer")))
            << messages.Dump().toStdString();
        EXPECT_TRUE(protocol->ControllerAnswered());
        EXPECT_TRUE(protocol->IsAlarmLocked());
        EXPECT_FALSE(protocol->WaitsForReset());
        EXPECT_EQ(fake->CountLines("$X"), 0) << "not unlocked on the program's word";

        ASSERT_TRUE(protocol->Unlock());
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return fake->State() == "Idle" && !protocol->IsAlarmLocked() && !protocol->IsBusy(); },
            4000))
            << messages.Dump().toStdString();
        EXPECT_EQ(fake->RealtimeCount('\x18'), 2) << "the unlock needed no reset";
        configure = nullptr;
        Restart();
    }
}

// A link that keeps waking a port where nothing answers is busy, but nothing
// moves; a running job moves the machine until it ends.
TEST_F(StreamFixture, OnlyAMachineThatMovesOrRunsAJobCountsAsMoving)
{
    Start(Flavor_Grbl, false, FakeController::Grbl, true);
    ASSERT_TRUE(FakeController::WaitFor([&] { return protocol->IsConnected() && protocol->IsBusy(); }, 3000));
    EXPECT_FALSE(protocol->MachineMoves());
    Restart();

    configure = [](FakeController& f) { f.motionMs = 20; };
    Start();
    ASSERT_TRUE(WaitReady());
    protocol->SetPositionPolling(true);
    EXPECT_FALSE(protocol->MachineMoves());
    PostJob(*protocol, { MakeJob(30) });
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->State() == "Run"; }, 3000));
    EXPECT_TRUE(protocol->MachineMoves());
    ASSERT_TRUE(WaitJobEnd(8000));
    ASSERT_TRUE(FakeController::WaitFor(
        [&] { return protocol->MachineState() == QStringLiteral("Idle") && !protocol->MachineMoves(); },
        4000));
}

// The machine's own feed-hold button and its safety door mid-job hold the
// machine: the job shows as paused (Resume offered), the state is a hold
// and not Run, and no line is lost. Resume (or the machine's own cycle
// start) lets the job run to its end.
TEST_F(StreamFixture, AHoldOrTheDoorTheMachineMakesMidJobPausesTheJob)
{
    enum Hold
    {
        Button,
        Door
    };
    enum Go
    {
        ResumeButton,
        CycleStartOnTheMachine
    };
    struct Case
    {
        const char* name;
        Hold hold;
        Go go;
        const char* state;
    } cases[] = {
        { "hold button, Resume", Button, ResumeButton, "Hold:0" },
        { "hold button, the machine's cycle start", Button, CycleStartOnTheMachine, "Hold:0" },
        { "safety door, Resume", Door, ResumeButton, "Door:0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->SetPositionPolling(true);
        protocol->pause = "!";
        protocol->resume = "~";
        fake->motionMs = 20;
        fake->holdMs = 200;
        PostJob(*protocol, { MakeJob(150) });
        ASSERT_TRUE(
            FakeController::WaitFor([&] { return JobLinesSent() > 30 && fake->State() == "Run"; }, 5000));
        EXPECT_FALSE(protocol->IsPaused());
        if (c.hold == Button)
            fake->PressButton('!');
        else
            fake->SetDoorOpen(true);
        ASSERT_TRUE(FakeController::WaitFor([&] { return protocol->IsPaused(); }, 3000))
            << protocol->MachineState().toStdString();
        EXPECT_EQ(thread->FirmwareState(), 3) << "a hold, not Run";
        EXPECT_EQ(fake->RealtimeSequence(), QByteArray()) << "nothing sent for the machine's own hold";
        if (c.hold == Door) {
            ASSERT_TRUE(FakeController::WaitFor(
                [&] { return protocol->MachineState() == QStringLiteral("Door:1"); }, 3000));
            fake->SetDoorOpen(false);
        }
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return protocol->MachineState() == QString::fromLatin1(c.state); }, 3000))
            << protocol->MachineState().toStdString();
        EXPECT_TRUE(protocol->IsPaused());
        EXPECT_TRUE(thread->busy) << "the job is still running";
        if (c.go == ResumeButton)
            ASSERT_TRUE(protocol->Resume());
        else
            fake->PressButton('~');
        ASSERT_TRUE(WaitJobEnd(20000)) << messages.Dump().toStdString();
        EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
        EXPECT_FALSE(protocol->IsPaused());
        EXPECT_EQ(JobLinesSent(), 150);
        EXPECT_EQ(fake->RealtimeCount('\x18'), 0);
        Restart();
    }
}

// A reply lost (or garbled) mid-job while the controller runs every line it
// got: once it reports that it rests with nothing left, the job ends soon
// after, not after the long reply time-out, and is neither counted complete
// nor called halted. It says what is known: the controller ran what it was
// sent, the reply was lost, on or near which line; nothing is stopped or
// reset, and the closing lines switch the spindle off.
TEST_F(StreamFixture, ALostOrGarbledReplyMidJobEndsSoonAfterTheControllerRests)
{
    struct Case
    {
        const char* name;
        int mode;
        bool garble;
        const char* ended;
        const char* line;
    } cases[] = {
        { "counting sender, lost", 0, false,
            "The controller ran every line it was sent and reports that it is idle with nothing left, but "
            "the "
            "reply to the last of them was lost",
            "On or near line 60: G1 X59 Y22" },
        { "counting sender, garbled", 0, true,
            "The controller ran every line it was sent and reports that it is idle with nothing left, but "
            "the "
            "reply to the last of them was garbled",
            "On or near line 60: G1 X59 Y22" },
        { "line by line, lost", 1, false,
            "The controller ran the lines it was sent and reports that it is idle with nothing left, but a "
            "reply was lost on the way: the job ends here, and nothing after line 1 was sent",
            "On or near line 1: G1 X0 Y0" },
        { "line by line, garbled", 1, true,
            "The controller ran the lines it was sent and reports that it is idle with nothing left, but a "
            "reply was garbled on the way: the job ends here, and nothing after line 1 was sent",
            "On or near line 1: G1 X0 Y0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->SetPositionPolling(true);
        protocol->pause = "!";
        protocol->transferMode = c.mode;
        thread->idleReplyTimeoutMs = 500;
        fake->motionMs = 5;
        if (c.garble)
            fake->garbleOks = 1;
        else
            fake->dropOks = 1;
        PostJob(*protocol, { MakeJob(60) });
        // From the moment the controller rests with nothing left.
        ASSERT_TRUE(FakeController::WaitFor([&] { return JobLinesSent() > 0; }, 3000));
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return fake->State() == "Idle" && fake->PlannedBlocks() == 0; }, 5000));
        QElapsedTimer sinceIdle;
        sinceIdle.start();
        ASSERT_TRUE(WaitJobEnd(15000)) << messages.Dump().toStdString();
        // Well before the 20 s a lost reply of a busy controller is waited for.
        EXPECT_LT(sinceIdle.elapsed(), 10000);
        EXPECT_GE(sinceIdle.elapsed(), 400) << "the rest is waited out first";
        EXPECT_FALSE(protocol->lastJobComplete);
        EXPECT_TRUE(messages.Has(2, QString::fromLatin1(c.ended))) << messages.Dump().toStdString();
        EXPECT_TRUE(messages.Has(1, QString::fromLatin1(c.line))) << messages.Dump().toStdString();
        EXPECT_EQ(
            messages.Has(1, QStringLiteral("An unreadable reply came from the controller on or near line 1")),
            c.garble)
            << messages.Dump().toStdString();
        EXPECT_TRUE(messages.Has(-1, QStringLiteral("Job ended after"))) << messages.Dump().toStdString();
        EXPECT_FALSE(messages.Has(-1, QStringLiteral("Job halted")));
        EXPECT_FALSE(messages.Has(2, QStringLiteral("Job halted")));
        EXPECT_FALSE(messages.Has(2, QStringLiteral("No reply from the controller for")));
        EXPECT_FALSE(messages.Has(-1, QStringLiteral("Stream completed")));
        ASSERT_TRUE(FakeController::WaitFor([&] { return !protocol->IsBusy(); }, 3000));
        EXPECT_EQ(fake->RealtimeSequence(), QByteArray()) << "nothing to hold or reset";
        EXPECT_EQ(fake->CountLines("M5"), 1) << "the closing lines switch the spindle off";
        EXPECT_EQ(JobLinesSent(), c.mode == 0 ? 60 : 1);
        // The next job runs as ever.
        PostJob(*protocol, { MakeJob(10) });
        ASSERT_TRUE(WaitJobEnd(5000));
        EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
        Restart();
    }
}

// An alarm in motion (a hard limit) answers no line: the report names the
// lines the controller had taken and not finished, among them the one that
// ran, as far as the planner depth or the reported buffer counts tell.
TEST_F(StreamFixture, AnAlarmInMotionNamesTheRangeOfLinesThatMayHaveRun)
{
    struct Case
    {
        const char* name;
        int mode;
        bool buffers;
    } cases[] = {
        { "counting sender, planner depth", 0, false },
        { "counting sender, buffer counts", 0, true },
        { "line by line, buffer counts", 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        ASSERT_TRUE(WaitReady());
        protocol->SetPositionPolling(true);
        protocol->transferMode = c.mode;
        fake->reportBuffers = c.buffers;
        fake->motionMs = 60;
        PostJob(*protocol, { MakeJob(200) });
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return JobLinesSent() > 40 && fake->PlannedBlocks() >= 12; }, 8000));
        QThread::msleep(700); // a status report with the planner's counts
        fake->RaiseAlarm(1);
        ASSERT_TRUE(WaitJobEnd(4000));
        EXPECT_FALSE(protocol->lastJobComplete);
        const int running = fake->LineRunningAtAlarm();
        ASSERT_GT(running, 0);
        QString report;
        for (const auto& m : messages.Messages())
            if (m.first == 1 && m.second.startsWith(QStringLiteral("On or near"))) report = m.second;
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("^On or near lines (\\d+) to (\\d+)")).match(report);
        ASSERT_TRUE(match.hasMatch()) << messages.Dump().toStdString();
        const int first = match.captured(1).toInt(), last = match.captured(2).toInt();
        EXPECT_LE(first, running) << report.toStdString();
        EXPECT_GE(last, running) << report.toStdString();
        EXPECT_LE(last - first, 17) << report.toStdString();
        EXPECT_EQ(messages.Count(1, QStringLiteral("On or near")), 1);
        Restart();
    }
}

// A job start that reaches a locked controller sends nothing and says why,
// whether it comes through the protocol's job start or straight to the thread.
TEST_F(StreamFixture, AJobStartOnALockedControllerSendsNothing)
{
    configure = [](FakeController& f) { f.extraSettings = { "$22=1" }; };
    Start();
    ASSERT_TRUE(WaitReady());
    ASSERT_TRUE(FakeController::WaitFor([&] { return protocol->IsAlarmLocked(); }, 2000));
    EXPECT_EQ(protocol->SendJob(MakeJob(10), 0, 0), 2);
    EXPECT_TRUE(messages.Has(2, QStringLiteral("Unlock or home the machine first")));
    messages.Clear();
    // A job's mark before the job itself: the thread may take the job the
    // moment it is posted.
    protocol->splitAtDirectives = true;
    PostJob(*protocol, { MakeJob(10) });
    ASSERT_TRUE(WaitJobEnd(2000));
    EXPECT_FALSE(protocol->lastJobComplete);
    EXPECT_TRUE(messages.Has(2, QStringLiteral("Unlock or home the machine first")))
        << messages.Dump().toStdString();
    EXPECT_FALSE(messages.Has(-1, QStringLiteral("Job halted")));
    QThread::msleep(200);
    EXPECT_EQ(JobLinesSent(), 0);
    // The unlock itself still goes.
    ASSERT_TRUE(protocol->Unlock());
    ASSERT_TRUE(
        FakeController::WaitFor([&] { return !protocol->IsAlarmLocked() && !protocol->IsBusy(); }, 3000));
    EXPECT_EQ(protocol->SendJob(MakeJob(10), 0, 0), 0);
    ASSERT_TRUE(WaitJobEnd(3000));
    EXPECT_TRUE(protocol->lastJobComplete);
}

// The estimate's limits are capped by the maximum rates the controller
// listed at connect and take its accelerations; nothing is sent for them.
TEST_F(StreamFixture, TheControllersRatesCapTheEstimatesLimits)
{
    configure = [](FakeController& f) {
        f.extraSettings = { "$110=600", "$111=1200", "$112=300", "$120=25" };
    };
    Start();
    ASSERT_TRUE(WaitReady());
    const int listings = fake->CountLines("$$");
    SimMotionLimits limits;
    limits.MaxSpeedY = 10.0f; // already below the controller's 20 mm/s
    ASSERT_TRUE(protocol->CapSimSettings(limits));
    EXPECT_FLOAT_EQ(limits.MaxSpeedX, 10.0f);
    EXPECT_FLOAT_EQ(limits.MaxSpeedY, 10.0f);
    EXPECT_FLOAT_EQ(limits.MaxSpeedZ, 5.0f);
    EXPECT_FLOAT_EQ(limits.MaxAccelX, 25.0f);
    EXPECT_FLOAT_EQ(limits.ScanAccelX, 25.0f);
    EXPECT_FLOAT_EQ(limits.MaxAccelY, 10.0f);
    EXPECT_FLOAT_EQ(limits.MaxAccelZ, 10.0f);
    EXPECT_EQ(fake->CountLines("$$"), listings);
    Restart();

    // A controller that listed none of them leaves the limits alone.
    configure = [](FakeController& f) { f.fullSettingsListing = false; };
    Start(Flavor_Marlin, false, FakeController::Marlin);
    SimMotionLimits untouched;
    EXPECT_FALSE(protocol->CapSimSettings(untouched));
    EXPECT_EQ(untouched, SimMotionLimits());
}

// The sender sleeps between replies instead of polling: at a controller's
// pace the stream thread wakes about once a line (the reply), not once a
// millisecond, and the job's progress reaches its end with the job.
TEST_F(StreamFixture, SenderWakesAFewTimesPerLineAtTheControllersPace)
{
    Start(Flavor_Grbl, true);
    ASSERT_TRUE(WaitReady(4000)) << messages.Dump().toStdString();
    protocol->SetPositionPolling(true);
    fake->linesPerSecond = 100;
    const int lines = 150;
    // The test's own thread polls, and the controller's thread is not ours.
    const std::initializer_list<int> others { int(::syscall(SYS_gettid)), fake->WorkerThreadId() };
    const long long before = VoluntarySwitchesBut(others);
    const long long ioBefore = VoluntarySwitchesOf("SerialThread");
    ASSERT_GE(ioBefore, 0);
    PostJob(*protocol, { MakeJob(lines) });
    // From the job's first line on: before it, the progress may still be the
    // 1.0 of the last command of the connect.
    ASSERT_TRUE(FakeController::WaitFor([&] { return JobLinesSent() > 0; }, 5000));
    // The bar shows the end only once the controller has answered every
    // line, not when the last one is written.
    int takenAtFullProgress = -1;
    QElapsedTimer job;
    job.start();
    while (!WaitJobEnd(0) && job.elapsed() < 20000) {
        if (takenAtFullProgress < 0 && thread->Progress() >= 1.0f) takenAtFullProgress = JobLinesSent();
        QThread::msleep(2);
    }
    ASSERT_TRUE(WaitJobEnd(0));
    EXPECT_TRUE(takenAtFullProgress < 0 || takenAtFullProgress == lines) << takenAtFullProgress;
    const long long wakeUps = VoluntarySwitchesBut(others) - before;
    const long long ioWakeUps = VoluntarySwitchesOf("SerialThread") - ioBefore;
    EXPECT_TRUE(protocol->lastJobComplete) << messages.Dump().toStdString();
    EXPECT_EQ(JobLinesSent(), lines);
    EXPECT_FLOAT_EQ(thread->Progress(), 1.0f);
    // Polling each millisecond would be some 20 a line.
    EXPECT_LT(double(wakeUps) / lines, 8.0) << wakeUps;
    // The stream thread reads the replies on the port itself: the I/O
    // thread is not woken for each of them.
    EXPECT_LT(ioWakeUps, lines / 4) << ioWakeUps;
}

// However long the sender may sleep waiting for a reply, a stop (and a
// release of a held stream) wakes it: the stop goes out at once.
TEST_F(StreamFixture, StopActsAtOnceWhileTheSenderSleepsForAReply)
{
    Start(Flavor_Grbl, true);
    ASSERT_TRUE(WaitReady(4000)) << messages.Dump().toStdString();
    thread->streamSleepLimitMs = 20000;
    // The controller takes three lines into its buffer and answers none.
    fake->answer = false;
    PostJob(*protocol, { MakeJob(30, 40) });
    ASSERT_TRUE(FakeController::WaitFor([&] { return JobLinesSent() >= 2; }, 3000));
    QThread::msleep(300);
    const int sent = JobLinesSent();

    // A held stream that is released goes on at once with its next line.
    protocol->HoldStream();
    QThread::msleep(100);
    // The controller takes and answers what it holds; nothing more comes.
    fake->answer = true;
    QThread::msleep(300);
    EXPECT_EQ(JobLinesSent(), sent);
    // Silent again, so the lines the release lets go fill the buffer and
    // the sender sleeps once more.
    fake->answer = false;
    QElapsedTimer release;
    release.start();
    protocol->ReleaseStream();
    ASSERT_TRUE(FakeController::WaitFor([&] { return JobLinesSent() > sent; }, 30000));
    // Unwoken, the sender would sleep its 20 s.
    EXPECT_LT(release.elapsed(), 10000);
    QThread::msleep(300);
    EXPECT_LT(JobLinesSent(), 30);
    // This protocol's stop is the reset alone (it has no feed hold).
    const int resets = fake->RealtimeCount('\x18');
    QElapsedTimer stop;
    stop.start();
    ASSERT_TRUE(protocol->Stop(0));
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->RealtimeCount('\x18') > resets; }, 30000));
    EXPECT_LT(stop.elapsed(), 10000);
    fake->answer = true;
    ASSERT_TRUE(WaitJobEnd(10000)) << messages.Dump().toStdString();
    EXPECT_FALSE(protocol->lastJobComplete);
}

// Over a serial port the sender waits on the port itself while a job
// streams: a feed hold still goes out at once, an alarm still reaches the
// user at once and ends the job as failed (the lock stays until the user
// unlocks), and an error reply halts it; none of them is reported complete.
TEST_F(StreamFixture, TheSenderWaitingOnThePortStillActsAtOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(TestProtocol&, FakeController&)> act;
        std::function<bool(TestProtocol&, FakeController&)> done;
        bool jobGoesOn;
    };
    const Case cases[] = {
        { "feed hold", [](TestProtocol& p, FakeController&) { EXPECT_TRUE(p.PostRealtimeCommand("!")); },
            [](TestProtocol&, FakeController& f) { return f.RealtimeCount('!') == 1; }, true },
        { "alarm", [](TestProtocol&, FakeController& f) { f.RaiseAlarm(1); },
            [](TestProtocol& p, FakeController&) {
                return p.IsAlarmLocked() && !p.LastControllerError().isEmpty();
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Flavor_Grbl, true);
        ASSERT_TRUE(WaitReady(4000)) << messages.Dump().toStdString();
        thread->streamSleepLimitMs = 20000;
        // The controller fills its buffer and answers slowly: the sender
        // sleeps on the port between replies.
        fake->linesPerSecond = 20;
        PostJob(*protocol, { MakeJob(400) });
        ASSERT_TRUE(FakeController::WaitFor([&] { return JobLinesSent() >= 10; }, 3000));
        QThread::msleep(200);
        QElapsedTimer timer;
        timer.start();
        c.act(*protocol, *fake);
        ASSERT_TRUE(FakeController::WaitFor([&] { return c.done(*protocol, *fake); }, 30000))
            << messages.Dump().toStdString();
        // Unwoken, the sender would sleep its 20 s.
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_LT(thread->Progress(), 1.0f);
        if (c.jobGoesOn) {
            EXPECT_TRUE(thread->busy.load());
            ASSERT_TRUE(protocol->Stop(0));
        }
        ASSERT_TRUE(WaitJobEnd(10000)) << messages.Dump().toStdString();
        EXPECT_FALSE(protocol->lastJobComplete);
        EXPECT_FALSE(messages.Has(-1, QStringLiteral("Stream completed")));
        EXPECT_LT(JobLinesSent(), 400);
        if (!c.jobGoesOn) {
            // Shown, and kept until the user's word.
            QThread::msleep(300);
            EXPECT_TRUE(protocol->IsAlarmLocked());
        }
        Restart();
    }
}

// With no job the connected sender sleeps until a reply, a request or the
// next status poll; the polls keep their rate.
TEST_F(StreamFixture, AnIdleSenderSleepsBetweenItsStatusPolls)
{
    for (const bool serial : { true, false }) {
        SCOPED_TRACE(serial ? "serial" : "TCP");
        Start(Flavor_Grbl, serial);
        ASSERT_TRUE(WaitReady(4000)) << messages.Dump().toStdString();
        protocol->SetPositionPolling(true);
        // The set-up's replies and the first polls out of the way.
        QThread::msleep(700);
        // The stream thread's own wake-ups (the transports' I/O threads keep their ways).
        const QByteArray name = "Protocol_GCode";
        const long long before = VoluntarySwitchesOf(name);
        ASSERT_GE(before, 0);
        const int pollsBefore = fake->RealtimeCount('?');
        QThread::msleep(2000);
        const long long wakeUps = VoluntarySwitchesOf(name) - before;
        const int polls = fake->RealtimeCount('?') - pollsBefore;
        EXPECT_GE(polls, 3);
        EXPECT_LE(polls, 5);
        // Looking for replies every 5 ms was some 400 in two seconds; now
        // it is about two for each poll (its time, its reply).
        EXPECT_LT(wakeUps, 20);
        EXPECT_EQ(protocol->MachineState(), QStringLiteral("Idle"));
        Restart();
    }
}

// Whatever the idle sender sleeps for acts at once: a job, a command, a
// stop, a feed hold, the fast polls after a move, and an alarm the
// controller raises by itself.
TEST_F(StreamFixture, RequestsAndAlarmsActAtOnceOnAnIdleSender)
{
    struct Case
    {
        const char* name;
        std::function<void(TestProtocol&, FakeController&)> act;
        std::function<bool(TestProtocol&, FakeController&)> done;
    };
    const Case cases[] = {
        { "job", [](TestProtocol& p, FakeController& f) { EXPECT_EQ(p.SendJob("G1 X1\nG1 X2\n", 0, 0), 0); },
            [](TestProtocol& p, FakeController& f) { return f.CountLines("G1 X2") == 1; } },
        { "command",
            [](TestProtocol& p, FakeController& f) {
                EXPECT_TRUE(p.SendCommandWithTimeout("G0 X5\n", false));
            },
            [](TestProtocol& p, FakeController& f) { return f.CountLines("G0 X5") == 1; } },
        { "stop", [](TestProtocol& p, FakeController& f) { EXPECT_TRUE(p.Stop(0)); },
            [](TestProtocol& p, FakeController& f) { return !f.RealtimeSequence().isEmpty(); } },
        { "feed hold", [](TestProtocol& p, FakeController& f) { EXPECT_TRUE(p.PostRealtimeCommand("!")); },
            [](TestProtocol& p, FakeController& f) { return f.RealtimeCount('!') == 1; } },
        { "fast polls after a move", [](TestProtocol& p, FakeController& f) { p.InvalidatePosition(); },
            [](TestProtocol& p, FakeController& f) { return f.RealtimeCount('?') > 0; } },
        { "alarm", [](TestProtocol& p, FakeController& f) { f.RaiseAlarm(1); },
            [](TestProtocol& p, FakeController& f) {
                return p.IsAlarmLocked() && !p.LastControllerError().isEmpty();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Flavor_Grbl, true);
        ASSERT_TRUE(WaitReady(4000)) << messages.Dump().toStdString();
        // No polls: the sender sleeps as long as it may, far longer than a
        // busy machine delays a wake-up.
        thread->idleSleepLimitMs = 20000;
        QThread::msleep(300);
        ASSERT_EQ(fake->RealtimeCount('?'), 0);
        QElapsedTimer timer;
        timer.start();
        c.act(*protocol, *fake);
        ASSERT_TRUE(FakeController::WaitFor([&] { return c.done(*protocol, *fake); }, 30000))
            << messages.Dump().toStdString();
        EXPECT_LT(timer.elapsed(), 10000);
        Restart();
    }
}

// Pulling the link mid-job must fail the job, whatever the transport.
class LinkDropTest : public StreamFixture, public ::testing::WithParamInterface<std::tuple<bool, int>>
{
};

TEST_P(LinkDropTest, JobFailsAndLinkStateClears)
{
    const auto [serial, mode] = GetParam();
    Start(Flavor_Grbl, serial);
    ASSERT_TRUE(WaitReady(4000)) << messages.Dump().toStdString();
    fake->lineDelayMs = 2;
    protocol->transferMode = mode;
    PostJob(*protocol, { MakeJob(3000) });
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake->LineCount() > 40; }, 3000));
    fake->DropLink();
    ASSERT_TRUE(WaitJobEnd(4000));
    EXPECT_FALSE(protocol->lastJobComplete);
    EXPECT_TRUE(messages.Has(2, QStringLiteral("Connection lost"))) << messages.Dump().toStdString();
    EXPECT_TRUE(FakeController::WaitFor([&] { return !thread->IsLinkConnected() && !thread->busy; }, 2000));
    EXPECT_EQ(thread->LinkStateValue(), Protocol_GCode_Thread::LINK_WAIT_PORT);
}

INSTANTIATE_TEST_SUITE_P(
    Transports, LinkDropTest, ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1)));

} // namespace
