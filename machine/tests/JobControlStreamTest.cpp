// The job-control dock driving whole jobs through the custom G-code protocol
// and its stream thread, on a serial link to the test controller that moves,
// holds, alarms and locks as Grbl 1.1 does.
#include "FakeController.h"
#include "StreamTestSupport.h"

#include "machine/tests/JobControlTestSupport.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "CoreGui/laser/JobSettings.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "controls/LaserStatus.h"
#include "controls/MainWindowPanelHost.h"
#include "machine/Core_MachineControl.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

QByteArray Moves(int count)
{
    QByteArray job = "G21\nG90\n";
    for (int i = 0; i < count; ++i)
        job += "G1 X" + QByteArray::number(i % 50) + " Y" + QByteArray::number(i % 20) + " F600\n";
    return job;
}

// What the window does for the dock: the job road, the frame and Home.
class StreamHost : public JobControlHost
{
public:
    bool IsControlMode() const override { return true; }
    bool RequestJob(int) override { return theApp.protocol && theApp.protocol->SendJob(job, 0, 0) == 0; }
    void HomeXY() override
    {
        if (theApp.protocol) theApp.protocol->Home(0);
    }
    QList<QPointF> CollectFramePoints(int, bool) override
    {
        return { { 5, 5 }, { 25, 5 }, { 25, 15 }, { 5, 15 } };
    }
    bool FrameRectangle(const QRectF& r) override
    {
        const JobSettings settings;
        return theApp.protocol
            && theApp.protocol->ShowTightFrame({ r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft() },
                settings, 50.0f, 0.0f, false, false);
    }
    QByteArray job = Moves(300);
};

// The window's side of the status line: the job controls follow the busy state.
class DockPanelHost : public MainWindowPanelHost
{
public:
    UserDeviceDef* lastLoadedProfileDevice() const override { return nullptr; }
    void EnableJobControls(bool enable) override
    {
        if (dock) dock->SetControlsEnabled(enable);
    }
    void setJobPanelHoming(bool) override { }
    JobControlWidget* dock = nullptr;
};

class DockOnController : public ::testing::Test
{
protected:
    void Connect(QList<QByteArray> controllerSettings = {}, bool fetchSettings = true, bool answers = true)
    {
        fake.extraSettings = controllerSettings;
        fake.motionMs = 10;
        fake.holdMs = 250;
        fake.homeMs = 3000;
        fake.answer = answers;
        const QString path = fake.OpenPty();
        ASSERT_FALSE(path.isEmpty());
        device.Settings.insert("GCodeFlavor", "grbl");
        device.Settings.insert("TargetPort", path);
        device.Settings.insert("SuppressComments", true);
        device.Settings.insert("AllowSettingsFetch", fetchSettings);
        device.Settings.insert("RequireControlModeForSend", false);
        device.PositionTimerEnable = true;
        device.ConnectionType = ConnectionType_Serial;
        protocol.msgCallback = &messages;
        protocol.SetDevice(&device);
        protocol.SetConnection(&serial);
        serial.Connect();
        ASSERT_TRUE(protocol.Init());
        thread = static_cast<Protocol_GCode_Thread*>(protocol.StreamThread());
        theApp.protocol = &protocol;
        theApp.currentDevice = &device;
        theApp.toolModel.state().SetFlagA(true);
        savedStock = theApp.workArea.stockSize;
        theApp.workArea.stockSize = { 200, 200 };
        TheMachineControl = &control;
        ToolSettings& tools = theApp.toolModel.settings();
        tools.setXYJogDistance(10, nullptr);
        tools.setXYJogSpeed(25, nullptr);
        dock = std::make_unique<JobControlWidget>();
        dock->SetHost(&host);
        panelHost.dock = dock.get();
        MainWindowPanelHost::install(&panelHost);
        controls = std::make_unique<DockForm>(dock.get());
        if (answers) {
            ASSERT_TRUE(Until([&] {
                return protocol.IsConnected() && thread->ConnectStep() >= 6 && !protocol.IsBusy();
            })) << messages.Dump().toStdString();
        }
    }
    void TearDown() override
    {
        TheMachineControl = nullptr;
        theApp.workArea.stockSize = savedStock;
        MainWindowPanelHost::install(nullptr);
        controls.reset();
        dock.reset();
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        protocol.Shutdown();
        serial.Close();
        theApp.toolModel.Reset();
    }
    // Waits while the window's tick refreshes the dock.
    bool Until(const std::function<bool()>& done, int ms = 6000)
    {
        return FakeController::WaitFor(
            [&] {
                dock->RefreshStatus();
                QApplication::processEvents();
                return done();
            },
            ms);
    }
    QString StateLabel() const { return dock->findChild<QLabel*>("lblControllerState")->text(); }
    QString MessageLabel() const { return dock->findChild<QLabel*>("lblControllerMessage")->text(); }
    QPushButton* Unlock() const { return dock->findChild<QPushButton*>("pbUnlock"); }
    bool Idle() { return !protocol.IsBusy() && protocol.commandSlotFree; }
    int JobLines() const
    {
        int n = 0;
        for (const QByteArray& l : fake.Lines())
            n += l.startsWith("G1 X");
        return n;
    }
    DockForm& form() { return *controls; }

