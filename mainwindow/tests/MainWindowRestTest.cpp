// The window's side of the local REST servers against fake servers: the
// set-up and its wiring, the pairings, the port hand-over and the REST
// import, open and start commands.

#include "mainwindow/MainWindow.h"
#include "mainwindow/tests/WindowTestShapes.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "machine/widgets/JobControlWidget.h"
#include "mainwindow/RestCommandRules.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "net/rest/AppApiManager.h"
#include "net/rest/PendantApiManager.h"
#include "net/rest/PerDeviceAppApiManager.h"
#include "net/rest/RestBridge.h"
#include "net/rest/RestFirewall.h"
#include "net/rest/RestTokens.h"
#include "net/widgets/RestConnectDialog.h"
#include "net/widgets/RestQRDialog.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/device/widgets/DeviceExtensionsTab.h"
#include "undo/UndoManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// The servers never listen: each start is recorded with its kind and port.
struct StartLog
{
    QList<QPair<RestServerKind, int>> starts;
    int closes = 0;
};

class RecordedServer : public RestServer
{
public:
    RecordedServer(RestServerKind kind, RestBridge* bridge, StartLog& log)
        : RestServer(kind, bridge)
        , log(log)
    {
    }
    bool listen(int port, QString*) override
    {
        log.starts << qMakePair(kind(), port);
        return true;
    }
    void close() override { ++log.closes; }
    StartLog& log;
};

class ScriptedChooser : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest&) override
    {
        return replies.isEmpty() ? QStringList() : QStringList { replies.takeFirst() };
    }
    QStringList replies;
};

class EventRecorder : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const int type = event->type();
        if (type > 1000 && type < 1100) types << type;
        return false;
    }
    QList<int> types;
};

QStringList* capturedLog = nullptr;
void CaptureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLog) *capturedLog << message;
}

// Collects the debug lines written while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        capturedLog = &lines;
        previous = qInstallMessageHandler(CaptureLog);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        capturedLog = nullptr;
    }
    QStringList lines;

private:
    QtMessageHandler previous = nullptr;
};

// 20 mm x 10 mm of two rectangles.
const char* const TwoRectSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">
<rect x="0" y="0" width="8" height="10"/><rect x="12" y="0" width="8" height="10"/></svg>)";

Rect2 BoundsOf(const QList<Shape*>& shapes)
{
    Rect2 all {};
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        if (i == 0)
            all = shapes[i]->GetBounds();
        else
            all.Unite(shapes[i]->GetBounds());
    }
    return all;
}

class MainWindowRestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sandbox.emplace(QDir(dir.path()));
        SetMessageBoxResponder(&answers);
        SetFileDialogResponder(&chooser);
        SetRestServerFactory([this](RestServerKind kind, RestBridge* bridge) {
            return std::unique_ptr<RestServer>(std::make_unique<RecordedServer>(kind, bridge, servers));
        });
        // No firewall daemon: nothing to look up or change on this computer.
        SetRestFirewallRunner([this](const QString& program, const QStringList& arguments, int) {
            firewallCalls << (QStringList { program } + arguments);
            return firewallAnswer(program, arguments);
        });
        previousRunModal = DialogFactory::instance().runModal;
        DialogFactory::instance().runModal = [this](QDialog& dialog) {
            auto* qr = qobject_cast<RestQRDialog*>(&dialog);
            EXPECT_NE(qr, nullptr);
            EXPECT_TRUE(dialog.isModal());
            EXPECT_EQ(dialog.parentWidget(), window.get());
            if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("labelUrl")))
                shownUrls << label->text();
            return 0;
        };
        window = std::make_unique<MainWindow>();
        window->installEventFilter(&events);
    }
    void TearDown() override
    {
        window.reset();
        theApp.currentDevice = nullptr;
        DeviceExtensionsTab::restartApiServers = nullptr;
        DialogFactory::instance().runModal = previousRunModal;
        SetRestFirewallRunner(nullptr);
        SetRestServerFactory(nullptr);
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        sandbox.reset();
    }

    QString file(const QString& name) const { return dir.filePath(name); }
    QString writeFile(const QString& name, const QByteArray& content) const
    {
        const QString path = file(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }
    Project* project() const { return window->project(); }
    Preferences& prefs() const { return *theApp.preferences; }

    // The window's current device: one of the preferences' list.
    UserDeviceDef& useDevice()
    {
        auto* d = new UserDeviceDef;
        d->DisplayName = QStringLiteral("Router");
        prefs().DeviceList.append(d);
        theApp.currentDevice = d;
        return *d;
    }

    std::function<RestFirewallRun(const QString&, const QStringList&)> firewallAnswer
        = [](const QString&, const QStringList&) { return RestFirewallRun {}; };

    QTemporaryDir dir;
    std::optional<UserFolderSandbox> sandbox;
    RecordingMessageBoxResponder answers;
    ScriptedChooser chooser;
    StartLog servers;
    QList<QStringList> firewallCalls;
    QStringList shownUrls;
    EventRecorder events;
    std::function<int(QDialog&)> previousRunModal;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowRestTest, SetupStartsTheApplicationApiAndTheDevicesApiOnce)
{
    UserDeviceDef& device = useDevice();
    device.RestAppApiEnabled = true;
    window->SetupRest();

    ASSERT_NE(theApp.restBridge, nullptr);
    EXPECT_EQ(theApp.restBridge->parent(), window.get());
    ASSERT_NE(theApp.appApiManager, nullptr);
    ASSERT_NE(theApp.pendantApiManager, nullptr);
    ASSERT_NE(theApp.perDeviceAppApiManager, nullptr);
    for (QObject* o : std::initializer_list<QObject*> {
             theApp.appApiManager, theApp.pendantApiManager, theApp.perDeviceAppApiManager })
        EXPECT_EQ(o->parent(), window.get());
    EXPECT_EQ(theApp.appApiManager->bridge(), theApp.restBridge);

    // The application API on its port, the device's API on the first free
    // one from 20000; the pendant server waits for a pairing.
    ASSERT_EQ(servers.starts.size(), 2);
    EXPECT_EQ(servers.starts[0], qMakePair(RestServerKind::AppApi, 19521));
    EXPECT_EQ(servers.starts[1].first, RestServerKind::PerDeviceApi);
    EXPECT_GE(device.RestAppApiPort, 20000);
    EXPECT_LT(device.RestAppApiPort, 20100);
    EXPECT_EQ(servers.starts[1].second, device.RestAppApiPort);
    EXPECT_FALSE(theApp.pendantApiManager->isRunning());

    RestBridge* bridge = theApp.restBridge;
    window->SetupRest();
    EXPECT_EQ(theApp.restBridge, bridge);
    EXPECT_EQ(servers.starts.size(), 2);

    // The globals go with the window.
    window.reset();
    EXPECT_EQ(theApp.restBridge, nullptr);
    EXPECT_EQ(theApp.appApiManager, nullptr);
    EXPECT_EQ(theApp.pendantApiManager, nullptr);
    EXPECT_EQ(theApp.perDeviceAppApiManager, nullptr);
    EXPECT_EQ(servers.closes, 2);
}

TEST_F(MainWindowRestTest, TheDevicesServersFollowTheSettingsTabAndDeviceChanges)
{
    UserDeviceDef& device = useDevice();
    device.RestAppApiEnabled = true;
    window->SetupRest();
    ASSERT_TRUE(theApp.pendantApiManager->start(20050));
    ASSERT_TRUE(theApp.perDeviceAppApiManager->isRunning());
    ASSERT_TRUE(DeviceExtensionsTab::restartApiServers);

    DeviceExtensionsTab::Changes pendantOnly;
    pendantOnly.pendant = true;
    DeviceExtensionsTab::restartApiServers(&device, pendantOnly);
    EXPECT_FALSE(theApp.pendantApiManager->isRunning());
    EXPECT_TRUE(theApp.perDeviceAppApiManager->isRunning());

    device.RestAppApiPort = 20077;
    DeviceExtensionsTab::Changes apiOnly;
    apiOnly.api = true;
    DeviceExtensionsTab::restartApiServers(&device, apiOnly);
    EXPECT_TRUE(theApp.perDeviceAppApiManager->isRunning());
    EXPECT_EQ(theApp.perDeviceAppApiManager->currentPort(), 20077);

    // No device any more: its API does not answer for the next one.
    ASSERT_TRUE(theApp.pendantApiManager->start(20050));
    window->SetCurrentDevice(nullptr, QString(), false);
    EXPECT_FALSE(theApp.perDeviceAppApiManager->isRunning());
    EXPECT_FALSE(theApp.pendantApiManager->isRunning());
}

TEST_F(MainWindowRestTest, TheFirstShowSetsUpTheServers)
{
    window->RunFirstShow({ "Quenmark" });
    ASSERT_NE(theApp.appApiManager, nullptr);
    EXPECT_TRUE(theApp.appApiManager->isRunning());
    EXPECT_EQ(theApp.appApiManager->currentPort(), 19521);
}

