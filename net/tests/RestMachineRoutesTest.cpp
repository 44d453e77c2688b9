// The machine-control routes through curl: each body's checks and messages,
// the machine's refusals, and the command that reaches the machine
// afterwards; and stops that act at once whatever the GUI thread waits for.

#include "net/tests/RestFakeMachine.h"
#include "net/tests/RestTestSupport.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <QEventLoop>
#include <QTimer>

namespace {

// The server is granted this secret through PendantGrant and send() signs with the same one
// through MinuteAuth, so both ends of a request have to use this constant.
const QString Secret = QStringLiteral("pendant");

// A 300 x 300 mm machine with 100 mm of Z below its top: X and Y from 0 up,
// Z from -100 to 0 in machine coordinates.
class RestMachineRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // theApp outlives the fixture, so its two pointers are kept before they are aimed at the
        // fixture's own objects; TearDown puts them back before those objects are destroyed.
        savedPrefs = theApp.preferences;
        savedDevice = theApp.currentDevice;
        theApp.preferences = &prefs;
        GiveBenchTravel(device);
        // Index 0 lies inside the travel. Index 1 has an X of 1e30, which a float can hold but the
        // machine cannot reach, so it tests the travel check and not the number check. Index 2 is
        // the first one past the end.
        device.UserCoords = { UserCoord { "inside", 10, 20, -5, true, false },
            UserCoord { "far away", 1e30f, 20, 0, false, false } };
        theApp.currentDevice = &device;
        theApp.toolModel.Reset();
        theApp.toolModel.state().Clear();
        // The starting steps of 1 mm and 0.5 mm are what the tests expect to find again after a
        // refused jog or setting, so changing them here changes those expectations too.
        theApp.toolModel.settings().setXYJogDistance(1.0f, nullptr);
        theApp.toolModel.settings().setZJogDistance(0.5f, nullptr);
        // Type 0 behaves as mm/s: the cases that start from it read distances as millimetres and
        // quote 0.1 as the least speed.
        theApp.controlUnits.SetType(0);
        theApp.runType = 0;
    }
    // Units, run type and tool model live in the global theApp. Left as a test had them, they
    // would leak into the next test in the same process, for example as a job that still seems to
    // run.
    void TearDown() override
    {
        theApp.preferences = savedPrefs;
        theApp.currentDevice = savedDevice;
        theApp.toolModel.Reset();
        theApp.toolModel.state().Clear();
        theApp.controlUnits.SetType(0);
        theApp.runType = 0;
    }
    // Held: the GUI thread runs no command and no poll until the answer is in.
    CurlReply send(const RunningServer& server, const char* method, const char* path, const QByteArray& body,
        bool held = false)
    {
        // The flag is passed on inverted: a held request calls RunCurl with false. The
        // authorization header is made anew for each call, so a long table of cases does not reuse
        // an old one.
        return RunCurl({ "-X", method, "-H", MinuteAuth(Secret), "-H", "Content-Type: application/json",
                           "--data-binary", body, server.url(path) },
            !held);
    }

    // The fixture owns this object and the device below, while theApp holds plain pointers to them
    // between SetUp and TearDown.
    Preferences prefs;
    Preferences* savedPrefs = nullptr;
    UserDeviceDef device;
    UserDeviceDef* savedDevice = nullptr;
};

// The message is inserted without JSON escaping. The expected messages quote names with single
// quotes, as in 'axis'; a double quote or backslash in one would give text that is not valid JSON.
QString Error(const QString& message)
{
    return QStringLiteral(R"({"error":"%1"})").arg(message);
}

// Replies are compared byte for byte, so spacing and key order count here and in Error().
const QString Ok = R"({"status":"ok"})";

} // namespace