    FakeController fake;
    UserDeviceDef device;
    Protocol_GCode_Custom protocol { 1 };
    RecordingCallback messages;
    Connection_Serial_Async serial;
    Protocol_GCode_Thread* thread = nullptr;
    StreamHost host;
    DockPanelHost panelHost;
    ScriptedBoxes boxes;
    Core_MachineControl control;
    std::unique_ptr<JobControlWidget> dock;
    std::unique_ptr<DockForm> controls;
    decltype(theApp.workArea.stockSize) savedStock;
};

// A whole job from the dock: while it streams, Pause, Resume and Stop work
// and nothing starts a second job; the state follows Idle, Run, Hold; a stop
// mid-job leaves the machine Idle (no ALARM:3, nothing unlocked), sends no
// job line after its reset and reports the job stopped.
TEST_F(DockOnController, PauseResumeAndStopAJobFromTheDock)
{
    Connect();
    ASSERT_TRUE(Until([&] { return StateLabel() == "Controller: Idle (Grbl 1.1h)"; }))
        << StateLabel().toStdString();
    ASSERT_TRUE(Until([&] { return Idle() && form().pbStart->isEnabled(); }));
    form().pbStart->click();
    ASSERT_TRUE(Until([&] { return fake.State() == "Run" && StateLabel().startsWith("Controller: Run"); }))
        << StateLabel().toStdString();
    EXPECT_TRUE(form().pbPause->isEnabled());
    EXPECT_TRUE(form().pbResume->isEnabled());
    EXPECT_TRUE(form().pbStop->isEnabled());
    EXPECT_TRUE(dock->isEnabled());
    EXPECT_FALSE(form().pbStart->isEnabled()) << "no second job while one runs";
    EXPECT_FALSE(form().pbFrame->isEnabled());
    EXPECT_FALSE(form().pbHome->isEnabled());

    form().pbPause->click();
    ASSERT_TRUE(Until([&] {
        return fake.State() == "Hold:0" && StateLabel() == "Controller: Hold (Grbl 1.1h)";
    })) << StateLabel().toStdString();
    const int held = JobLines();
    form().pbResume->click();
    ASSERT_TRUE(Until([&] { return fake.State() == "Run" && JobLines() > held; }));

    form().pbStop->click();
    ASSERT_TRUE(Until([&] { return Idle() && fake.RealtimeCount('\x18') == 1; }));
    ASSERT_TRUE(Until([&] { return StateLabel() == "Controller: Idle (Grbl 1.1h)"; }))
        << StateLabel().toStdString();
    EXPECT_EQ(fake.State(), "Idle");
    EXPECT_EQ(fake.AlarmCount(3), 0);
    EXPECT_EQ(fake.CountLines("$X"), 0);
    const QList<QByteArray> lines = fake.Lines();
    for (const QByteArray& line : lines.mid(lines.size() - fake.LinesSinceReset()))
        EXPECT_FALSE(line.startsWith("G1 X")) << "job line after the stop: " << line.constData();
    EXPECT_LT(JobLines(), 300);
    EXPECT_TRUE(messages.Has(-1, "Job stopped after")) << messages.Dump().toStdString();
    EXPECT_FALSE(messages.Has(-1, "Stream completed"));
    EXPECT_FALSE(protocol.lastJobComplete);
    EXPECT_TRUE(MessageLabel().isEmpty()) << MessageLabel().toStdString();
    EXPECT_TRUE(form().pbStart->isEnabled());
}