TEST_F(MainWindowRestTest, StartFailuresAreOnlyLogged)
{
    window->SetupRest();
    LogCapture log;
    emit theApp.appApiManager->startFailed(QStringLiteral("port taken"));
    emit theApp.pendantApiManager->startFailed(QStringLiteral("no secret"));
    emit theApp.perDeviceAppApiManager->startFailed(QStringLiteral("denied"));
    for (const char* line : { "App API failed to start: \"port taken\"",
             "Pendant API failed to start: \"no secret\"", "Per-Device App API failed to start: \"denied\"" })
        EXPECT_TRUE(log.lines.contains(QLatin1String(line))) << line;
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(MainWindowRestTest, AuthorisedApplicationsAreRememberedOnceQueued)
{
    window->SetupRest();
    const QSet<QString> caps { QStringLiteral("jobs") };
    emit theApp.appApiManager->appConnected(QStringLiteral("Desk"), QStringLiteral("s1"), caps);
    EXPECT_TRUE(prefs().RestAppAuths.isEmpty()); // queued to the event loop
    QCoreApplication::processEvents();
    ASSERT_EQ(prefs().RestAppAuths.size(), 1);
    EXPECT_EQ(prefs().RestAppAuths[0].appName, QStringLiteral("Desk"));
    EXPECT_EQ(prefs().RestAppAuths[0].secret, QStringLiteral("s1"));
    EXPECT_EQ(prefs().RestAppAuths[0].capabilities, caps);
    EXPECT_LE(qAbs(prefs().RestAppAuths[0].authorizedAt.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_TRUE(events.types.contains(LE_UNITS_CHANGED));

    // The device's API: nothing without a device, the device's list with one.
    events.types.clear();
    emit theApp.perDeviceAppApiManager->appConnected(QStringLiteral("Phone"), QStringLiteral("s2"), caps);
    QCoreApplication::processEvents();
    EXPECT_FALSE(events.types.contains(LE_UNITS_CHANGED));
    UserDeviceDef& device = useDevice();
    emit theApp.perDeviceAppApiManager->appConnected(QStringLiteral("Phone"), QStringLiteral("s2"), caps);
    QCoreApplication::processEvents();
    ASSERT_EQ(device.RestAppApiAuths.size(), 1);
    EXPECT_EQ(device.RestAppApiAuths[0].appName, QStringLiteral("Phone"));
    EXPECT_EQ(prefs().RestAppAuths.size(), 1);
    EXPECT_TRUE(events.types.contains(LE_UNITS_CHANGED));
}

TEST_F(MainWindowRestTest, ASiblingsStandbyRequestStopsTheApplicationApi)
{
    window->SetupRest();
    LogCapture log;
    emit theApp.appApiManager->standbyRequested();
    EXPECT_TRUE(theApp.appApiManager->isRunning()); // queued
    QCoreApplication::processEvents();
    EXPECT_FALSE(theApp.appApiManager->isRunning());
    EXPECT_EQ(servers.closes, 1);
    EXPECT_TRUE(log.lines.contains("App API yielding port 19521 after sibling standby request"))
        << log.lines.join('\n').toStdString();

    // Changing network access restarts what runs; the yielded port stays with the sibling.
    const qsizetype starts = servers.starts.size();
    window->Machine().RestartRestServers();
    EXPECT_FALSE(theApp.appApiManager->isRunning());
    EXPECT_EQ(servers.starts.size(), starts);
}

TEST_F(MainWindowRestTest, ActivatingTheWindowTakesThePortBackOnlyWhenItIsNotHeld)
{
    window->SetupRest();
    const qsizetype starts = servers.starts.size();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window.get(), &activate);
    // Checks that nothing starts a server in that time.
    QTest::qWait(400);
    EXPECT_EQ(servers.starts.size(), starts); // it holds the port

    emit theApp.appApiManager->standbyRequested();
    QCoreApplication::processEvents();
    ASSERT_FALSE(theApp.appApiManager->isRunning());
    QCoreApplication::sendEvent(window.get(), &activate);
    EXPECT_TRUE(QTest::qWaitFor([] { return theApp.appApiManager->isRunning(); }, 10000));
    ASSERT_EQ(servers.starts.size(), starts + 1);
    EXPECT_EQ(servers.starts.last(), qMakePair(RestServerKind::AppApi, 19521));
}

TEST_F(MainWindowRestTest, AConnectRequestIsApprovedOverTheWindowAndItsSecretWorks)
{
    // Real servers, each on a port of the system's choice rather than its
    // configured one, which a test running beside this one could hold.
    class AnyPortServer : public RestServer
    {
    public:
        using RestServer::RestServer;
        bool listen(int, QString* reason) override { return RestServer::listen(0, reason); }
    };
    SetRestServerFactory([](RestServerKind kind, RestBridge* bridge) -> std::unique_ptr<RestServer> {
        return std::make_unique<AnyPortServer>(kind, bridge);
    });
    UserDeviceDef& device = useDevice();
    device.RestAppApiEnabled = true;
    device.RestAppApiPort = 20077;
    window->SetupRest();
    ASSERT_TRUE(theApp.perDeviceAppApiManager->isRunning());
    const int port = theApp.perDeviceAppApiManager->listeningPort();

    const auto curl = [this](const QStringList& arguments) {
        QByteArray output;
        std::atomic<bool> done { false };
        std::thread worker([&] {
            QProcess process;
            process.start(QStringLiteral("curl"),
                QStringList { QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral("\n%{http_code}") }
                    + arguments);
            process.waitForFinished(40000);
            output = process.readAllStandardOutput();
            done = true;
        });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            for (auto* dialog : QApplication::topLevelWidgets()) {
                auto* question = qobject_cast<RestConnectDialog*>(dialog);
                if (!question || !question->isVisible()) continue;
                EXPECT_EQ(question->parentWidget(), window.get());
                for (auto* button : question->findChildren<QPushButton*>()) {
                    if (button->text().remove(u'&') == u"Yes") button->click();
                }
            }
        }
        worker.join();
        return output;
    };
    const QByteArray answer = curl({ QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-d"),
        QStringLiteral(R"({"application_name": "Nester", "capabilities": ["state"]})"),
        QStringLiteral("http://127.0.0.1:%1/api/connect").arg(port) });
    ASSERT_TRUE(answer.endsWith("\n200")) << answer.toStdString();
    const QString secret = QJsonDocument::fromJson(answer.left(answer.lastIndexOf('\n')))
                               .object()
                               .value(QStringLiteral("secret"))
                               .toString();
    ASSERT_EQ(secret.size(), 16);
    EXPECT_TRUE(QTest::qWaitFor([&] { return device.RestAppApiAuths.size() == 1; }, 10000));
    EXPECT_EQ(device.RestAppApiAuths.value(0).secret, secret);

    const QByteArray token = RestMinuteToken(secret, QDateTime::currentSecsSinceEpoch());
    const QByteArray status
        = curl({ QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + QString::fromLatin1(token),
            QStringLiteral("http://127.0.0.1:%1/api/status").arg(port) });
    EXPECT_TRUE(status.endsWith("\n200")) << status.toStdString();
}

TEST_F(MainWindowRestTest, BindingFromTheExtensionsTabShowsThePairingCode)
{
    UserDeviceDef& device = useDevice();
    device.RestPendantEnabled = true;
    device.RestPendantPort = 20060;
    window->SetupRest();
    ASSERT_TRUE(theApp.pendantApiManager->isRunning());
    DeviceExtensionsTab::restartApiServers(&device, DeviceExtensionsTab::Changes {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shownUrls.isEmpty(); }, 10000));
    // The pairing makes the phone's secret and the device keeps it.
    ASSERT_EQ(device.RestPendantAuths.size(), 1);
    EXPECT_EQ(device.RestPendantAuths[0].secret.size(), 16);
    EXPECT_TRUE(shownUrls.first().endsWith(QStringLiteral("/#secret=") + device.RestPendantAuths[0].secret))
        << shownUrls.first().toStdString();

    // The code was closed, so the next Bind Pendant pairs a second phone.
    DeviceExtensionsTab::restartApiServers(&device, DeviceExtensionsTab::Changes {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownUrls.size() == 2; }, 10000));
    ASSERT_EQ(device.RestPendantAuths.size(), 2);
    EXPECT_NE(device.RestPendantAuths[1].secret, device.RestPendantAuths[0].secret);
}

