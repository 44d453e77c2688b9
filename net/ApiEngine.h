#pragma once

#include "net/ApiDescriptor.h"
#include "net/ApiError.h"
#include "net/RequestBuilder.h"
#include "net/RequestContext.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <memory>

namespace WebAPI {

class ITransportBackend;
class PolicyScheduler;
struct ApiResponse;
struct RawResponse;
struct RequestState;

// Carries every request of one client from acceptance to its one end: a
// response or an ApiError. Runs in the client's thread; driven by queued
// calls from the client and by its scheduler, transport and timer.
class ApiEngine : public QObject
{
    Q_OBJECT
public:
    ApiEngine();
    ~ApiEngine() override;

    // Written by the client before its thread starts.
    ApiDescriptor config;
    PlaceholderResolver placeholderResolver;
    bool trafficLogFlag = false;

    PolicyScheduler* scheduler() const { return schedulerObj; }
    ITransportBackend* currentTransport() const { return transport; }

public slots:
    void onCallRequested(const QString& endpointName, const QVariantMap& params,
        const QByteArray& binaryPayload, const std::shared_ptr<WebAPI::RequestState>& state);
    void onConnectRequested(const QVariantMap& connectionParams);
    void onDisconnectRequested();
    void onCancelRequested(const QString& requestId);
    void onReadyToSend(const WebAPI::RequestContext& ctx);
    void onResponseReceived(const QString& requestId, const WebAPI::RawResponse& response);
    void onRequestFailed(const QString& requestId, const QString& error);
    void onTransportConnected();
    void onTransportDisconnected();
    void onUploadCompleted(const QString& requestId);
    void onTimeoutCheck();

signals:
    void connected();
    void disconnected();
    void connectionError(const QString& error);
    void serverPush(const QByteArray& message);
    void requestFinished(const std::shared_ptr<WebAPI::RequestState>& state);

private:
    bool failRequest(const std::shared_ptr<RequestState>& state, ApiError::Kind kind, const QString& message);
    bool completeRequest(const std::shared_ptr<RequestState>& state, const ApiResponse& response);
    void announce(const std::shared_ptr<RequestState>& state);
    void createTransport();
    void rearmTimer();

    PolicyScheduler* schedulerObj;
    ITransportBackend* transport = nullptr;
    bool transportConnected = false;
    bool isWebSocket = false;
    QTimer timeoutTimer;
    QString resolvedBaseUrl;
    QHash<QString, std::shared_ptr<RequestState>> pending;
    QHash<QString, RequestContext> sent;
};

} // namespace WebAPI
