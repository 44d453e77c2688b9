#include "net/HttpOnceRequest.h"

#include "net/AbortLater.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace WebAPI {

namespace {

// A head (or a trailer) larger than this is not an answer of the devices
// this serves; nor is a chunk-size line longer than MaxChunkLine with its
// extensions, or more interim (1xx) answers than MaxInterimAnswers.
constexpr qsizetype MaxHeadBytes = 64 * 1024;
constexpr qsizetype MaxChunkLine = 1024;
constexpr int MaxInterimAnswers = 16;
// What the socket holds for us, and what is taken from it at a time.
constexpr qint64 ReadPiece = 64 * 1024;

QString tooLarge()
{
    return QStringLiteral("Download aborted: transfer size limit exceeded");
}

QString notValidChunks()
{
    return QStringLiteral("The answer's chunked body is not valid");
}

// A chunk size: hex digits only, and at most room (0 or more). A digit
// that would take the size past room is never added: over is set, and no
// sum can overflow, whatever room is. -1 when it is not a size.
qint64 chunkSize(const QByteArray& text, qint64 room, bool& over)
{
    over = false;
    if (text.isEmpty()) return -1;
    qint64 size = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'             ? c - 'a' + 10
            : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                               : -1;
        if (digit < 0) return -1;
        if (over) continue;
        // size * 16 + digit > room, asked without computing it.
        if (size > room / 16 || size * 16 > room - digit)
            over = true;
        else
            size = size * 16 + digit;
    }
    return size;
}

bool isKnownMethod(const QByteArray& m)
{
    return m == "GET" || m == "POST" || m == "PUT" || m == "PATCH" || m == "DELETE" || m == "HEAD"
        || m == "OPTIONS";
}

QByteArray wireMethod(const RequestContext& ctx)
{
    const QByteArray m = ctx.method.toLatin1();
    return isKnownMethod(m) ? m : QByteArray("GET");
}

bool sendsBody(const QByteArray& method, const QByteArray& body)
{
    return method == "POST" || method == "PUT" || method == "PATCH"
        || (method == "DELETE" && !body.isEmpty());
}

} // namespace

HttpOnceRequest::HttpOnceRequest(const RequestContext& c, QObject* parent)
    : QObject(parent)
    , ctx(c)
    , url(c.url, QUrl::TolerantMode)
    , stallTimer(this)
{
    stallTimer.setSingleShot(true);
    connect(&stallTimer, &QTimer::timeout, this, &HttpOnceRequest::onStall);
}

HttpOnceRequest::~HttpOnceRequest()
{
    close();
}

QByteArray HttpOnceRequest::requestHead(const RequestContext& ctx)
{
    // The target as the network library writes it, so a device sees the
    // same bytes whichever way a request takes.
    QUrl copy(ctx.url, QUrl::TolerantMode);
    QUrl::FormattingOptions format(
        QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment | QUrl::FullyEncoded);
    if (copy.path().isEmpty())
        copy.setPath(QStringLiteral("/"));
    else
        format |= QUrl::NormalizePathSegments;
    const QByteArray method = wireMethod(ctx);
    const bool withBody = sendsBody(method, ctx.body);

    QByteArray head = method + ' ' + copy.toEncoded(format) + " HTTP/1.1\r\n";
    head += "Host: " + copy.host(QUrl::FullyEncoded).toUtf8();
    if (copy.port() != -1) head += ':' + QByteArray::number(copy.port());
    head += "\r\n";
    for (auto it = ctx.headers.constBegin(); it != ctx.headers.constEnd(); ++it)
        head += it.key().toUtf8() + ": " + it.value().toUtf8() + "\r\n";
    if (withBody) {
        if (!ctx.contentType.isEmpty())
            head += "Content-Type: " + ctx.contentType.toUtf8() + "\r\n";
        else if (ctx.defaultContentType && !ctx.body.isEmpty() && method != "DELETE")
            head += "Content-Type: application/json\r\n";
        head += "Content-Length: " + QByteArray::number(ctx.body.size()) + "\r\n";
    }
    head += ctx.upgrade ? "Connection: Upgrade\r\n\r\n" : "Connection: close\r\n\r\n";
    return head;
}

