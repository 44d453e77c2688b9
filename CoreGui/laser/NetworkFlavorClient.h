#pragma once

#include <QString>

#include <functional>

class Connection;
class Connection_WebApi;
class ProtocolMsgCallback;
class QObject;

namespace WebAPI {
class ApiClient;
}

// How a networked flavour reaches its device. Over the web-API transport it
// uses the connection's client; over plain TCP a client of its own (a child
// of owner) that the flavour connects itself. Other transports have none.
struct NetworkFlavorClient
{
    WebAPI::ApiClient* client = nullptr;
    Connection_WebApi* webApi = nullptr;
    bool ownClient = false;
    // Why the device description did not load; empty when it did.
    QString error;
};

// A flavour's start: the connection gets its port and the client the
// description at descriptorPath (a web-API connection that loaded it is
// marked ready and makes any connect it was asked for earlier); a
// description that did not load is posted to messages (code 1) and the
// client left out; a client of its own connects over http to host at port.
// configure, when set, sees the loaded client before it connects.
NetworkFlavorClient StartNetworkFlavorClient(QObject* owner, Connection* connection,
    const QString& descriptorPath, quint16 port, const QString& host, ProtocolMsgCallback* messages,
    const std::function<void(WebAPI::ApiClient&)>& configure = {});