// A controller that starts locked (homing enabled) shows it and offers
// Unlock; a Stop pressed while it homes acts at once (the reset ends the
// cycle with its alarm, shown with its meaning) and is spent: after the
// user's Unlock the next Start streams the whole job.
TEST_F(DockOnController, StopDuringHomeActsAtOnceAndTheNextJobStreams)
{
    Connect({ "$22=1" });
    ASSERT_TRUE(Until([&] { return StateLabel().startsWith("Controller: Alarm") && !Unlock()->isHidden(); }))
        << StateLabel().toStdString();
    EXPECT_TRUE(MessageLabel().contains("The controller is locked")) << MessageLabel().toStdString();
    EXPECT_EQ(fake.CountLines("$X"), 0);

    ASSERT_TRUE(Until([&] { return Idle() && form().pbHome->isEnabled(); }));
    form().pbHome->click();
    ASSERT_TRUE(Until([&] { return fake.State() == "Home"; }));
    form().pbStop->click();
    ASSERT_TRUE(Until([&] { return fake.RealtimeCount('\x18') == 1; }, 1000)) << "the stop waited";
    ASSERT_TRUE(Until([&] { return Idle() && MessageLabel().contains("ALARM:6"); }))
        << MessageLabel().toStdString();
    EXPECT_TRUE(MessageLabel().contains("Homing fail. Reset during active homing cycle."))
        << MessageLabel().toStdString();
    EXPECT_TRUE(!Unlock()->isHidden());

    boxes.script = { 0 }; // Yes: unlock without homing
    ASSERT_TRUE(Until([&] { return Idle() && Unlock()->isEnabled(); }));
    Unlock()->click();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("Homing is recommended")) << boxes.boxes[0].text.toStdString();
    ASSERT_TRUE(Until([&] { return fake.State() == "Idle" && !!Unlock()->isHidden(); }));
    EXPECT_EQ(fake.CountLines("$X"), 1);

    host.job = Moves(40);
    ASSERT_TRUE(Until([&] { return Idle() && form().pbStart->isEnabled(); }));
    form().pbStart->click();
    ASSERT_TRUE(Until([&] { return JobLines() == 40 && Idle(); }));
    EXPECT_TRUE(protocol.lastJobComplete) << messages.Dump().toStdString();
    EXPECT_TRUE(messages.Has(-1, "Stream completed"));
    EXPECT_EQ(fake.RealtimeCount('\x18'), 1) << "nothing of the old stop";
}

// While the controller reports its lock (homing enabled at boot), Start is
// off and says why, Home stays on and says what it does, and a start that comes another way (the command
// port's, the REST server's) sends nothing; after Unlock, Start is back.
TEST_F(DockOnController, StartIsRefusedWhileTheControllerIsLocked)
{
    Connect({ "$22=1" });
    ASSERT_TRUE(Until([&] { return StateLabel().startsWith("Controller: Alarm") && Idle(); }))
        << StateLabel().toStdString();
    ASSERT_TRUE(Until([&] { return !form().pbStart->isEnabled(); }, 1000));
    EXPECT_EQ(form().pbStart->toolTip(), "Unlock or home the machine first");
    // The job controls coming back after a command keep Start off.
    dock->SetControlsEnabled(false);
    dock->SetControlsEnabled(true);
    EXPECT_FALSE(form().pbStart->isEnabled());
    EXPECT_TRUE(form().pbHome->isEnabled()) << "homing is what the lock asks for";
    // Grbl's cycle homes Z first: the tip must not promise X and Y only.
    EXPECT_FALSE(form().pbHome->toolTip().contains("X / Y")) << form().pbHome->toolTip().toStdString();
    EXPECT_TRUE(form().pbHome->toolTip().contains("Z first")) << form().pbHome->toolTip().toStdString();

    const int before = fake.LineCount();
    dock->RunStartChecklist();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, "Machine Locked");
    EXPECT_TRUE(boxes.boxes[0].text.contains("Unlock or home the machine first"));
    EXPECT_TRUE(boxes.boxes[0].text.contains("Home the machine, or press Unlock"))
        << boxes.boxes[0].text.toStdString();
    QThread::msleep(200);
    EXPECT_EQ(JobLines(), 0);
    EXPECT_LE(fake.LineCount(), before + 1) << fake.Lines().join('|').constData();

    boxes.script = { 0 }; // Yes: unlock without homing
    ASSERT_TRUE(Until([&] { return Idle() && Unlock()->isEnabled(); }));
    Unlock()->click();
    ASSERT_TRUE(Until([&] { return fake.State() == "Idle" && form().pbStart->isEnabled(); }))
        << fake.State().constData();
    EXPECT_TRUE(form().pbStart->toolTip().isEmpty());
    host.job = Moves(10);
    form().pbStart->click();
    ASSERT_TRUE(Until([&] { return JobLines() == 10 && Idle(); }));
}