TEST_F(RestMachineRoutesTest, EachBodyIsCheckedBeforeItsCommandIsPosted)
{
    // Locals are destroyed in reverse order, so the bridge, declared first, outlives the server
    // that was given its address.
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    RunningServer server(
        RestServerKind::Pendant, &bridge, [](RestServer& s) { s.setAppAuths(PendantGrant(Secret)); });
    // The saved positions reach the server as a manager would connect them.
    QObject::connect(
        &bridge, &RestBridge::savedPositionsChanged, server.get(), &RestServer::onSavedPositionsChanged);
    struct Case
    {
        const char* method;
        const char* path;
        QByteArray body;
        // Copied to the fake machine before the poll. The same Z jog appears with false and then
        // true, giving 409 and then 200.
        bool z; // the machine can move Z
        int status;
        QString answer;
        // The exact calls in order; an empty list means that nothing may reach the machine. In a
        // goTo entry a dash stands for an axis that was absent or null, so x 10, y null, z -1
        // reads "goTo 10 - -1 2". The last number is 1 for machine coordinates and saved
        // positions, and 2 when no origin is given.
        QStringList calls;
    };
    // The rows share one server and one set of settings, so their order matters. The units rows
    // bracket the speed limits that follow them: the least speed of 0.1 mm/s is 6 mm/min, or
    // 0.2362 in/min, which is quoted rounded up as 0.237. So 0.236 in/min (5.994 mm/min) is
    // refused and 0.237 (6.020 mm/min) is taken. The value 1e39 is a valid JSON number but exceeds
    // the float range of about 3.4e38, hence "must be a finite number". An 'axes' that is not a
    // string, such as 5, acts like a missing one and gives -1.
    const QList<Case> cases {
        { "POST", "/api/jog", R"({"axis":"x+y-"})", true, 200, Ok, { "jogXY 1 -1" } },
        { "POST", "/api/jog", R"({"axis":"z-","distance":2})", false, 409, Error("the machine cannot move Z"),
            {} },
        { "POST", "/api/jog", R"({"axis":"z-","distance":2})", true, 200, Ok, { "jogZ -1" } },
        { "POST", "/api/jog", R"({"axis":"x+","distance":0})", true, 400,
            Error("'distance' must be a number greater than 0"), {} },
        { "POST", "/api/jog", R"({"axis":"x+","distance":"5"})", true, 400,
            Error("'distance' must be a number greater than 0"), {} },
        { "POST", "/api/jog", R"({"axis":"x+","distance":0.00001})", true, 400,
            Error("'distance' is too small to move the machine"), {} },
        // A jog line writes thousandths of a millimetre: this step would be a move of 0.
        { "POST", "/api/jog", R"({"axis":"x+","distance":0.0004})", true, 400,
            Error("'distance' is too small to move the machine"), {} },
        { "POST", "/api/jog", R"({"axis":"x+","distance":400})", true, 400,
            Error("'distance' is longer than the machine's travel (300.000 mm)"), {} },
        { "POST", "/api/jog", R"({"distance":1})", true, 400, Error("Missing 'axis' parameter"), {} },
        { "POST", "/api/jog", R"({"axis":"X+"})", true, 400, Error("Invalid 'axis' value"), {} },
        { "POST", "/api/jog", "not json", true, 400, Error("Missing 'axis' parameter"), {} },
        { "PUT", "/api/jog/settings", R"({"xy_distance":3,"z_speed":-1})", true, 400,
            Error("'z_speed' must be a number greater than 0"), {} },
        { "PUT", "/api/jog/settings", R"({"xy_speed":1e39})", true, 400,
            Error("'xy_speed' must be at most 99999"), {} },
        { "PUT", "/api/jog/settings", R"({"xy_distance":20000})", true, 400,
            Error("'xy_distance' must be between 0.01 and 10000"), {} },
        // Slower speeds would go out as F0.
        { "PUT", "/api/jog/settings", R"({"xy_speed":1e-30})", true, 400,
            Error("'xy_speed' must be at least 0.1"), {} },
        { "PUT", "/api/jog/settings", R"({"z_speed":0.099})", true, 400,
            Error("'z_speed' must be at least 0.1"), {} },
        { "PUT", "/api/jog/settings", R"({})", true, 400, Error("No jog settings given"), {} },
        // The least speed quoted is one that is taken.
        { "PUT", "/api/units", R"({"units":"in/min"})", true, 200, Ok, {} },
        { "PUT", "/api/jog/settings", R"({"xy_speed":0.236})", true, 400,
            Error("'xy_speed' must be at least 0.237"), {} },
        { "PUT", "/api/jog/settings", R"({"xy_speed":0.237})", true, 200, Ok, {} },
        { "PUT", "/api/units", R"({"units":"mm/min"})", true, 200, Ok, {} },
        { "PUT", "/api/jog/settings", R"({"z_speed":5.99})", true, 400, Error("'z_speed' must be at least 6"),
            {} },
        { "PUT", "/api/jog/settings", R"({"z_speed":6})", true, 200, Ok, {} },
        { "PUT", "/api/units", R"({"units":"mm/s"})", true, 200, Ok, {} },
        { "POST", "/api/home", R"({"axes":5})", true, 200, Ok, { "home -1" } },
        { "POST", "/api/home", R"({"axes":"y"})", true, 200, Ok, { "home 1" } },
        { "POST", "/api/home", R"({"axes":"xy"})", true, 400, Error("Invalid 'axes' value"), {} },
        { "POST", "/api/zero", R"({})", true, 200, Ok, { "zero -1" } },
        { "POST", "/api/zero", R"({"axes":"Z"})", true, 400, Error("Invalid 'axes' value"), {} },
        { "PUT", "/api/zero/edit", R"({"x":12,"z":-1.5})", true, 200, Ok,
            { "setWorkpieceZero 0 12", "setWorkpieceZero 2 -1.5" } },
        { "PUT", "/api/zero/edit", R"({"y":"abc"})", true, 400, Error("'y' must be a finite number"), {} },
        { "PUT", "/api/zero/edit", R"({"x":1e39})", true, 400, Error("'x' must be a finite number"), {} },
        { "PUT", "/api/zero/edit", R"({"x":-20})", true, 400,
            Error("'x' is outside the machine's travel (0.000 to 300.000 mm)"), {} },
        { "PUT", "/api/zero/edit", R"({})", true, 400, Error("At least one of 'x', 'y' and 'z' is needed"),
            {} },
        { "POST", "/api/goto", R"({"x":"abc","y":true})", true, 400, Error("'x' must be a finite number"),
            {} },
        { "POST", "/api/goto", R"({"x":[1],"z":{}})", true, 400, Error("'x' must be a finite number"), {} },
        { "POST", "/api/goto", R"({"x":-5000,"y":99999,"origin":"machine"})", true, 400,
            Error("'x' is outside the machine's travel (0.000 to 300.000 mm)"), {} },
        { "POST", "/api/goto", R"({"z":5,"origin":"machine"})", true, 400,
            Error("'z' is outside the machine's travel (-100.000 to 0.000 mm)"), {} },
        { "POST", "/api/goto", R"({"origin":"machine"})", true, 400,
            Error("At least one of 'x', 'y' and 'z' is needed"), {} },
        { "POST", "/api/goto", R"({"x":10,"y":null,"z":-1})", true, 200, Ok, { "goTo 10 - -1 2" } },
        { "POST", "/api/goto", R"({"x":300,"origin":"machine"})", true, 200, Ok, { "goTo 300 - - 1" } },
        { "POST", "/api/goto", R"({"x":10,"origin":"work"})", true, 400, Error("Invalid 'origin' value"),
            {} },
        { "POST", "/api/goto/saved/go", R"({"index":0.0})", true, 200, Ok, { "goTo 10 20 -5 1" } },
        { "POST", "/api/goto/saved/go", R"({"index":1})", true, 400,
            Error("'index' names a position outside the machine's travel"), {} },
        { "POST", "/api/goto/saved/go", R"({"index":1.5})", true, 400,
            Error("Missing or invalid 'index' parameter"), {} },
        { "POST", "/api/goto/saved/go", R"({"index":2})", true, 400,
            Error("Missing or invalid 'index' parameter"), {} },
        { "POST", "/api/goto/saved/add", R"({"x":1})", true, 400, Error("Missing 'name' parameter"), {} },
        { "POST", "/api/goto/saved/add", R"({"name":"n","x":1e39,"y":0})", true, 400,
            Error("'x' must be a finite number"), {} },
        { "POST", "/api/goto/saved/add", R"({"name":"n","x":1})", true, 400,
            Error("'y' must be a finite number"), {} },
        { "POST", "/api/goto/saved/add", R"({"name":"n","x":1,"y":2,"include_z":true})", true, 400,
            Error("'z' must be a finite number"), {} },
        { "PUT", "/api/spindle/speed", R"({"rpm":12000})", true, 200, Ok, {} },
        { "PUT", "/api/spindle/speed", R"({"rpm":-1})", true, 400,
            Error("Missing or invalid 'rpm' parameter"), {} },
        { "PUT", "/api/spindle/speed", R"({"rpm":100.5})", true, 400,
            Error("Missing or invalid 'rpm' parameter"), {} },
        { "PUT", "/api/spindle/speed", R"({"rpm":1e12})", true, 400,
            Error("Missing or invalid 'rpm' parameter"), {} },
        { "POST", "/api/override/speed", R"({"action":"increment_large"})", true, 200, Ok,
            { "overrideSpeed 2" } },
        { "POST", "/api/override/power", R"({"action":""})", true, 400, Error("Missing 'action' parameter"),
            {} },
        { "POST", "/api/override/power", R"({"action":"up"})", true, 400, Error("Invalid 'action' value"),
            {} },
        { "PUT", "/api/units", R"({"units":"IN/MIN"})", true, 400,
            Error("Invalid 'units' value. Must be 'mm/s', 'mm/min', 'in/s', or 'in/min'"), {} },
        { "PUT", "/api/units", R"({"units":5})", true, 400, Error("Missing 'units' parameter"), {} },
        { "POST", "/api/coolant/toggle", "", true, 200, Ok, { "toggleCoolant" } },
        { "POST", "/api/aux/stop", "", true, 200, Ok, { "auxStop" } },
        { "POST", "/api/job/pause", "", true, 409, Error("no job is running"), {} },
        { "POST", "/api/job/stop", "", true, 200, Ok, { "stop" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.method, c.path, c.body).toStdString());
        machine.calls.clear();
        machine.z = c.z;
        // The server checks against the last polled state, so the poll has to follow the change to
        // machine.z and precede the request.
        bridge.pollState();
        const CurlReply reply = send(server, c.method, c.path, c.body);
        // A 200 says that the command was posted, not that it has run. Running what is queued
        // before the comparison lets accepted commands show up, and would also expose a command
        // posted by a refused request.
        RunPostedCommands(bridge);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.answer.toUtf8());
        EXPECT_EQ(machine.calls, c.calls);
    }

    // What the accepted bodies changed besides the machine's calls.
    const ToolSettings& settings = theApp.toolModel.settings();
    // Set by the accepted Z jog with a distance of 2: a distance given in a jog becomes the kept
    // step.
    EXPECT_FLOAT_EQ(settings.zJogDistance(), 2.0f);
    EXPECT_FLOAT_EQ(settings.xyJogDistance(), 1.0f); // the refused jog settings changed nothing
    // The accepted 12000 has to survive the three refused speeds after it: -1, 100.5 and 1e12.
    EXPECT_FLOAT_EQ(settings.spindleSpeed(), 12000.0f);
    // Each add request in the table is refused, so the list still holds the two positions from
    // SetUp.
    EXPECT_EQ(device.UserCoords.size(), 2);
}

