#include "net/rest/PendantApiManager.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "net/rest/FindFreeTcpPort.h"

PendantApiManager::PendantApiManager(RestBridge* bridge, QObject* parent)
    : RestApiManagerBase(RestServerKind::Pendant, bridge, parent)
{
}

bool PendantApiManager::restartForDevice()
{
    UserDeviceDef* device = theApp.currentDevice;
    if (!device || !device->RestPendantEnabled) {
        stop();
        return false;
    }
    if (device->RestPendantPort == 0) {
        const QList<UserDeviceDef*> devices
            = theApp.preferences ? theApp.preferences->DeviceList : QList<UserDeviceDef*>();
        device->RestPendantPort = FindFreeTcpPort(FirstPort, PortCount, devices);
    }
    return start(device->RestPendantPort);
}

void PendantApiManager::configureServer(RestServer& server)
{
    // A phone on the local network is what the pendant server is for.
    server.setNetworkAccess(true);
    const UserDeviceDef* device = theApp.currentDevice;
    if (device && !device->RestPendantSecret.isEmpty()) server.setPendantSecret(device->RestPendantSecret);
}

void PendantApiManager::setPendantSecret(const QString& secret)
{
    if (RestServer* running = runningServer())
        QMetaObject::invokeMethod(
            running, [running, secret] { running->setPendantSecret(secret); }, Qt::QueuedConnection);
}
