/*
 * Runs a QNetworkReply over a chain of HttpOnceRequest hops, one at a time. onHead either
 * publishes a hop's status and headers or lets followRedirect put the next hop in its place;
 * onPiece then gathers the body in unread and readData takes it out. The size of unread decides
 * whether the connection is held, so both of them and setReadBufferSize weigh it against the same
 * limit. The reply ends once, guarded by done, which is tested again after signals whose listeners
 * may have aborted.
 */
#include "net/BoundedReply.h"

#include "net/AbortLater.h"
#include "net/RequestContext.h"

#include <QTimer>

#include <cstring>

namespace WebAPI {

namespace {

// Upper case matters for custom verbs: startHop and followRedirect compare the result with "POST",
// "PUT", "GET" and "HEAD", so a custom "post" is treated as a POST.
QByteArray verbOf(QNetworkAccessManager::Operation op, const QNetworkRequest& request)
{
    switch (op) {
    case QNetworkAccessManager::HeadOperation:
        return "HEAD";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::DeleteOperation:
        return "DELETE";
    case QNetworkAccessManager::CustomOperation:
        return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray().toUpper();
    default:
        return "GET";
    }
}

QNetworkReply::NetworkError codeOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// Called for statuses from 400 up. Those without a case fall back by class: 502 gives
// UnknownServerError, 422 gives UnknownContentError.
QNetworkReply::NetworkError statusError(int status)
{
    switch (status) {
    case 400:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status >= 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

BoundedReply::BoundedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
    QByteArray body, QNetworkRequest::RedirectPolicy managerPolicy, QObject* parent)
    : QNetworkReply(parent)
    , method(verbOf(op, request))
    , outgoing(std::move(body))
    , policy(managerPolicy)
    , redirectsLeft(request.maximumRedirectsAllowed())
{
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    // A policy set on the request itself wins over the manager's.
    const QVariant requested = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    if (requested.isValid()) policy = QNetworkRequest::RedirectPolicy(requested.toInt());
    QIODevice::open(QIODevice::ReadOnly);
    // From the event loop, as Qt's own replies: the caller connects and
    // sets the read buffer first.
    QTimer::singleShot(0, this, [this] {
        // An abort before this first turn of the event loop has already finished the reply, and no
        // connection may be opened after that.
        if (!done) startHop();
    });
}

BoundedReply::~BoundedReply()
{
    dropHop();
}

// Runs for the first request and again after each redirect. request() stays as the caller gave it,
// while url(), method and outgoing hold what the redirect changed.
void BoundedReply::startHop()
{
    const QNetworkRequest& r = request();
    RequestContext ctx;
    ctx.requestId = QStringLiteral("reply");
    ctx.method = QString::fromLatin1(method);
    ctx.url = url().toString(QUrl::FullyEncoded);
    // The request's own headers, as Qt writes them; the client adds the
    // host, the length and its "Connection: close".
    for (const QByteArray& name : r.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        // A length copied from the caller would also be wrong once a redirect has dropped the
        // body.
        if (lower == "content-length" || lower == "host" || lower == "connection") continue;
        ctx.headers.insert(QString::fromLatin1(name), QString::fromLatin1(r.rawHeader(name)));
    }
    ctx.defaultContentType = false;
    // Qt's own default for a body of no stated type.
    if (!r.hasRawHeader("Content-Type") && !outgoing.isEmpty() && (method == "POST" || method == "PUT"))
        ctx.headers.insert(
            QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    ctx.body = outgoing;
    ctx.stallTimeoutMs = r.transferTimeout();
    hop = new HttpOnceRequest(ctx, this);
    hop->setStreaming(true);
    connect(hop, &HttpOnceRequest::headReceived, this, &BoundedReply::onHead);
    connect(hop, &HttpOnceRequest::bodyPiece, this, &BoundedReply::onPiece);
    connect(hop, &HttpOnceRequest::answered, this, &BoundedReply::onAnswered);
    connect(hop, &HttpOnceRequest::failed, this, &BoundedReply::onFailed);
    connect(hop, &HttpOnceRequest::sslErrors, this,
        [this](const QList<QSslError>& errors) { emit sslErrors(errors); });
    connect(hop, &HttpOnceRequest::uploadProgress, this, [this](qint64 sent, qint64 total) {
        emit uploadProgress(sent, total);
        if (sent >= total) emit requestSent();
    });
    emit socketStartedConnecting();
    hop->start();
}

// Also reached from inside the hop's own signals, through onHead, onAnswered and onFailed, where
// deleting the sender on the spot would destroy an object still running.
void BoundedReply::dropHop()
{
    AbortLater(hop, this);
}

void BoundedReply::onHead(int status, const QByteArray& reason, const HttpOnceRequest::Headers& headers)
{
    if (done) return;
    // A redirect that is followed or refused ends here, so its status and headers never mix with
    // those of the final answer. Under the manual policy the redirect is itself the answer.
    if (policy != QNetworkRequest::ManualRedirectPolicy && followRedirect(status, headers)) return;
    headSeen = true;
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(reason));
    for (const auto& header : headers) {
        // Repeated headers join as Qt joins them.
        QByteArray value = rawHeader(header.first);
        // Two Vary headers "Accept" and "Cookie" become "Accept, Cookie". Cookies are split by
        // line breaks instead, because a cookie's expiry date may itself contain a comma.
        if (!value.isEmpty())
            value += header.first.compare("set-cookie", Qt::CaseInsensitive) == 0 ? "\n" : ", ";
        setRawHeader(header.first, value + header.second);
        if (header.first.compare("location", Qt::CaseInsensitive) == 0 && isRedirect(status))
            setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl::fromEncoded(header.second));
    }
    bool ok = false;
    const qint64 length = header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    // With no usable Content-Length, as in a chunked answer, the total stays -1, which
    // downloadProgress reports as unknown.
    declared = ok ? length : -1;
    emit metaDataChanged();
}

// Returns true when the answer has been dealt with, either by starting the next hop or by ending
// the reply with an error. False leaves it to onHead as an ordinary head, as for a redirect status
// without a Location.
bool BoundedReply::followRedirect(int status, const HttpOnceRequest::Headers& headers)
{
    if (!isRedirect(status)) return false;
    QByteArray location;
    for (const auto& header : headers)
        if (header.first.compare("location", Qt::CaseInsensitive) == 0) location = header.second;
    if (location.isEmpty()) return false;
    const QUrl target = url().resolved(QUrl::fromEncoded(location));
    const QString scheme = target.scheme().toLower();
    // With a maximum of 2, two redirects are followed and the third ends the reply.
    if (redirectsLeft <= 0) {
        finishWith(TooManyRedirectsError, tr("Too many redirects"));
        return true;
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        finishWith(
            ProtocolUnknownError, tr("Redirect to an address that is not HTTP: %1").arg(target.toString()));
        return true;
    }
    const bool downgrade = url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && scheme == QLatin1String("http");
    const bool otherOrigin
        = target.scheme() != url().scheme() || target.host() != url().host() || target.port() != url().port();
    // Going from https to http is refused whichever policy brought us here; a change of scheme,
    // host or port only under the same-origin policy.
    if (downgrade || (policy == QNetworkRequest::SameOriginRedirectPolicy && otherOrigin)) {
        finishWith(InsecureRedirectError, tr("Insecure redirect to %1").arg(target.toString()));
        return true;
    }
    --redirectsLeft;
    // A 303, and a 301 or 302 of a request with a body, continue as GET.
    if (status == 303 || ((status == 301 || status == 302) && method != "GET" && method != "HEAD")) {
        method = "GET";
        outgoing.clear();
    }
    // The old hop goes before the new one takes its place in the pointer, and the address is set
    // first because startHop reads url(). A listener of redirected may abort, hence the test
    // before starting.
    dropHop();
    setUrl(target);
    emit redirected(target);
    if (!done) startHop();
    return true;
}

void BoundedReply::onPiece(const QByteArray& piece)
{
    if (done) return;
    unread += piece;
    received += piece.size();
    // The reader gets its chance before holdIfFull, so a piece it takes at once does not hold the
    // connection.
    emit readyRead();
    if (done) return;
    emit downloadProgress(received, declared);
    if (!done) holdIfFull();
}

void BoundedReply::holdIfFull()
{
    // Without a read buffer of its own, a reader that leaves the answer
    // unread still holds no more than an answer the engine keeps.
    const qint64 most = readBuffer > 0 ? readBuffer : RequestContext::AnswerCeiling;
    if (hop && unread.size() >= most) hop->setHeld(true);
}

// Returns 0 while more may still come and -1 once the reply has ended and unread is empty. Bytes
// left at a normal end or after an error status can therefore still be read after finished.
qint64 BoundedReply::readData(char* data, qint64 maxSize)
{
    const qint64 n = qMin<qint64>(maxSize, unread.size());
    if (n <= 0) return done ? -1 : 0;
    std::memcpy(data, unread.constData(), size_t(n));
    unread.remove(0, n);
    const qint64 most = readBuffer > 0 ? readBuffer : RequestContext::AnswerCeiling;
    // With a buffer of 4096 and 5000 bytes unread the connection is held; taking 1000 leaves 4000
    // and lets it go on. Without this release a held answer would never continue.
    if (hop && unread.size() < most) hop->setHeld(false);
    return n;
}

qint64 BoundedReply::bytesAvailable() const
{
    // The base class adds what QIODevice has already moved into its own buffer; leaving it out
    // would hide those bytes from the reader.
    return unread.size() + QNetworkReply::bytesAvailable();
}

void BoundedReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    readBuffer = size;
    if (hop) {
        // Released first and then judged anew, since a larger buffer may free a held connection
        // and a smaller one may hold a running one. A size of 0 means the limit of AnswerCeiling.
        hop->setHeld(false);
        holdIfFull();
    }
}

void BoundedReply::onAnswered()
{
    if (done) return;
    // As Qt's: an error status is an error of the reply, its body readable.
    const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        finishWith(statusError(status),
            tr("Error transferring %1 - server replied: %2")
                .arg(url().toString(), attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        return;
    }
    // Set before anything is emitted, so that a listener calling abort() or close() finds the
    // reply already ended.
    done = true;
    dropHop();
    setFinished(true);
    emit finished();
}

void BoundedReply::onFailed(const QString& error, bool)
{
    if (done || !hop) return;
    // Read now, because finishWith lets the hop go.
    const QAbstractSocket::SocketError socketError = hop->socketError();
    NetworkError code = ProtocolFailure;
    // The text is tried before the socket error for stalls and early closes, since it says more
    // precisely what ended the transfer. These prefixes must match the client's messages; a
    // failure that fits no branch stays ProtocolFailure.
    if (error.startsWith(QLatin1String("Network stall timeout")))
        code = OperationCanceledError;
    else if (error.startsWith(QLatin1String("Incomplete response"))
        || error.startsWith(QLatin1String("The connection closed")))
        code = RemoteHostClosedError;
    else if (socketError != QAbstractSocket::UnknownSocketError)
        code = codeOf(socketError);
    else if (error.startsWith(QLatin1String("There was not enough memory")))
        code = UnknownContentError;
    finishWith(code, error);
}

// The error is stored before errorOccurred and the finished flag before finished, so listeners of
// either signal see the matching state. Calls after the first change nothing.
void BoundedReply::finishWith(NetworkError code, const QString& text)
{
    if (done) return;
    done = true;
    dropHop();
    setError(code, text);
    emit errorOccurred(code);
    setFinished(true);
    emit finished();
}

void BoundedReply::abort()
{
    if (done) return;
    // As Qt's: nothing more to read, and the end at once.
    QNetworkReply::close();
    unread.clear();
    finishWith(OperationCanceledError, tr("Operation canceled"));
}

// Closing before the end counts as cancelling, so the reader gets OperationCanceledError and
// finished.
void BoundedReply::close()
{
    abort();
}

} // namespace WebAPI