QByteArray HttpOnceRequest::requestBytes(const RequestContext& ctx)
{
    const QByteArray head = requestHead(ctx);
    return sendsBody(wireMethod(ctx), ctx.body) ? head + ctx.body : head;
}

void HttpOnceRequest::start()
{
    if (socket || ended) return;
    // The body goes out as the caller holds it, not copied behind a head:
    // an upload of megabytes is kept once.
    headOut = requestHead(ctx);
    headBytes = headOut.size();
    bodyBytesOut = sendsBody(wireMethod(ctx), ctx.body) ? ctx.body.size() : 0;
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    if (tls) {
        // Certificate errors are not ignored: the handshake fails, before
        // anything of the request is written.
        auto* ssl = new QSslSocket(this);
        socket = ssl;
        connect(ssl, &QSslSocket::encrypted, this, &HttpOnceRequest::onConnected);
        connect(ssl, &QSslSocket::sslErrors, this, &HttpOnceRequest::sslErrors);
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, &HttpOnceRequest::onConnected);
    }
    // Qt holds a piece of the answer for us, never what the peer sends.
    socket->setReadBufferSize(ReadPiece);
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpOnceRequest::onBytesWritten);
    connect(socket, &QTcpSocket::readyRead, this, &HttpOnceRequest::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &HttpOnceRequest::onClosed);
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        socketFailure = error;
        if (error == QAbstractSocket::RemoteHostClosedError)
            onClosed();
        else if (socket)
            fail(socket->errorString());
    });
    touch();
    if (tls)
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
}

QTcpSocket* HttpOnceRequest::takeConnection(QByteArray& rest)
{
    if (!socket || !ctx.upgrade || status != 101 || phase != Phase::Done) return nullptr;
    QTcpSocket* taken = std::exchange(socket, nullptr);
    taken->disconnect(this);
    taken->setParent(nullptr);
    rest = std::exchange(in, QByteArray());
    return taken;
}

void HttpOnceRequest::abort()
{
    ended = true;
    stallTimer.stop();
    close();
}

void HttpOnceRequest::close()
{
    AbortLater(socket, this);
}

void HttpOnceRequest::touch()
{
    if (ctx.stallTimeoutMs > 0) stallTimer.start(ctx.stallTimeoutMs);
}

void HttpOnceRequest::onConnected()
{
    if (ended || !socket) return;
    touch();
    // The peer has the request once a byte of it went out, not before: a
    // connection that breaks first carried nothing.
    socket->write(headOut);
    if (bodyBytesOut > 0) socket->write(ctx.body);
}

void HttpOnceRequest::onBytesWritten(qint64 n)
{
    if (ended) return;
    const qint64 before = written;
    written += n;
    if (before == 0 && written > 0 && ctx.reachedPeer) ctx.reachedPeer->store(true);
    touch();
    const qint64 total = bodyBytesOut;
    if (written < headBytes) return;
    // A request without a body is out once its head is: (0, 0) says so.
    if (total == 0) {
        if (before < headBytes) emit uploadProgress(0, 0);
        return;
    }
    emit uploadProgress(qMin(written - headBytes, total), total);
}

void HttpOnceRequest::onReadyRead()
{
    if (ended || !socket) return;
    touch();
    take();
}

void HttpOnceRequest::setHeld(bool hold)
{
    if (held == hold) return;
    held = hold;
    // What waits in the socket is taken once released; the socket's own
    // notice of it came while held.
    if (!held)
        QMetaObject::invokeMethod(
            this,
            [this] {
                take();
                if (!ended && !held && closedWhileHeld) {
                    closedWhileHeld = false;
                    onClosed();
                }
            },
            Qt::QueuedConnection);
}

void HttpOnceRequest::take()
{
    try {
        while (!ended && !held && socket && socket->bytesAvailable() > 0) {
            in += socket->read(ReadPiece);
            if (parse()) return;
        }
    } catch (const std::bad_alloc&) {
        in.clear();
        body.clear();
        fail(QStringLiteral("There was not enough memory to take the device's answer"));
    }
}

