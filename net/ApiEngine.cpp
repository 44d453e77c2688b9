#include "net/ApiEngine.h"

#include "net/HttpBackend.h"
#include "net/PolicyScheduler.h"
#include "net/RequestState.h"
#include "net/ResponseBuilder.h"
#include "net/SteadyClock.h"
#include "net/WebSocketBackend.h"

#include <QDebug>

namespace WebAPI {

ApiEngine::ApiEngine()
    : schedulerObj(new PolicyScheduler(this))
    , timeoutTimer(this)
{
    timeoutTimer.setSingleShot(true);
    connect(&timeoutTimer, &QTimer::timeout, this, &ApiEngine::onTimeoutCheck);
    connect(
        schedulerObj, &PolicyScheduler::readyToSend, this, &ApiEngine::onReadyToSend, Qt::DirectConnection);
}

ApiEngine::~ApiEngine()
{
    if (transport) transport->disconnect(this);
    for (const std::shared_ptr<RequestState>& s : std::as_const(pending))
        s->followers.clear();
}

bool ApiEngine::failRequest(
    const std::shared_ptr<RequestState>& state, ApiError::Kind kind, const QString& message)
{
    bool expected = false;
    if (!state->settled.compare_exchange_strong(expected, true)) return false;
    state->finishedAtMs.store(steadyNowMs());
    state->finished.store(true);
    state->promise.set_exception(std::make_exception_ptr(ApiError(kind, message)));
    announce(state);
    return true;
}

bool ApiEngine::completeRequest(const std::shared_ptr<RequestState>& state, const ApiResponse& response)
{
    bool expected = false;
    if (!state->settled.compare_exchange_strong(expected, true)) return false;
    state->finishedAtMs.store(steadyNowMs());
    // The flags before the value: a waiter woken by the future reads them set.
    state->succeeded.store(true);
    state->finished.store(true);
    state->promise.set_value(response);
    announce(state);
    return true;
}

void ApiEngine::announce(const std::shared_ptr<RequestState>& state)
{
    emit requestFinished(state);
    // Followers point back at their root; the list is spent once announced.
    const QList<std::shared_ptr<RequestState>> followers = std::exchange(state->followers, {});
    for (const std::shared_ptr<RequestState>& follower : followers)
        emit requestFinished(follower);
}

void ApiEngine::onCallRequested(const QString& endpointName, const QVariantMap& params,
    const QByteArray& binaryPayload, const std::shared_ptr<RequestState>& callState)
{
    std::shared_ptr<RequestState> state = callState;
    if (state->cancelled.load()) {
        failRequest(state, ApiError::Cancelled, QStringLiteral("Cancelled before dispatch"));
        return;
    }
    const EndpointConfig* endpoint = config.endpoint(endpointName);
    if (!endpoint) {
        ApiResponse r;
        r.error = QStringLiteral("Unknown endpoint: %1").arg(endpointName);
        completeRequest(state, r);
        return;
    }
    RequestContext ctx;
    QString buildError;
    if (config.connection.transport == QLatin1String("http")) {
        QString id;
        ctx = buildHttpRequest(*endpoint, params, binaryPayload, id, resolvedBaseUrl,
            config.connection.defaultHeaders, placeholderResolver, &buildError);
    } else {
        ctx = buildWebSocketRequest(*endpoint, params, binaryPayload, placeholderResolver, &buildError);
    }
    if (!buildError.isEmpty()) {
        // A value that would change the request's shape never goes out.
        state->setRequestId(ctx.requestId);
        failRequest(state, ApiError::TransportError, buildError);
        return;
    }

    const PolicyConfig* policy = config.policyOfEndpoint(endpointName);
    state->setRequestId(ctx.requestId);
    state->policyName = endpoint->policy;
    if (policy) {
        state->requestTimeoutMs.store(policy->requestTimeoutMs);
        state->responseTimeoutMs.store(policy->responseTimeoutMs);
    }
    const int stall = config.stallTimeoutOf(*endpoint);
    state->stallTimeoutMs.store(stall);
    state->queuedAtMs.store(steadyNowMs());

    ctx.uploadProgress = &state->uploadProgress;
    ctx.bytesSent = &state->bytesSent;
    ctx.uploadDone = &state->uploadDone;
    ctx.uploadDoneAtMs = &state->uploadDoneAtMs;
    ctx.downloadProgress = &state->downloadProgress;
    ctx.bytesReceived = &state->bytesReceived;
    ctx.stallTimeoutMs = stall;
    ctx.maxTransferSize = endpoint->maxTransferSize >= 0 ? endpoint->maxTransferSize
        : policy                                         ? policy->maxTransferSize
                                                         : 1048576;
    ctx.redactLog = endpoint->redactLog;
    ctx.sendOnce = policy && policy->sendOnce;
    ctx.reachedPeer = &state->reachedPeer;

    pending.insert(ctx.requestId, state);
    std::shared_ptr<RequestState> target = state;
    if (schedulerObj->submit(endpointName, ctx, target)) return;
    // Merged: this call shares the answer of an earlier request.
    pending.remove(ctx.requestId);
    state->setMergedInto(target);
    target->followers.append(state);
    state->settled.store(true);
    state->finished.store(true);
    state->promise.set_value(ApiResponse());
}

void ApiEngine::onReadyToSend(const RequestContext& ctx)
{
    sent.insert(ctx.requestId, ctx);
    if (const auto s = pending.value(ctx.requestId)) s->sentAtMs.store(steadyNowMs());
    if (transport && transportConnected) {
        transport->send(ctx);
        rearmTimer();
        return;
    }
    // A WebSocket that is reconnecting keeps the request: it goes out when
    // the link is back.
    if (transport && isWebSocket) return;
    sent.remove(ctx.requestId);
    if (const auto s = pending.take(ctx.requestId)) {
        failRequest(s, ApiError::NotConnected, QStringLiteral("Transport not connected"));
        schedulerObj->release(ctx.requestId);
    }
}

void ApiEngine::onResponseReceived(const QString& requestId, const RawResponse& response)
{
    sent.remove(requestId);
    const std::shared_ptr<RequestState> state = pending.take(requestId);
    if (!state) return;
    const EndpointConfig* endpoint = config.endpoint(state->endpointName);
    const ResponseKind kind = endpoint ? endpoint->response.kind : ResponseKind::None;
    const QList<ExtractEntry> extract = endpoint ? endpoint->response.extract : QList<ExtractEntry>();
    completeRequest(
        state, buildResponse(state->endpointName, kind, extract, response.body, response.statusCode));
    schedulerObj->release(requestId);
    rearmTimer();
}

void ApiEngine::onRequestFailed(const QString& requestId, const QString& error)
{
    sent.remove(requestId);
    const std::shared_ptr<RequestState> state = pending.take(requestId);
    if (!state) return;
    failRequest(state, ApiError::TransportError, error);
    schedulerObj->release(requestId);
    rearmTimer();
}

void ApiEngine::onCancelRequested(const QString& requestId)
{
    sent.remove(requestId);
    const std::shared_ptr<RequestState> state = pending.take(requestId);
    if (!state) return;
    if (transport) transport->cancel(requestId);
    failRequest(state, ApiError::Cancelled, QStringLiteral("Cancelled by caller"));
    schedulerObj->release(requestId);
    rearmTimer();
}

void ApiEngine::onUploadCompleted(const QString&)
{
    rearmTimer();
}

void ApiEngine::rearmTimer()
{
    qint64 earliest = -1;
    for (const std::shared_ptr<RequestState>& s : std::as_const(pending)) {
        if (s->finished.load()) continue;
        const qint64 sentAt = s->sentAtMs.load();
        const qint64 doneAt = s->uploadDoneAtMs.load();
        qint64 deadline = -1;
        if (doneAt >= 1) {
            if (s->responseTimeoutMs.load() > 0) deadline = doneAt + s->responseTimeoutMs.load();
        } else if (sentAt != 0 && s->requestTimeoutMs.load() > 0) {
            deadline = sentAt + s->requestTimeoutMs.load();
        }
        if (deadline >= 0 && (earliest < 0 || deadline < earliest)) earliest = deadline;
    }
    if (earliest < 0) {
        timeoutTimer.stop();
        return;
    }
    timeoutTimer.start(
        int(qBound<qint64>(0, earliest - steadyNowMs(), qint64(std::numeric_limits<int>::max()))));
}

void ApiEngine::onTimeoutCheck()
{
    const qint64 now = steadyNowMs();
    QStringList expired;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const std::shared_ptr<RequestState>& s = it.value();
        if (s->finished.load()) continue;
        const qint64 doneAt = s->uploadDoneAtMs.load();
        const qint64 sentAt = s->sentAtMs.load();
        if (doneAt >= 1) {
            const int t = s->responseTimeoutMs.load();
            if (t > 0 && now - doneAt >= t) expired.append(it.key());
        } else if (sentAt != 0) {
            const int t = s->requestTimeoutMs.load();
            if (t > 0 && now - sentAt >= t) expired.append(it.key());
        }
    }
    for (const QString& id : std::as_const(expired)) {
        const std::shared_ptr<RequestState> s = pending.take(id);
        if (!s) continue;
        sent.remove(id);
        if (transport) transport->cancel(id);
        const bool responsePhase = s->uploadDoneAtMs.load() >= 1;
        const QString message
            = QStringLiteral("%1 timeout after %2 ms")
                  .arg(responsePhase ? QStringLiteral("Response") : QStringLiteral("Request"))
                  .arg(responsePhase ? s->responseTimeoutMs.load() : s->requestTimeoutMs.load());
        failRequest(s, ApiError::Timeout, message);
        schedulerObj->release(id);
    }
    rearmTimer();
}