TEST_F(MainWindowRestTest, ChangingNetworkAccessRestartsTheRunningServers)
{
    UserDeviceDef& device = useDevice();
    device.RestAppApiEnabled = true;
    device.RestAppApiPort = 20033;
    window->SetupRest();
    servers.starts.clear();
    window->Machine().RestartRestServers();
    EXPECT_EQ(servers.starts,
        (QList<QPair<RestServerKind, int>> {
            { RestServerKind::AppApi, 19521 }, { RestServerKind::PerDeviceApi, 20033 } }));
    EXPECT_EQ(servers.closes, 2);
}

TEST_F(MainWindowRestTest, PendantPairingStoresWhatChangedAndShowsTheCode)
{
    window->SetupRest();
    const QString url = QStringLiteral("http://192.168.1.20:20000/pair?s=abc");
    const auto pair = [&](const QString& secret) {
        events.types.clear();
        emit theApp.pendantApiManager->bindRequested(secret, url);
        QCoreApplication::processEvents();
    };

    // Without a device: nothing changes, the code is still shown.
    pair(QStringLiteral("abc"));
    EXPECT_FALSE(events.types.contains(LE_UNITS_CHANGED));
    EXPECT_EQ(shownUrls, QStringList { url });
    EXPECT_FALSE(theApp.perDeviceAppApiManager->isRunning());

    UserDeviceDef& device = useDevice();
    pair(QStringLiteral("abc"));
    EXPECT_TRUE(events.types.contains(LE_UNITS_CHANGED));
    ASSERT_EQ(device.RestPendantAuths.size(), 1);
    EXPECT_EQ(device.RestPendantAuths[0].secret, QStringLiteral("abc"));
    EXPECT_EQ(device.RestPendantAuths[0].appName, QStringLiteral("Pendant"));
    EXPECT_EQ(device.RestPendantAuths[0].capabilities, RestAppAuth::PendantCapabilities());
    EXPECT_TRUE(device.RestPendantAuths[0].authorizedAt.isValid());
    EXPECT_TRUE(device.RestAppApiEnabled);
    EXPECT_GE(device.RestAppApiPort, 20000);
    ASSERT_TRUE(theApp.perDeviceAppApiManager->isRunning());
    EXPECT_EQ(theApp.perDeviceAppApiManager->currentPort(), device.RestAppApiPort);

    // The same secret again: no event, but the API is restarted and the code shown.
    const int starts = int(servers.starts.size());
    pair(QStringLiteral("abc"));
    EXPECT_FALSE(events.types.contains(LE_UNITS_CHANGED));
    EXPECT_EQ(device.RestPendantAuths.size(), 1);
    EXPECT_EQ(servers.starts.size(), starts + 1);
    EXPECT_EQ(shownUrls.size(), 3);

    // Another phone (a secret differing by letter case only): a record of its own, with an event.
    const int port = device.RestAppApiPort;
    pair(QStringLiteral("ABC"));
    EXPECT_TRUE(events.types.contains(LE_UNITS_CHANGED));
    ASSERT_EQ(device.RestPendantAuths.size(), 2);
    EXPECT_EQ(device.RestPendantAuths[1].secret, QStringLiteral("ABC"));
    EXPECT_EQ(device.RestAppApiPort, port);
}