// Home with homing off: the error reply ends the wait and is shown with its
// meaning; once the controller's settings say homing is off, Home is
// disabled and says why.
TEST_F(DockOnController, HomeWithHomingOff)
{
    Connect({}, false);
    ASSERT_TRUE(Until([&] { return Idle() && form().pbHome->isEnabled(); }));
    form().pbHome->click();
    ASSERT_TRUE(Until([&] { return Idle() && MessageLabel().contains("error:5"); }, 2000))
        << MessageLabel().toStdString() << "\n"
        << fake.Lines().join('|').constData() << "\n"
        << messages.Dump().toStdString();
    EXPECT_TRUE(MessageLabel().contains("Homing cycle is not enabled")) << MessageLabel().toStdString();
    EXPECT_TRUE(Until([&] { return form().pbHome->isEnabled(); }, 1000)) << "the settings were not read";

    ASSERT_TRUE(protocol.SendCommandWithTimeout("$$\n", false));
    ASSERT_TRUE(Until([&] { return Idle() && !form().pbHome->isEnabled(); }, 2000));
    EXPECT_TRUE(form().pbHome->toolTip().contains("$22=0")) << form().pbHome->toolTip().toStdString();
    form().pbHome->click();
    EXPECT_EQ(fake.CountLines("$H"), 1);
}

// An alarm mid-job (a hard limit) ends the job, is shown with its meaning,
// and waits for the user: no reset, no unlock until Unlock is pressed.
TEST_F(DockOnController, AlarmIsShownWithItsTextUntilTheUserUnlocks)
{
    Connect();
    fake.alarmOnLine = 40;
    fake.alarmCode = 1;
    ASSERT_TRUE(Until([&] { return Idle() && form().pbStart->isEnabled(); }));
    form().pbStart->click();
    ASSERT_TRUE(Until([&] { return Idle() && StateLabel().startsWith("Controller: Alarm"); }))
        << StateLabel().toStdString();
    ASSERT_TRUE(Until([&] { return MessageLabel().contains("ALARM:1: Hard limit triggered."); }))
        << MessageLabel().toStdString();
    EXPECT_TRUE(MessageLabel().contains("waits for a reset")) << MessageLabel().toStdString();
    EXPECT_TRUE(messages.Has(-1, "Job halted after"));
    QThread::msleep(300);
    EXPECT_EQ(fake.RealtimeCount('\x18'), 0);
    EXPECT_EQ(fake.CountLines("$X"), 0);
    ASSERT_TRUE(!Unlock()->isHidden());
    EXPECT_TRUE(Until([&] { return Unlock()->isEnabled(); }, 1000));

    boxes.script = { 0 };
    Unlock()->click();
    ASSERT_TRUE(Until([&] {
        return fake.State() == "Idle" && StateLabel() == "Controller: Idle (Grbl 1.1h)";
    })) << StateLabel().toStdString();
    EXPECT_EQ(fake.RealtimeCount('\x18'), 1);
    EXPECT_TRUE(MessageLabel().isEmpty()) << MessageLabel().toStdString();
}