void ApiEngine::createTransport()
{
    if (transport) {
        transport->disconnectFromServer();
        transport->deleteLater();
        transport = nullptr;
    }
    isWebSocket = false;
    const QString& kind = config.connection.transport;
    if (kind == QLatin1String("http")) {
        transport = new HttpBackend(this);
    } else if (kind == QLatin1String("websocket")) {
        auto* ws = new WebSocketBackend(this);
        ws->configureCorrelation(config.connection, config.endpoints);
        transport = ws;
        isWebSocket = true;
    } else {
        qDebug() << "[WebAPI] No transport for" << kind;
        return;
    }
    transport->logAsText = trafficLogFlag;
    connect(transport, &ITransportBackend::responseReceived, this, &ApiEngine::onResponseReceived);
    connect(transport, &ITransportBackend::requestFailed, this, &ApiEngine::onRequestFailed);
    connect(transport, &ITransportBackend::connected, this, &ApiEngine::onTransportConnected);
    connect(transport, &ITransportBackend::disconnected, this, &ApiEngine::onTransportDisconnected);
    connect(transport, &ITransportBackend::connectionError, this, &ApiEngine::connectionError);
    connect(transport, &ITransportBackend::pushMessageReceived, this, &ApiEngine::serverPush);
    connect(transport, &ITransportBackend::uploadCompleted, this, &ApiEngine::onUploadCompleted);
}

