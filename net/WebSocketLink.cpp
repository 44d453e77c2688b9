#include "net/WebSocketLink.h"

#include "net/AbortLater.h"
#include "net/HttpOnceRequest.h"
#include "net/RequestContext.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QtEndian>

#include <new>

namespace WebAPI {

namespace {

enum Opcode
{
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA
};

// What the socket holds for us, and what is taken from it at a time.
constexpr qint64 ReadPiece = 64 * 1024;
// A peer that does not answer our close frame is let go after this.
constexpr int CloseWaitMs = 1000;
// The most a close frame's reason takes (a control frame carries 125 bytes).
constexpr qsizetype MaxCloseReason = 123;
// What the link may still owe the peer before the peer counts as not
// reading: a little, or twice the largest frame queued since it owed
// nothing (a message of our own goes whole however large it is).
constexpr qint64 MaxOwed = 1024 * 1024;
// Close codes.
constexpr quint16 ProtocolError = 1002;
constexpr quint16 NotUtf8 = 1007;
constexpr quint16 TooBig = 1009;

QByteArray acceptFor(const QByteArray& key)
{
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
        .toBase64();
}

QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>>& headers, const char* name)
{
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
    return QByteArray();
}

bool hasHeader(const QList<QPair<QByteArray, QByteArray>>& headers, const char* name)
{
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A close frame's payload: the code, then the reason.
QByteArray closing(quint16 code, const QByteArray& reason = QByteArray())
{
    char bytes[2];
    qToBigEndian<quint16>(code, bytes);
    return QByteArray(bytes, 2) + reason.left(MaxCloseReason);
}

bool hasToken(const QByteArray& list, const char* token)
{
    for (const QByteArray& item : list.split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

WebSocketLink::WebSocketLink(QObject* parent)
    : QObject(parent)
    , closeWait(this)
{
    closeWait.setSingleShot(true);
    connect(&closeWait, &QTimer::timeout, this, [this] {
        if (linkState == QAbstractSocket::ClosingState) teardown();
    });
}

WebSocketLink::~WebSocketLink()
{
    release();
}

void WebSocketLink::release()
{
    closeWait.stop();
    AbortLater(handshake, this);
    AbortLater(socket, this);
    in.clear();
    message.clear();
    messageOpcode = 0;
    inFrame = false;
    largestOwed = 0;
}

void WebSocketLink::open(const QUrl& url, const QHash<QString, QString>& headers, int stallTimeoutMs)
{
    // One link at a time: an attempt or a link still up goes first, quietly.
    release();
    closeSent = false;
    error.clear();

    QByteArray nonce(16, Qt::Uninitialized);
    QRandomGenerator::global()->generate(nonce.begin(), nonce.end());
    key = nonce.toBase64();
    QUrl http(url);
    http.setScheme(url.scheme().compare(QLatin1String("wss"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("https")
            : QStringLiteral("http"));
    RequestContext ctx;
    ctx.requestId = QStringLiteral("websocket");
    ctx.method = QStringLiteral("GET");
    ctx.url = http.toString(QUrl::FullyEncoded);
    ctx.upgrade = true;
    ctx.stallTimeoutMs = stallTimeoutMs;
    // A refusal's body is not read; a little is room enough.
    ctx.maxTransferSize = 64 * 1024;
    ctx.headers = headers;
    ctx.headers.insert(QStringLiteral("Upgrade"), QStringLiteral("websocket"));
    ctx.headers.insert(QStringLiteral("Sec-WebSocket-Key"), QString::fromLatin1(key));
    ctx.headers.insert(QStringLiteral("Sec-WebSocket-Version"), QStringLiteral("13"));

    linkState = QAbstractSocket::ConnectingState;
    handshake = new HttpOnceRequest(ctx, this);
    connect(handshake, &HttpOnceRequest::switched, this, &WebSocketLink::onSwitched);
    connect(handshake, &HttpOnceRequest::headReceived, this,
        [this](int status, const QByteArray& reason, const HttpOnceRequest::Headers&) {
            onHandshakeFailed(tr("The device did not open the WebSocket: HTTP %1 %2")
                                  .arg(status)
                                  .arg(QString::fromLatin1(reason))
                                  .trimmed());
        });
    connect(handshake, &HttpOnceRequest::failed, this,
        [this](const QString& text, bool) { onHandshakeFailed(text); });
    connect(handshake, &HttpOnceRequest::sslErrors, this, &WebSocketLink::sslErrors);
    handshake->start();
}

void WebSocketLink::onHandshakeFailed(const QString& text)
{
    fail(handshake ? handshake->socketError() : QAbstractSocket::UnknownSocketError, text);
}

void WebSocketLink::onSwitched(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    if (!handshake) return;
    QString wrong;
    if (headerValue(headers, "upgrade").trimmed().compare("websocket", Qt::CaseInsensitive) != 0)
        wrong = tr("it does not upgrade to websocket");
    else if (!hasToken(headerValue(headers, "connection"), "upgrade"))
        wrong = tr("its Connection header does not say Upgrade");
    else if (headerValue(headers, "sec-websocket-accept").trimmed() != acceptFor(key))
        wrong = tr("its Sec-WebSocket-Accept does not answer our key");
    else if (hasHeader(headers, "sec-websocket-extensions") || hasHeader(headers, "sec-websocket-protocol"))
        wrong = tr("it names an extension or a protocol that was not asked for");
    if (!wrong.isEmpty()) {
        fail(QAbstractSocket::UnknownSocketError,
            tr("The device's WebSocket handshake is not valid: %1").arg(wrong));
        return;
    }
    QByteArray rest;
    socket = handshake->takeConnection(rest);
    AbortLater(handshake, this);
    if (!socket) {
        fail(QAbstractSocket::UnknownSocketError, tr("The WebSocket's connection was lost"));
        return;
    }
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &WebSocketLink::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &WebSocketLink::onSocketClosed);
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            onSocketClosed();
        else if (socket)
            fail(e, socket->errorString());
    });
    in = rest;
    linkState = QAbstractSocket::ConnectedState;
    emit connected();
    // Frames that came with the head, and what waits in the socket.
    if (linkState == QAbstractSocket::ConnectedState && parseFrames()) onReadyRead();
}

void WebSocketLink::onReadyRead()
{
    try {
        while (socket && socket->bytesAvailable() > 0) {
            in += socket->read(ReadPiece);
            if (!parseFrames()) return;
        }
    } catch (const std::bad_alloc&) {
        in.clear();
        message.clear();
        fail(QAbstractSocket::UnknownSocketError,
            tr("There was not enough memory to take the device's message"));
    }
}

bool WebSocketLink::parseFrames()
{
    while (socket) {
        if (!inFrame) {
            if (in.size() < 2) return true;
            const auto b0 = quint8(in.at(0));
            const auto b1 = quint8(in.at(1));
            quint64 length = b1 & 0x7F;
            qsizetype at = 2;
            if (length == 126) {
                if (in.size() < 4) return true;
                length = qFromBigEndian<quint16>(in.constData() + 2);
                at = 4;
            } else if (length == 127) {
                if (in.size() < 10) return true;
                length = qFromBigEndian<quint64>(in.constData() + 2);
                at = 10;
            }
            frameOpcode = b0 & 0x0F;
            frameFin = b0 & 0x80;
            const bool control = frameOpcode & 0x8;
            QString wrong;
            if (b0 & 0x70)
                wrong = tr("The device's WebSocket frame sets reserved bits");
            else if (b1 & 0x80) // a server never masks its frames
                wrong = tr("The device's WebSocket frame is masked");
            else if ((frameOpcode > Binary && !control) || frameOpcode > Pong)
                wrong = tr("The device sent a WebSocket frame of an unknown kind (%1)").arg(frameOpcode);
            else if (control && (!frameFin || length > 125))
                wrong = tr("The device's WebSocket control frame is not valid");
            else if (!control && (frameOpcode == Continuation) == (messageOpcode == 0))
                wrong = tr("The device's WebSocket message is not framed in order");
            if (!wrong.isEmpty()) {
                failWith(ProtocolError, QAbstractSocket::UnknownSocketError, wrong);
                return false;
            }
            // Refused from its length, before a byte of it is kept.
            if (!control && length > quint64(maxMessage - message.size())) {
                failWith(TooBig, QAbstractSocket::UnknownSocketError,
                    tr("The device's message is larger than %1 bytes, the most it may send: the link was "
                       "closed.")
                        .arg(maxMessage));
                return false;
            }
            in.remove(0, at);
            if (!control && frameOpcode != Continuation) messageOpcode = frameOpcode;
            controlPayload.clear();
            frameLeft = length;
            inFrame = true;
        }
        const qsizetype n = qsizetype(qMin<quint64>(frameLeft, quint64(in.size())));
        if (frameOpcode & 0x8)
            controlPayload += in.left(n);
        else
            message += in.left(n);
        in.remove(0, n);
        frameLeft -= quint64(n);
        if (frameLeft > 0) return true;
        inFrame = false;
        if (!takeFrame()) return false;
    }
    return false;
}

bool WebSocketLink::takeFrame()
{
    switch (frameOpcode) {
    case Ping:
        return writeFrame(Pong, controlPayload);
    case Pong:
        emit pong(quint64(sincePing.isValid() ? sincePing.elapsed() : 0), controlPayload);
        return socket != nullptr;
    case Close:
        if (!closeSent) {
            // Its code back, as the closing handshake asks.
            if (!writeFrame(Close, controlPayload.left(2))) return false;
            closeSent = true;
        }
        linkState = QAbstractSocket::ClosingState;
        if (socket) socket->disconnectFromHost();
        return false;
    default:
        break;
    }
    if (!frameFin) return true;
    const int kind = std::exchange(messageOpcode, 0);
    const QByteArray whole = std::exchange(message, QByteArray());
    if (kind == Binary) {
        emit binaryMessageReceived(whole);
        return socket != nullptr;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(whole);
    if (decoder.hasError()) {
        failWith(
            NotUtf8, QAbstractSocket::UnknownSocketError, tr("The device's text message is not valid UTF-8"));
        return false;
    }
    emit textMessageReceived(text);
    return socket != nullptr;
}

QByteArray WebSocketLink::frame(int opcode, const QByteArray& payload, bool fin, bool masked)
{
    QByteArray out;
    out.reserve(payload.size() + 14);
    out += char((fin ? 0x80 : 0) | (opcode & 0x0F));
    const char maskBit = masked ? char(0x80) : char(0);
    const quint64 length = quint64(payload.size());
    if (length < 126) {
        out += char(maskBit | char(length));
    } else if (length <= 0xFFFF) {
        out += char(maskBit | 126);
        char size[2];
        qToBigEndian<quint16>(quint16(length), size);
        out.append(size, 2);
    } else {
        out += char(maskBit | 127);
        char size[8];
        qToBigEndian<quint64>(length, size);
        out.append(size, 8);
    }
    if (!masked) return out + payload;
    char mask[4];
    const quint32 value = QRandomGenerator::global()->generate();
    qToBigEndian<quint32>(value, mask);
    out.append(mask, 4);
    const qsizetype start = out.size();
    out += payload;
    char* data = out.data() + start;
    for (qsizetype i = 0; i < payload.size(); ++i)
        data[i] = char(data[i] ^ mask[i % 4]);
    return out;
}

bool WebSocketLink::writeFrame(int opcode, const QByteArray& payload)
{
    if (!socket) return false;
    // The system takes what it can now: what is left waits for the peer.
    socket->flush();
    const qint64 owed = socket->bytesToWrite();
    if (owed == 0) largestOwed = 0;
    if (owed > qMax(MaxOwed, 2 * largestOwed)) {
        // A close frame would only wait behind the rest.
        fail(QAbstractSocket::UnknownSocketError,
            tr("The device does not read what the link sends it (%1 bytes wait for it): the link was "
               "dropped.")
                .arg(owed));
        return false;
    }
    const QByteArray bytes = frame(opcode, payload);
    largestOwed = qMax(largestOwed, qint64(bytes.size()));
    socket->write(bytes);
    return true;
}

qint64 WebSocketLink::bytesToWrite() const
{
    return socket ? socket->bytesToWrite() : 0;
}

qint64 WebSocketLink::sendTextMessage(const QString& text)
{
    if (linkState != QAbstractSocket::ConnectedState) return 0;
    const QByteArray bytes = text.toUtf8();
    return writeFrame(Text, bytes) ? bytes.size() : 0;
}

qint64 WebSocketLink::sendBinaryMessage(const QByteArray& data)
{
    if (linkState != QAbstractSocket::ConnectedState) return 0;
    return writeFrame(Binary, data) ? data.size() : 0;
}

void WebSocketLink::ping(const QByteArray& payload)
{
    if (linkState != QAbstractSocket::ConnectedState) return;
    sincePing.start();
    writeFrame(Ping, payload.left(125));
}

void WebSocketLink::close(quint16 code, const QString& reason)
{
    if (linkState == QAbstractSocket::ConnectedState && socket) {
        if (!writeFrame(Close, closing(code, reason.toUtf8()))) return;
        closeSent = true;
        linkState = QAbstractSocket::ClosingState;
        closeWait.start(CloseWaitMs);
        return;
    }
    if (linkState != QAbstractSocket::ClosingState) teardown();
}

void WebSocketLink::abort()
{
    teardown();
}

void WebSocketLink::onSocketClosed()
{
    if (socket) teardown();
}

void WebSocketLink::failWith(quint16 code, QAbstractSocket::SocketError socketError, const QString& text)
{
    if (socket && !closeSent && writeFrame(Close, closing(code))) {
        closeSent = true;
        socket->flush();
    }
    fail(socketError, text);
}

void WebSocketLink::fail(QAbstractSocket::SocketError socketError, const QString& text)
{
    if (linkState == QAbstractSocket::UnconnectedState) return;
    error = text;
    emit errorOccurred(socketError);
    teardown();
}

void WebSocketLink::teardown()
{
    const bool was = linkState != QAbstractSocket::UnconnectedState;
    linkState = QAbstractSocket::UnconnectedState;
    release();
    if (was) emit disconnected();
}

} // namespace WebAPI
