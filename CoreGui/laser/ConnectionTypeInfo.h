#pragma once

#include <QString>

#include <functional>

class Connection;

// One entry of the process-wide list of transports.
class ConnectionTypeInfo
{
public:
    QString code;
    QString label;
    QString icon;
    int type = 0;
    std::function<Connection*(bool async)> factory;
};

// Fills the registry of core once, in the order device lists show it.
void RegisterConnectionTypes();
const ConnectionTypeInfo* FindConnectionType(int type);
// A new unconnected transport the caller owns, or null for an unknown id.
Connection* CreateConnection(int type, bool async);
