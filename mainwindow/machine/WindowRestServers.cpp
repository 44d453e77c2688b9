#include "mainwindow/machine/WindowRestServers.h"

#include "app/Preferences.h"
#include "app/RestAppAuth.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "machine/RestMachineControl.h"
#include "net/rest/AppApiManager.h"
#include "net/rest/FindFreeTcpPort.h"
#include "net/rest/PendantApiManager.h"
#include "net/rest/PerDeviceAppApiManager.h"
#include "net/rest/RestBridge.h"
#include "net/widgets/RestDialogApprover.h"
#include "net/widgets/RestFirewallPrompt.h"
#include "net/widgets/RestQRDialog.h"
#include "ui/device/widgets/DeviceExtensionsTab.h"

#include <QCoreApplication>
#include <QDebug>
#include <QWidget>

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

WindowRestServers::WindowRestServers(Actions actions, QWidget* window)
    : actions(std::move(actions))
    , window(window)
{
}

bool WindowRestServers::SetUp()
{
    if (setUp) return false;
    setUp = true;

    auto* bridge = new RestBridge(window);
    bridge->setMachine(std::make_unique<RestMachineControl>());
    Publish(bridge, theApp.restBridge);
    connect(bridge, &RestBridge::importFileFromRest, this, &WindowRestServers::ImportFile);
    connect(bridge, &RestBridge::openFileFromRest, this, &WindowRestServers::OpenFile);
    connect(bridge, &RestBridge::startJobFromRest, this, &WindowRestServers::StartJob);

    // Not a child of the window: it outlives the servers that ask it.
    auto* approver = new RestDialogApprover(window);

    auto* appApi = new AppApiManager(bridge, window);
    appApi->setConnectApprover(approver);
    Publish(appApi, theApp.appApiManager);
    connect(appApi, &RestApiManagerBase::startFailed, this,
        [](const QString& reason) { qDebug() << "App API failed to start:" << reason; });
    connect(appApi, &RestApiManagerBase::appConnected, this, &AddAppAuthorization, Qt::QueuedConnection);
    connect(appApi, &RestApiManagerBase::standbyRequested, this, &WindowRestServers::YieldAppApiPort,
        Qt::QueuedConnection);
    appApi->askFirewallSetup = [] { return AskRestFirewallSetup(nullptr); };
    appApi->start(AppApiManager::DefaultPort);
    appApi->checkFirewallPrompt();

    auto* pendant = new PendantApiManager(bridge, window);
    Publish(pendant, theApp.pendantApiManager);
    connect(pendant, &RestApiManagerBase::startFailed, this,
        [](const QString& reason) { qDebug() << "Pendant API failed to start:" << reason; });
    connect(pendant, &RestApiManagerBase::bindRequested, this, &WindowRestServers::PairPendant,
        Qt::QueuedConnection);
    pendant->restartForDevice();

    auto* perDevice = new PerDeviceAppApiManager(bridge, window);
    perDevice->setConnectApprover(approver);
    Publish(perDevice, theApp.perDeviceAppApiManager);
    connect(perDevice, &RestApiManagerBase::startFailed, this,
        [](const QString& reason) { qDebug() << "Per-Device App API failed to start:" << reason; });
    connect(
        perDevice, &RestApiManagerBase::appConnected, this, &AddDeviceAppAuthorization, Qt::QueuedConnection);
    perDevice->restartForDevice();

    // The servers stop before the bridge they post to goes: children are
    // deleted in the order they were made, which would take the bridge first.
    connect(window, &QObject::destroyed, bridge, [appApi, pendant, perDevice, approver] {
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
    return true;
}

void WindowRestServers::RestartForDevice()
{
    if (theApp.pendantApiManager) theApp.pendantApiManager->restartForDevice();
    if (theApp.perDeviceAppApiManager) theApp.perDeviceAppApiManager->restartForDevice();
}

void WindowRestServers::RestartForNetworkAccess()
{
    if (AppApiManager* appApi = theApp.appApiManager; appApi && appApi->isRunning())
        appApi->start(appApi->currentPort());
    if (theApp.perDeviceAppApiManager) theApp.perDeviceAppApiManager->restartForDevice();
}

void WindowRestServers::YieldAppApiPort()
{
    AppApiManager* appApi = theApp.appApiManager;
    if (!appApi) return;
    qDebug() << "App API yielding port" << appApi->currentPort() << "after sibling standby request";
    appApi->stop();
}

void WindowRestServers::PairPendant(const QString& secret, const QString& url)
{
    bool changed = false;
    if (UserDeviceDef* device = theApp.currentDevice) {
        // Each phone its own record, so that one can be revoked alone.
        const auto& records = device->RestPendantAuths;
        if (std::none_of(records.cbegin(), records.cend(),
                [&secret](const RestAppAuth& r) { return r.secret == secret; })) {
            device->RestPendantAuths.append({ secret, RestAppAuth::PendantName(),
                QDateTime::currentDateTime(), RestAppAuth::PendantCapabilities(), QString() });
            changed = true;
        }
        if (!device->RestAppApiEnabled) {
            device->RestAppApiEnabled = true;
            changed = true;
        }
        if (device->RestAppApiPort == 0 && Prefs()) {
            device->RestAppApiPort = FindFreeTcpPort(
                PerDeviceAppApiManager::FirstPort, PerDeviceAppApiManager::PortCount, Prefs()->DeviceList);
            changed = true;
        }
        if (theApp.perDeviceAppApiManager) theApp.perDeviceAppApiManager->restartForDevice();
    }
    if (changed) sendLaserEvent(LE_UNITS_CHANGED);
    RestQRDialog dialog(url, window);
    DialogFactory::instance().runModal(dialog);
    if (theApp.pendantApiManager) theApp.pendantApiManager->pairingFinished();
}

void WindowRestServers::RepairFirewall()
{
    Preferences* prefs = Prefs();
    if (prefs && prefs->FirewallSetupDeclined) {
        prefs->FirewallSetupDeclined = false;
        sendLaserEvent(LE_UNITS_CHANGED);
    }
    switch (AskRestFirewallSetup(window)) {
    case 0:
        if (theApp.pendantApiManager) theApp.pendantApiManager->restartForDevice();
        break;
    case 1:
        if (prefs) prefs->FirewallSetupDeclined = true;
        sendLaserEvent(LE_UNITS_CHANGED);
        break;
    default:
        break;
    }
}

void WindowRestServers::ImportFile(
    const QString& filePath, bool groupShapes, const ToolPosition& position, const QString& origin)
{
    bool imported = false;
    if (Preferences* prefs = Prefs(); prefs && IsRestImportableFile(filePath) && actions.importFile) {
        const bool groupBefore = prefs->GroupImportedShapes;
        const bool centreBefore = prefs->CenterImportedShapes;
        if (groupShapes) prefs->GroupImportedShapes = true;

        Point2 target = actions.viewCentre ? actions.viewCentre() : Point2();
        RestImportAnchor anchor;
        if (position.x.hasValue && position.y.hasValue) {
            target = Point2(position.x.value, position.y.value);
            prefs->CenterImportedShapes = false;
            anchor = RestImportAnchorFor(origin.isEmpty() ? QStringLiteral("center") : origin);
        }
        imported = actions.importFile(filePath, target, anchor);

        prefs->GroupImportedShapes = groupBefore;
        prefs->CenterImportedShapes = centreBefore;
    }
    if (RestBridge* bridge = theApp.restBridge)
        emit bridge->fileImportCompleted(
            imported, imported ? QString() : QCoreApplication::translate("MainWindow", "File import failed"));
}

void WindowRestServers::OpenFile(const QString& filePath)
{
    const bool opened
        = IsRestImportableFile(filePath) && actions.openProject && actions.openProject(filePath);
    if (RestBridge* bridge = theApp.restBridge)
        emit bridge->fileImportCompleted(
            opened, opened ? QString() : QCoreApplication::translate("MainWindow", "File open failed"));
}

void WindowRestServers::StartJob()
{
    if (actions.startJob) actions.startJob();
}