TEST_F(RestMachineRoutesTest, AMachineThatCannotTakeACommandNowSaysSo)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    RunningServer server(
        RestServerKind::Pendant, &bridge, [](RestServer& s) { s.setAppAuths(PendantGrant(Secret)); });
    struct Case
    {
        const char* name;
        // In the rows below a job runs only on a connected machine, so each refusal has one
        // possible reason.
        bool connected;
        bool job;
        const char* method;
        const char* path;
        QByteArray body;
        int status;
        QString answer;
        QStringList calls;
    };
    QObject::connect(
        &bridge, &RestBridge::savedPositionsChanged, server.get(), &RestServer::onSavedPositionsChanged);
    const QString running = Error("a job is running");
    const QString offline = Error("the machine is not connected");
    // With a job running, requests that would move the machine, change its zero or start another
    // job get 409, while pause, override and stop still go through with 200.
    const QList<Case> cases {
        { "jog in a job", true, true, "POST", "/api/jog", R"({"axis":"x+"})", 409, running, {} },
        { "home in a job", true, true, "POST", "/api/home", R"({})", 409, running, {} },
        { "zero in a job", true, true, "POST", "/api/zero", R"({})", 409, running, {} },
        { "work zero in a job", true, true, "PUT", "/api/zero/edit", R"({"x":1})", 409, running, {} },
        { "go to in a job", true, true, "POST", "/api/goto", R"({"x":1})", 409, running, {} },
        { "saved position in a job", true, true, "POST", "/api/goto/saved/go", R"({"index":0})", 409, running,
            {} },
        { "start in a job", true, true, "POST", "/api/job/start", "", 409, running, {} },
        { "pause in a job", true, true, "POST", "/api/job/pause", "", 200, Ok, { "pause" } },
        { "override in a job", true, true, "POST", "/api/override/speed", R"({"action":"reset"})", 200, Ok,
            { "overrideSpeed 0" } },
        { "stop in a job", true, true, "POST", "/api/job/stop", "", 200, Ok, { "stop" } },
        { "jog offline", false, false, "POST", "/api/jog", R"({"axis":"x+"})", 409, offline, {} },
        { "start offline", false, false, "POST", "/api/job/start", "", 409, offline, {} },
        { "coolant offline", false, false, "POST", "/api/coolant/toggle", "", 409, offline, {} },
        // A stop goes out whatever the last poll saw.
        { "stop offline", false, false, "POST", "/api/job/stop", "", 409, offline, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.connected = c.connected;
        // A job shows in two places, the machine's busy flag and theApp.runType. Both are set
        // together so that the poll sees a consistent picture, and both are set again in each row
        // because the previous one may have left a job running.
        machine.busy = c.job;
        theApp.runType = c.job ? 1 : 0;
        bridge.pollState();
        // Cleared after the poll, so the list holds just what the request itself caused.
        machine.calls.clear();
        const CurlReply reply = send(server, c.method, c.path, c.body);
        RunPostedCommands(bridge);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.answer.toUtf8());
        EXPECT_EQ(machine.calls, c.calls);
    }
}

