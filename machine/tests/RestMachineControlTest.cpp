// The REST bridge's machine over the real machine control and a recording
// protocol, and the machine routes end to end: curl, server, bridge, machine
// control, protocol.

#include "machine/tests/MachineTestSupport.h"

#include "machine/RestMachineControl.h"
#include "net/rest/RestBridge.h"
#include "net/tests/RestTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <tuple>

namespace {

using Calls = QStringList;

// A route answers once it queued its command; the bridge runs the command on
// this thread's events later. Runs them until nothing is queued, and a while
// after, for the one the bridge took last to reach this thread.
void RunQueuedCommands(const RestBridge& bridge)
{
    QElapsedTimer clock;
    clock.start();
    // Notes the last time something was queued and returns after 100 ms of quiet. If the last
    // command was seen at 40 ms, the loop ends at the first check from 140 ms on. After 10 s it
    // gives up without failing, and the caller's own checks then show what is missing.
    for (qint64 quietSince = 0; clock.elapsed() < 10000;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (bridge.queuedCommands() > 0 || bridge.queuedSimpleCommands() > 0)
            quietSince = clock.elapsed();
        else if (clock.elapsed() - quietSince >= 100)
            return;
    }
}

// Turns the state that the bridge reports into plain fields, so a test can set it. Commands are
// still recorded by the base class.
class ProgressProtocol : public RecordingProtocol
{
public:
    bool IsPaused() override { return paused; }
    float GetJobProgress() override { return progress; }
    bool SupportsZ() override { return zAxis; }
    bool paused = false;
    float progress = 0.25f;
};

class RestMachineTest : public MachineFixture
{
protected:
    void SetUp() override
    {
        MachineFixture::SetUp();
        // Comes after the base set-up, so that this protocol is the one left in the app's pointer.
        // Tests must look at progressProtocol.calls for what was sent.
        theApp.protocol = &progressProtocol;
    }
    ProgressProtocol progressProtocol;
    // Has no link to the protocol or the machine control above. It finds both through the app's
    // globals, which is what lets the next test take them away under an existing object.
    RestMachineControl machine;
};

} // namespace

TEST_F(RestMachineTest, ReportsTheProtocolsState)
{
    progressProtocol.busy = true;
    progressProtocol.paused = true;
    EXPECT_TRUE(machine.hasProtocol());
    EXPECT_TRUE(machine.isConnected());
    EXPECT_TRUE(machine.isBusy());
    EXPECT_TRUE(machine.isPaused());
    EXPECT_FLOAT_EQ(machine.jobProgress(), 0.25f);
    EXPECT_TRUE(machine.supportsZ());
    EXPECT_TRUE(machine.supportsOverrides());
    EXPECT_TRUE(machine.hasMachineControl());

    // The object under test was built while both globals were set. Its answers change as soon as
    // they are cleared, so it looks them up on every call and has to cope with null.
    theApp.protocol = nullptr;
    TheMachineControl = nullptr;
    EXPECT_FALSE(machine.hasProtocol());
    EXPECT_FALSE(machine.isConnected());
    EXPECT_FALSE(machine.isBusy());
    EXPECT_FALSE(machine.isPaused());
    // -1 means that there is no progress to report, as opposed to 0 for a job that has just begun.
    // The override falls back to 100, which is the neutral value.
    EXPECT_FLOAT_EQ(machine.jobProgress(), -1.0f);
    EXPECT_FALSE(machine.supportsZ());
    EXPECT_FALSE(machine.supportsOverrides());
    EXPECT_FALSE(machine.hasMachineControl());
    EXPECT_EQ(machine.speedOverridePercent(), 100);
    // Nothing to act on: nothing happens.
    machine.jogXY(1, 0);
    machine.home(-1);
    machine.stop();
    machine.auxStop();
    EXPECT_TRUE(progressProtocol.calls.isEmpty());
}

