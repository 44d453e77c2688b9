#pragma once

#include "net/RequestBuilder.h"
#include "net/RequestHandle.h"

#include <QHash>
#include <QObject>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>

namespace WebAPI {

class ApiEngine;
struct RequestState;

// The door to one device's web interface: load a descriptor, connect, then
// call endpoints by name. Lives in the caller's thread; the engine runs in
// a thread the client owns and is reached only through queued signals.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    explicit ApiClient(QObject* parent = nullptr);
    ~ApiClient() override;

    // Configuration; only before the first connectToServer.
    bool loadDescriptor(const QString& path);
    void setLogFlag(int flag);
    void setPlaceholderResolver(const PlaceholderResolver& resolver);

    void setDefaultParams(const QVariantMap& params);
    void connectToServer(const QVariantMap& connectionParams);
    void requestDisconnect();
    RequestHandle call(const QString& endpointName, const QVariantMap& params = QVariantMap());
    RequestHandle call(
        const QString& endpointName, const QVariantMap& params, const QByteArray& binaryPayload);
    void shutdown();

    bool isConnected() const { return connectedFlag.load(); }
    bool isShutDown() const;

    struct CancelGuard
    {
        std::mutex mutex;
        std::atomic<bool> closed { false };
        ApiClient* client = nullptr;
    };

signals:
    void connected();
    void disconnected();
    void connectionError(const QString& error);
    void serverPush(const QByteArray& message);
    void requestFinished(const WebAPI::RequestHandle& handle);

    void _callRequested(const QString& endpointName, const QVariantMap& params,
        const QByteArray& binaryPayload, const std::shared_ptr<WebAPI::RequestState>& state);
    void _connectRequested(const QVariantMap& connectionParams);
    void _disconnectRequested();
    void _cancelRequested(const QString& requestId);

private:
    struct Timeouts
    {
        int request = 10000;
        int response = 10000;
        int stall = 5000;
    };

    void buildEndpointTimeouts();

    QThread thread;
    ApiEngine* engine = nullptr;
    bool engineThreadStarted = false;
    std::shared_ptr<CancelGuard> cancelGuard;
    std::atomic<bool> connectedFlag { false };
    QVariantMap defaultParams;
    std::mutex paramsMutex;
    QHash<QString, Timeouts> endpointTimeouts;
};

} // namespace WebAPI
