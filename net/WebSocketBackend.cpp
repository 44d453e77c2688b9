#include "net/WebSocketBackend.h"

#include "net/SteadyClock.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUrl>

namespace WebAPI {

namespace {

// The socket can only open ws and wss links to a host.
bool isWebSocketUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("ws") || scheme == QLatin1String("wss"));
}

} // namespace

WebSocketBackend::WebSocketBackend(QObject* parent)
    : ITransportBackend(parent)
    , socket(this)
    , keepAliveTimer(this)
    , reconnectTimer(this)
    , connectTimeoutTimer(this)
{
    keepAliveTimer.setInterval(15000);
    // A message is kept whole before it is handed on: a device's message
    // is held to what the engine keeps of any answer.
    socket.setMaxMessageSize(RequestContext::AnswerCeiling);
    reconnectTimer.setSingleShot(true);
    connectTimeoutTimer.setSingleShot(true);
    connect(&socket, &WebSocketLink::connected, this, &WebSocketBackend::onConnected);
    connect(&socket, &WebSocketLink::disconnected, this, &WebSocketBackend::onDisconnected);
    connect(&socket, &WebSocketLink::textMessageReceived, this, &WebSocketBackend::onTextMessageReceived);
    connect(&socket, &WebSocketLink::binaryMessageReceived, this, &WebSocketBackend::onBinaryMessageReceived);
    connect(&socket, &WebSocketLink::errorOccurred, this, &WebSocketBackend::onError);
    connect(&socket, &WebSocketLink::sslErrors, this, &WebSocketBackend::onSslErrors);
    connect(&reconnectTimer, &QTimer::timeout, this, &WebSocketBackend::tryReconnect);
    connect(&connectTimeoutTimer, &QTimer::timeout, this, &WebSocketBackend::onConnectTimeout);
    connect(&keepAliveTimer, &QTimer::timeout, this, &WebSocketBackend::onKeepAlive);
}

WebSocketBackend::~WebSocketBackend()
{
    // The socket is a member: closing it must not call back into a
    // half-destroyed transport.
    socket.disconnect(this);
    disconnectFromServer();
}

void WebSocketBackend::configureCorrelation(
    const ConnectionSettings& connection, const QHash<QString, EndpointConfig>& endpoints)
{
    correlator.configure(connection, endpoints);
    expectsReply.clear();
    for (const EndpointConfig& e : endpoints)
        expectsReply.insert(e.name, e.response.kind != ResponseKind::None || !e.response.extract.isEmpty());
}

int WebSocketBackend::attemptLimitMs() const
{
    // A peer that takes the connection and never finishes its answer would
    // otherwise hold the attempt, and every reconnect after it, for ever.
    return settings.connectTimeoutMs > 0 ? settings.connectTimeoutMs : settings.stallTimeoutMs;
}

void WebSocketBackend::openSocket(const QUrl& url)
{
    // The attempt's time-out is this one's, whole, not one of the link's.
    socket.open(url, settings.defaultHeaders, 0);
    if (attemptLimitMs() > 0) connectTimeoutTimer.start(attemptLimitMs());
}

void WebSocketBackend::connectToServer(const ConnectionSettings& given)
{
    settings = given;
    reconnectEnabled = true;
    closing = false;
    reconnectAttempts = 0;
    ignoreSslErrors = settings.ignoreSslErrors;
    suppressLog = settings.suppressLog;
    const QUrl url(settings.resolvedBaseUrl, QUrl::TolerantMode);
    if (!isWebSocketUrl(url)) {
        emit connectionError(QStringLiteral("Invalid WebSocket URL: %1").arg(settings.resolvedBaseUrl));
        return;
    }
    openSocket(url);
}

void WebSocketBackend::disconnectFromServer()
{
    reconnectEnabled = false;
    closing = true;
    reconnectTimer.stop();
    connectTimeoutTimer.stop();
    keepAliveTimer.stop();
    reconnectAttempts = 0;
    correlator.clear();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.close(1000);
    if (connectedFlag) {
        connectedFlag = false;
        emit disconnected();
    }
}

void WebSocketBackend::onConnected()
{
    connectedFlag = true;
    reconnectAttempts = 0;
    connectTimeoutTimer.stop();
    keepAliveTimer.start();
    if (!settings.firstText.isEmpty()) {
        socket.sendTextMessage(settings.firstText);
        logTraffic("O", maskedJson(settings.firstText.toUtf8()), true, QString(), false);
    }
    if (!settings.firstBinary.isEmpty()) {
        socket.sendBinaryMessage(settings.firstBinary);
        logTraffic("O", settings.firstBinary, false, QString(), false);
    }
    emit connected();
}

