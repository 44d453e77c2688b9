#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

namespace WebAPI {

class HttpOnceRequest;

// The client end of a WebSocket (RFC 6455) to a device, bounded as its
// bytes arrive. Qt's own socket reads the opening handshake's answer
// without a bound (a status line without end held gigabytes) and cannot
// be given one from outside; here the handshake goes through
// HttpOnceRequest, whose head reader stops at its bound, and the frames
// are read over the same connection a piece at a time, a message refused
// from its frame's length before its bytes are kept.
//
// No extensions and no subprotocol are asked for; messages go out as one
// masked frame each. What waits to be written is bounded too: a peer that
// leaves more than a little of it unread (its Pongs, our messages) is
// dropped, saying so. Lives and signals on the thread that made it.
class WebSocketLink : public QObject
{
    Q_OBJECT
public:
    explicit WebSocketLink(QObject* parent = nullptr);
    ~WebSocketLink() override;

    // ws or wss; each header goes on the handshake's request as it is. A
    // handshake that moves no data for stallTimeoutMs (0: no limit) fails.
    void open(const QUrl& url, const QHash<QString, QString>& headers, int stallTimeoutMs);
    // The closing handshake: a close frame, then the connection ends once
    // the peer answered it (or after a short wait). Before the link is open,
    // the attempt ends at once.
    void close(quint16 code = 1000, const QString& reason = QString());
    // Ends the connection at once.
    void abort();

    QAbstractSocket::SocketState state() const { return linkState; }
    QString errorString() const { return error; }
    // A larger message is refused (the link fails with close code 1009).
    void setMaxMessageSize(qint64 bytes) { maxMessage = bytes; }

    // The bytes of the message queued; 0 when the link is not open, or when
    // it was dropped for a peer that does not read.
    qint64 sendTextMessage(const QString& text);
    qint64 sendBinaryMessage(const QByteArray& data);
    void ping(const QByteArray& payload = QByteArray());
    // What the link still has to write, that the peer has not taken.
    qint64 bytesToWrite() const;

    // The frames of one message, for tests that play the peer.
    static QByteArray frame(int opcode, const QByteArray& payload, bool fin = true, bool masked = true);

signals:
    void connected();
    // After an open link ends, and after an attempt that failed.
    void disconnected();
    void textMessageReceived(const QString& message);
    void binaryMessageReceived(const QByteArray& message);
    void pong(quint64 elapsedTime, const QByteArray& payload);
    void errorOccurred(QAbstractSocket::SocketError error);
    void sslErrors(const QList<QSslError>& errors);

private:
    void onSwitched(const QList<QPair<QByteArray, QByteArray>>& headers);
    void onHandshakeFailed(const QString& text);
    void onReadyRead();
    void onSocketClosed();
    // Parses what arrived; false once the link ended.
    bool parseFrames();
    // The frame just read whole; false once the link ended.
    bool takeFrame();
    // Queues the frame; false (and the link fails) when the peer leaves too
    // much unread.
    bool writeFrame(int opcode, const QByteArray& payload);
    // Tells the peer why (a close frame with code), then fails the link.
    void failWith(quint16 code, QAbstractSocket::SocketError socketError, const QString& text);
    void fail(QAbstractSocket::SocketError socketError, const QString& text);
    // Lets go of the attempt or the connection, and of what was read of it.
    void release();
    // release, and the link is unconnected: disconnected unless it was.
    void teardown();

    QAbstractSocket::SocketState linkState = QAbstractSocket::UnconnectedState;
    QPointer<HttpOnceRequest> handshake;
    QTcpSocket* socket = nullptr;
    QByteArray key;
    QString error;
    qint64 maxMessage = 16 * 1024 * 1024;
    // Bytes read and not yet parsed: at most a frame's head and a piece. A
    // data frame's payload goes to message as it arrives (its length was
    // checked against maxMessage first), a control frame's to
    // controlPayload.
    QByteArray in;
    bool inFrame = false;
    int frameOpcode = 0;
    bool frameFin = false;
    quint64 frameLeft = 0;
    QByteArray controlPayload;
    QByteArray message;
    // The kind of the message being read (text or binary); 0 between messages.
    int messageOpcode = 0;
    bool closeSent = false;
    // The largest frame queued since the link last owed nothing.
    qint64 largestOwed = 0;
    QTimer closeWait;
    QElapsedTimer sincePing;
};

} // namespace WebAPI
