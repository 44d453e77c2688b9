// How applications and pendants get their secrets, against real servers and
// curl: "/api/connect" with a stand-in for the user's answer, the pendant's
// pairing address, and the managers' grants, network access and port
// takeover.

#include "RestTestSupport.h"

#include "app/Preferences.h"
#include "app/RestAppAuth.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "net/rest/AppApiManager.h"
#include "net/rest/PendantApiManager.h"
#include "net/rest/PerDeviceAppApiManager.h"
#include "net/rest/RestBridge.h"
#include "net/rest/RestConnectApprover.h"
#include "net/rest/RestDisplayText.h"
#include "net/rest/RestPairing.h"
#include "net/rest/RestStandbyKey.h"

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Answers at once with reply, or keeps the question open when it has none.
class StubApprover : public RestConnectApprover
{
public:
    void ask(const QObject* asker, const QString& appName, const QSet<QString>& capabilities,
        Answer answer) override
    {
        ++asked;
        lastName = appName;
        lastCaps = capabilities;
        lastAsker = asker;
        if (reply)
            answer(*reply);
        else
            open.append(std::move(answer));
    }
    void declineAll(const QObject*) override
    {
        ++declines;
        for (const Answer& answer : std::exchange(open, {}))
            answer(false);
    }
    std::optional<bool> reply;
    int asked = 0;
    int declines = 0;
    QString lastName;
    QSet<QString> lastCaps;
    const QObject* lastAsker = nullptr;
    QList<Answer> open;
};

QStringList Connect(const RunningServer& server, const QByteArray& body, const QStringList& extra = {})
{
    return QStringList { QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--data-binary"),
        QString::fromUtf8(body), server.url(QStringLiteral("/api/connect")) }
    + extra;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

TEST(RestConnect, EachBadRequestGetsItsAnswerAndNoQuestion)
{
    RestBridge bridge;
    StubApprover approver;
    approver.reply = true;
    RunningServer server(
        RestServerKind::AppApi, &bridge, [&](RestServer& s) { s.setConnectApprover(&approver); });
    struct Case
    {
        const char* body;
        int status;
        const char* error;
    };
    const Case cases[] = {
        { R"({"application_name": "  ", "capabilities": ["state"]})", 400,
            "Missing 'application_name' parameter" },
        { "not json at all", 400, "Missing 'application_name' parameter" },
        { R"(["state"])", 400, "Missing 'application_name' parameter" },
        { R"({"application_name": "Tool"})", 400, "'capabilities' required (array of strings)" },
        { R"({"application_name": "Tool", "capabilities": "state"})", 400,
            "'capabilities' required (array of strings)" },
        { R"({"application_name": "Tool", "capabilities": []})", 400,
            "'capabilities' must contain at least one capability" },
        { R"({"application_name": "Tool", "capabilities": ["state", "control"]})", 400,
            "Unknown capability: control" },
        { R"({"application_name": "Tool", "capabilities": ["State"]})", 400, "Unknown capability: State" },
        // The name goes into the dialog's own sentence: nothing that breaks
        // its line or turns its words around.
        { "{\"application_name\": \"Tool\\nYou may click Yes\", \"capabilities\": [\"state\"]}", 400,
            "'application_name' must not contain control or formatting characters" },
        { "{\"application_name\": \"Tool\\u202eseY kcilc\", \"capabilities\": [\"state\"]}", 400,
            "'application_name' must not contain control or formatting characters" },
        { "{\"application_name\": \"Tool\\u2028two\", \"capabilities\": [\"state\"]}", 400,
            "'application_name' must not contain control or formatting characters" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const CurlReply reply = RunCurl(Connect(server, c.body));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(), QString::fromUtf8(c.error));
    }
    EXPECT_EQ(approver.asked, 0);
}

TEST(RestConnect, TheUsersAnswerDecidesAndAYesWorksAtOnce)
{
    RestBridge bridge;
    StubApprover approver;
    RunningServer server(
        RestServerKind::AppApi, &bridge, [&](RestServer& s) { s.setConnectApprover(&approver); });
    QSignalSpy connected(server.get(), &RestServer::appConnected);
    const QByteArray body = R"({"application_name": "  Nester  ", "capabilities": ["state", "project"]})";

    approver.reply = false;
    CurlReply reply = RunCurl(Connect(server, body));
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(),
        QStringLiteral("Connection rejected by user"));
    EXPECT_EQ(approver.lastName, QStringLiteral("Nester"));
    EXPECT_EQ(approver.lastCaps, (QSet<QString> { QStringLiteral("state"), QStringLiteral("project") }));
    EXPECT_EQ(approver.lastAsker, server.get());

    approver.reply = true;
    reply = RunCurl(Connect(server, body));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json().value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    const QString secret = reply.json().value(QStringLiteral("secret")).toString();
    EXPECT_EQ(secret.size(), 16);
    ASSERT_TRUE(WaitUntil([&] { return connected.size() == 1; }, 2000));
    EXPECT_EQ(connected.at(0).at(0).toString(), QStringLiteral("Nester"));
    EXPECT_EQ(connected.at(0).at(1).toString(), secret);

    // The grant holds exactly what was asked for.
    EXPECT_EQ(RunCurl({ QStringLiteral("-H"), MinuteAuth(secret), server.url(QStringLiteral("/api/status")) })
                  .status,
        200);
    EXPECT_EQ(RunCurl({ QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"),
                          MinuteAuth(secret), server.url(QStringLiteral("/api/cuts/0")) })
                  .status,
        401);
}