// An open port is no controller: until one answers the dock says so.
TEST_F(DockOnController, AnOpenPortWithoutAnAnswerIsNotReady)
{
    Connect({}, true, false);
    ASSERT_TRUE(Until([&] { return protocol.IsConnected(); }));
    ASSERT_TRUE(Until([&] { return StateLabel().startsWith("No controller answered on /dev/pts/"); }))
        << StateLabel().toStdString();
    auto* status = dock->findChild<QLabel*>("lblStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().startsWith("Not Responding")) << status->text().toStdString();
    fake.answer = true;
    ASSERT_TRUE(Until([&] { return StateLabel().startsWith("Controller:"); })) << StateLabel().toStdString();
}

// A limit alarm leaves Grbl waiting for a reset and answering nothing, as
// do its emergency stop and an alarm after which it falls silent. That is
// the controller's state, not a lost controller: long past the time after
// which a silent one counts as not responding, the dock shows the alarm and
// offers Unlock, which says that it resets first; Start and the frames wait
// for it. Unlock alone then resets the controller, unlocks it, and leaves
// no stale text behind.
TEST_F(DockOnController, ALimitAlarmKeepsUnlockOfferedAndUnlockResetsFirst)
{
    enum Raise
    {
        JobLine,
        SoftLimit,
        AtRest,
        SilentAtRest
    };
    struct Case
    {
        const char* name;
        Raise raise;
        int code;
        const char* meaning;
    } cases[] = {
        { "hard limit mid-job", JobLine, 1, "ALARM:1: Hard limit triggered." },
        { "soft limit mid-job", SoftLimit, 2, "ALARM:2: G-code motion target exceeds machine travel." },
        { "emergency stop at rest", AtRest, 10, "ALARM:10" },
        { "silent in its alarm", SilentAtRest, 9, "ALARM:9: Homing fail." },
    };
    Connect();
    thread->replyTimeoutMs = 1500;
    thread->idleReplyTimeoutMs = 500;
    auto* status = dock->findChild<QLabel*>("lblStatus");
    ASSERT_NE(status, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        const int resets = fake.RealtimeCount('\x18');
        ASSERT_TRUE(Until([&] { return Idle() && form().pbStart->isEnabled(); }));
        switch (c.raise) {
        case JobLine:
            fake.alarmOnLine = 40;
            fake.alarmCode = c.code;
            host.job = Moves(300);
            form().pbStart->click();
            break;
        case SoftLimit:
            // Soft limits on, and a job whose second move leaves the travel.
            ASSERT_TRUE(SendAndAwaitReply(protocol, "$20=1\n"));
            host.job = "G21\nG90\nG1 X-5 Y-5 F600\nG1 X-500 Y-5 F600\nG1 X-10 Y-10 F600\n";
            form().pbStart->click();
            break;
        case AtRest:
            fake.RaiseAlarm(c.code);
            break;
        case SilentAtRest:
            fake.RaiseAlarm(c.code, true);
            break;
        }
        ASSERT_TRUE(Until([&] { return Idle() && protocol.WaitsForReset(); }, 8000))
            << messages.Dump().toStdString();
        ASSERT_TRUE(Until([&] { return MessageLabel().contains(QString::fromLatin1(c.meaning)); }))
            << MessageLabel().toStdString();
        if (c.raise == JobLine || c.raise == SoftLimit) {
            EXPECT_FALSE(protocol.lastJobComplete);
            EXPECT_TRUE(messages.Has(-1, "Job halted after")) << messages.Dump().toStdString();
        }
        // Past the time of unanswered polls after which a controller counts
        // as not responding: nothing of that, and nothing reset.
        bool notResponding = false, unlockGone = false;
        Until(
            [&] {
                notResponding |= status->text().startsWith("Not Responding")
                    || StateLabel().startsWith("No controller answered");
                unlockGone |= Unlock()->isHidden() || !Unlock()->isEnabled();
                return false;
            },
            2500);
        EXPECT_FALSE(notResponding) << StateLabel().toStdString();
        EXPECT_FALSE(unlockGone);
        EXPECT_TRUE(StateLabel().startsWith("Controller: Alarm")) << StateLabel().toStdString();
        EXPECT_EQ(Unlock()->text(), "Reset and Unlock");
        EXPECT_TRUE(MessageLabel().contains("Reset and Unlock resets it, then unlocks it"))
            << MessageLabel().toStdString();
        EXPECT_FALSE(form().pbStart->isEnabled());
        EXPECT_FALSE(form().pbFrame->isEnabled());
        EXPECT_EQ(form().pbFrame->toolTip(), "Unlock or home the machine first");
        EXPECT_EQ(fake.RealtimeCount('\x18'), resets);
        EXPECT_EQ(fake.CountLines("$X"), int(&c - cases));

        boxes.boxes.clear();
        boxes.script = { 0 }; // Yes: reset and unlock without homing
        Unlock()->click();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.contains("Reset it, then unlock it"))
            << boxes.boxes[0].text.toStdString();
        ASSERT_TRUE(Until([&] {
            return fake.State() == "Idle" && Idle() && StateLabel() == "Controller: Idle (Grbl 1.1h)";
        })) << StateLabel().toStdString();
        EXPECT_EQ(fake.RealtimeCount('\x18'), resets + 1);
        EXPECT_EQ(fake.LinesSinceReset(), 1) << "the unlock follows the reset";
        EXPECT_TRUE(MessageLabel().isEmpty()) << MessageLabel().toStdString();
        EXPECT_TRUE(Until([&] { return Unlock()->isHidden() && form().pbStart->isEnabled(); }, 2000));
        fake.alarmOnLine = -1;
        if (c.raise == SoftLimit) {
            ASSERT_TRUE(SendAndAwaitReply(protocol, "$20=0\n"));
        }
    }
}

