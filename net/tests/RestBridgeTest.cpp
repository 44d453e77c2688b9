// The bridge: its two rings and their consumer, the polling retains and the
// state documents of the poll, and what each command does.

#include "net/tests/RestFakeMachine.h"
#include "net/tests/RestTestSupport.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "core/tests/EventRecorder.h"

#include <QSignalSpy>

#include <thread>

namespace {

// Waits, without processing events on this (GUI) thread, until the test holds.
bool WaitWithoutEvents(const std::function<bool()>& done, int timeoutMs = 2000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QThread::msleep(2);
    }
    return true;
}

// The application context of one poll test; restored afterwards.
class RestPollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedPrefs = theApp.preferences;
        savedDevice = theApp.currentDevice;
        theApp.preferences = &prefs;
        theApp.currentDevice = nullptr;
        theApp.toolModel.Reset();
        theApp.toolModel.state().Clear();
        theApp.controlUnits.SetType(0);
        theApp.runType = 0;
    }
    void TearDown() override
    {
        theApp.preferences = savedPrefs;
        theApp.currentDevice = savedDevice;
        theApp.toolModel.Reset();
        theApp.toolModel.state().Clear();
        theApp.controlUnits.SetType(0);
        theApp.runType = 0;
    }
    // The documents of one poll, by signal.
    struct Poll
    {
        QJsonObject machine, workpiece, job, settings, overrides, aux, connection;
        QJsonArray saved;
        QStringList emitted;
    };
    Poll poll(RestBridge& bridge)
    {
        Poll result;
        QList<QMetaObject::Connection> connections {
            QObject::connect(&bridge, &RestBridge::positionChanged,
                [&](const QJsonObject& m, const QJsonObject& w) {
                    result.machine = m;
                    result.workpiece = w;
                    result.emitted << "position";
                }),
            QObject::connect(&bridge, &RestBridge::jobChanged,
                [&](const QJsonObject& o) {
                    result.job = o;
                    result.emitted << "job";
                }),
            QObject::connect(&bridge, &RestBridge::settingsChanged,
                [&](const QJsonObject& o) {
                    result.settings = o;
                    result.emitted << "settings";
                }),
            QObject::connect(&bridge, &RestBridge::overridesChanged,
                [&](const QJsonObject& o) {
                    result.overrides = o;
                    result.emitted << "overrides";
                }),
            QObject::connect(&bridge, &RestBridge::auxChanged,
                [&](const QJsonObject& o) {
                    result.aux = o;
                    result.emitted << "aux";
                }),
            QObject::connect(&bridge, &RestBridge::connectionChanged,
                [&](const QJsonObject& o) {
                    result.connection = o;
                    result.emitted << "connection";
                }),
            QObject::connect(&bridge, &RestBridge::savedPositionsChanged,
                [&](const QJsonArray& a) {
                    result.saved = a;
                    result.emitted << "saved";
                }),
        };
        bridge.pollState();
        for (const auto& connection : connections)
            QObject::disconnect(connection);
        return result;
    }

    Preferences prefs;
    Preferences* savedPrefs = nullptr;
    UserDeviceDef* savedDevice = nullptr;
};

const QStringList AllSeven { "position", "job", "settings", "overrides", "aux", "connection", "saved" };

} // namespace

TEST(RestBridgeRings, AStalledGuiThreadLetsSixtyFourSimpleCommandsQueue)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    // This thread is the GUI thread and processes no events until told.
    std::thread first([&] { bridge.postSimpleCommand(RestSimple::SpindleToggle {}); });
    first.join();
    ASSERT_TRUE(WaitWithoutEvents([&] { return bridge.queuedSimpleCommands() == 0; }));

    std::atomic<int> posted { 0 };
    std::thread filler([&] {
        for (int i = 0; i < RestBridge::SimpleRingSize; ++i) {
            bridge.postSimpleCommand(RestSimple::SpindleToggle {});
            ++posted;
        }
    });
    ASSERT_TRUE(WaitWithoutEvents([&] { return posted == RestBridge::SimpleRingSize; }));
    filler.join();
    EXPECT_EQ(bridge.queuedSimpleCommands(), 64);

    std::atomic<bool> lastReturned { false };
    std::thread last([&] {
        bridge.postSimpleCommand(RestSimple::SpindleToggle {});
        lastReturned = true;
    });
    QThread::msleep(300);
    EXPECT_FALSE(lastReturned);
    // A stop waits for no ring: it is queued at once, whatever fills them.
    std::thread stop([&] { bridge.postSimpleCommand(RestSimple::JobStop {}); });
    stop.join();
    EXPECT_TRUE(machine.calls.isEmpty());

    // The GUI thread runs again: the stop first, and after it nothing that
    // was queued before it; the toggle posted after the stop runs.
    QElapsedTimer clock;
    clock.start();
    while (!lastReturned && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    last.join();
    RunPostedCommands(bridge, 100);
    ASSERT_FALSE(machine.calls.isEmpty());
    EXPECT_EQ(machine.calls.count("stop"), 1);
    EXPECT_LE(machine.calls.count("toggleSpindle"), 2);
}

