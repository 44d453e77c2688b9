#pragma once

#include "CoreGui/laser/Connection.h"

namespace WebAPI {
class ApiClient;
}

// The transport of the networked vendor protocols. It owns the web client
// and only tells it which scheme, host and port to use; the protocols make
// their requests through the client. Stream operations do nothing.
class Connection_WebApi : public Connection
{
    Q_OBJECT
public:
    Connection_WebApi();
    ~Connection_WebApi() override;

    int GetType() override { return ConnectionType_WebApi; }
    void Close() override;
    bool IsConnected() override;
    bool Connect(int) override { return false; }
    void Connect() override;
    void Disconnect() override;
    int Send(const char*, int) override { return 0; }
    bool Receive(QByteArray&) override { return false; }
    bool ReadLine(QByteArray&) override { return false; }

    void SetHost(const QString& text) { host = text; }
    void SetPort(quint16 value) { port = value; }
    void SetScheme(const QString& text) { scheme = text; }
    // Set by the vendor protocol once its API description is loaded.
    void SetClientReady(bool ready) { clientReady = ready; }
    // Hands the endpoint to the client once both Connect and the protocol
    // have asked for it.
    void ApplyEndpoint();

    WebAPI::ApiClient* Client() const { return client; }
    QString Host() const { return host; }
    quint16 Port() const { return port; }
    bool ApplyRequested() const { return applyRequested; }
    bool ClientReady() const { return clientReady; }

private:
    QString scheme = QStringLiteral("http");
    QString host;
    quint16 port = 80;
    bool applyRequested = false;
    bool clientReady = false;
    WebAPI::ApiClient* client;
};
