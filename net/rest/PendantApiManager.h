#pragma once

#include "net/rest/RestApiManagerBase.h"

// The pendant server; it pairs with the current device's pendant secret.
class PendantApiManager : public RestApiManagerBase
{
    Q_OBJECT
public:
    PendantApiManager(RestBridge* bridge, QObject* parent);

protected:
    void configureServer(RestServer& server) override;
};