TEST(RestBridgeRings, ASimpleCommandOvertakesQueuedRecords)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    bridge.postCommand(RestCmd::Home { "x" });
    // The consumer now waits for this thread to run the first record.
    ASSERT_TRUE(WaitWithoutEvents([&] { return bridge.queuedCommands() == 0; }));
    bridge.postCommand(RestCmd::Zero { "y" });
    bridge.postCommand(RestCmd::Zero { "z" });
    bridge.postSimpleCommand(RestSimple::SpindleToggle {});
    RunPostedCommands(bridge);
    EXPECT_EQ(machine.calls, (QStringList { "home 0", "toggleSpindle", "zero 1", "zero 2" }));
}

TEST(RestBridgeRings, AStopDropsTheMovesQueuedBeforeItButNotTheSettings)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    theApp.toolModel.Reset();
    bridge.postCommand(RestCmd::Home { "x" });
    ASSERT_TRUE(WaitWithoutEvents([&] { return bridge.queuedCommands() == 0; }));
    bridge.postCommand(RestCmd::GoTo { 1, 2, std::nullopt, "workpiece" });
    bridge.postCommand(RestCmd::JogSettings { 3.0f, std::nullopt, std::nullopt, std::nullopt });
    bridge.postCommand(RestCmd::CoolantToggle {});
    bridge.postSimpleCommand(RestSimple::JobStart {});
    bridge.postSimpleCommand(RestSimple::JogStop {});
    bridge.postCommand(RestCmd::Zero { "z" });
    RunPostedCommands(bridge);
    // The home was taken before the stop: it ran first, or, when the stop
    // reached the GUI thread before it, the stop dropped it. Only the later
    // zero moves after the stop.
    if (machine.calls.value(0) == QLatin1String("stop"))
        EXPECT_EQ(machine.calls, (QStringList { "stop", "zero 2" }));
    else
        EXPECT_EQ(machine.calls, (QStringList { "home 0", "stop", "zero 2" }));
    EXPECT_FLOAT_EQ(theApp.toolModel.settings().xyJogDistance(), 3.0f);
    theApp.toolModel.Reset();
}

TEST(RestBridgeRings, DestroyingTheBridgeDropsWhatIsStillQueued)
{
    auto bridge = std::make_unique<RestBridge>();
    FakeMachine& machine = InstallFakeMachine(*bridge);
    for (int i = 0; i < 10; ++i)
        bridge->postCommand(RestCmd::Home { "all" });
    ASSERT_TRUE(WaitWithoutEvents([&] { return bridge->queuedCommands() == 9; }));
    QStringList* calls = &machine.calls;
    EXPECT_TRUE(calls->isEmpty());
    QElapsedTimer clock;
    clock.start();
    bridge.reset(); // the consumer waits for this thread; it must give up
    EXPECT_LT(clock.elapsed(), 1000);
    QCoreApplication::processEvents();
}

TEST_F(RestPollTest, RetainsStartAndStopThePoll)
{
    RestBridge bridge;
    InstallFakeMachine(bridge);
    QStringList emitted;
    for (auto signal : { &RestBridge::settingsChanged, &RestBridge::overridesChanged, &RestBridge::auxChanged,
             &RestBridge::connectionChanged, &RestBridge::jobChanged })
        QObject::connect(&bridge, signal, [&] { emitted << "doc"; });
    QObject::connect(&bridge, &RestBridge::positionChanged, [&] { emitted << "doc"; });
    QObject::connect(&bridge, &RestBridge::savedPositionsChanged, [&] { emitted << "doc"; });

    // The first retain polls at once: every document is new.
    bridge.retainPolling();
    EXPECT_TRUE(bridge.isPolling());
    EXPECT_EQ(emitted.size(), 7);
    bridge.retainPolling();
    EXPECT_EQ(emitted.size(), 7);

    bridge.releasePolling();
    EXPECT_TRUE(bridge.isPolling());
    bridge.releasePolling();
    EXPECT_FALSE(bridge.isPolling());
    {
        LogCapture log;
        bridge.releasePolling();
        EXPECT_EQ(log.lines(),
            QStringList { "RestBridge::releasePolling: retain count already 0 — extra release ignored" });
    }
    EXPECT_FALSE(bridge.isPolling());

    // The caches were emptied: a new first poll sends everything again.
    emitted.clear();
    bridge.retainPolling();
    EXPECT_EQ(emitted.size(), 7);
    // The timer polls every half second.
    emitted.clear();
    QSignalSpy job(&bridge, &RestBridge::jobChanged);
    EXPECT_TRUE(job.wait(1500));
    bridge.releasePolling();
}

