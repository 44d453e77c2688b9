#include "net/HttpOnceRequest.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace WebAPI {

namespace {

// A head larger than this is not an answer of the devices this serves.
constexpr qsizetype MaxHeadBytes = 64 * 1024;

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

QByteArray HttpOnceRequest::requestBytes(const RequestContext& ctx)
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
        else if (!ctx.body.isEmpty() && method != "DELETE")
            head += "Content-Type: application/json\r\n";
        head += "Content-Length: " + QByteArray::number(ctx.body.size()) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    return withBody ? head + ctx.body : head;
}

void HttpOnceRequest::start()
{
    if (socket || ended) return;
    out = requestBytes(ctx);
    const QByteArray method = wireMethod(ctx);
    headBytes = out.size() - (sendsBody(method, ctx.body) ? ctx.body.size() : 0);
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    if (tls) {
        // Certificate errors are not ignored: the handshake fails, before
        // anything of the request is written.
        auto* ssl = new QSslSocket(this);
        socket = ssl;
        connect(ssl, &QSslSocket::encrypted, this, &HttpOnceRequest::onConnected);
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, &HttpOnceRequest::onConnected);
    }
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpOnceRequest::onBytesWritten);
    connect(socket, &QTcpSocket::readyRead, this, &HttpOnceRequest::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &HttpOnceRequest::onClosed);
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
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

void HttpOnceRequest::abort()
{
    ended = true;
    stallTimer.stop();
    close();
}

void HttpOnceRequest::close()
{
    if (!socket) return;
    QTcpSocket* s = socket;
    socket = nullptr;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

void HttpOnceRequest::touch()
{
    if (ctx.stallTimeoutMs > 0) stallTimer.start(ctx.stallTimeoutMs);
}

void HttpOnceRequest::onConnected()
{
    if (ended || !socket) return;
    // From here on the peer may have the request, whatever follows.
    connectionMade = true;
    if (ctx.reachedPeer) ctx.reachedPeer->store(true);
    touch();
    socket->write(out);
}

void HttpOnceRequest::onBytesWritten(qint64 n)
{
    if (ended) return;
    const qint64 before = written;
    written += n;
    touch();
    const qint64 total = out.size() - headBytes;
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
    in += socket->readAll();
    touch();
    parse();
}

void HttpOnceRequest::onClosed()
{
    if (ended) return;
    if (socket) in += socket->readAll();
    if (parse() || ended) return;
    if (phase == Phase::Body && untilClose) {
        finishAnswer();
        return;
    }
    if (phase == Phase::Body && contentLength >= 0)
        fail(QStringLiteral("Incomplete response: received %1 bytes of %2 (HTTP %3)")
                 .arg(body.size())
                 .arg(contentLength)
                 .arg(status));
    else if (phase == Phase::Body)
        fail(QStringLiteral("Incomplete response: the connection closed inside the body (HTTP %1)")
                 .arg(status));
    else if (in.isEmpty())
        fail(QStringLiteral("The connection closed before the device answered"));
    else
        fail(QStringLiteral("The connection closed inside the answer's head"));
}

void HttpOnceRequest::onStall()
{
    fail(QStringLiteral("Network stall timeout (no data transfer)"));
}

bool HttpOnceRequest::parse()
{
    while (!ended) {
        if (phase == Phase::Head) {
            if (!parseHead()) return false;
            continue;
        }
        if (phase == Phase::Body) {
            if (chunked) {
                if (!parseChunks()) return false;
            } else if (contentLength >= 0) {
                const qint64 take = qMin<qint64>(contentLength - body.size(), in.size());
                body += in.left(take);
                in.remove(0, take);
                emit downloadProgress(body.size(), contentLength);
                if (body.size() < contentLength) return false;
                phase = Phase::Done;
            } else {
                body += in;
                in.clear();
                emit downloadProgress(body.size(), -1);
            }
            if (ended) return true;
            if (ctx.maxTransferSize > 0 && body.size() > ctx.maxTransferSize) {
                fail(QStringLiteral("Download aborted: transfer size limit exceeded"));
                return true;
            }
            if (phase != Phase::Done) return false;
        }
        finishAnswer();
        return true;
    }
    return true;
}

bool HttpOnceRequest::parseHead()
{
    const qsizetype end = in.indexOf("\r\n\r\n");
    if (end < 0) {
        if (in.size() > MaxHeadBytes) fail(QStringLiteral("The answer's head is too large"));
        return false;
    }
    const QList<QByteArray> lines = in.left(end).split('\n');
    in.remove(0, end + 4);
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    bool ok = false;
    const int code = first.value(1).toInt(&ok);
    if (!first.value(0).startsWith("HTTP/1.") || !ok || code < 100 || code > 999) {
        fail(QStringLiteral("The device's answer is not HTTP"));
        return false;
    }
    // An interim answer is followed by the real one.
    if (code < 200 && code != 101) return true;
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
            const qint64 length = value.toLongLong(&ok);
            if (!ok || length < 0 || (contentLength >= 0 && contentLength != length)) {
                fail(QStringLiteral("The answer's Content-Length is not valid"));
                return false;
            }
            contentLength = length;
        } else if (lower == "transfer-encoding" && value.toLower().contains("chunked")) {
            chunked = true;
        }
    }
    if (wireMethod(ctx) == "HEAD" || status == 204 || status == 304) {
        phase = Phase::Done;
        contentLength = 0;
    } else if (chunked) {
        contentLength = -1;
        phase = Phase::Body;
    } else if (contentLength >= 0) {
        phase = contentLength == 0 ? Phase::Done : Phase::Body;
    } else {
        untilClose = true;
        phase = Phase::Body;
    }
    return true;
}

bool HttpOnceRequest::parseChunks()
{
    for (;;) {
        const qsizetype lineEnd = in.indexOf("\r\n");
        if (lineEnd < 0) return false;
        QByteArray sizeText = in.left(lineEnd);
        const qsizetype ext = sizeText.indexOf(';');
        if (ext >= 0) sizeText.truncate(ext);
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            fail(QStringLiteral("The answer's chunked body is not valid"));
            return false;
        }
        if (size == 0) {
            // The last chunk, then trailer lines up to an empty one.
            const qsizetype trailer = in.indexOf("\r\n\r\n", lineEnd);
            if (trailer < 0) return false;
            const qsizetype trailerEnd = trailer + 4;
            in.remove(0, trailerEnd);
            phase = Phase::Done;
            return true;
        }
        if (in.size() < lineEnd + 2 + size + 2) return false;
        if (in.mid(lineEnd + 2 + size, 2) != "\r\n") {
            fail(QStringLiteral("The answer's chunked body is not valid"));
            return false;
        }
        body += in.mid(lineEnd + 2, size);
        in.remove(0, lineEnd + 2 + size + 2);
        emit downloadProgress(body.size(), -1);
        if (ended) return false;
        if (ctx.maxTransferSize > 0 && body.size() > ctx.maxTransferSize) return true;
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
    emit failed(error, connectionMade);
}

} // namespace WebAPI
