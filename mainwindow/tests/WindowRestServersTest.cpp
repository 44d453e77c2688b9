// The REST servers' set-up and commands without a window: a plain widget
// parents them, recorded servers never listen, and the actions record what
// the window would have done.

#include "mainwindow/machine/WindowRestServers.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "core/AppContext.h"
#include "net/rest/AppApiManager.h"
#include "net/rest/PendantApiManager.h"
#include "net/rest/PerDeviceAppApiManager.h"
#include "net/rest/RestBridge.h"
#include "net/rest/RestFirewall.h"
#include "net/rest/RestServer.h"
#include "net/widgets/RestQRDialog.h"
#include "ui/device/widgets/DeviceExtensionsTab.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the REST set-up through the signals of the bridge and the API managers, and checks what
// comes out in recorders. The fixture first swaps the process-wide hooks (preferences, server
// factory, firewall runner, modal dialogs) for its own, then creates the parent widget and the
// object under test; each test calls SetUp on that object itself. A signal then runs through it to
// one of the Actions callbacks, which note their arguments and return a result the test chose, and
// the answer is read back from the bridge. Because theApp and the hooks outlast a test, TearDown
// has to undo them all.
struct StartLog
{
    QList<QPair<RestServerKind, int>> starts;
    int closes = 0;
};

// Stands in for a real server and writes to a log it does not own, so the log must outlive it:
// close() may still be called while the window is being destroyed.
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
        // Reports success without opening a port, so the managers can count as running.
        return true;
    }
    void close() override { ++log.closes; }
    StartLog& log;
};

// One call of the import action. The last two fields are copies of the preferences taken during
// the call, because those are put back before the test gets to look at them.
struct Import
{
    QString path;
    Point2 target;
    ALIGN_H horizontal;
    ALIGN_V vertical;
    bool grouped;
    bool centred;
};

class WindowRestServersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousPreferences = theApp.preferences;
        theApp.preferences = &prefs;
        // The factory captures this fixture and has to be in place before a test calls SetUp,
        // which already starts the application API's server.
        SetRestServerFactory([this](RestServerKind kind, RestBridge* bridge) {
            return std::unique_ptr<RestServer>(std::make_unique<RecordedServer>(kind, bridge, servers));
        });
        // Answers with a default result instead of running a command.
        SetRestFirewallRunner([](const QString&, const QStringList&, int) { return RestFirewallRun {}; });
        previousRunModal = DialogFactory::instance().runModal;
        // Returns at once with 0, the value of QDialog::Rejected, so no dialog blocks the test. It
        // also checks that the dialog is the QR one and belongs to the window.
        DialogFactory::instance().runModal = [this](QDialog& dialog) {
            EXPECT_NE(qobject_cast<RestQRDialog*>(&dialog), nullptr);
            EXPECT_EQ(dialog.parentWidget(), window.get());
            if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("labelUrl")))
                shownUrls << label->text();
            return 0;
        };

        WindowRestServers::Actions actions;
        actions.preferences = [this] { return &prefs; };
        // Differs from the point (50, 60) the import cases ask for, so a fallback to the view
        // centre can be told apart.
        actions.viewCentre = [] { return Point2(7, 9); };
        actions.importFile
            = [this](const QString& path, const Point2& target, const RestImportAnchor& anchor) {
                  imports.append({ path, target, anchor.horizontal, anchor.vertical,
                      prefs.GroupImportedShapes, prefs.CenterImportedShapes });
                  return actionSucceeds;
              };
        actions.openProject = [this](const QString& path) {
            opened << path;
            return actionSucceeds;
        };
        actions.startJob = [this] { ++jobsStarted; };
        window = std::make_unique<QWidget>();
        rest = std::make_unique<WindowRestServers>(actions, window.get());
    }
    void TearDown() override
    {
        // The order matters: the window deletes the bridge and the managers as its children, which
        // closes their servers, and only then may the devices and hooks they could still use go
        // away.
        rest.reset();
        window.reset();
        // Cleared before the list deletes the device it points to.
        theApp.currentDevice = nullptr;
        qDeleteAll(prefs.DeviceList);
        prefs.DeviceList.clear();
        // A static hook that SetUp fills; it would otherwise carry over into the next test.
        DeviceExtensionsTab::restartApiServers = nullptr;
        DialogFactory::instance().runModal = previousRunModal;
        SetRestFirewallRunner(nullptr);
        SetRestServerFactory(nullptr);
        theApp.preferences = previousPreferences;
    }

    // Writes the same SVG text whatever the name, so a refusal of a.exe rests on the name and not
    // on the content. The file is closed when out goes out of scope.
    QString writeFile(const QString& name) const
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        return path;
    }
    // The list holds a raw pointer, which TearDown deletes. The pairing test calls this before
    // SetUp so that the servers start with a current device.
    UserDeviceDef& useDevice()
    {
        auto* device = new UserDeviceDef;
        device->DisplayName = QStringLiteral("Router");
        prefs.DeviceList.append(device);
        theApp.currentDevice = device;
        return *device;
    }

    QTemporaryDir dir;
    Preferences prefs;
    Preferences* previousPreferences = nullptr;
    StartLog servers;
    QStringList shownUrls;
    std::function<int(QDialog&)> previousRunModal;
    // The result that both the import and the open action return.
    bool actionSucceeds = true;
    QList<Import> imports;
    QStringList opened;
    int jobsStarted = 0;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<WindowRestServers> rest;
};

} // namespace