void HttpOnceRequest::onClosed()
{
    if (ended) return;
    // A held taker gets what came before the close once it takes again.
    if (held) {
        closedWhileHeld = true;
        return;
    }
    take();
    if (ended) return;
    if (phase == Phase::Body && untilClose) {
        finishAnswer();
        return;
    }
    if (phase == Phase::Body && contentLength >= 0)
        fail(QStringLiteral("Incomplete response: received %1 bytes of %2 (HTTP %3)")
                 .arg(bodyBytes())
                 .arg(contentLength)
                 .arg(status));
    else if (phase != Phase::Head)
        fail(QStringLiteral("Incomplete response: the connection closed inside the body (HTTP %1)")
                 .arg(status));
    else if (in.isEmpty() && interimAnswers == 0)
        fail(QStringLiteral("The connection closed before the device answered"));
    else
        fail(QStringLiteral("The connection closed inside the answer's head"));
}

void HttpOnceRequest::onStall()
{
    fail(QStringLiteral("Network stall timeout (no data transfer)"));
}

bool HttpOnceRequest::keep(qsizetype count)
{
    if (count <= 0) return true;
    if (streaming) {
        const QByteArray piece = in.left(count);
        in.remove(0, count);
        received += count;
        emit bodyPiece(piece);
        emit downloadProgress(received, contentLength);
        return !ended;
    }
    if (body.size() + count > ctx.answerLimit()) {
        fail(tooLarge());
        return false;
    }
    body += in.left(count);
    in.remove(0, count);
    emit downloadProgress(body.size(), contentLength);
    return !ended;
}

bool HttpOnceRequest::parse()
{
    while (!ended) {
        switch (phase) {
        case Phase::Head:
            if (!parseHead()) return ended;
            break;
        case Phase::Body:
            if (contentLength >= 0) {
                if (!keep(qMin<qint64>(contentLength - bodyBytes(), in.size()))) return true;
                if (bodyBytes() < contentLength) return false;
                phase = Phase::Done;
            } else {
                if (!keep(in.size())) return true;
                return false;
            }
            break;
        case Phase::ChunkSize:
        case Phase::ChunkData:
        case Phase::ChunkEnd:
        case Phase::Trailer:
            if (!parseChunks()) return ended;
            break;
        case Phase::Done:
            finishAnswer();
            return true;
        }
    }
    return true;
}

bool HttpOnceRequest::parseHead()
{
    // Searched from where the last search stopped (a piece may end inside
    // the CR LF CR LF), so a head that trickles in costs no more than once.
    const qsizetype end = in.indexOf("\r\n\r\n", headSearch);
    if (end < 0) {
        if (in.size() > MaxHeadBytes)
            fail(QStringLiteral("The answer's head is too large"));
        else
            headSearch = qMax<qsizetype>(0, in.size() - 3);
        return false;
    }
    headSearch = 0;
    const QList<QByteArray> lines = in.left(end).split('\n');
    in.remove(0, end + 4);
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    bool ok = false;
    const int code = first.value(1).toInt(&ok);
    if (!first.value(0).startsWith("HTTP/1.") || !ok || code < 100 || code > 999) {
        fail(QStringLiteral("The device's answer is not HTTP"));
        return false;
    }
    // An interim answer is followed by the real one; a peer that sends
    // nothing else is not answering.
    if (code < 200 && code != 101) {
        if (++interimAnswers > MaxInterimAnswers) {
            fail(QStringLiteral("The device sent more than %1 interim answers and no answer")
                     .arg(MaxInterimAnswers));
            return false;
        }
        return true;
    }
    status = code;
    const qsizetype reasonAt = lines.value(0).trimmed().indexOf(' ', first.value(0).size() + 1);
    reason = reasonAt < 0 ? QByteArray() : lines.value(0).trimmed().mid(reasonAt + 1);
    headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        headers.append({ name, value });
        const QByteArray lower = name.toLower();
        if (lower == "content-length") {
            // Digits only: no sign, and few enough that the number holds.
            const bool digits = !value.isEmpty() && value.size() <= 18
                && std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; });
            const qint64 length = digits ? value.toLongLong() : -1;
            if (length < 0 || (contentLength >= 0 && contentLength != length)) {
                fail(QStringLiteral("The answer's Content-Length is not valid"));
                return false;
            }
            contentLength = length;
        } else if (lower == "transfer-encoding" && value.toLower().contains("chunked")) {
            chunked = true;
        }
    }
    if (ctx.upgrade && status == 101) {
        // The connection now speaks the protocol switched to: nothing more
        // of it is read here.
        ended = true;
        stallTimer.stop();
        phase = Phase::Done;
        emit switched(headers);
        return false;
    }
    if (ctx.upgrade) {
        // A refusal: its body is not wanted.
        emit headReceived(status, reason, headers);
        fail(QStringLiteral("The device did not switch protocols (HTTP %1)").arg(status));
        return false;
    }
    if (wireMethod(ctx) == "HEAD" || status == 204 || status == 304) {
        phase = Phase::Done;
        contentLength = 0;
    } else if (chunked) {
        contentLength = -1;
        phase = Phase::ChunkSize;
    } else if (!streaming && contentLength > ctx.answerLimit()) {
        // Refused before a byte of it is kept.
        fail(tooLarge());
        return false;
    } else if (contentLength >= 0) {
        phase = contentLength == 0 ? Phase::Done : Phase::Body;
    } else {
        untilClose = true;
        phase = Phase::Body;
    }
    emit headReceived(status, reason, headers);
    return !ended;
}

