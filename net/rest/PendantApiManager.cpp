#include "net/rest/PendantApiManager.h"

#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

PendantApiManager::PendantApiManager(RestBridge* bridge, QObject* parent)
    : RestApiManagerBase(RestServerKind::Pendant, bridge, parent)
{
}

void PendantApiManager::configureServer(RestServer& server)
{
    const UserDeviceDef* device = theApp.currentDevice;
    if (device && !device->RestPendantSecret.isEmpty()) server.setPendantSecret(device->RestPendantSecret);
}
