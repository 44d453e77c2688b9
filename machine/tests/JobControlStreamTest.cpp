// The job-control dock driving whole jobs through the custom G-code protocol
// and its stream thread, on a serial link to the test controller that moves,
// holds, alarms and locks as Grbl 1.1 does.
#include "FakeController.h"
#include "StreamTestSupport.h"

#include "machine/tests/JobControlTestSupport.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "controls/LaserStatus.h"
#include "controls/MainWindowPanelHost.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

QByteArray Moves(int count)
{
    QByteArray job = "G21\nG90\n";
    for (int i = 0; i < count; ++i)
        job += "G1 X" + QByteArray::number(i % 50) + " Y" + QByteArray::number(i % 20) + " F600\n";
    return job;
}

// What the window does for the dock: the job road and Home.
class StreamHost : public JobControlHost
{
public:
    bool IsControlMode() const override { return true; }
    bool RequestJob(int) override { return theApp.protocol && theApp.protocol->SendJob(job, 0, 0) == 0; }
    void HomeXY() override
    {
        if (theApp.protocol) theApp.protocol->Home(0);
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
    std::unique_ptr<JobControlWidget> dock;
    std::unique_ptr<DockForm> controls;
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

} // namespace