bool HttpOnceRequest::parseChunks()
{
    for (;;) {
        switch (phase) {
        case Phase::ChunkSize: {
            const qsizetype lineEnd = in.indexOf("\r\n");
            if (lineEnd < 0 || lineEnd > MaxChunkLine) {
                if (in.size() > MaxChunkLine) fail(notValidChunks());
                return false;
            }
            QByteArray sizeText = in.left(lineEnd);
            const qsizetype ext = sizeText.indexOf(';');
            if (ext >= 0) sizeText.truncate(ext);
            bool over = false;
            // Streamed, a chunk is bounded by its taker, piece by piece.
            const qint64 room = streaming ? std::numeric_limits<qint64>::max() / 16
                                          : qMax<qint64>(0, ctx.answerLimit() - body.size());
            const qint64 size = chunkSize(sizeText.trimmed(), room, over);
            if (size < 0) {
                fail(notValidChunks());
                return false;
            }
            // Refused from its size line, before a byte of it is kept.
            if (over) {
                fail(tooLarge());
                return false;
            }
            in.remove(0, lineEnd + 2);
            chunkLeft = size;
            phase = size == 0 ? Phase::Trailer : Phase::ChunkData;
            break;
        }
        case Phase::ChunkData: {
            const qint64 take = qMin<qint64>(chunkLeft, in.size());
            if (!keep(take)) return false;
            chunkLeft -= take;
            if (chunkLeft > 0) return false;
            phase = Phase::ChunkEnd;
            break;
        }
        case Phase::ChunkEnd:
            if (in.size() < 2) return false;
            if (!in.startsWith("\r\n")) {
                fail(notValidChunks());
                return false;
            }
            in.remove(0, 2);
            phase = Phase::ChunkSize;
            break;
        case Phase::Trailer: {
            // Trailer lines up to an empty one; all of them together no
            // larger than a head.
            const qsizetype lineEnd = in.indexOf("\r\n");
            if (lineEnd < 0 || trailerBytes + lineEnd > MaxHeadBytes) {
                if (trailerBytes + in.size() > MaxHeadBytes)
                    fail(QStringLiteral("The answer's trailer is too large"));
                return false;
            }
            in.remove(0, lineEnd + 2);
            trailerBytes += lineEnd + 2;
            if (lineEnd == 0) {
                phase = Phase::Done;
                return true;
            }
            break;
        }
        default:
            return true;
        }
    }
}

void HttpOnceRequest::finishAnswer()
{
    if (ended) return;
    ended = true;
    stallTimer.stop();
    close();
    emit answered(status, body, headers);
}

void HttpOnceRequest::fail(const QString& error)
{
    if (ended) return;
    ended = true;
    stallTimer.stop();
    close();
    emit failed(error, written > 0);
}

} // namespace WebAPI
