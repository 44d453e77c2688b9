// The window's side of the local REST servers: creating and wiring them,
// the pairings they report, the port hand-over to a sibling instance and the
// REST commands that need the window.
#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "app/RestAppAuth.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "machine/RestMachineControl.h"
#include "machine/widgets/JobControlWidget.h"
#include "mainwindow/RestCommandRules.h"
#include "net/rest/AppApiManager.h"
#include "net/rest/FindFreeTcpPort.h"
#include "net/rest/PendantApiManager.h"
#include "net/rest/PerDeviceAppApiManager.h"
#include "net/rest/RestBridge.h"
#include "net/widgets/RestDialogApprover.h"
#include "net/widgets/RestFirewallPrompt.h"
#include "net/widgets/RestQRDialog.h"
#include "project/Project.h"
#include "ui/device/widgets/DeviceExtensionsTab.h"

#include <QDebug>

#include <algorithm>

namespace {

// The globals outlive nothing: each is cleared when its object goes.
template<typename T> void Publish(T* object, T*& global)
{
    global = object;
    QObject::connect(object, &QObject::destroyed, [&global, object] {
        if (global == object) global = nullptr;
    });
}

} // namespace

void MainWindow::SetupRest()
{
    if (restSetUp) return;
    restSetUp = true;

    auto* bridge = new RestBridge(this);
    bridge->setMachine(std::make_unique<RestMachineControl>());
    Publish(bridge, theApp.restBridge);
    connect(bridge, &RestBridge::importFileFromRest, this, &MainWindow::restImportFile);
    connect(bridge, &RestBridge::openFileFromRest, this, &MainWindow::restOpenFile);
    connect(bridge, &RestBridge::startJobFromRest, this, &MainWindow::restStartJob);

    // Not a child of the window: it outlives the servers that ask it.
    auto* approver = new RestDialogApprover(this);

    auto* appApi = new AppApiManager(bridge, this);
    appApi->setConnectApprover(approver);
    Publish(appApi, theApp.appApiManager);
    connect(appApi, &RestApiManagerBase::startFailed, this,
            [](const QString& reason) { qDebug() << "App API failed to start:" << reason; });
    connect(appApi, &RestApiManagerBase::appConnected, this, &MainWindow::RememberAppAuthorization,
            Qt::QueuedConnection);
    connect(appApi, &RestApiManagerBase::standbyRequested, this, &MainWindow::YieldAppApiPort,
            Qt::QueuedConnection);
    appApi->askFirewallSetup = [] { return AskRestFirewallSetup(nullptr); };
    checkFirewallPrompt = [] {
        if (theApp.appApiManager) theApp.appApiManager->checkFirewallPrompt();
    };
    appApi->start(AppApiManager::DefaultPort);
    appApi->checkFirewallPrompt();

    auto* pendant = new PendantApiManager(bridge, this);
    Publish(pendant, theApp.pendantApiManager);
    connect(pendant, &RestApiManagerBase::startFailed, this,
            [](const QString& reason) { qDebug() << "Pendant API failed to start:" << reason; });
    connect(pendant, &RestApiManagerBase::bindRequested, this, &MainWindow::PairPendant, Qt::QueuedConnection);
    pendant->restartForDevice();

    auto* perDevice = new PerDeviceAppApiManager(bridge, this);
    perDevice->setConnectApprover(approver);
    Publish(perDevice, theApp.perDeviceAppApiManager);
    connect(perDevice, &RestApiManagerBase::startFailed, this,
            [](const QString& reason) { qDebug() << "Per-Device App API failed to start:" << reason; });
    connect(perDevice, &RestApiManagerBase::appConnected, this, &MainWindow::RememberDeviceAppAuthorization,
            Qt::QueuedConnection);
    perDevice->restartForDevice();

    // The servers stop before the bridge they post to goes: children are
    // deleted in the order they were made, which would take the bridge first.
    connect(this, &QObject::destroyed, bridge, [appApi, pendant, perDevice, approver] {
        delete perDevice;
        delete pendant;
        delete appApi;
        delete approver;
    });

    // The device settings' extensions tab changed the current device's pairing or port.
    DeviceExtensionsTab::restartApiServers = [](UserDeviceDef*, const DeviceExtensionsTab::Changes& changes) {
        PendantApiManager* pendantApi = theApp.pendantApiManager;
        if (pendantApi && (changes.pendant || !pendantApi->isRunning())) pendantApi->restartForDevice();
        if (changes.api && theApp.perDeviceAppApiManager) theApp.perDeviceAppApiManager->restartForDevice();
        if (pendantApi && pendantApi->isRunning()) pendantApi->triggerBind();
    };
}