TEST(RestConnect, NoApproverOrBridgeMeansNo)
{
    StubApprover approver;
    approver.reply = true;
    RunningServer withoutBridge(
        RestServerKind::AppApi, nullptr, [&](RestServer& s) { s.setConnectApprover(&approver); });
    RestBridge bridge;
    RunningServer withoutApprover(RestServerKind::PerDeviceApi, &bridge);
    for (const RunningServer* server : { &withoutBridge, &withoutApprover }) {
        const CurlReply reply
            = RunCurl(Connect(*server, R"({"application_name": "A", "capabilities": ["state"]})"));
        EXPECT_EQ(reply.status, 403);
        EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(),
            QStringLiteral("Connection rejected by user"));
    }
    EXPECT_EQ(approver.asked, 0);
}

TEST(RestConnect, OnlyProgramsOnThisComputerMayAskAndNotTooOften)
{
    RestBridge bridge;
    StubApprover approver;
    approver.reply = true;
    bool local = true;
    RunningServer server(RestServerKind::AppApi, &bridge, [&](RestServer& s) {
        s.setConnectApprover(&approver);
        s.isLocalClient = [&local](const QHostAddress&) { return local; };
    });
    const QByteArray body = R"({"application_name": "A", "capabilities": ["state"]})";
    const QString forbidden = QStringLiteral("Forbidden: /api/connect is only available from localhost");

    local = false;
    CurlReply reply = RunCurl(Connect(server, body));
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(), forbidden);
    local = true;
    // A web page in a browser of this computer.
    reply = RunCurl(
        Connect(server, body, { QStringLiteral("-H"), QStringLiteral("Origin: http://example.test") }));
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(), forbidden);
    EXPECT_EQ(approver.asked, 0);

    // Five requests in a minute are asked; the sixth is refused unasked.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RunCurl(Connect(server, body)).status, 200);
    EXPECT_EQ(approver.asked, 5);
    EXPECT_EQ(RunCurl(Connect(server, body)).status, 429);
    EXPECT_EQ(approver.asked, 5);
}