void ApiEngine::onConnectRequested(const QVariantMap& connectionParams)
{
    ConnectionSettings settings = config.connection;
    QString error;
    resolvedBaseUrl = resolveBaseUrl(settings.baseUrl, connectionParams, placeholderResolver, error);
    settings.resolvedBaseUrl = resolvedBaseUrl;
    config.connection.resolvedBaseUrl = resolvedBaseUrl;
    if (!error.isEmpty()) {
        // The connect replaces the old link even when the new one cannot be made.
        if (transport) {
            transport->disconnectFromServer();
            transport->deleteLater();
            transport = nullptr;
        }
        isWebSocket = false;
        emit connectionError(error);
        return;
    }
    createTransport();
    if (transport) transport->connectToServer(settings);
}

void ApiEngine::onTransportConnected()
{
    const bool was = transportConnected;
    transportConnected = true;
    emit connected();
    if (was || sent.isEmpty()) return;
    QList<RequestContext> resend;
    QList<std::shared_ptr<RequestState>> delivered;
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        const std::shared_ptr<RequestState> s = pending.value(it.key());
        if (!s || s->finished.load()) continue;
        // The device may have acted on it already: its caller decides.
        if (it->sendOnce && s->reachedPeer.load()) {
            delivered.append(s);
            continue;
        }
        resend.append(it.value());
        s->sentAtMs.store(0);
        s->uploadDoneAtMs.store(0);
        s->uploadDone.store(false);
        s->uploadProgress.store(0.0f);
        s->bytesSent.store(0);
        s->downloadProgress.store(0.0f);
        s->bytesReceived.store(0);
    }
    sent.clear();
    for (const std::shared_ptr<RequestState>& s : std::as_const(delivered)) {
        pending.remove(s->requestId());
        failRequest(s, ApiError::TransportError,
            QStringLiteral("The link was lost after the request went out; it is not sent again"));
        schedulerObj->release(s->requestId());
    }
    for (const RequestContext& ctx : std::as_const(resend)) {
        sent.insert(ctx.requestId, ctx);
        transport->send(ctx);
    }
    rearmTimer();
}

void ApiEngine::onTransportDisconnected()
{
    transportConnected = false;
    timeoutTimer.stop();
    emit disconnected();
}

void ApiEngine::onDisconnectRequested()
{
    timeoutTimer.stop();
    if (transport) {
        transport->disconnect(this);
        transport->disconnectFromServer();
        transport->deleteLater();
        transport = nullptr;
    }
    schedulerObj->drain();
    const QHash<QString, std::shared_ptr<RequestState>> open = pending;
    pending.clear();
    sent.clear();
    for (const std::shared_ptr<RequestState>& s : open)
        failRequest(s, ApiError::Cancelled, QStringLiteral("Connection closed"));
    if (transportConnected) {
        transportConnected = false;
        emit disconnected();
    }
}

} // namespace WebAPI
