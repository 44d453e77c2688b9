#include "CoreGui/laser/Protocol_Flavor_Creality_Falcon.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/NetworkFlavorClient.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/UserDeviceDef.h"
#include "core/FalconTables.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "net/ApiClient.h"

Protocol_Flavor_Creality_Falcon::Protocol_Flavor_Creality_Falcon()
    : Protocol_GCode_Custom(Flavor_CrealityFalcon)
{
    pollTimer.setSingleShot(true);
}

Protocol_Flavor_Creality_Falcon::~Protocol_Flavor_Creality_Falcon() = default;

void Protocol_Flavor_Creality_Falcon::SetDevice(UserDeviceDef* d)
{
    Protocol_GCode_Custom::SetDevice(d);
    if (!d)
        return;
    QString source;
    ReadJsonString(d->Settings, QLatin1StringView("DeviceClassSource"), source);
    SetLaserTypeFromSource(source, false);
}

void Protocol_Flavor_Creality_Falcon::SetDeviceClassSource(const QString& source, bool notify)
{
    Protocol_GCode_Custom::SetDeviceClassSource(source, notify);
    SetLaserTypeFromSource(source, notify);
}

void Protocol_Flavor_Creality_Falcon::SetLaserTypeFromSource(const QString& source, bool notify)
{
    laserType = FalconLaserFromKey(source);
    if (notify)
        sendLaserEvent(LE_LASER_SOURCE_CHANGED);
}

bool Protocol_Flavor_Creality_Falcon::Init()
{
    // The stream side is the custom protocol's; whether it started changes
    // nothing here.
    Protocol_GCode_Custom::Init();
    const NetworkFlavorClient setup = StartNetworkFlavorClient(this, connection, descriptorPath, DevicePort,
                                                               device ? device->Info : QString(), msgCallback);
    if (!setup.client)
        return false;
    webApiConnection = setup.webApi;
    apiClient = setup.client;
    return true;
}

void Protocol_Flavor_Creality_Falcon::Shutdown()
{
    pollTimer.stop();
    if (currentRequest) {
        // The cancelled handle stays: the state machine may still look at it.
        currentRequest->cancel();
        currentCallback = nullptr;
    }
    if (apiClient) {
        apiClient->requestDisconnect();
        apiClient->shutdown();
    }
    Protocol_GCode_Custom::Shutdown();
}

bool Protocol_Flavor_Creality_Falcon::OffersSourcePulse()
{
    switch (laserType) {
    case 0: return enableQPulse;
    case LaserT1Ir20W:
    case LaserT1Uv5W:
    case LaserT1Mopa60W: return true;
    default: return false;
    }
}

std::pair<float, float> Protocol_Flavor_Creality_Falcon::SourcePulseRange()
{
    switch (laserType) {
    case LaserT1Ir20W: return {30.0f, 60.0f};
    case LaserT1Uv5W: return {30.0f, 120.0f};
    default: return {1.0f, 4000.0f};
    }
}

bool Protocol_Flavor_Creality_Falcon::OffersSecondSourcePulse()
{
    switch (laserType) {
    case 0: return enableQPulse;
    case LaserT1Mopa60W: return true;
    default: return false;
    }
}

double Protocol_Flavor_Creality_Falcon::SecondsSinceStart()
{
    const QDateTime now = QDateTime::currentDateTime();
    if (uploadStartTime.isNull())
        uploadStartTime = now;
    return double(uploadStartTime.msecsTo(now)) / 1000.0;
}
