// The REST managers against fake servers: thread and port handling, the
// per-device port choice, the firewall question and the firewall commands.

#include "core/tests/EventRecorder.h"
#include "net/rest/AppApiManager.h"
#include "net/rest/FindFreeTcpPort.h"
#include "net/rest/PendantApiManager.h"
#include "net/rest/PerDeviceAppApiManager.h"
#include "net/rest/RestBridge.h"
#include "net/rest/RestFirewall.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMutex>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// What the fake servers of one test saw; written on the server threads.
struct ServerLog
{
    // Held by listen, close and the destructor of FakeServer, which change the fields on the
    // server thread. The tests read them without the lock, once start or stop has returned.
    QMutex mutex;
    // One entry per listen call in call order, refused calls included, because the port is
    // appended before failWith is looked at.
    QList<int> listened;
    int closed = 0;
    int destroyed = 0;
    // One entry per listen call, the secrets of its grants joined with commas. A server without
    // grants adds an empty string, so the entries still line up with listened.
    QStringList secrets;
    QList<bool> network;
    bool listenedOnGuiThread = false;
    QString failWith; // listen fails with this reason when set
    // Does not own the server and is not reset when the server is destroyed, so it may be followed
    // only while the manager still runs that server.
    std::atomic<RestServer*> last { nullptr };
};

// Records what the manager asks for and opens no socket, so a test can start it on a fixed port
// such as 19521 whatever else runs on the machine.
class FakeServer : public RestServer
{
public:
    // The parameter has the same name as the member: in log(log) the outer name is the member and
    // the inner one the parameter. The log must outlive the server, which writes to it in its
    // destructor.
    FakeServer(RestServerKind kind, RestBridge* bridge, ServerLog& log)
        : RestServer(kind, bridge)
        , log(log)
    {
    }
    ~FakeServer() override
    {
        // Counted apart from close, so a test can tell a server that was closed and freed from one
        // that was freed without having listened.
        QMutexLocker lock(&log.mutex);
        ++log.destroyed;
    }
    bool listen(int port, QString* reason) override
    {
        QMutexLocker lock(&log.mutex);
        log.listened << port;
        // The factory passes in just a kind and a bridge, so the grants and the network flag are
        // set after construction. Reading them here shows what was in place at the moment the port
        // would open.
        QStringList secrets;
        for (const RestAppGrant& grant : appAuths())
            secrets << grant.secret;
        log.secrets << secrets.join(u',');
        log.network << networkAccess();
        // The application object lives on the GUI thread. The flag is not set back, so one call on
        // the wrong thread stays visible for the rest of the test.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            log.listenedOnGuiThread = true;
        if (!log.failWith.isEmpty()) {
            *reason = log.failWith;
            return false;
        }
        return true;
    }
    void close() override
    {
        QMutexLocker lock(&log.mutex);
        ++log.closed;
    }
    // The successive servers of a test share the fixture's log, so the counts add up over
    // restarts.
    ServerLog& log;
};

// Swaps the server factory and two application pointers for the length of a test. The managers are
// locals of the test bodies, so they are gone before TearDown puts the globals back.
class RestManagersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda captures the fixture, so TearDown has to take it out again before the fixture
        // is destroyed.
        SetRestServerFactory([this](RestServerKind kind, RestBridge* bridge) {
            auto server = std::make_unique<FakeServer>(kind, bridge, log);
            // The plain pointer is taken before the move below, which leaves server empty.
            log.last = server.get();
            return std::unique_ptr<RestServer>(std::move(server));
        });
        savedPrefs = theApp.preferences;
        savedDevice = theApp.currentDevice;
        theApp.preferences = &prefs;
        theApp.currentDevice = nullptr;
    }
    void TearDown() override
    {
        SetRestServerFactory(nullptr);
        theApp.preferences = savedPrefs;
        theApp.currentDevice = savedDevice;
        // The entries point to devices on the test body's stack, which no longer exist here. The
        // list is emptied before prefs itself is destroyed.
        prefs.DeviceList.clear();
    }

    ServerLog log;
    RestBridge bridge;
    Preferences prefs;
    Preferences* savedPrefs = nullptr;
    UserDeviceDef* savedDevice = nullptr;
};

} // namespace