TEST_F(WindowRestServersTest, SetUpOnceUnderTheWindowAndGoneWithIt)
{
    EXPECT_FALSE(rest->IsSetUp());
    ASSERT_TRUE(rest->SetUp());
    EXPECT_TRUE(rest->IsSetUp());
    ASSERT_NE(theApp.restBridge, nullptr);
    for (QObject* o : std::initializer_list<QObject*> { theApp.restBridge, theApp.appApiManager,
             theApp.pendantApiManager, theApp.perDeviceAppApiManager }) {
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->parent(), window.get());
    }
    ASSERT_EQ(servers.starts.size(), 1) << "no device: only the application API";
    EXPECT_EQ(servers.starts[0], qMakePair(RestServerKind::AppApi, 19521));
    EXPECT_TRUE(DeviceExtensionsTab::restartApiServers);

    RestBridge* bridge = theApp.restBridge;
    // A second call is refused: it keeps the same bridge and starts no further server.
    EXPECT_FALSE(rest->SetUp());
    EXPECT_EQ(theApp.restBridge, bridge);
    EXPECT_EQ(servers.starts.size(), 1);

    // The servers go with the window even when the object that set them up went first.
    rest.reset();
    window.reset();
    EXPECT_EQ(theApp.restBridge, nullptr);
    EXPECT_EQ(theApp.appApiManager, nullptr);
    EXPECT_EQ(theApp.pendantApiManager, nullptr);
    EXPECT_EQ(theApp.perDeviceAppApiManager, nullptr);
    // One server was started, so one close is expected.
    EXPECT_EQ(servers.closes, 1);
}

TEST_F(WindowRestServersTest, ImportsLandWhereAskedWithThePreferencesRestoredAndAreAnswered)
{
    const QString svg = writeFile(QStringLiteral("a.svg"));
    const QString other = writeFile(QStringLiteral("a.exe"));
    const ToolPosition both(50, 60);
    // Y is left without a value. A position counts only with both axes, so this case lands at the
    // view centre (7, 9), centred, although it names a top-left origin.
    ToolPosition xOnly;
    xOnly.x = { 50, true };
    struct Case
    {
        const char* name;
        QString path;
        bool group;
        ToolPosition position;
        const char* origin;
        bool succeeds;
        // False when the file is refused before the import action is called; expected is then left
        // empty and not read.
        bool reachesWindow;
        Import expected;
    };
    const QList<Case> cases {
        { "at the point, top-left", svg, false, both, "top-left", true, true,
            { svg, { 50, 60 }, ALIGN_LEFT, ALIGN_TOP, false, false } },
        { "at the point, no origin: centred", svg, true, both, "", true, true,
            { svg, { 50, 60 }, ALIGN_HCENTER, ALIGN_VCENTER, true, false } },
        { "X only: the view centre", svg, false, xOnly, "top-left", true, true,
            { svg, { 7, 9 }, ALIGN_HCENTER, ALIGN_VCENTER, false, true } },
        { "the window's import fails", svg, false, ToolPosition(), "", false, true,
            { svg, { 7, 9 }, ALIGN_HCENTER, ALIGN_VCENTER, false, true } },
        { "not a design file", other, false, both, "", true, false, {} },
        { "no such file", dir.filePath(QStringLiteral("gone.svg")), false, both, "", true, false, {} },
    };
    // The starting values are the opposite of what the second case needs: it imports with grouping
    // on and centring off, so both preferences must change for the call and then change back.
    prefs.GroupImportedShapes = false;
    prefs.CenterImportedShapes = true;
    ASSERT_TRUE(rest->SetUp());
    // The bridge exists only after SetUp, so the spy cannot be made earlier.
    QSignalSpy answers(theApp.restBridge, &RestBridge::fileImportCompleted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imports.clear();
        answers.clear();
        actionSucceeds = c.succeeds;
        emit theApp.restBridge->importFileFromRest(c.path, c.group, c.position, QString::fromUtf8(c.origin));
        if (c.reachesWindow) {
            // The signal is handled within the emit, so no events need to run first; the assert
            // also guards imports[0].
            ASSERT_EQ(imports.size(), 1);
            const Import& got = imports[0];
            EXPECT_EQ(got.path, c.expected.path);
            EXPECT_EQ(got.target.x, c.expected.target.x);
            EXPECT_EQ(got.target.y, c.expected.target.y);
            EXPECT_EQ(got.horizontal, c.expected.horizontal);
            EXPECT_EQ(got.vertical, c.expected.vertical);
            EXPECT_EQ(got.grouped, c.expected.grouped);
            EXPECT_EQ(got.centred, c.expected.centred);
        } else {
            EXPECT_TRUE(imports.isEmpty());
        }
        // Checked after every case, so a failed or refused import must leave the preferences as
        // they were too.
        EXPECT_FALSE(prefs.GroupImportedShapes);
        EXPECT_TRUE(prefs.CenterImportedShapes);
        const bool imported = c.reachesWindow && c.succeeds;
        // Exactly one answer for each request, including files that never reached the window.
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0][0].toBool(), imported);
        EXPECT_EQ(answers[0][1].toString(), imported ? QString() : QStringLiteral("File import failed"));
    }
}