TEST_F(RestMachineTest, EachActionIsTheControlPanelsOwn)
{
    // A modifier held on this computer does not scale a REST jog.
    modifiers = Qt::ShiftModifier;
    struct Case
    {
        const char* name;
        std::function<void()> act;
        Calls calls;
    };
    // The direction is multiplied by the step from the settings: 1 and -1 with a step of 10 give
    // "JogXY 10 -10" at speed 25, and Z uses its own step of 2 at speed 5. For home and zero, -1
    // means all axes, 1 is Y and 2 is Z. In the go-to call the Z left out is recorded as "-".
    const QList<Case> cases {
        { "diagonal", [&] { machine.jogXY(1, -1); }, { "JogXY 10 -10 25 0 0" } },
        { "z down", [&] { machine.jogZ(-1); }, { "JogZ -2 5 0 0" } },
        { "home all", [&] { machine.home(-1); }, { "Home 25" } },
        { "home z", [&] { machine.home(2); }, { "HomeAxis 2 5" } },
        { "zero all", [&] { machine.zero(-1); }, { "ZeroAll" } },
        { "zero y", [&] { machine.zero(1); }, { "ZeroAxis 1" } },
        { "work zero", [&] { machine.setWorkpieceZero(2, 1.5f); }, { "OverrideWorkpieceZero 2 1.5" } },
        { "go to", [&] { machine.goTo(ToolPosition(3, 4), OT_WORKPIECE); }, { "JogXYZ 3 4 - 25 5 0 2" } },
        { "spindle", [&] { machine.toggleSpindle(); }, { "Raw M3 S0" } },
        { "coolant", [&] { machine.toggleCoolant(); }, { "Raw M8" } },
        { "aux stop", [&] { machine.auxStop(); }, { "Raw M9", "Raw M11", "Raw M5" } },
        { "speed", [&] { machine.overrideSpeed(2); }, { "OverrideFeed 2" } },
        { "power", [&] { machine.overridePower(-1); }, { "OverridePower -1" } },
        { "stop", [&] { machine.stop(); }, { "Stop" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is compared with its complete list of moves, so anything left over from the
        // case before would make it fail.
        progressProtocol.calls.clear();
        c.act();
        EXPECT_EQ(progressProtocol.moves(), c.calls);
    }
}

TEST_F(RestMachineTest, TheRoutesDriveTheMachineControl)
{
    RestBridge bridge;
    // The bridge owns a control of its own. It reaches the same protocol and the same panel as the
    // fixture, since both are found through the globals.
    bridge.setMachine(std::make_unique<RestMachineControl>());
    const QString secret = QStringLiteral("pendant");
    RunningServer server(
        RestServerKind::Pendant, &bridge, [&](RestServer& s) { s.setAppAuths(PendantGrant(secret)); });
    // Waits for the queued command before it returns the status, so the checks that follow can
    // look at the recorded calls at once.
    const auto post = [&](const char* path, const QByteArray& body) {
        const CurlReply reply
            = RunCurl({ "-X", "POST", "-H", MinuteAuth(secret), "--data-binary", body, server.url(path) });
        RunQueuedCommands(bridge);
        return reply.status;
    };

    // 195 % in nine large and five small steps.
    for (int i = 0; i < 9; ++i)
        control.OverrideSpeed_clicked(2);
    for (int i = 0; i < 5; ++i)
        control.OverrideSpeed_clicked(1);
    ASSERT_EQ(control.speedOverridePercent(), 195);
    progressProtocol.calls.clear();
    // 205 % is out of range: the controller is not asked.
    EXPECT_EQ(post("/api/override/speed", R"({"action":"increment_large"})"), 200);
    EXPECT_EQ(control.speedOverridePercent(), 195);
    EXPECT_TRUE(progressProtocol.calls.isEmpty());
    EXPECT_EQ(post("/api/override/speed", R"({"action":"decrement"})"), 200);
    EXPECT_EQ(control.speedOverridePercent(), 194);

    progressProtocol.calls.clear();
    EXPECT_EQ(post("/api/jog", R"({"axis":"x+y-"})"), 200);
    // A distance given with a jog also becomes the new step in the settings. The jog goes 3 down
    // and the stored Z step is 3 afterwards.
    EXPECT_EQ(post("/api/jog", R"({"axis":"z-","distance":3})"), 200);
    EXPECT_EQ(progressProtocol.moves(), (Calls { "JogXY 10 -10 25 0 0", "JogZ -3 5 0 0" }));
    EXPECT_FLOAT_EQ(settings().zJogDistance(), 3.0f);

    // A machine without Z leaves the step alone.
    progressProtocol.zAxis = false;
    progressProtocol.calls.clear();
    // The missing axis has to be noticed before the distance is stored. Otherwise the step would
    // be 7 now, although nothing moved.
    EXPECT_EQ(post("/api/jog", R"({"axis":"z+","distance":7})"), 200);
    EXPECT_TRUE(progressProtocol.calls.isEmpty());
    EXPECT_FLOAT_EQ(settings().zJogDistance(), 3.0f);

    // A stop reaches the controller and drops the spindle request.
    settings().setSpindleEnabled(true, nullptr);
    EXPECT_EQ(post("/api/job/stop", ""), 200);
    EXPECT_EQ(progressProtocol.moves().last(), "Stop");
    EXPECT_FALSE(settings().spindleEnabled());
}

namespace {

// The routes over the real machine control and the recording protocol, on
// a 300 x 300 mm machine (X and Y from 0 up, Z from -100 to 0).
class RestMachineRoutesEndToEnd : public RestMachineTest
{
protected:
    void SetUp() override
    {
        RestMachineTest::SetUp();
        // Gives the machine its travel, without which a go-to could not be refused for leaving it.
        // It has to be in place before the state is polled below.
        GiveBenchTravel(device);
        // A saved position far outside the travel, at index 0. It is a valid float, so what
        // refuses it is the range and not its form.
        device.UserCoords = { UserCoord { "lost", 1e30f, 0, 0, false, false } };
        bridge.setMachine(std::make_unique<RestMachineControl>());
        server = std::make_unique<RunningServer>(
            RestServerKind::Pendant, &bridge, [this](RestServer& s) { s.setAppAuths(PendantGrant(secret)); });
        QObject::connect(
            &bridge, &RestBridge::savedPositionsChanged, server->get(), &RestServer::onSavedPositionsChanged);
        // The routes judge by the state taken at the last poll, so this comes last, after the
        // device and the machine have been set up.
        bridge.pollState();
    }
    void TearDown() override
    {
        // The server uses the bridge and the fixture's objects, so it has to stop before any of
        // them is taken down.
        server.reset();
        RestMachineTest::TearDown();
    }
    CurlReply send(const char* method, const char* path, const QByteArray& body)
    {
        const CurlReply reply = RunCurl({ "-X", method, "-H", MinuteAuth(secret), "--data-binary", body,
            server->url(QString::fromLatin1(path)) });
        RunQueuedCommands(bridge);
        return reply;
    }

    const QString secret = QStringLiteral("pendant");
    RestBridge bridge;
    std::unique_ptr<RunningServer> server;
};

} // namespace

TEST_F(RestMachineRoutesEndToEnd, BadNumbersAreRefusedAndNothingReachesTheController)
{
    struct Case
    {
        const char* method;
        const char* path;
        QByteArray body;
        const char* field; // the answer names it
    };
    // Where several fields are bad, the answer names the first, so the "abc" for x hides the wrong
    // y. 1e39 is a valid JSON number but is above the largest float, about 3.4e38. 99999 is a good
    // number that lies beyond the 300 mm of travel.
    const QList<Case> cases {
        { "POST", "/api/goto", R"({"x":"abc","y":true})", "'x'" },
        { "POST", "/api/goto", R"({"y":true})", "'y'" },
        { "POST", "/api/goto", R"({"x":[1],"z":{}})", "'x'" },
        { "POST", "/api/goto", R"({"z":{}})", "'z'" },
        { "PUT", "/api/zero/edit", R"({"y":"abc"})", "'y'" },
        { "PUT", "/api/zero/edit", R"({"x":1e39})", "'x'" },
        { "POST", "/api/goto", R"({"x":-5000,"y":99999,"origin":"machine"})", "'x'" },
        { "POST", "/api/goto", R"({"y":99999,"origin":"machine"})", "'y'" },
        { "POST", "/api/goto/saved/go", R"({"index":0})", "'index'" },
        { "POST", "/api/goto/saved/add", R"({"name":"far","x":1e39,"y":0})", "'x'" },
        { "PUT", "/api/jog/settings", R"({"xy_speed":1e39})", "'xy_speed'" },
        { "POST", "/api/jog", R"({"axis":"x+","distance":0.00001})", "'distance'" },
        { "POST", "/api/jog", R"({"axis":"y-","distance":1e39})", "'distance'" },
        { "PUT", "/api/spindle/speed", R"({"rpm":1e12})", "'rpm'" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.method, c.path, c.body).toStdString());
        progressProtocol.calls.clear();
        // send() has waited for the queue to empty. No recorded call therefore means that the
        // request was refused, and not that its command is still on its way.
        const CurlReply reply = send(c.method, c.path, c.body);
        EXPECT_EQ(reply.status, 400);
        EXPECT_TRUE(reply.json().value("error").toString().contains(QLatin1String(c.field)))
            << reply.body.toStdString();
        EXPECT_TRUE(progressProtocol.calls.isEmpty()) << progressProtocol.calls.join(", ").toStdString();
    }
    // Nothing was asked of the user at the computer either, and nothing changed.
    EXPECT_TRUE(messages.isEmpty());
    // The refused xy_speed left the old value in place, and the refused "far" position was not
    // added to the single one from the set-up.
    EXPECT_FLOAT_EQ(settings().xyJogSpeed(), 25.0f);
    EXPECT_EQ(device.UserCoords.size(), 1);
}

TEST_F(RestMachineRoutesEndToEnd, RefusalsWhileAJobStreamsSayAJobIsRunning)
{
    progressProtocol.busy = true;
    theApp.runType = 1;
    // The routes answer from the polled state. Without a new poll they would still see the idle
    // machine from the set-up and accept the commands.
    bridge.pollState();
    for (const auto& [method, path, body] :
        QList<std::tuple<const char*, const char*, QByteArray>> { { "POST", "/api/jog", R"({"axis":"x+"})" },
            { "POST", "/api/home", "{}" }, { "POST", "/api/zero", "{}" },
            { "POST", "/api/goto", R"({"x":5})" }, { "POST", "/api/job/start", "" } }) {
        SCOPED_TRACE(path);
        progressProtocol.calls.clear();
        const CurlReply reply = send(method, path, body);
        EXPECT_EQ(reply.status, 409);
        EXPECT_EQ(reply.body, R"({"error":"a job is running"})");
        EXPECT_TRUE(progressProtocol.moves().isEmpty()) << progressProtocol.moves().join(", ").toStdString();
    }
    // The run type belongs to the app and outlives the fixture, so later tests would otherwise
    // start with a job running.
    theApp.runType = 0;
}

TEST_F(RestMachineRoutesEndToEnd, AStopReachesTheControllerWhileAnEarlierCommandsMessageIsOpen)
{
    // The coolant has no command on this device: the machine control warns
    // in a real modal box, which waits for a click.
    progressProtocol.coolantOn.clear();
    QStringList whileOpen;
    int stopStatus = 0;
    control.showWarning = [&](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Warning, title, text);
        // Has to be set before exec(), which does not return while the box is open. The timer
        // fires inside the box's own event loop, so the stop is sent while the coolant command is
        // still waiting further down the stack.
        QTimer::singleShot(0, &box, [&] {
            QElapsedTimer clock;
            clock.start();
            stopStatus = send("POST", "/api/job/stop", "").status;
            // The box stays open until the stop arrived or this gives up.
            while (!progressProtocol.calls.contains("Stop") && clock.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Recorded before the box is closed. A stop that had to wait for the box would
            // therefore be missing from the list.
            whileOpen = progressProtocol.moves();
            box.accept();
        });
        box.exec();
    };
    // Answers 200 as soon as the toggle is queued. The warning comes up when the command runs,
    // normally while send() is still working through the queue.
    EXPECT_EQ(send("POST", "/api/coolant/toggle", "").status, 200);
    QElapsedTimer clock;
    clock.start();
    // Covers the case that the box opens after send() has returned. The limit of 20 s is longer
    // than the 10 s that the inner wait may take.
    while (whileOpen.isEmpty() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(stopStatus, 200);
    EXPECT_TRUE(whileOpen.contains("Stop")) << whileOpen.join(", ").toStdString();
}