TEST_F(RestManagersTest, StartRunsTheServerOnItsOwnThreadAndStopFreesIt)
{
    AppApiManager manager(&bridge, nullptr);
    QSignalSpy failed(&manager, &RestApiManagerBase::startFailed);
    // Before the first start there is no port to report, hence 0.
    EXPECT_EQ(manager.currentPort(), 0);
    ASSERT_TRUE(manager.start(AppApiManager::DefaultPort));
    EXPECT_TRUE(manager.isRunning());
    EXPECT_EQ(manager.currentPort(), 19521);
    EXPECT_EQ(log.listened, QList<int> { 19521 });
    EXPECT_FALSE(log.listenedOnGuiThread);
    EXPECT_EQ(log.last.load()->bridge(), &bridge);
    EXPECT_EQ(log.last.load()->kind(), RestServerKind::AppApi);

    // A second start replaces the server: the first one is closed first.
    ASSERT_TRUE(manager.start(19600));
    // Both counts belong to the server on 19521. The one on 19600 is running and has added nothing
    // to them yet.
    EXPECT_EQ(log.closed, 1);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(manager.currentPort(), 19600);

    manager.stop();
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(log.closed, 2);
    EXPECT_EQ(log.destroyed, 2);
    manager.stop(); // nothing left to stop
    EXPECT_EQ(log.closed, 2);
    // Replacing a server and stopping one are not failed starts, so the signal stays silent
    // through the whole sequence.
    EXPECT_TRUE(failed.isEmpty());
}

TEST_F(RestManagersTest, AServerThatCannotStartIsReportedAndLeftStopped)
{
    PendantApiManager manager(&bridge, nullptr);
    QSignalSpy failed(&manager, &RestApiManagerBase::startFailed);

    log.failWith = QStringLiteral("The address is protected");
    EXPECT_FALSE(manager.start(20001));
    ASSERT_EQ(failed.size(), 1);
    // Whatever the cause, the user-facing reason names the port.
    EXPECT_EQ(failed.at(0).at(0).toString(),
        QStringLiteral("Port 20001 is already in use. The REST API could not be started."));
    EXPECT_FALSE(manager.isRunning());
    // The port asked for is kept after the failure, so currentPort does not tell whether a server
    // runs; isRunning does.
    EXPECT_EQ(manager.currentPort(), 20001);
    // A server whose listen returned false is freed without a close call, hence one destroyed and
    // none closed.
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(log.closed, 0);

    // No server of this kind in the program at all.
    SetRestServerFactory(nullptr);
    EXPECT_FALSE(manager.start(20002));
    ASSERT_EQ(failed.size(), 2);
    // With no server created there is no port conflict to report, so this reason is passed on as
    // it is instead of the text that names the port.
    EXPECT_EQ(failed.at(1).at(0).toString(), QStringLiteral("no REST server in this build"));
    EXPECT_FALSE(manager.isRunning());
}