void WebSocketBackend::onDisconnected()
{
    const bool wasConnected = connectedFlag;
    connectedFlag = false;
    connectTimeoutTimer.stop();
    keepAliveTimer.stop();
    // Waiting requests stay with the engine, which sends them again once
    // the link is back.
    correlator.clear();
    if (wasConnected) emit disconnected();
    if (closing || !reconnectEnabled) return;
    const int next = reconnectAttempts + 1;
    reconnectTimer.start(next < 10 ? next * 1000 : 10000);
    emit connectionError(QStringLiteral("Connection lost, reconnecting in %1s...").arg(qMin(next, 10)));
}

void WebSocketBackend::tryReconnect()
{
    if (closing || !reconnectEnabled) return;
    ++reconnectAttempts;
    const QUrl url(settings.resolvedBaseUrl, QUrl::TolerantMode);
    if (!isWebSocketUrl(url)) {
        emit connectionError(QStringLiteral("Invalid URL for reconnect: %1").arg(settings.resolvedBaseUrl));
        return;
    }
    openSocket(url);
}

void WebSocketBackend::onConnectTimeout()
{
    if (connectedFlag) return;
    emit connectionError(QStringLiteral("No connection within %1 ms").arg(attemptLimitMs()));
    socket.abort();
}

void WebSocketBackend::onKeepAlive()
{
    if (connectedFlag) socket.ping();
}

void WebSocketBackend::onError(QAbstractSocket::SocketError)
{
    emit connectionError(socket.errorString());
}

void WebSocketBackend::onSslErrors(const QList<QSslError>& errors)
{
    // Certificate checks stay on even when a descriptor asks to skip them:
    // the handshake then fails with its TLS error.
    if (ignoreSslErrors) qDebug() << "[WebAPI] TLS errors are not ignored:" << errors.size() << "error(s)";
}

void WebSocketBackend::send(const RequestContext& ctx)
{
    if (!connectedFlag) {
        emit requestFailed(ctx.requestId, QStringLiteral("WebSocket not connected"));
        return;
    }
    const bool waitsForAnswer = expectsReply.value(ctx.endpointName, false);
    if (waitsForAnswer) correlator.registerRequest(ctx);
    const QByteArray text = ctx.message.toUtf8();
    if (ctx.reachedPeer) ctx.reachedPeer->store(true);
    socket.sendTextMessage(ctx.message);
    if (logsTraffic())
        logTraffic("O", ctx.redactLog ? text : maskedJson(text), logAsText, ctx.requestId, ctx.redactLog);
    qint64 total = text.size();
    if (ctx.hasBinary && !ctx.binaryPayload.isEmpty()) {
        socket.sendBinaryMessage(ctx.binaryPayload);
        logTraffic("O", ctx.binaryPayload, logAsText, ctx.requestId, ctx.redactLog);
        total += ctx.binaryPayload.size();
    }
    if (ctx.bytesSent) ctx.bytesSent->store(total);
    if (ctx.uploadProgress) ctx.uploadProgress->store(100.0f);
    if (ctx.uploadDone) ctx.uploadDone->store(true);
    if (ctx.uploadDoneAtMs) ctx.uploadDoneAtMs->store(steadyNowMs());
    emit uploadCompleted(ctx.requestId);
    if (!waitsForAnswer) emit responseReceived(ctx.requestId, RawResponse());
}

void WebSocketBackend::cancel(const QString& requestId)
{
    correlator.complete(requestId);
    emit requestFailed(requestId, QStringLiteral("Cancelled"));
}

void WebSocketBackend::onTextMessageReceived(const QString& message)
{
    handleIncoming(message.toUtf8());
}

void WebSocketBackend::handleIncoming(const QByteArray& bytes)
{
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QString id = correlator.matchReply(doc.isObject() ? doc.object() : QJsonObject());
    if (logsTraffic()) logTraffic("I", maskedJson(bytes), logAsText, id, false);
    if (id.isEmpty()) {
        emit pushMessageReceived(bytes);
        return;
    }
    correlator.complete(id);
    emit responseReceived(id, RawResponse { bytes, 0 });
}

void WebSocketBackend::onBinaryMessageReceived(const QByteArray& message)
{
    logTraffic("I", message, logAsText, QString(), false);
    emit pushMessageReceived(message);
}

} // namespace WebAPI
