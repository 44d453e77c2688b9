#pragma once

#include "net/rest/RestApiManagerBase.h"

// The pendant server of the current device: it runs while the device has the
// pendant enabled, on the device's pendant port, reachable from the local
// network (a phone), and admits the phones paired with the device, each by
// its own secret.
class PendantApiManager : public RestApiManagerBase
{
    Q_OBJECT
public:
    static constexpr int FirstPort = 20000;
    static constexpr int PortCount = 100;

    PendantApiManager(RestBridge* bridge, QObject* parent);

    // With a current device whose pendant is enabled: gives the device a
    // free port the first time and (re)starts the server on it. Otherwise
    // stops the server. True when the server runs.
    bool restartForDevice();
    // The running server accepts the tokens of the current device's paired
    // phones only from now on (none without a device).
    void refreshPendantAuths();
    // The pairing the server reported has been shown; it may start another.
    void pairingFinished();

protected:
    void configureServer(RestServer& server) override;
};