TEST_F(RestManagersTest, TheServersNotificationsArriveOnTheManagersThread)
{
    PerDeviceAppApiManager manager(&bridge, nullptr);
    ASSERT_TRUE(manager.start(20005));
    QSignalSpy connected(&manager, &RestApiManagerBase::appConnected);
    QSignalSpy standby(&manager, &RestApiManagerBase::standbyRequested);
    QSignalSpy bind(&manager, &RestApiManagerBase::bindRequested);
    QThread* seenOn = nullptr;
    QObject::connect(&manager, &RestApiManagerBase::standbyRequested, &manager,
        [&] { seenOn = QThread::currentThread(); });

    RestServer* server = log.last;
    const QSet<QString> caps { QStringLiteral("jobs"), QStringLiteral("files") };
    // With the server as context the lambda runs on the server's thread, so the signals start
    // where a real server would emit them. It captures by value because the test goes on without
    // waiting for it.
    QMetaObject::invokeMethod(server, [server, caps] {
        emit server->appConnected(QStringLiteral("Phone"), QStringLiteral("s3cr3t"), caps);
        emit server->standbyRequested();
        emit server->bindRequested(QStringLiteral("pend"), QStringLiteral("http://10.0.0.2:20000/pair"));
    });
    // Waiting runs the event loop, which the queued signals need to arrive. bindRequested is
    // emitted last, so once it is here the two before it have been delivered as well and can be
    // checked without another wait.
    ASSERT_TRUE(bind.wait(2000));
    ASSERT_EQ(connected.size(), 1);
    EXPECT_EQ(connected.at(0).at(0).toString(), QStringLiteral("Phone"));
    EXPECT_EQ(connected.at(0).at(1).toString(), QStringLiteral("s3cr3t"));
    EXPECT_EQ(connected.at(0).at(2).value<QSet<QString>>(), caps);
    EXPECT_EQ(standby.size(), 1);
    EXPECT_EQ(seenOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(bind.at(0).at(1).toString(), QStringLiteral("http://10.0.0.2:20000/pair"));
}

TEST_F(RestManagersTest, ThePendantServerGetsTheCurrentDevicesPhones)
{
    PendantApiManager manager(&bridge, nullptr);
    UserDeviceDef device;
    manager.start(20010); // no device
    theApp.currentDevice = &device;
    manager.start(20010); // no phone paired
    // Builds pairings that differ just in their secret, the one part the log keeps.
    const auto phone = [](const char* secret) {
        return RestAppAuth { QString::fromLatin1(secret), QStringLiteral("Pendant"), QDateTime(),
            RestAppAuth::PendantCapabilities(), QString() };
    };
    device.RestPendantAuths = { phone("first-phone"), phone("second-phone") };
    manager.start(20010);
    // The three starts give three entries: no device and no paired phone both leave the list of
    // secrets empty, and two phones are joined in the order of the device's list.
    EXPECT_EQ(
        log.secrets, (QStringList { QString(), QString(), QStringLiteral("first-phone,second-phone") }));
}

TEST_F(RestManagersTest, ThePendantRunsOnTheNetworkExactlyWhileTheDeviceHasItOn)
{
    PendantApiManager manager(&bridge, nullptr);
    EXPECT_FALSE(manager.restartForDevice()); // no device
    UserDeviceDef device;
    theApp.currentDevice = &device;
    EXPECT_FALSE(manager.restartForDevice()); // pendant off
    // Both refusals come before a server is asked to listen.
    EXPECT_TRUE(log.listened.isEmpty());

    UserDeviceDef other;
    // Takes the first port of the device range, so the search for the pendant's port has to end at
    // 20001 or later.
    other.RestAppApiPort = 20000;
    prefs.DeviceList = { &other, &device };
    device.RestPendantEnabled = true;
    device.RestPendantAuths = { { QStringLiteral("pendant-secret"), QStringLiteral("Pendant"), QDateTime(),
        RestAppAuth::PendantCapabilities(), QString() } };
    ASSERT_TRUE(manager.restartForDevice());
    // The exact port depends on what is in use on the machine, so the test checks the range and
    // then compares with the value stored in the device.
    const int chosen = device.RestPendantPort;
    EXPECT_GE(chosen, 20001);
    EXPECT_LT(chosen, 20100);
    ASSERT_TRUE(manager.restartForDevice());
    EXPECT_EQ(log.listened, (QList<int> { chosen, chosen }));
    // The pendant server gets network access although this test does not touch
    // prefs.RestAllowNetwork.
    EXPECT_EQ(log.network, (QList<bool> { true, true }));
    EXPECT_EQ(log.secrets.value(0), QStringLiteral("pendant-secret"));

    device.RestPendantEnabled = false;
    // Turning the pendant off makes the same call stop the running server. The result is false
    // because nothing runs afterwards.
    EXPECT_FALSE(manager.restartForDevice());
    EXPECT_FALSE(manager.isRunning());
}

TEST_F(RestManagersTest, TheDevicesApiRunsOnlyWhileTheCurrentDeviceHasItEnabled)
{
    PerDeviceAppApiManager manager(&bridge, nullptr);
    EXPECT_FALSE(manager.restartForDevice()); // no device
    UserDeviceDef device;
    theApp.currentDevice = &device;
    EXPECT_FALSE(manager.restartForDevice()); // API off
    EXPECT_TRUE(log.listened.isEmpty());
    EXPECT_EQ(device.RestAppApiPort, 0);

    // First time on: a port no other profile uses is chosen and kept.
    UserDeviceDef other;
    other.RestAppApiPort = 20000;
    // Both ports of another profile count as taken: 20000 for its API and 20001 for its pendant,
    // which leaves 20002 as the first candidate.
    other.RestPendantPort = 20001;
    prefs.DeviceList = { &other, &device };
    device.RestAppApiEnabled = true;
    ASSERT_TRUE(manager.restartForDevice());
    EXPECT_GE(device.RestAppApiPort, 20002);
    EXPECT_LT(device.RestAppApiPort, 20100);
    const int chosen = device.RestAppApiPort;
    EXPECT_EQ(log.listened, QList<int> { chosen });

    // Later restarts keep the port.
    ASSERT_TRUE(manager.restartForDevice());
    EXPECT_EQ(log.listened, (QList<int> { chosen, chosen }));
    EXPECT_EQ(log.closed, 1);

    // A device without the API: the previous device's server stops.
    UserDeviceDef plain;
    theApp.currentDevice = &plain;
    EXPECT_FALSE(manager.restartForDevice());
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(log.closed, 2);
}

TEST(FindFreeTcpPort, SkipsPortsOfProfilesAndPortsInUse)
{
    // A port something listens on, and the two after it.
    QTcpServer busy;
    // Port 0 lets the system pick a free port, which the test then uses as the start of its range.
    ASSERT_TRUE(busy.listen(QHostAddress::LocalHost, 0));
    const int base = busy.serverPort();
    // The test goes up to base + 2, which has to stay a valid port: the highest base let through
    // is 65532, giving 65534.
    ASSERT_LT(base, 65533);

    UserDeviceDef profile;
    profile.RestPendantPort = base + 1;
    // Of the three candidates, base is held by the socket and base + 1 by the profile, so base + 2
    // is left. The null entry in the list is skipped.
    EXPECT_EQ(FindFreeTcpPort(base, 3, { &profile, nullptr }), base + 2);
    // Nothing free in the range: the start port.
    EXPECT_EQ(FindFreeTcpPort(base, 2, { &profile }), base);
    // Moves the taken port from the pendant field to the API field. If that field were not looked
    // at, base + 1 would come back instead of base.
    profile.RestPendantPort = 0;
    profile.RestAppApiPort = base + 1;
    EXPECT_EQ(FindFreeTcpPort(base, 2, { &profile }), base);
    EXPECT_EQ(FindFreeTcpPort(base, 0, {}), base);
}

TEST_F(RestManagersTest, TheFirewallQuestionIsAskedOncePerRunWhenItApplies)
{
    ScopedEventRecorder events;
    struct Case
    {
        const char* name;
        bool allowNetwork;
        bool ruleExists;
        bool declined;
        // What the question returns: 0 when the rule was added, 1 when the user declined, 2 when
        // adding failed. Only 1 is remembered in the preferences.
        int answer;
        int asks;
        bool declinedAfter;
        int events; // of LaserEvent 1003
    };
    const Case cases[] = {
        { "network off", false, false, false, 1, 0, false, 0 },
        { "rule present", true, true, false, 1, 0, false, 0 },
        { "declined before", true, false, true, 1, 0, true, 0 },
        { "skipped", true, false, false, 1, 1, true, 1 },
        { "rule added", true, false, false, 0, 1, false, 0 },
        { "adding failed", true, false, false, 2, 1, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.received.clear();
        prefs.RestAllowNetwork = c.allowNetwork;
        prefs.FirewallSetupDeclined = c.declined;
        // A new manager stands for a new program run: it holds the memory of having asked, which
        // is why later rows are asked again.
        AppApiManager manager(&bridge, nullptr);
        int asks = 0;
        manager.firewallRuleExists = [&] { return c.ruleExists; };
        manager.askFirewallSetup = [&] {
            ++asks;
            return c.answer;
        };
        manager.checkFirewallPrompt();
        // In the rows that ask, the rule still does not exist at this second call, yet asks stays
        // at 1.
        manager.checkFirewallPrompt();
        EXPECT_EQ(asks, c.asks);
        EXPECT_EQ(prefs.FirewallSetupDeclined, c.declinedAfter);
        // The total is compared as well as the count of the one type, so an event of another type
        // fails the row too.
        EXPECT_EQ(events.types().size(), c.events);
        EXPECT_EQ(events.types().count(LE_UNITS_CHANGED), c.events);
    }

    // Turned on later in the run: asked then.
    prefs.RestAllowNetwork = false;
    prefs.FirewallSetupDeclined = false;
    AppApiManager manager(&bridge, nullptr);
    int asks = 0;
    manager.firewallRuleExists = [] { return false; };
    // The comma counts the call and then gives 2 as the answer, which leaves the declined flag
    // alone.
    manager.askFirewallSetup = [&] { return ++asks, 2; };
    // The network is off here, so nothing is asked, and this call must not use up the one question
    // of the run.
    manager.checkFirewallPrompt();
    prefs.RestAllowNetwork = true;
    manager.checkFirewallPrompt();
    manager.checkFirewallPrompt();
    EXPECT_EQ(asks, 1);
}

namespace {

// Scripted answers of the firewall programs, by program and first argument.
class FirewallScript
{
public:
    // The runner is global and captures this object, so one script at a time can be in place; the
    // destructor takes it out.
    FirewallScript()
    {
        SetRestFirewallRunner([this](const QString& program, const QStringList& arguments, int timeoutMs) {
            calls << (QStringList { program } + arguments);
            timeouts << timeoutMs;
            // The key holds the first argument and ignores the rest: "pkexec firewall-cmd" matches
            // whatever options follow. The full command is kept in calls for the tests to compare.
            const QString key = program + u' ' + arguments.value(0);
            return answers.value(key, missing);
        });
    }
    ~FirewallScript() { SetRestFirewallRunner(nullptr); }
    // A program that started and ended by itself with the given code. The row "gave up waiting"
    // sets the second flag to false instead.
    static RestFirewallRun Exit(int code) { return { true, true, code, {} }; }

    QHash<QString, RestFirewallRun> answers;
    RestFirewallRun missing; // a program that is not installed
    QList<QStringList> calls;
    // Filled together with calls, so the same index belongs to the same command.
    QList<int> timeouts;
};

} // namespace

TEST(RestFirewall, TheRuleIsLookedUpInTheRunningFirewallDaemon)
{
    EXPECT_EQ(RestFirewallPortList(), QStringLiteral("20000-20099,19521"));
    struct Case
    {
        const char* name;
        QHash<QString, RestFirewallRun> answers;
        bool exists;
        // The lookup ends at the first answer that decides it: a closed device range gives 2
        // calls, because the application port is then not queried.
        int calls;
    };
    const RestFirewallRun ok = FirewallScript::Exit(0);
    const RestFirewallRun no = FirewallScript::Exit(1);
    // The first two rows expect true although no rule was found: without a running daemon there is
    // nothing to open, and true keeps the question from being asked.
    const Case cases[] = {
        { "no firewall daemon installed", {}, true, 1 },
        { "daemon not running", { { "firewall-cmd --state", FirewallScript::Exit(252) } }, true, 1 },
        { "both ports open",
            { { "firewall-cmd --state", ok }, { "firewall-cmd --query-port=20000-20099/tcp", ok },
                { "firewall-cmd --query-port=19521/tcp", ok } },
            true, 3 },
        { "device ports closed",
            { { "firewall-cmd --state", ok }, { "firewall-cmd --query-port=20000-20099/tcp", no } }, false,
            2 },
        { "application port closed",
            { { "firewall-cmd --state", ok }, { "firewall-cmd --query-port=20000-20099/tcp", ok },
                { "firewall-cmd --query-port=19521/tcp", no } },
            false, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirewallScript script;
        script.answers = c.answers;
        EXPECT_EQ(RestFirewallRuleExists(), c.exists);
        EXPECT_EQ(script.calls.size(), c.calls);
    }
}

TEST(RestFirewall, AddingTheRuleAsksForAdministratorRightsOnce)
{
    struct Case
    {
        const char* name;
        RestFirewallRun add;
        // The same three values that the firewall question returns in the manager.
        int result;
        bool reloads;
    };
    const Case cases[] = {
        { "added", FirewallScript::Exit(0), 0, true },
        { "prompt dismissed", FirewallScript::Exit(126), 1, false },
        { "not authorised", FirewallScript::Exit(127), 2, false },
        { "daemon refused", FirewallScript::Exit(252), 2, false },
        { "gave up waiting", { true, false, -1, {} }, 2, false },
        { "no pkexec", {}, 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirewallScript script;
        script.answers.insert(QStringLiteral("pkexec firewall-cmd"), c.add);
        // Scripted for each row, so a reload that should not happen would succeed and shows up
        // only in the number of calls.
        script.answers.insert(QStringLiteral("firewall-cmd --reload"), FirewallScript::Exit(0));
        EXPECT_EQ(RestFirewallAddRule(), c.result);
        ASSERT_FALSE(script.calls.isEmpty());
        // Both ports go into one pkexec command, which is what keeps it to a single password
        // prompt.
        EXPECT_EQ(script.calls.first(),
            (QStringList { "pkexec", "firewall-cmd", "--permanent", "--add-port=20000-20099/tcp",
                "--add-port=19521/tcp" }));
        // Three minutes in milliseconds, as the command waits for a person to answer the prompt.
        EXPECT_EQ(script.timeouts.first(), 180000);
        // The --permanent option changes the stored configuration and not the running one, so a
        // reload has to follow a successful add. After a failure there is nothing to load.
        EXPECT_EQ(script.calls.size(), c.reloads ? 2 : 1);
        if (c.reloads) {
            EXPECT_EQ(script.calls.last(), (QStringList { "firewall-cmd", "--reload" }));
        }
    }
}