TEST_F(WindowRestServersTest, OpenAndStartReachTheWindowAndOpensAreAnswered)
{
    const QString project = writeFile(QStringLiteral("p.qnpj"));
    ASSERT_TRUE(rest->SetUp());
    QSignalSpy answers(theApp.restBridge, &RestBridge::fileImportCompleted);

    emit theApp.restBridge->openFileFromRest(project);
    actionSucceeds = false;
    emit theApp.restBridge->openFileFromRest(project);
    emit theApp.restBridge->openFileFromRest(dir.filePath(QStringLiteral("gone.qnpj")));
    // The second request fails in the window yet still reaches it, so it is listed; the third
    // names a missing file and gets only an answer.
    EXPECT_EQ(opened, (QStringList { project, project })) << "a missing file is not opened";
    ASSERT_EQ(answers.size(), 3);
    EXPECT_TRUE(answers[0][0].toBool());
    for (int i : { 1, 2 }) {
        EXPECT_FALSE(answers[i][0].toBool());
        EXPECT_EQ(answers[i][1].toString(), QStringLiteral("File open failed"));
    }

    emit theApp.restBridge->startJobFromRest();
    EXPECT_EQ(jobsStarted, 1);
}

TEST_F(WindowRestServersTest, APendantPairingEnablesTheDevicesApiAndShowsItsCode)
{
    UserDeviceDef& device = useDevice();
    ASSERT_TRUE(rest->SetUp());
    emit theApp.pendantApiManager->bindRequested(QStringLiteral("s3cret"), QStringLiteral("http://host:1/p"));
    // Nothing may happen inside the emit itself; the pairing is handled once events run.
    EXPECT_TRUE(shownUrls.isEmpty()) << "queued to the event loop";
    QCoreApplication::processEvents();
    ASSERT_EQ(device.RestPendantAuths.size(), 1);
    EXPECT_EQ(device.RestPendantAuths[0].secret, QStringLiteral("s3cret"));
    EXPECT_TRUE(device.RestAppApiEnabled);
    // The chosen port lies in 20000 to 20099, and the device's server must be running on that same
    // port.
    EXPECT_GE(device.RestAppApiPort, 20000);
    EXPECT_LT(device.RestAppApiPort, 20100);
    EXPECT_TRUE(theApp.perDeviceAppApiManager->isRunning());
    EXPECT_EQ(theApp.perDeviceAppApiManager->currentPort(), device.RestAppApiPort);
    EXPECT_EQ(shownUrls, QStringList { QStringLiteral("http://host:1/p") });
}

TEST_F(WindowRestServersTest, ASiblingsStandbyRequestYieldsThePortAndNetworkAccessKeepsItYielded)
{
    ASSERT_TRUE(rest->SetUp());
    ASSERT_TRUE(theApp.appApiManager->isRunning());
    emit theApp.appApiManager->standbyRequested();
    QCoreApplication::processEvents();
    EXPECT_FALSE(theApp.appApiManager->isRunning());
    // A restart must not take back a port that was given up: the count of starts below stays at
    // the one made by SetUp.
    rest->RestartForNetworkAccess();
    EXPECT_FALSE(theApp.appApiManager->isRunning()) << "the port stays with the sibling";
    EXPECT_EQ(servers.starts.size(), 1);
}
