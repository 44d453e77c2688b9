#pragma once

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "net/RequestHandle.h"

#include <QDateTime>
#include <QTimer>

#include <functional>
#include <optional>

class Connection_WebApi;

namespace WebAPI {
class ApiClient;
}

// Creality Falcon lasers over their web interface. The device layer brings
// the state machine, the requests and the uploads; this class holds what they
// share and the answers that follow from the laser source alone.
class Protocol_Flavor_Creality_Falcon : public Protocol_GCode_Custom {
    Q_OBJECT
public:
    Protocol_Flavor_Creality_Falcon();
    ~Protocol_Flavor_Creality_Falcon() override;

    void SetDevice(UserDeviceDef* d) override;
    void SetDeviceClassSource(const QString& source, bool notify) override;
    // Binds the web client (see NetworkFlavorClient); false without one, or
    // when the device description does not load, which is reported.
    bool Init() override;
    void Shutdown() override;
    bool HasFirmwareSettings() override { return true; }
    bool WriteFirmwareSettings(const FirmwareSettingValues&) override { return false; }
    bool StreamsLineByLine() override { return false; }
    bool HasDeviceClasses() override { return true; }
    void OnMachineIdle() override {}
    bool OffersSourcePulse() override;
    std::pair<float, float> SourcePulseRange() override;
    bool OffersSecondSourcePulse() override;

    // Seconds since the last upload started. Before any upload the first call
    // starts the clock and answers 0.
    double SecondsSinceStart();
    // laserType from a "DeviceClassSource" id (0 for an id the source table
    // does not hold); notify tells the main window.
    void SetLaserTypeFromSource(const QString& source, bool notify);

    // Laser source numbers that change the pulse answers.
    static constexpr int LaserT1Ir20W = 4;
    static constexpr int LaserT1Uv5W = 9;
    static constexpr int LaserT1Mopa60W = 10;

    // The web-API transport the device is attached through; null over TCP.
    Connection_WebApi* webApiConnection = nullptr;
    // The connection's client, or one of our own (a child) over plain TCP;
    // null until Init.
    WebAPI::ApiClient* apiClient = nullptr;
    static constexpr quint16 DevicePort = 8080;
    // Tests load a stand-in description instead.
    QString descriptorPath = QStringLiteral(":/res/webapi/webapi_creality_falcon_v1.json");
    QTimer pollTimer;
    std::optional<WebAPI::RequestHandle> currentRequest;
    std::function<void(const WebAPI::RequestHandle&)> currentCallback;
    int laserType = 0;
    QDateTime uploadStartTime;
};