TEST_F(MainWindowRestTest, ImportAnchorsTheFileAtTheGivenPointOrTheViewCentre)
{
    const QString svg = writeFile(QStringLiteral("two.svg"), TwoRectSvg);
    const Point2 centre = window->Documents().ViewCentre();
    const float w = 20, h = 10;
    struct Case
    {
        const char* name;
        ToolPosition position;
        const char* origin;
        Point2 expectedMin; // of the imported bounds
    };
    ToolPosition xOnly;
    xOnly.x = { 50, true };
    ToolPosition yOnly;
    yOnly.y = { 60, true };
    const ToolPosition both(50, 60);
    const Case cases[] = {
        { "top-left", both, "top-left", { 50, 60 - h } },
        { "top-center", both, "top-center", { 50 - w / 2, 60 - h } },
        { "top-right", both, "top-right", { 50 - w, 60 - h } },
        { "middle-left", both, "middle-left", { 50, 60 - h / 2 } },
        { "center", both, "center", { 50 - w / 2, 60 - h / 2 } },
        { "middle-right", both, "middle-right", { 50 - w, 60 - h / 2 } },
        { "bottom-left", both, "bottom-left", { 50, 60 } },
        { "bottom-center", both, "bottom-center", { 50 - w / 2, 60 } },
        { "bottom-right", both, "bottom-right", { 50 - w, 60 } },
        { "no origin", both, "", { 50 - w / 2, 60 - h / 2 } },
        { "letter case differs", both, "Top-Left", { 50 - w / 2, 60 - h / 2 } },
        { "unknown word", both, "upper-left", { 50 - w / 2, 60 - h / 2 } },
        { "X only", xOnly, "top-left", { centre.x - w / 2, centre.y - h / 2 } },
        { "Y only", yOnly, "bottom-right", { centre.x - w / 2, centre.y - h / 2 } },
        { "none", ToolPosition(), "top-left", { centre.x - w / 2, centre.y - h / 2 } },
    };
    window->SetupRest();
    QSignalSpy done(theApp.restBridge, &RestBridge::fileImportCompleted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->NewProject(false);
        done.clear();
        window->restImportFile(svg, false, c.position, QString::fromUtf8(c.origin));
        ASSERT_EQ(done.size(), 1);
        EXPECT_TRUE(done[0][0].toBool());
        EXPECT_EQ(done[0][1].toString(), QString());
        const Rect2 bounds = BoundsOf(PageShapes(project()));
        EXPECT_NEAR(bounds.x, c.expectedMin.x, 0.01);
        EXPECT_NEAR(bounds.y, c.expectedMin.y, 0.01);
        EXPECT_NEAR(bounds.width, w, 0.01);
        EXPECT_NEAR(bounds.height, h, 0.01);
    }
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(MainWindowRestTest, ImportHoldsThePreferencesOnlyForItsDuration)
{
    const QString svg = writeFile(QStringLiteral("two.svg"), TwoRectSvg);
    const Point2 stockCentre(theApp.workArea.stockSize.width / 2, theApp.workArea.stockSize.height / 2);
    ToolPosition xOnly;
    xOnly.x = { 50, true };
    struct Case
    {
        const char* name;
        bool groupPref, centrePref, groupShapes;
        ToolPosition position;
        qsizetype shapes; // the group dissolved into its two rectangles, or kept
        Point2 expectedCentre;
    };
    const Case cases[] = {
        { "the user's grouping off", false, false, false, ToolPosition(50, 60), 2, { 50, 60 } },
        { "grouped for this import", false, false, true, ToolPosition(50, 60), 1, { 50, 60 } },
        { "the user's grouping on", true, false, false, ToolPosition(50, 60), 1, { 50, 60 } },
        // A point given overrides centring on the stock; X alone does not.
        { "point beats centring", false, true, false, ToolPosition(50, 60), 2, { 50, 60 } },
        { "X alone keeps centring", false, true, false, xOnly, 2, stockCentre },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->NewProject(false);
        prefs().GroupImportedShapes = c.groupPref;
        prefs().CenterImportedShapes = c.centrePref;
        window->restImportFile(svg, c.groupShapes, c.position, QString());
        const QList<Shape*> shapes = PageShapes(project());
        EXPECT_EQ(shapes.size(), c.shapes);
        const Rect2 bounds = BoundsOf(shapes);
        EXPECT_NEAR(bounds.x + bounds.width / 2, c.expectedCentre.x, 0.01);
        EXPECT_NEAR(bounds.y + bounds.height / 2, c.expectedCentre.y, 0.01);
        EXPECT_EQ(prefs().GroupImportedShapes, c.groupPref);
        EXPECT_EQ(prefs().CenterImportedShapes, c.centrePref);
    }
}

TEST_F(MainWindowRestTest, AFileThatIsNotADesignIsRefusedWithoutTouchingTheProject)
{
    QDir(dir.path()).mkdir(QStringLiteral("folder.svg"));
    const QString broken = writeFile(QStringLiteral("broken.svg"), "<svg");
    const QString program = writeFile(QStringLiteral("tool.sh"), "#!/bin/sh\n");
    const QString noSuffix = writeFile(QStringLiteral("README"), "text");
    const QString cases[] = {
        QString(),
        file(QStringLiteral("gone.svg")),
        file(QStringLiteral("folder.svg")),
        program,
        noSuffix,
    };
    window->SetupRest();
    project()->AddShape(Square(0, 10), true);
    Project* before = project();
    QSignalSpy done(theApp.restBridge, &RestBridge::fileImportCompleted);
    prefs().GroupImportedShapes = false;
    prefs().CenterImportedShapes = true;
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        done.clear();
        window->restImportFile(path, true, ToolPosition(5, 5), QStringLiteral("center"));
        ASSERT_EQ(done.size(), 1);
        EXPECT_FALSE(done[0][0].toBool());
        EXPECT_EQ(done[0][1].toString(), QStringLiteral("File import failed"));
        EXPECT_EQ(PageShapes(project()).size(), 1);
        EXPECT_FALSE(prefs().GroupImportedShapes);
        EXPECT_TRUE(prefs().CenterImportedShapes);

        done.clear();
        window->restOpenFile(path);
        ASSERT_EQ(done.size(), 1);
        EXPECT_FALSE(done[0][0].toBool());
        EXPECT_EQ(done[0][1].toString(), QStringLiteral("File open failed"));
        EXPECT_EQ(project(), before);
        EXPECT_EQ(PageShapes(project()).size(), 1);
    }
    // None reached a reader.
    EXPECT_TRUE(answers.requests.isEmpty());

    // A design file its reader cannot read: the reader tells the user.
    done.clear();
    window->restImportFile(broken, true, ToolPosition(5, 5), QStringLiteral("center"));
    ASSERT_EQ(done.size(), 1);
    EXPECT_FALSE(done[0][0].toBool());
    EXPECT_EQ(done[0][1].toString(), QStringLiteral("File import failed"));
    EXPECT_EQ(PageShapes(project()).size(), 1);
    EXPECT_FALSE(prefs().GroupImportedShapes);
    EXPECT_TRUE(prefs().CenterImportedShapes);
}

