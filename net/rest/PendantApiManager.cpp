#include "net/rest/PendantApiManager.h"

#include "app/Preferences.h"
#include "app/RestAppAuth.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "net/rest/FindFreeTcpPort.h"
#include "net/rest/RestCap.h"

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

namespace {

// A phone may do what a pendant does, whatever else its record holds.
QList<RestAppGrant> PendantGrantsOfCurrentDevice()
{
    QList<RestAppGrant> grants;
    if (const UserDeviceDef* device = theApp.currentDevice) {
        for (const RestAppAuth& record : device->RestPendantAuths)
            grants.append(RestAppGrant { record.secret, record.capabilities & PendantCaps() });
    }
    return grants;
}

} // namespace

void PendantApiManager::configureServer(RestServer& server)
{
    // A phone on the local network is what the pendant server is for.
    server.setNetworkAccess(true);
    server.setAppAuths(PendantGrantsOfCurrentDevice());
}

void PendantApiManager::refreshPendantAuths()
{
    pushGrants(PendantGrantsOfCurrentDevice());
}

void PendantApiManager::pairingFinished()
{
    if (RestServer* running = runningServer())
        QMetaObject::invokeMethod(running, &RestServer::pairingFinished, Qt::QueuedConnection);
}