// However the step reaches the machine (a distance, the kept step, units
// changed after the poll the server checked against), a jog longer than
// the travel moves nothing.
TEST_F(RestMachineRoutesTest, NoJogStepLongerThanTheTravelReachesTheMachine)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    RunningServer server(
        RestServerKind::Pendant, &bridge, [](RestServer& s) { s.setAppAuths(PendantGrant(Secret)); });
    struct Case
    {
        const char* name;
        QByteArray settings; // run and polled before the request
        // Opens the gap under test: the server still counts in millimetres when it checks the
        // request, but the GUI thread has switched to inches by the time the command runs.
        QByteArray units; // posted right before the request, run only after the server checked it
        const char* method;
        const char* path;
        QByteArray body;
        // The server's answer, given before the command runs. It can be 200 even where the GUI
        // thread then declines to act, so the calls and steps below have to be checked as well.
        int status;
        QString answer;
        QStringList calls;
        // The kept steps stay in millimetres whatever units are selected, so a jog of 11 in is
        // expected here as 11 x 25.4 = 279.4.
        float xyStep; // millimetres, after the request ran
        float zStep;
    };
    const QString tooLong = Error("'distance' is needed: the jog step is longer than the machine's travel "
                                  "(300.000 mm)");
    const QByteArray inches = R"({"units":"in/min"})";
    // The first two rows are stopped by the server: 5000 is over the 300 mm of X and Y, 150 over
    // the 100 mm of Z. The rows with inches pass the server and are decided when they run. 12 in
    // is 304.8 mm, so nothing moves and the step stays at 1; 11 in is 279.4 mm, so the jog runs
    // and its distance becomes the kept step. A step of 5000 in would be 127000 mm, so the setting
    // is dropped although its answer was 200.
    const QList<Case> cases {
        { "a kept step longer than the travel", R"({"xy_distance":5000})", "", "POST", "/api/jog",
            R"({"axis":"x+"})", 400, tooLong, {}, 5000.0f, 0.5f },
        { "a kept Z step longer than the travel", R"({"z_distance":150})", "", "POST", "/api/jog",
            R"({"axis":"z-"})", 400,
            Error("'distance' is needed: the jog step is longer than the machine's travel (100.000 mm)"), {},
            1.0f, 150.0f },
        { "a kept step within the travel", R"({"xy_distance":250})", "", "POST", "/api/jog",
            R"({"axis":"x+y-"})", 200, Ok, { "jogXY 1 -1" }, 250.0f, 0.5f },
        // Checked as 12 mm; run as 12 in.
        { "a distance in inches checked as millimetres", "", inches, "POST", "/api/jog",
            R"({"axis":"x+","distance":12})", 200, Ok, {}, 1.0f, 0.5f },
        { "a distance in inches within the travel", "", inches, "POST", "/api/jog",
            R"({"axis":"x+","distance":11})", 200, Ok, { "jogXY 1 0" }, 279.4f, 0.5f },
        // The kept step would be 127 m.
        { "a kept step in inches checked as millimetres", "", inches, "PUT", "/api/jog/settings",
            R"({"xy_distance":5000})", 200, Ok, {}, 1.0f, 0.5f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A row may leave inches selected or a changed step behind, so each one starts again from
        // millimetres and the SetUp steps.
        theApp.controlUnits.SetType(0);
        theApp.toolModel.settings().setXYJogDistance(1.0f, nullptr);
        theApp.toolModel.settings().setZJogDistance(0.5f, nullptr);
        if (!c.settings.isEmpty()) {
            ASSERT_EQ(send(server, "PUT", "/api/jog/settings", c.settings).status, 200);
            // The setting has to be applied before the poll below, or the server would check the
            // jog against the old step.
            RunPostedCommands(bridge);
        }
        // This is the state the server checks the request against. It comes after the settings and
        // before the units, which the server must not know about yet.
        bridge.pollState();
        machine.calls.clear();
        if (!c.units.isEmpty()) {
            // Held, so the change of units stays queued. Were it run and polled here, the server
            // would already check 12 as inches and refuse it, and the later check on the GUI
            // thread would go untested.
            ASSERT_EQ(send(server, "PUT", "/api/units", c.units, true).status, 200);
        }
        const CurlReply reply = send(server, c.method, c.path, c.body, true);
        // Now the queued change of units runs ahead of the request posted after it, which is then
        // judged in inches.
        RunPostedCommands(bridge);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.answer.toUtf8());
        EXPECT_EQ(machine.calls, c.calls);
        // A tolerance is used because the inch steps go through a float conversion.
        EXPECT_NEAR(theApp.toolModel.settings().xyJogDistance(), c.xyStep, 1e-3);
        EXPECT_NEAR(theApp.toolModel.settings().zJogDistance(), c.zStep, 1e-3);
    }
}

