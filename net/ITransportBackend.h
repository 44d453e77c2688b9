#pragma once

#include "net/ApiResponse.h"
#include "net/DescriptorRecords.h"
#include "net/RequestContext.h"

#include <QObject>

namespace WebAPI {

// One way of carrying the engine's requests to a device. Lives in the
// engine's thread; outcomes come back only through the signals.
class ITransportBackend : public QObject
{
    Q_OBJECT
public:
    explicit ITransportBackend(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    virtual void send(const RequestContext& ctx) = 0;
    virtual void cancel(const QString& requestId) = 0;
    virtual void connectToServer(const ConnectionSettings& settings) = 0;
    virtual void disconnectFromServer() = 0;
    virtual bool isConnected() const = 0;

    bool logAsText = false;
    bool suppressLog = false;

signals:
    void responseReceived(const QString& requestId, const WebAPI::RawResponse& response);
    void requestFailed(const QString& requestId, const QString& error);
    void connected();
    void disconnected();
    void connectionError(const QString& error);
    void pushMessageReceived(const QByteArray& message);
    void uploadCompleted(const QString& requestId);

protected:
    // Whether traffic goes to the debug log at all; lets callers skip
    // building what would only be logged.
    bool logsTraffic() const;
    // Writes traffic to the debug log in 1024-byte pieces; redacted traffic
    // shows only its size.
    void logTraffic(const char* direction, const QByteArray& data, bool asText, const QString& requestId,
        bool redact) const;
};

// Names of headers, query items and body members whose values must not
// reach the log in the clear.
bool isSecretName(const QString& name);
// The JSON text with the values of secret-named members masked at any depth;
// anything that is not JSON, or holds no such member, comes back unchanged.
QByteArray maskedJson(const QByteArray& data);
// The same for a form body ("a=1&b=2").
QByteArray maskedForm(const QByteArray& data);

// The log lines logTraffic writes, for callers that check their layout.
QStringList trafficLogLines(
    const char* direction, const QByteArray& data, bool asText, const QString& requestId, bool redact);

} // namespace WebAPI