TEST_F(MainWindowRestTest, OpenSucceedsOnlyWhenTheFileBecomesTheProject)
{
    project()->AddShape(Square(0, 10), true);
    project()->modified = true;
    const QString path = file(QStringLiteral("box.qnpj"));
    chooser.replies << path;
    ASSERT_TRUE(window->SaveProject(true, false));
    window->NewProject(false);
    const QStringList recent = prefs().RecentFiles;
    const QString lastFolder = prefs().LastProjectPath;
    ASSERT_TRUE(QFile::copy(path, file(QStringLiteral("box.qnt"))));
    const QString svg = writeFile(QStringLiteral("two.svg"), TwoRectSvg);

    window->SetupRest();
    QSignalSpy done(theApp.restBridge, &RestBridge::fileImportCompleted);
    window->restOpenFile(path);
    ASSERT_EQ(done.size(), 1);
    EXPECT_TRUE(done[0][0].toBool());
    EXPECT_EQ(done[0][1].toString(), QString());
    EXPECT_EQ(project()->fileName, path);
    EXPECT_EQ(PageShapes(project()).size(), 1);
    // Not remembered as a recent file or folder.
    EXPECT_EQ(prefs().RecentFiles, recent);
    EXPECT_EQ(prefs().LastProjectPath, lastFolder);

    // A template and a design file load into a new, unnamed project: failure.
    // The design's load offers to fit the stock; declined.
    QTimer declineStockFit;
    QObject::connect(&declineStockFit, &QTimer::timeout, [] {
        if (auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) input->reject();
    });
    declineStockFit.start(10);
    for (const QString& other : { file(QStringLiteral("box.qnt")), svg }) {
        SCOPED_TRACE(other.toStdString());
        done.clear();
        window->restOpenFile(other);
        ASSERT_EQ(done.size(), 1);
        EXPECT_FALSE(done[0][0].toBool());
        EXPECT_EQ(done[0][1].toString(), QStringLiteral("File open failed"));
        EXPECT_FALSE(PageShapes(project()).isEmpty());
    }
}