TEST_F(RestMachineRoutesTest, AJobThatStartedAfterThePollStillHoldsTheMove)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    RunningServer server(
        RestServerKind::Pendant, &bridge, [](RestServer& s) { s.setAppAuths(PendantGrant(Secret)); });
    // The snapshot is taken while the machine is idle, so the server has no reason to refuse the
    // move.
    bridge.pollState();
    // The server saw an idle machine; the GUI thread sees the job.
    machine.busy = true;
    theApp.runType = 1;
    // The server accepts by its older snapshot. The refusal has to come later, when the command
    // runs on the GUI thread, and shows in the empty call list rather than in the status.
    EXPECT_EQ(send(server, "POST", "/api/goto", R"({"x":5})").status, 200);
    RunPostedCommands(bridge);
    EXPECT_TRUE(machine.calls.isEmpty());
}

TEST_F(RestMachineRoutesTest, AStopActsWhileAnEarlierCommandWaitsForTheUser)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    RunningServer server(
        RestServerKind::Pendant, &bridge, [](RestServer& s) { s.setAppAuths(PendantGrant(Secret)); });
    bridge.pollState();
    // The jog opens a modal box, as the machine control's zero-distance
    // message does: an event loop of its own until the user answers.
    QStringList callsWhileOpen;
    // Stays at -1 if the stop request never returns, which the check for 0 or more at the end
    // catches.
    qint64 stopAnsweredMs = -1;
    // Runs inside the fake machine's jog, so the first command is still unfinished while
    // everything in here happens. The lambda refers to locals of this test and is removed before
    // they go away.
    machine.onJog = [&] {
        QEventLoop box;
        // A zero timer fires once box.exec() has started to handle events, so the requests are
        // sent with the box already open.
        QTimer::singleShot(0, &box, [&] {
            // Queued behind the open box, then overtaken by the stop: never run.
            EXPECT_EQ(send(server, "POST", "/api/jog", R"({"axis":"y+"})").status, 200);
            QElapsedTimer clock;
            clock.start();
            const CurlReply stop = send(server, "POST", "/api/job/stop", "");
            stopAnsweredMs = clock.elapsed();
            EXPECT_EQ(stop.status, 200);
            // Handling events here lets the stop run inside the nested loop. The limit keeps a
            // stop that does not come from hanging the test: the box still closes and the
            // comparisons fail instead.
            while (!machine.calls.contains("stop") && clock.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Copied before the box closes, which proves that the stop acted during the wait and
            // not after it.
            callsWhileOpen = machine.calls;
            box.quit();
        });
        box.exec();
    };
    EXPECT_EQ(send(server, "POST", "/api/jog", R"({"axis":"x+"})").status, 200);
    QElapsedTimer clock;
    clock.start();
    // The jog may open its box during send() or in this loop. While the box is open, the call that
    // opened it does not return, so the 15 s are checked only between such calls and the inner
    // limits bound the wait. The copied list is not empty even without a stop, since it holds the
    // first jog.
    while (callsWhileOpen.isEmpty() && clock.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Removed before the queue is run again, so that a leftover jog would show up as a call and
    // not open a second box.
    machine.onJog = nullptr;
    RunPostedCommands(bridge, 200);
    EXPECT_EQ(callsWhileOpen, (QStringList { "jogXY 1 0", "stop" }));
    // A stop held back until the box closed would never be answered: the
    // box waits for it, and the client gives up after 15 s.
    EXPECT_GE(stopAnsweredMs, 0);
    EXPECT_LT(stopAnsweredMs, 8000);
    // The comparison is repeated after the queue has had its chance to run: the y+ jog, though
    // answered with 200, must not appear as a third entry.
    EXPECT_EQ(machine.calls, (QStringList { "jogXY 1 0", "stop" }));
}

TEST_F(RestMachineRoutesTest, PauseAndResumeAlsoActWhileACommandWaits)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    RunningServer server(
        RestServerKind::Pendant, &bridge, [](RestServer& s) { s.setAppAuths(PendantGrant(Secret)); });
    // Pause is refused with 409 when no job is running, so the job has to be in place before the
    // poll. The coolant toggle is accepted during a job, which makes it usable as the command that
    // waits.
    machine.busy = true;
    theApp.runType = 1;
    bridge.pollState();
    QStringList callsWhileOpen;
    machine.onToggle = [&] {
        QEventLoop box;
        QTimer::singleShot(0, &box, [&] {
            EXPECT_EQ(send(server, "POST", "/api/job/pause", "").status, 200);
            // The answer may come before the command has run: the machine is
            // paused only once it has, so that the second press resumes.
            QElapsedTimer clock;
            clock.start();
            while (!machine.calls.contains("pause") && clock.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Set by hand, since pause and resume share one route and the paused state decides
            // which of them a press becomes.
            machine.paused = true;
            EXPECT_EQ(send(server, "POST", "/api/job/pause", "").status, 200);
            // Three calls are due by now: toggleCoolant, pause and resume. The clock is the one
            // started before the first wait, so the 20 s cover both waits together.
            while (machine.calls.size() < 3 && clock.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            callsWhileOpen = machine.calls;
            box.quit();
        });
        box.exec();
    };
    EXPECT_EQ(send(server, "POST", "/api/coolant/toggle", "").status, 200);
    QElapsedTimer clock;
    clock.start();
    while (callsWhileOpen.isEmpty() && clock.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    machine.onToggle = nullptr;
    // Taking a slice of the list rather than its first element means that an empty list after a
    // timeout fails the comparison instead of being read out of range.
    EXPECT_EQ(callsWhileOpen.mid(0, 1), QStringList { "toggleCoolant" });
    EXPECT_TRUE(callsWhileOpen.contains("pause"));
    EXPECT_TRUE(callsWhileOpen.contains("resume"));
}
