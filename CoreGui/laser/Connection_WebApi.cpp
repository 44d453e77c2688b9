#include "CoreGui/laser/Connection_WebApi.h"

#include "net/ApiClient.h"

Connection_WebApi::Connection_WebApi()
    : client(new WebAPI::ApiClient(this))
{
    client->setLogFlag(1);
}

Connection_WebApi::~Connection_WebApi() = default;

void Connection_WebApi::Close()
{
    if (client) client->shutdown();
}

bool Connection_WebApi::IsConnected()
{
    return client && client->isConnected();
}

void Connection_WebApi::Connect()
{
    applyRequested = true;
    ApplyEndpoint();
}

void Connection_WebApi::Disconnect()
{
    if (client) client->requestDisconnect();
}

void Connection_WebApi::ApplyEndpoint()
{
    if (!applyRequested || !clientReady || !client) return;
    client->connectToServer({ { QStringLiteral("scheme"), scheme }, { QStringLiteral("host"), host },
        { QStringLiteral("port"), QString::number(port) } });
    applyRequested = false;
}
