#pragma once

#include "net/ITransportBackend.h"
#include "net/ReplyCorrelator.h"
#include "net/WebSocketLink.h"

#include <QAbstractSocket>
#include <QHash>
#include <QSslError>
#include <QTimer>

namespace WebAPI {

// Keeps one WebSocket to the device open and sends each request as a text
// message, with its payload as a binary message after it. Greets the device
// on every connection, pings it, and reconnects by itself with a growing
// delay when the link drops. The link (WebSocketLink) bounds the opening
// handshake's answer and each message as they arrive; an attempt ends after
// the connection's connect time-out, or where it sets none, after its stall
// time-out.
class WebSocketBackend : public ITransportBackend
{
    Q_OBJECT
public:
    explicit WebSocketBackend(QObject* parent = nullptr);
    ~WebSocketBackend() override;

    // Correlation rules and which endpoints wait for an answer; set once,
    // right after the transport is made.
    void configureCorrelation(
        const ConnectionSettings& connection, const QHash<QString, EndpointConfig>& endpoints);

    void send(const RequestContext& ctx) override;
    void cancel(const QString& requestId) override;
    void connectToServer(const ConnectionSettings& settings) override;
    void disconnectFromServer() override;
    bool isConnected() const override { return connectedFlag; }

    // Devices drop idle links; tests shorten the interval.
    void setKeepAliveInterval(int ms) { keepAliveTimer.setInterval(ms); }
    int reconnectAttemptCount() const { return reconnectAttempts; }
    const WebSocketLink& webSocket() const { return socket; }

public slots:
    void onConnected();
    void onDisconnected();
    void onTextMessageReceived(const QString& message);
    void onBinaryMessageReceived(const QByteArray& message);
    void onError(QAbstractSocket::SocketError error);
    void onSslErrors(const QList<QSslError>& errors);
    void tryReconnect();

private:
    void openSocket(const QUrl& url);
    void onConnectTimeout();
    void onKeepAlive();
    void handleIncoming(const QByteArray& bytes);
    // What an attempt may take: the connect time-out, else the stall time-out.
    int attemptLimitMs() const;

    WebSocketLink socket;
    bool connectedFlag = false;
    bool ignoreSslErrors = false;
    bool reconnectEnabled = false;
    bool closing = false;
    QTimer keepAliveTimer;
    QTimer reconnectTimer;
    QTimer connectTimeoutTimer;
    int reconnectAttempts = 0;
    ConnectionSettings settings;
    ReplyCorrelator correlator;
    QHash<QString, bool> expectsReply;
};

} // namespace WebAPI