TEST(RestConnect, StoppingTheServerDeclinesTheOpenQuestionFirst)
{
    RestBridge bridge;
    StubApprover approver; // never answers by itself
    SetRestServerFactory(&MakeRestServer);
    Preferences prefs;
    Preferences* savedPrefs = std::exchange(theApp.preferences, &prefs);
    {
        AppApiManager manager(&bridge, nullptr);
        manager.setConnectApprover(&approver);
        ASSERT_TRUE(manager.start(0));
        const int port = manager.listeningPort();
        const QString url = QStringLiteral("http://127.0.0.1:%1/api/connect").arg(port);
        const QString body = QStringLiteral(R"({"application_name": "A", "capabilities": ["state"]})");

        // A question open while the manager stops is declined first, so the
        // stop does not wait for the user.
        CurlStream again({ QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-d"), body, url });
        ASSERT_TRUE(WaitUntil([&] { return approver.asked == 1; }, 5000));
        QElapsedTimer clock;
        clock.start();
        manager.stop();
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(approver.declines, 1);
        ASSERT_TRUE(again.waitForExit());
        EXPECT_TRUE(again.output().contains("403"));
        EXPECT_TRUE(again.output().contains("Connection rejected by user"));
    }
    theApp.preferences = savedPrefs;
    SetRestServerFactory(nullptr);
}

TEST(RestPairing, SecretsAndTheAddress)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString secret = GenerateRestSecret();
        ASSERT_EQ(secret.size(), 16);
        for (QChar c : secret)
            ASSERT_TRUE(c.unicode() < 128 && c.isLetterOrNumber()) << secret.toStdString();
        seen.insert(secret);
    }
    EXPECT_EQ(seen.size(), 200);

    const QList<QHostAddress> onlyLoopback { QHostAddress::LocalHost, QHostAddress::LocalHostIPv6 };
    EXPECT_EQ(PairingHostAddress(onlyLoopback), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(PairingHostAddress({ QHostAddress::LocalHost, QHostAddress(QStringLiteral("fe80::1")),
                  QHostAddress(QStringLiteral("192.168.4.7")), QHostAddress(QStringLiteral("10.0.0.3")) }),
        QStringLiteral("192.168.4.7"));
    // The secret rides in the fragment, which the browser keeps to itself.
    EXPECT_EQ(PairingUrl(QStringLiteral("192.168.4.7"), 20003, QStringLiteral("abc")),
        QStringLiteral("http://192.168.4.7:20003/#secret=abc"));
}

TEST(RestPairing, EachPairingMakesAPhoneSecretOfItsOwnOneAtATime)
{
    RunningServer pendant(RestServerKind::Pendant, nullptr);
    QSignalSpy bind(pendant.get(), &RestServer::bindRequested);
    const QStringList bindRequest { QStringLiteral("-X"), QStringLiteral("POST"),
        pendant.url(QStringLiteral("/api/bind")) };
    CurlReply reply = RunCurl(bindRequest);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json().value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    ASSERT_TRUE(WaitUntil([&] { return bind.size() == 1; }, 2000));
    const QString first = bind.at(0).at(0).toString();
    EXPECT_EQ(first.size(), 16);
    EXPECT_EQ(bind.at(0).at(1).toString(), PairingUrl(PairingHostAddress(), pendant.port(), first));
    EXPECT_EQ(RunCurl({ QStringLiteral("-H"), MinuteAuth(first), pendant.url(QStringLiteral("/api/status")) })
                  .status,
        200)
        << "usable before the program stores it";

    // While that pairing is shown no other starts, from the network or the window.
    EXPECT_EQ(RunCurl(bindRequest).status, 429);
    pendant.call([&] { pendant->triggerBind(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(bind.size(), 1);

    // Shown and closed: the window's trigger pairs the next phone with a new secret.
    pendant.call([&] { pendant->pairingFinished(); });
    QMetaObject::invokeMethod(pendant.get(), &RestServer::triggerBind, Qt::QueuedConnection);
    ASSERT_TRUE(WaitUntil([&] { return bind.size() == 2; }, 2000));
    const QString second = bind.at(1).at(0).toString();
    EXPECT_NE(second, first);
    for (const QString& secret : { first, second })
        EXPECT_EQ(
            RunCurl({ QStringLiteral("-H"), MinuteAuth(secret), pendant.url(QStringLiteral("/api/status")) })
                .status,
            200);

    // Revoking one phone leaves the other.
    pendant.call([&] { pendant->setAppAuths(PendantGrant(second)); });
    EXPECT_EQ(RunCurl({ QStringLiteral("-H"), MinuteAuth(first), pendant.url(QStringLiteral("/api/status")) })
                  .status,
        401);
    EXPECT_EQ(
        RunCurl({ QStringLiteral("-H"), MinuteAuth(second), pendant.url(QStringLiteral("/api/status")) })
            .status,
        200);

    // Elsewhere it only logs.
    RunningServer app(RestServerKind::AppApi, nullptr);
    LogCapture log;
    app.call([&] { app->triggerBind(); });
    EXPECT_TRUE(
        log.contains(QStringLiteral("RestServer::triggerBind called on non-pendant server — ignored")));
}

TEST(RestPairing, APairingRequestFromAnotherSitesPageIsRefused)
{
    RunningServer pendant(RestServerKind::Pendant, nullptr);
    QSignalSpy bind(pendant.get(), &RestServer::bindRequested);
    const QString port = QString::number(pendant.port());
    struct Case
    {
        QString origin; // empty: no Origin header
        bool paired;
    };
    const QList<Case> cases {
        { QString(), true },
        { QStringLiteral("http://127.0.0.1:") + port, true },
        { QStringLiteral("http://localhost:") + port, true },
        { QStringLiteral("http://evil.example"), false },
        { QStringLiteral("http://evil.example:") + port, false },
        { QStringLiteral("null"), false },
        { QStringLiteral("https://127.0.0.1:") + port, false },
        { QStringLiteral("http://127.0.0.1:1"), false },
        { QStringLiteral("http://127.0.0.1"), false },
        { QStringLiteral("http://user@127.0.0.1:") + port, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin.toStdString());
        bind.clear();
        QStringList request { QStringLiteral("-X"), QStringLiteral("POST") };
        if (!c.origin.isEmpty()) request << QStringLiteral("-H") << QStringLiteral("Origin: ") + c.origin;
        const CurlReply reply = RunCurl(request << pendant.url(QStringLiteral("/api/bind")));
        EXPECT_EQ(reply.status, c.paired ? 200 : 403);
        QCoreApplication::processEvents();
        if (c.paired) {
            ASSERT_TRUE(WaitUntil([&] { return bind.size() == 1; }, 2000));
            pendant.call([&] { pendant->pairingFinished(); });
        } else {
            EXPECT_EQ(reply.body, R"({"error":"Forbidden"})");
            QTest::qWait(50);
            EXPECT_TRUE(bind.isEmpty());
        }
    }
}

TEST(RestDisplayText, ControlAndFormatCharactersAreShownEscaped)
{
    struct Case
    {
        QString name;
        bool unprintable;
        QString shown;
    };
    const QList<Case> cases {
        { QStringLiteral("Plain Tool"), false, QStringLiteral("Plain Tool") },
        { QStringLiteral("Ünïcödé 工具"), false, QStringLiteral("Ünïcödé 工具") },
        { QStringLiteral("Tool\nYes"), true, QStringLiteral("Tool\\u{000A}Yes") },
        { QStringLiteral("a\u202Eb"), true, QStringLiteral("a\\u{202E}b") },
        { QStringLiteral("a\u2066b\u2069"), true, QStringLiteral("a\\u{2066}b\\u{2069}") },
        { QStringLiteral("zero\u200Bwidth"), true, QStringLiteral("zero\\u{200B}width") },
        { QString::fromUcs4(U"tag\U000E0041"), true, QStringLiteral("tag\\u{E0041}") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(HasUnprintableNameCharacters(c.name), c.unprintable);
        EXPECT_EQ(RestPrintableName(c.name), c.shown);
    }
}

TEST(RestConnect, OneQuestionAtATimeAndTheServerKeepsServingMeanwhile)
{
    RestBridge bridge;
    StubApprover approver; // keeps the question open
    RunningServer server(
        RestServerKind::AppApi, &bridge, [&](RestServer& s) { s.setConnectApprover(&approver); });
    const QByteArray body = R"({"application_name": "A", "capabilities": ["state"]})";
    CurlStream waiting({ QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--data-binary"),
        QString::fromUtf8(body), server.url(QStringLiteral("/api/connect")) });
    ASSERT_TRUE(WaitUntil([&] { return approver.asked == 1; }, 5000));

    const CurlReply second = RunCurl(Connect(server, body));
    EXPECT_EQ(second.status, 429);
    EXPECT_EQ(approver.asked, 1) << "no second dialog";
    EXPECT_EQ(RunCurl({ server.url(QStringLiteral("/api/version")) }).status, 200);

    ASSERT_EQ(approver.open.size(), 1);
    approver.open.takeFirst()(true);
    ASSERT_TRUE(waiting.waitForExit());
    EXPECT_TRUE(waiting.output().startsWith("HTTP/1.1 200")) << waiting.output().toStdString();
    EXPECT_TRUE(waiting.body().contains("\"secret\""));

    // Answered: the next request is asked again.
    approver.reply = false;
    EXPECT_EQ(RunCurl(Connect(server, body)).status, 403);
    EXPECT_EQ(approver.asked, 2);
}

class RestManagersLiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every server here takes a port of the system's choice.
        SetRestServerFactory(&MakeRestServerOnAnyPort);
        savedPrefs = std::exchange(theApp.preferences, &prefs);
        savedDevice = std::exchange(theApp.currentDevice, nullptr);
    }
    void TearDown() override
    {
        SetRestServerFactory(nullptr);
        theApp.preferences = savedPrefs;
        theApp.currentDevice = savedDevice;
    }

    RestBridge bridge;
    Preferences prefs;
    Preferences* savedPrefs = nullptr;
    UserDeviceDef* savedDevice = nullptr;
};

TEST_F(RestManagersLiveTest, AServerStartedWhileAnotherRunsAnswersTheCurrentDocuments)
{
    AppApiManager appApi(&bridge, nullptr);
    ASSERT_TRUE(appApi.start(0));
    ASSERT_TRUE(bridge.isPolling());
    UserDeviceDef device;
    device.DisplayName = QStringLiteral("Router");
    device.RestPendantEnabled = true;
    device.RestPendantAuths = { RestAppAuth { QStringLiteral("PhoneSecret00001"), RestAppAuth::PendantName(),
        QDateTime::currentDateTime(), RestAppAuth::PendantCapabilities(), {} } };
    device.RestPendantPort = 20001; // configured; the server listens elsewhere
    theApp.currentDevice = &device;
    // Nothing changes from now on: the bridge sends no document by itself.
    bridge.pollState();
    PendantApiManager pendant(&bridge, nullptr);
    ASSERT_TRUE(pendant.restartForDevice());
    const int port = pendant.listeningPort();
    const auto get = [&](const char* path) {
        return RunCurl({ QStringLiteral("-H"), MinuteAuth(QStringLiteral("PhoneSecret00001")),
                           QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path) })
            .json();
    };
    EXPECT_TRUE(WaitUntil([&] { return !get("/api/status").isEmpty(); }, 1000));
    EXPECT_EQ(get("/api/status").value(QStringLiteral("device_name")).toString(), QStringLiteral("Router"));
    EXPECT_TRUE(get("/api/jog/settings").contains(QStringLiteral("units")));
    EXPECT_EQ(get("/api/events/poll").value(QStringLiteral("job")).toObject().value(QStringLiteral("state")),
        QStringLiteral("idle"));
    pendant.stop();
    theApp.currentDevice = nullptr;
}

TEST_F(RestManagersLiveTest, StoredRecordsBecomeGrantsWithoutControl)
{
    RestAppAuth viewer { QStringLiteral("ViewerSecret0001"), QStringLiteral("Viewer"),
        QDateTime::currentDateTime(), { QStringLiteral("state"), QStringLiteral("control") }, {} };
    RestAppAuth locked { QString(), QStringLiteral("Locked"), QDateTime::currentDateTime(),
        { QStringLiteral("state") }, QStringLiteral("xx") };
    prefs.RestAppAuths = { viewer, locked };
    AppApiManager manager(&bridge, nullptr);
    ASSERT_TRUE(manager.start(0));
    const int port = manager.listeningPort();
    const auto get = [port](const QString& path, const QString& secret, const char* method = "GET") {
        return RunCurl({ QStringLiteral("-X"), QString::fromLatin1(method), QStringLiteral("-H"),
                           MinuteAuth(secret), QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path) })
            .status;
    };
    EXPECT_EQ(get(QStringLiteral("/api/status"), viewer.secret), 200);
    // "control" stays in the record but never reaches a server.
    EXPECT_EQ(get(QStringLiteral("/api/jog/stop"), viewer.secret, "POST"), 401);
    // An empty secret matches no token, not even one made from nothing.
    EXPECT_EQ(get(QStringLiteral("/api/status"), QString()), 401);

    // Revoked: the running server follows the records.
    prefs.RestAppAuths.clear();
    manager.refreshAppAuths();
    EXPECT_TRUE(WaitUntil([&] { return get(QStringLiteral("/api/status"), viewer.secret) == 401; }, 3000));

    // A device's server grants from the device's records.
    UserDeviceDef device;
    device.RestAppApiEnabled = true;
    device.RestAppApiPort = 20002; // configured; the server listens elsewhere
    device.RestAppApiAuths = { viewer };
    theApp.currentDevice = &device;
    PerDeviceAppApiManager perDevice(&bridge, nullptr);
    ASSERT_TRUE(perDevice.restartForDevice());
    EXPECT_EQ(RunCurl({ QStringLiteral("-H"), MinuteAuth(viewer.secret),
                          QStringLiteral("http://127.0.0.1:%1/api/status").arg(perDevice.listeningPort()) })
                  .status,
        200);
}

TEST_F(RestManagersLiveTest, NetworkAccessDecidesWhereTheServersListen)
{
    QString outside;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            outside = address.toString();
            break;
        }
    }
    if (outside.isEmpty()) GTEST_SKIP() << "this computer has no address but loopback";
    AppApiManager manager(&bridge, nullptr);
    for (const bool allowed : { false, true }) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        prefs.RestAllowNetwork = allowed;
        ASSERT_TRUE(manager.start(0));
        const int port = manager.listeningPort();
        const CurlReply reply = RunCurl({ QStringLiteral("--max-time"), QStringLiteral("3"),
            QStringLiteral("http://%1:%2/api/version").arg(outside).arg(port) });
        EXPECT_EQ(reply.status, allowed ? 200 : 0);
        EXPECT_EQ(RunCurl({ QStringLiteral("http://127.0.0.1:%1/api/version").arg(port) }).status, 200);
    }
}