TEST_F(MainWindowRestTest, CommandsBeforeSetupReportNothing)
{
    const QString svg = writeFile(QStringLiteral("two.svg"), TwoRectSvg);
    ASSERT_EQ(theApp.restBridge, nullptr);
    window->restImportFile(svg, false, ToolPosition(), QString());
    EXPECT_EQ(PageShapes(project()).size(), 2);
    window->restOpenFile(file(QStringLiteral("gone.qnpj")));
}

TEST_F(MainWindowRestTest, BridgeRequestsReachTheCommands)
{
    const QString svg = writeFile(QStringLiteral("two.svg"), TwoRectSvg);
    window->SetupRest();
    QSignalSpy done(theApp.restBridge, &RestBridge::fileImportCompleted);
    emit theApp.restBridge->importFileFromRest(
        svg, true, ToolPosition(10, 10), QStringLiteral("bottom-left"));
    ASSERT_EQ(done.size(), 1);
    EXPECT_TRUE(done[0][0].toBool());
    emit theApp.restBridge->openFileFromRest(file(QStringLiteral("gone.qnpj")));
    ASSERT_EQ(done.size(), 2);
    EXPECT_EQ(done[1][1].toString(), QStringLiteral("File open failed"));

    theApp.streamLine = 7;
    emit theApp.restBridge->startJobFromRest();
    EXPECT_EQ(theApp.streamLine, 0); // the dock's Start ran
}

TEST_F(MainWindowRestTest, StartWithoutTheJobControlDockDoesNothing)
{
    JobControlWidget* dock = window->jobControlDock();
    ASSERT_NE(dock, nullptr);
    dock->setParent(nullptr);
    theApp.streamLine = 7;
    window->restStartJob();
    EXPECT_EQ(theApp.streamLine, 7);
    EXPECT_TRUE(answers.requests.isEmpty());
    dock->setParent(window.get());
    window->addDockWidget(Qt::BottomDockWidgetArea, dock);
}