void MainWindow::RestartRestForDevice()
{
    if (theApp.pendantApiManager) theApp.pendantApiManager->restartForDevice();
    if (theApp.perDeviceAppApiManager) theApp.perDeviceAppApiManager->restartForDevice();
}

void MainWindow::RestartRestForNetworkAccess()
{
    // A port yielded to a sibling stays with the sibling.
    if (AppApiManager* appApi = theApp.appApiManager; appApi && appApi->isRunning())
        appApi->start(appApi->currentPort());
    if (theApp.perDeviceAppApiManager) theApp.perDeviceAppApiManager->restartForDevice();
}

void MainWindow::YieldAppApiPort()
{
    AppApiManager* appApi = theApp.appApiManager;
    if (!appApi) return;
    qDebug() << "App API yielding port" << appApi->currentPort() << "after sibling standby request";
    appApi->stop();
}

void MainWindow::RememberAppAuthorization(const QString& appName, const QString& secret,
                                          const QSet<QString>& capabilities)
{
    AddAppAuthorization(appName, secret, capabilities);
}

void MainWindow::RememberDeviceAppAuthorization(const QString& appName, const QString& secret,
                                                const QSet<QString>& capabilities)
{
    AddDeviceAppAuthorization(appName, secret, capabilities);
}

void MainWindow::PairPendant(const QString& secret, const QString& url)
{
    bool changed = false;
    if (UserDeviceDef* device = theApp.currentDevice) {
        // Each phone its own record, so that one can be revoked alone.
        const auto& records = device->RestPendantAuths;
        if (std::none_of(records.cbegin(), records.cend(), [&secret](const RestAppAuth& r) { return r.secret == secret; })) {
            device->RestPendantAuths.append({ secret, RestAppAuth::PendantName(), QDateTime::currentDateTime(),
                                              RestAppAuth::PendantCapabilities(), QString() });
            changed = true;
        }
        if (!device->RestAppApiEnabled) {
            device->RestAppApiEnabled = true;
            changed = true;
        }
        if (device->RestAppApiPort == 0) {
            device->RestAppApiPort = FindFreeTcpPort(PerDeviceAppApiManager::FirstPort,
                                                     PerDeviceAppApiManager::PortCount, m_preferences->DeviceList);
            changed = true;
        }
        if (theApp.perDeviceAppApiManager) theApp.perDeviceAppApiManager->restartForDevice();
    }
    if (changed) sendLaserEvent(LE_UNITS_CHANGED);
    RestQRDialog dialog(url, this);
    DialogFactory::instance().runModal(dialog);
    if (theApp.pendantApiManager) theApp.pendantApiManager->pairingFinished();
}

void MainWindow::restImportFile(const QString& filePath, bool groupShapes, const ToolPosition& position,
                                const QString& origin)
{
    Preferences* prefs = m_preferences.get();
    const bool groupBefore = prefs->GroupImportedShapes;
    const bool centreBefore = prefs->CenterImportedShapes;
    if (groupShapes) prefs->GroupImportedShapes = true;

    Point2 target = ViewCentre();
    RestImportAnchor anchor;
    if (position.x.hasValue && position.y.hasValue) {
        target = Point2(position.x.value, position.y.value);
        prefs->CenterImportedShapes = false;
        anchor = RestImportAnchorFor(origin.isEmpty() ? QStringLiteral("center") : origin);
    }
    const bool imported = IsRestImportableFile(filePath)
        && ImportFile(filePath, target, true, true, anchor.horizontal, anchor.vertical);

    prefs->GroupImportedShapes = groupBefore;
    prefs->CenterImportedShapes = centreBefore;
    if (RestBridge* bridge = theApp.restBridge)
        emit bridge->fileImportCompleted(imported, imported ? QString() : tr("File import failed"));
}

void MainWindow::restOpenFile(const QString& filePath)
{
    const bool opened = IsRestImportableFile(filePath) && LoadProject(filePath, false, false) && m_project
        && m_project->fileName == filePath;
    if (RestBridge* bridge = theApp.restBridge)
        emit bridge->fileImportCompleted(opened, opened ? QString() : tr("File open failed"));
}

void MainWindow::restStartJob()
{
    // Through the dock's own Start, with its checks and questions.
    if (auto* dock = findChild<JobControlWidget*>()) dock->onPbStartClicked();
}

void MainWindow::pendantRepairFirewall()
{
    if (m_preferences->FirewallSetupDeclined) {
        m_preferences->FirewallSetupDeclined = false;
        sendLaserEvent(LE_UNITS_CHANGED);
    }
    switch (AskRestFirewallSetup(this)) {
    case 0:
        if (theApp.pendantApiManager) theApp.pendantApiManager->restartForDevice();
        break;
    case 1:
        m_preferences->FirewallSetupDeclined = true;
        sendLaserEvent(LE_UNITS_CHANGED);
        break;
    default:
        break;
    }
}