TEST_F(RestManagersLiveTest, TheLastActivatedInstanceTakesThePortOver)
{
    // Both stand for one fixed port: the one the holder was given.
    SetRestServerFactory(&MakeRestServer);
    AppApiManager holder(&bridge, nullptr);
    AppApiManager newcomer(&bridge, nullptr);
    QSignalSpy holderFailed(&holder, &RestApiManagerBase::startFailed);
    QSignalSpy failed(&newcomer, &RestApiManagerBase::startFailed);
    ASSERT_TRUE(holder.start(0));
    const int port = holder.listeningPort();
    holder.fixedPort = newcomer.fixedPort = port;
    // The holder's window yields when asked, as the program's does.
    QObject::connect(
        &holder, &RestApiManagerBase::standbyRequested, &holder, [&] { holder.stop(); },
        Qt::QueuedConnection);

    // The holder's own window being activated changes nothing.
    LogCapture log;
    holder.scheduleAcquire();
    QTest::qWait(400);
    EXPECT_TRUE(holderFailed.isEmpty());
    EXPECT_TRUE(holder.isRunning());

    newcomer.scheduleAcquire();
    ASSERT_TRUE(WaitUntil([&] { return newcomer.isRunning(); }, 30000));
    EXPECT_FALSE(holder.isRunning());
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_EQ(failed.at(0).at(0).toString(),
        QStringLiteral("Port %1 is already in use. The REST API could not be started.").arg(port));
    EXPECT_TRUE(log.contains(QStringLiteral("App API: took over port %1 after sibling standby").arg(port)));
    EXPECT_EQ(RunCurl({ QStringLiteral("http://127.0.0.1:%1/api/version").arg(port) }).status, 200);
}