TEST_F(MainWindowRestTest, RepairingTheFirewallRuleAsksAgain)
{
    UserDeviceDef& device = useDevice();
    device.RestPendantEnabled = true;
    device.RestPendantPort = 20050;
    window->SetupRest();
    ASSERT_TRUE(theApp.pendantApiManager->isRunning());
    struct Case
    {
        const char* name;
        bool declinedBefore;
        int button; // 0 set up, 1 cancel
        int addExit;
        bool declinedAfter;
        bool pendantRunning;
        int events;
    };
    const Case cases[] = {
        { "cancelled", false, 1, 0, true, true, 1 },
        { "declined before, cancelled again", true, 1, 0, true, true, 2 },
        { "set up fails", true, 0, 252, false, true, 1 },
        { "prompt dismissed", false, 0, 126, true, true, 1 },
        { "rule added", false, 0, 0, false, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().FirewallSetupDeclined = c.declinedBefore;
        answers.requests.clear();
        answers.reply = c.button;
        events.types.clear();
        firewallCalls.clear();
        const int exitCode = c.addExit;
        firewallAnswer = [exitCode](const QString&, const QStringList&) {
            return RestFirewallRun { true, true, exitCode, {} };
        };
        const auto pendantStarts
            = [this] { return servers.starts.count(qMakePair(RestServerKind::Pendant, 20050)); };
        const qsizetype startsBefore = pendantStarts();
        window->pendantRepairFirewall();
        // Only a rule just added restarts the pendant server, so that it is reachable.
        EXPECT_EQ(pendantStarts() - startsBefore, c.addExit == 0 && c.button == 0 ? 1 : 0);
        ASSERT_EQ(answers.requests.size(), 1);
        EXPECT_EQ(answers.requests[0].title, QStringLiteral("Firewall Setup"));
        EXPECT_EQ(answers.requests[0].parent, window.get());
        EXPECT_EQ(firewallCalls.isEmpty(), c.button == 1);
        EXPECT_EQ(prefs().FirewallSetupDeclined, c.declinedAfter);
        EXPECT_EQ(theApp.pendantApiManager->isRunning(), c.pendantRunning);
        EXPECT_EQ(events.types.count(LE_UNITS_CHANGED), c.events);
    }
}

TEST_F(MainWindowRestTest, NetworkAccessAsksForTheFirewallRuleOncePerRun)
{
    // A running firewall daemon without the rule.
    firewallAnswer = [](const QString& program, const QStringList& arguments) {
        const bool state = program == u"firewall-cmd" && arguments.value(0) == u"--state";
        return RestFirewallRun { true, true, state ? 0 : 1, {} };
    };
    prefs().RestAllowNetwork = true;
    answers.reply = 1; // Cancel
    window->SetupRest();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, QStringLiteral("Firewall Setup"));
    EXPECT_EQ(answers.requests[0].parent, window.get());
    EXPECT_TRUE(prefs().FirewallSetupDeclined);
    EXPECT_TRUE(events.types.contains(LE_UNITS_CHANGED));

    // The settings window's check: asked already this run.
    prefs().FirewallSetupDeclined = false;
    ASSERT_TRUE(window->Machine().Rest().checkFirewallPrompt);
    window->Machine().Rest().checkFirewallPrompt();
    EXPECT_EQ(answers.requests.size(), 1);
}

TEST(RestCommandRules, AnchorNamesAreMatchedExactly)
{
    struct Case
    {
        const char* origin;
        ALIGN_H h;
        ALIGN_V v;
    };
    const Case cases[] = {
        { "top-left", ALIGN_LEFT, ALIGN_TOP },
        { "top-center", ALIGN_HCENTER, ALIGN_TOP },
        { "top-right", ALIGN_RIGHT, ALIGN_TOP },
        { "middle-left", ALIGN_LEFT, ALIGN_VCENTER },
        { "center", ALIGN_HCENTER, ALIGN_VCENTER },
        { "middle-right", ALIGN_RIGHT, ALIGN_VCENTER },
        { "bottom-left", ALIGN_LEFT, ALIGN_BOTTOM },
        { "bottom-center", ALIGN_HCENTER, ALIGN_BOTTOM },
        { "bottom-right", ALIGN_RIGHT, ALIGN_BOTTOM },
        { "Bottom-Right", ALIGN_HCENTER, ALIGN_VCENTER },
        { "centre", ALIGN_HCENTER, ALIGN_VCENTER },
        { " top-left", ALIGN_HCENTER, ALIGN_VCENTER },
        { "", ALIGN_HCENTER, ALIGN_VCENTER },
    };
    for (const Case& c : cases) {
        const RestImportAnchor a = RestImportAnchorFor(QString::fromUtf8(c.origin));
        EXPECT_EQ(a.horizontal, c.h) << c.origin;
        EXPECT_EQ(a.vertical, c.v) << c.origin;
    }
}