TEST_F(RestPollTest, WithoutDeviceProtocolOrMachineControl)
{
    RestBridge bridge; // no machine installed
    const Poll first = poll(bridge);
    EXPECT_EQ(first.emitted, AllSeven);
    // The tool state's initial position.
    EXPECT_EQ(first.machine, (QJsonObject { { "x", 0 }, { "y", 0 }, { "z", 0 } }));
    EXPECT_EQ(first.job, (QJsonObject { { "state", "idle" } }));
    EXPECT_EQ(first.overrides, (QJsonObject { { "speed_percent", 100 }, { "power_percent", 100 } }));
    EXPECT_EQ(first.aux,
        (QJsonObject { { "spindle_on", false }, { "spindle_rpm", 0 }, { "coolant_on", false },
            { "vacuum_on", false } }));
    EXPECT_EQ(first.connection,
        (QJsonObject { { "connected", false }, { "device_name", "" }, { "supports_z", false },
            { "supports_overrides", false } }));
    EXPECT_EQ(first.saved, QJsonArray {});
    // Nothing changed: only position and job again.
    EXPECT_EQ(poll(bridge).emitted, (QStringList { "position", "job" }));

    // A machine object that says there is no protocol counts the same.
    FakeMachine& machine = InstallFakeMachine(bridge);
    machine.protocol = false;
    machine.control = false;
    machine.speed = 150;
    EXPECT_EQ(poll(bridge).emitted, (QStringList { "position", "job" }));
}