// The controller's lock (homing enabled at boot, or an alarm that waits for
// a reset) keeps every move away from it: Start, the frame, the jogs, the
// press-and-hold jog and the go-to send nothing and say to unlock or home
// first, as the controller would only refuse them and be reset after.
// Homing and the user's own commands stay: an unlock macro unlocks. Idle,
// each of them reaches the controller.
TEST_F(DockOnController, FrameJogAndStartSendNothingWhileTheControllerIsLocked)
{
    struct Entry
    {
        const char* name;
        std::function<void()> act;
        const char* box; // the box it says it with, or none (the console)
        QByteArray sent; // a line an idle controller gets holds this
    };
    const Entry entries[] = {
        { "Start", [this] { dock->RunStartChecklist(); }, "Machine Locked", "G1 X" },
        { "Frame", [this] { dock->onPbFrameClicked(); }, "Machine Locked", "X25" },
        { "jog arrow", [this] { control.JogXPos_clicked(); }, nullptr, "$J=G91G21 X10" },
        { "press-and-hold jog", [this] { protocol.ContinuousJogStart('Y', 1, 10); }, nullptr, "$J=" },
        { "go to a position",
            [this] {
                ToolPosition target;
                target.x = { 12, true };
                target.y = { 8, true };
                control.GoToPos_clicked(target, OT_MACHINE);
            },
            nullptr, "X12" },
    };
    enum State
    {
        HomingLock,
        Unlocked,
        WaitsForReset
    };
    Connect({ "$22=1" });
    host.job = Moves(5);
    for (State state : { HomingLock, Unlocked, WaitsForReset }) {
        SCOPED_TRACE(state == HomingLock ? "homing lock"
                : state == WaitsForReset ? "waits for a reset"
                                         : "idle");
        if (state == Unlocked) {
            // The way out stays open: an unlock macro (a line the user wrote) goes.
            ASSERT_TRUE(protocol.SendRawCommand("$X\n", true));
            ASSERT_TRUE(Until([&] { return fake.State() == "Idle" && !protocol.IsAlarmLocked(); }));
        } else if (state == WaitsForReset) {
            fake.RaiseAlarm(2);
            ASSERT_TRUE(Until([&] { return protocol.WaitsForReset(); }));
        }
        const bool locked = state != Unlocked;
        ASSERT_TRUE(Until([&] { return Idle() && dock->ControllerLocked() == locked; }));
        EXPECT_EQ(form().pbStart->isEnabled(), !locked);
        EXPECT_EQ(form().pbFrame->isEnabled(), !locked);
        EXPECT_EQ(form().pbOFrame->isEnabled(), !locked);
        if (state == HomingLock) {
            EXPECT_TRUE(form().pbHome->isEnabled()) << "homing is the way out";
        }
        messages.Clear();
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.name);
            ASSERT_TRUE(Until([&] { return Idle(); }));
            boxes.boxes.clear();
            const int before = fake.LineCount();
            e.act();
            if (locked) {
                // Time enough for a line that should not be written.
                QThread::msleep(300);
                EXPECT_EQ(fake.LineCount(), before) << fake.Lines().mid(before).join('|').constData();
                if (e.box) {
                    ASSERT_EQ(boxes.boxes.size(), 1);
                    EXPECT_EQ(boxes.boxes[0].title, e.box);
                    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Unlock or home the machine first"));
                } else {
                    EXPECT_TRUE(boxes.boxes.isEmpty());
                }
            } else {
                ASSERT_TRUE(Until([&] {
                    const QList<QByteArray> sent = fake.Lines().mid(before);
                    return std::any_of(
                        sent.cbegin(), sent.cend(), [&](const QByteArray& l) { return l.contains(e.sent); });
                })) << fake.Lines().mid(before).join('|').constData();
                protocol.ContinuousJogStop();
            }
        }
        // The moves say it in the console (a held jog key once a second).
        EXPECT_EQ(messages.Has(2, "Unlock or home the machine first"), locked)
            << messages.Dump().toStdString();
        EXPECT_EQ(fake.AlarmCount(3), 0) << "no reset while anything moved";
    }
    // Waiting for a reset too, an unlock macro works: the reset goes first.
    const int resets = fake.RealtimeCount('\x18');
    ASSERT_TRUE(protocol.SendCommandSequence("$X\n"));
    ASSERT_TRUE(Until([&] { return fake.State() == "Idle" && !dock->ControllerLocked() && Idle(); }))
        << messages.Dump().toStdString();
    EXPECT_EQ(fake.RealtimeCount('\x18'), resets + 1);
    EXPECT_EQ(fake.LinesSinceReset(), 1);
}

