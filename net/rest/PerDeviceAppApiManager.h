#pragma once

#include "net/rest/RestApiManagerBase.h"

// The application API of the current device, on a port of the device's own.
class PerDeviceAppApiManager : public RestApiManagerBase
{
    Q_OBJECT
public:
    static constexpr int FirstPort = 20000;
    static constexpr int PortCount = 100;

    PerDeviceAppApiManager(RestBridge* bridge, QObject* parent);

    // With a current device whose API is enabled: gives the device a free
    // port the first time and (re)starts the server on it. Otherwise stops
    // a server left from the previous device. True when the server runs.
    bool restartForDevice();
    // The running server checks tokens against the current device's records
    // from now on (none without a device).
    void refreshAppAuths();

protected:
    void configureServer(RestServer& server) override;
};
