#include "net/rest/PerDeviceAppApiManager.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "net/rest/FindFreeTcpPort.h"

PerDeviceAppApiManager::PerDeviceAppApiManager(RestBridge* bridge, QObject* parent)
    : RestApiManagerBase(RestServerKind::PerDeviceApi, bridge, parent)
{
}

bool PerDeviceAppApiManager::restartForDevice()
{
    UserDeviceDef* device = theApp.currentDevice;
    if (!device || !device->RestAppApiEnabled) {
        // The previous device's API must not answer for this one.
        stop();
        return false;
    }
    if (device->RestAppApiPort == 0) {
        const QList<UserDeviceDef*> devices
            = theApp.preferences ? theApp.preferences->DeviceList : QList<UserDeviceDef*>();
        device->RestAppApiPort = FindFreeTcpPort(FirstPort, PortCount, devices);
    }
    // start stops the running server first.
    return start(device->RestAppApiPort);
}

namespace {

QList<RestAppAuth> CurrentDeviceRecords()
{
    const UserDeviceDef* device = theApp.currentDevice;
    return device ? device->RestAppApiAuths : QList<RestAppAuth>();
}

} // namespace

void PerDeviceAppApiManager::configureServer(RestServer& server)
{
    configureAppServer(server, CurrentDeviceRecords());
}

void PerDeviceAppApiManager::refreshAppAuths()
{
    refreshGrants(CurrentDeviceRecords());
}