TEST_F(RestManagersLiveTest, AHolderThatNeverYieldsIsGivenUpOn)
{
    SetRestServerFactory(&MakeRestServer);
    AppApiManager holder(&bridge, nullptr);
    AppApiManager newcomer(&bridge, nullptr);
    newcomer.retryIntervalMs = 10;
    ASSERT_TRUE(holder.start(0));
    const int port = holder.listeningPort();
    holder.fixedPort = newcomer.fixedPort = port;
    QSignalSpy failed(&newcomer, &RestApiManagerBase::startFailed);
    LogCapture log;
    newcomer.scheduleAcquire();
    ASSERT_TRUE(WaitUntil(
        [&] { return log.contains(QStringLiteral("App API: gave up acquiring port %1").arg(port)); }, 10000));
    // The first attempt and sixty retries.
    EXPECT_EQ(failed.size(), 61);
    EXPECT_TRUE(holder.isRunning());
    EXPECT_FALSE(newcomer.isRunning());

    // Nobody there to ask: the takeover ends after one failed request.
    holder.stop();
    QTcpServer foreign; // holds the port but speaks no HTTP
    ASSERT_TRUE(foreign.listen(QHostAddress::LocalHost, 0));
    newcomer.fixedPort = foreign.serverPort();
    QObject::connect(&foreign, &QTcpServer::newConnection, &foreign, [&] {
        while (QTcpSocket* socket = foreign.nextPendingConnection())
            socket->abort();
    });
    newcomer.scheduleAcquire();
    EXPECT_TRUE(
        WaitUntil([&] { return log.contains(QStringLiteral("App API: standby request failed —")); }, 10000));
}

TEST(RestStandbyKey, MadeOnceInAPrivateFileAndReadByTheOthers)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("quenmark-rest-standby.key"));
    const QByteArray key = ReadOrMakeRestStandbyKey(folder.path());
    ASSERT_EQ(key.size(), 64);
    EXPECT_EQ(QByteArray::fromHex(key).toHex(), key); // lower-case hex
    EXPECT_EQ(QFile(path).permissions()
            & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    EXPECT_EQ(ReadOrMakeRestStandbyKey(folder.path()), key);

    // Damaged: made again.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("short");
    }
    const QByteArray remade = ReadOrMakeRestStandbyKey(folder.path());
    EXPECT_EQ(remade.size(), 64);
    EXPECT_NE(remade, key);

    // Readable by others: not trusted, and no request is accepted.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_TRUE(ReadOrMakeRestStandbyKey(folder.path()).isEmpty());
    // A link planted in its place is not followed.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("elsewhere")), path));
    EXPECT_TRUE(ReadOrMakeRestStandbyKey(folder.path()).isEmpty());
}