// Home from the boot lock ($22=1) on a Grbl that answers no status query
// while it homes, as 1.1h does: through a seek four times as long as the
// silence after which a controller silent in its alarm is taken to wait
// for a reset, the dock never says it waits for one, and afterwards Start
// is offered, a jog and the job reach the controller and no reset is sent.
TEST_F(DockOnController, HomingFromTheLockLeavesTheMachineReadyThoughSilentThroughout)
{
    Connect({ "$22=1" });
    thread->idleReplyTimeoutMs = 400;
    fake.silentHoming = true;
    fake.homeMs = 4 * thread->idleReplyTimeoutMs;
    host.job = Moves(20);
    ASSERT_TRUE(Until([&] { return Idle() && dock->ControllerLocked(); }));
    EXPECT_FALSE(form().pbStart->isEnabled());
    ASSERT_TRUE(form().pbHome->isEnabled());
    form().pbHome->click();
    ASSERT_TRUE(Until([&] { return fake.State() == "Home"; }));
    bool saidWaits = false;
    ASSERT_TRUE(Until(
        [&] {
            saidWaits |= protocol.WaitsForReset() || MessageLabel().contains("waits for a reset");
            return fake.State() == "Idle" && Idle() && !dock->ControllerLocked()
                && StateLabel() == "Controller: Idle (Grbl 1.1h)";
        },
        fake.homeMs + 6000))
        << StateLabel().toStdString() << "\n"
        << messages.Dump().toStdString();
    EXPECT_FALSE(saidWaits) << messages.Dump().toStdString();
    EXPECT_TRUE(MessageLabel().isEmpty()) << MessageLabel().toStdString();
    EXPECT_TRUE(Until([&] { return form().pbStart->isEnabled() && form().pbFrame->isEnabled(); }, 2000));

    const int before = fake.LineCount();
    control.JogXPos_clicked();
    ASSERT_TRUE(Until([&] {
        const QList<QByteArray> sent = fake.Lines().mid(before);
        return Idle() && std::any_of(sent.cbegin(), sent.cend(), [](const QByteArray& l) {
            return l.startsWith("$J=G91G21 X10");
        });
    })) << fake.Lines().mid(before).join('|').constData();
    dock->RunStartChecklist();
    ASSERT_TRUE(Until([&] { return JobLines() == 20 && Idle() && fake.State() == "Idle"; }, 8000))
        << messages.Dump().toStdString();
    EXPECT_TRUE(protocol.lastJobComplete);
    EXPECT_EQ(fake.RealtimeCount('\x18'), 0);
    EXPECT_EQ(fake.CountLines("$X"), 0);
    EXPECT_FALSE(messages.Has(2, "Unlock or home the machine first")) << messages.Dump().toStdString();
    EXPECT_FALSE(messages.Has(0, "The controller answers nothing since its alarm"));
}

} // namespace