TEST_F(RestPollTest, TheJobDocument)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    struct Case
    {
        const char* name;
        bool busy, paused;
        float progress;
        int runType;
        QJsonObject job;
    };
    const Case cases[] = {
        { "idle", false, false, 0.5f, 1, { { "state", "idle" } } },
        { "paused", true, true, 0.4567f, 1,
            { { "state", "paused" }, { "run_type", "job" }, { "progress", 45.7 } } },
        { "no progress", true, false, -1.0f, 2, { { "state", "running" }, { "run_type", "frame" } } },
        { "starting", true, false, 0.0f, 3,
            { { "state", "running" }, { "run_type", "oframe" }, { "progress", 0 } } },
        { "other run type", true, false, 1.0f, 0, { { "state", "running" }, { "progress", 100 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.busy = c.busy;
        machine.paused = c.paused;
        machine.progress = c.progress;
        theApp.runType = c.runType;
        EXPECT_EQ(poll(bridge).job, c.job);
    }
    // The first idle poll after a run clears the run type it left.
    theApp.runType = 1;
    machine.busy = false;
    poll(bridge);
    EXPECT_EQ(theApp.runType, 0);
    theApp.runType = 2; // a run started since: left alone while idle
    poll(bridge);
    EXPECT_EQ(theApp.runType, 2);
}

TEST_F(RestPollTest, TheOtherDocuments)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    machine.overrides = true;
    machine.speed = 120;
    machine.power = 80;
    UserDeviceDef device;
    device.DisplayName = QStringLiteral("Router");
    device.Settings.insert("ControlUnits", 3);
    device.UserCoords = { { "Corner", 1.25f, 2.5f, -3.1234567f, true, false } };
    theApp.currentDevice = &device;
    theApp.controlUnits.SetType(3);
    ToolSettings& settings = theApp.toolModel.settings();
    settings.setXYJogSpeed(25.0f, nullptr);
    settings.setZJogSpeed(5.0f, nullptr);
    settings.setXYJogDistance(25.4f, nullptr);
    settings.setZJogDistance(1.0f, nullptr);
    settings.setSpindleSpeed(12000.9f, nullptr);
    theApp.toolModel.state().UpdatePosition(AxisPosition(1.0000004f, -2.5f, 3.25f), 1, nullptr);

    const Poll first = poll(bridge);
    EXPECT_EQ(first.machine, (QJsonObject { { "x", 1.0 }, { "y", -2.5 }, { "z", 3.25 } }));
    EXPECT_EQ(first.settings,
        (QJsonObject { { "xy_distance", 1.0 }, { "z_distance", 0.03937 }, { "xy_speed", 59.055 },
            { "z_speed", 11.811 }, { "units", "in/min" }, { "distance_units", "in" } }));
    EXPECT_EQ(first.overrides, (QJsonObject { { "speed_percent", 120 }, { "power_percent", 80 } }));
    EXPECT_EQ(first.aux.value("spindle_rpm"), 12000);
    EXPECT_EQ(first.connection,
        (QJsonObject { { "connected", true }, { "device_name", "Router" }, { "supports_z", true },
            { "supports_overrides", true } }));
    EXPECT_EQ(first.saved,
        (QJsonArray { QJsonObject { { "index", 0 }, { "name", "Corner" }, { "x", 1.25 }, { "y", 2.5 },
            { "z", -3.123457 }, { "include_z", true }, { "workpiece", false } } }));

    // Fast jog reports no speed.
    settings.setFastJog(true, nullptr);
    EXPECT_EQ(poll(bridge).settings.value("xy_speed"), 0);
    settings.setFastJog(false, nullptr);

    struct Units
    {
        int type;
        const char* units;
        const char* distance;
    };
    for (const Units& u : { Units { 0, "mm/s", "mm" }, Units { 1, "mm/min", "mm" }, Units { 2, "in/s", "in" },
             Units { 4, "mm/s", "in" }, Units { 5, "mm/min", "in" } }) {
        SCOPED_TRACE(u.type);
        device.Settings.insert("ControlUnits", u.type);
        const Poll p = poll(bridge);
        EXPECT_EQ(p.settings.value("units"), u.units);
        EXPECT_EQ(p.settings.value("distance_units"), u.distance);
    }

    // Without preferences there is no settings document.
    theApp.preferences = nullptr;
    device.Settings.insert("ControlUnits", 1);
    EXPECT_FALSE(poll(bridge).emitted.contains("settings"));
}

TEST_F(RestPollTest, CommandsChangeTheToolSettingsInControlUnits)
{
    ScopedEventRecorder events;
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    UserDeviceDef device;
    theApp.currentDevice = &device;
    theApp.controlUnits.SetType(2); // inches
    ToolSettings& settings = theApp.toolModel.settings();

    bridge.execute(RestCmd::JogSettings { 1.0f, std::nullopt, 2.0f, std::nullopt });
    EXPECT_FLOAT_EQ(settings.xyJogDistance(), 25.4f);
    EXPECT_FLOAT_EQ(settings.xyJogSpeed(), 50.8f);

    // A jog with a distance keeps it as the new step.
    bridge.execute(RestCmd::Jog { "z-", 0.5f });
    EXPECT_FLOAT_EQ(settings.zJogDistance(), 12.7f);
    EXPECT_EQ(machine.calls, QStringList { "jogZ -1" });

    bridge.execute(RestCmd::SpindleSpeed { 9000 });
    EXPECT_EQ(settings.spindleSpeed(), 9000.0f);

    bridge.execute(RestCmd::AddSavedPosition { "Park", 1, 2, 3, true, false });
    ASSERT_EQ(device.UserCoords.size(), 1);
    EXPECT_EQ(device.UserCoords[0], (UserCoord { "Park", 1, 2, 3, true, false }));

    events.received.clear();
    bridge.execute(RestCmd::SetUnits { "in/min" });
    EXPECT_EQ(theApp.controlUnits.type, 3);
    EXPECT_EQ(device.Settings.value("ControlUnits").toInt(), 3);
    EXPECT_EQ(events.types(),
        (QList<int> { LE_CONTROL_UNITS_CHANGED, LE_UNITS_CHANGED, LE_REDRAW, LE_TOOL_SETTINGS_CHANGED }));
    bridge.execute(RestCmd::SetUnits { "IN/MIN" });
    EXPECT_EQ(theApp.controlUnits.type, 3);
    EXPECT_EQ(events.types().size(), 4);
}

TEST_F(RestPollTest, CommandsThatCannotRunNowDoNothing)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    QSignalSpy start(&bridge, &RestBridge::startJobFromRest);
    struct Case
    {
        const char* name;
        bool connected, busy, paused, control, z;
        std::variant<RestSimpleCommand, RestCommand> command;
        QStringList calls;
        int starts = 0;
        bool zeroStep = false;
    };
    const QList<Case> cases {
        { "stop", true, true, false, true, true, RestSimple::JobStop {}, { "stop" } },
        { "stop, not connected", false, true, false, true, true, RestSimple::JobStop {}, {} },
        { "pause", true, true, false, true, true, RestSimple::JobPause {}, { "pause" } },
        { "resume", true, true, true, true, true, RestSimple::JobPause {}, { "resume" } },
        { "pause while idle", true, false, false, true, true, RestSimple::JobPause {}, {} },
        { "start", true, false, false, true, true, RestSimple::JobStart {}, {}, 1 },
        { "start while busy", true, true, false, true, true, RestSimple::JobStart {}, {} },
        { "start, not connected", false, false, false, true, true, RestSimple::JobStart {}, {} },
        { "jog stop", true, true, false, false, true, RestSimple::JogStop {}, { "stop" } },
        { "spindle", false, false, false, true, true, RestSimple::SpindleToggle {}, { "toggleSpindle" } },
        { "spindle, no control", true, false, false, false, true, RestSimple::SpindleToggle {}, {} },
        { "aux stop", true, false, false, true, true, RestSimple::AuxStop {}, { "auxStop" } },
        { "diagonal jog", true, false, false, true, true, RestCmd::Jog { "x+y-", 0 }, { "jogXY 1 -1" } },
        // Would only ask the user about a zero distance, on the computer.
        { "jog of a zero step", true, false, false, true, true, RestCmd::Jog { "x+", 0 }, {}, 0, true },
        { "jog y", true, false, false, true, true, RestCmd::Jog { "y+", 0 }, { "jogXY 0 1" } },
        { "jog z up", true, false, false, true, true, RestCmd::Jog { "z+", 0 }, { "jogZ 1" } },
        { "jog z without z", true, false, false, true, false, RestCmd::Jog { "z-", 2 }, {} },
        { "jog, not connected", false, false, false, true, true, RestCmd::Jog { "x+", 0 }, {} },
        { "jog, no control", true, false, false, false, true, RestCmd::Jog { "x+", 0 }, {} },
        { "home all", true, false, false, true, true, RestCmd::Home { "all" }, { "home -1" } },
        { "zero z", true, false, false, true, true, RestCmd::Zero { "z" }, { "zero 2" } },
        { "zero edit", true, false, false, true, true, RestCmd::ZeroEdit { 1, std::nullopt, 0 },
            { "setWorkpieceZero 0 1", "setWorkpieceZero 2 0" } },
        { "go to machine", true, false, false, true, true, RestCmd::GoTo { 5, std::nullopt, 1, "machine" },
            { "goTo 5 - 1 1" } },
        { "go to workpiece", true, false, false, true, true,
            RestCmd::GoTo { std::nullopt, 2, std::nullopt, "workpiece" }, { "goTo - 2 - 2" } },
        { "coolant", true, false, false, true, true, RestCmd::CoolantToggle {}, { "toggleCoolant" } },
        { "vacuum, no control", true, false, false, false, true, RestCmd::VacuumToggle {}, {} },
        { "speed large", true, false, false, true, true, RestCmd::SpeedOverride { "increment_large" },
            { "overrideSpeed 2" } },
        { "power reset", true, false, false, true, true, RestCmd::PowerOverride { "reset" },
            { "overridePower 0" } },
        { "power decrement", true, false, false, true, true, RestCmd::PowerOverride { "decrement" },
            { "overridePower -1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.calls.clear();
        machine.connected = c.connected;
        machine.busy = c.busy;
        machine.paused = c.paused;
        machine.control = c.control;
        machine.z = c.z;
        theApp.toolModel.settings().setXYJogDistance(c.zeroStep ? 0.0f : 1.0f, nullptr);
        theApp.toolModel.settings().setZJogDistance(1.0f, nullptr);
        start.clear();
        std::visit([&](const auto& command) { bridge.execute(command); }, c.command);
        EXPECT_EQ(machine.calls, c.calls);
        EXPECT_EQ(start.size(), c.starts);
    }
}

TEST_F(RestPollTest, AGoToSavedPositionChecksTheListWhenItRuns)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    UserDeviceDef device;
    device.UserCoords = { { "A", 1, 2, 3, false, true }, { "B", 4, 5, 6, true, false } };
    theApp.currentDevice = &device;
    bridge.execute(RestCmd::GoToSaved { 0 });
    bridge.execute(RestCmd::GoToSaved { 1 });
    bridge.execute(RestCmd::GoToSaved { 2 });
    theApp.currentDevice = nullptr;
    bridge.execute(RestCmd::GoToSaved { 0 });
    EXPECT_EQ(machine.calls, (QStringList { "goTo 1 2 - 2", "goTo 4 5 6 1" }));
}
