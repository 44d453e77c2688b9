/*
 * Gives a networked flavour a client that has loaded its device description, and gets it
 * connecting. SetUpNetworkFlavorClient picks the client by transport, then loads and configures
 * it; StartNetworkFlavorClient drops a client whose description failed to load, or connects one
 * the flavour owns.
 */
#include "CoreGui/laser/NetworkFlavorClient.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Connection_WebApi.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "net/ApiClient.h"

#include <QCoreApplication>

namespace {

NetworkFlavorClient SetUpNetworkFlavorClient(QObject* owner, Connection* connection,
    const QString& descriptorPath, quint16 port, const std::function<void(WebAPI::ApiClient&)>& configure)
{
    NetworkFlavorClient out;
    if (!connection) return out;
    switch (connection->GetType()) {
    case ConnectionType_WebApi:
        // The cast relies on GetType naming the real class, since static_cast checks nothing at
        // run time.
        out.webApi = static_cast<Connection_WebApi*>(connection);
        out.webApi->SetPort(port);
        out.client = out.webApi->Client();
        break;
    case ConnectionType_TCP:
        out.client = new WebAPI::ApiClient(owner);
        out.client->setLogFlag(1);
        out.ownClient = true;
        break;
    default:
        return out;
    }
    if (!out.client || !out.client->loadDescriptor(descriptorPath)) {
        out.error = QCoreApplication::translate(
            "NetworkFlavorClient", "The device description %1 could not be loaded.")
                        .arg(descriptorPath);
        return out;
    }
    if (configure) configure(*out.client);
    if (out.webApi) {
        // Reached only with the description loaded and configure run, so a connect made from here
        // meets a finished client.
        out.webApi->SetClientReady(true);
        out.webApi->ApplyEndpoint();
    }
    return out;
}

} // namespace

NetworkFlavorClient StartNetworkFlavorClient(QObject* owner, Connection* connection,
    const QString& descriptorPath, quint16 port, const QString& host, ProtocolMsgCallback* messages,
    const std::function<void(WebAPI::ApiClient&)>& configure)
{
    NetworkFlavorClient setup = SetUpNetworkFlavorClient(owner, connection, descriptorPath, port, configure);
    if (!setup.client) return setup;
    if (!setup.error.isEmpty()) {
        if (messages) messages->PostMessage(MsgCode_Error, setup.error);
        // error and ownClient keep their values, so callers must test client, not ownClient,
        // before using it.
        setup.client = nullptr;
        setup.webApi = nullptr;
        return setup;
    }
    // The web-API client has already been handled through ApplyEndpoint, so host matters only
    // here.
    if (setup.ownClient)
        setup.client->connectToServer({ { QStringLiteral("scheme"), QStringLiteral("http") },
            { QStringLiteral("host"), host }, { QStringLiteral("port"), QString::number(port) } });
    return setup;
}
