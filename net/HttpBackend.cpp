#include "net/HttpBackend.h"

#include "net/ReplyLimit.h"
#include "net/SteadyClock.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <new>
#include <utility>

namespace WebAPI {

namespace {

QString maskedTarget(const QUrl& url)
{
    QUrl copy(url);
    if (copy.hasQuery()) {
        QUrlQuery query(copy);
        QUrlQuery masked;
        for (const auto& item : query.queryItems(QUrl::FullyDecoded))
            masked.addQueryItem(item.first, isSecretName(item.first) ? QStringLiteral("***") : item.second);
        copy.setQuery(masked);
    }
    return QString::fromLatin1(copy.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
}

// An answer's head as the log shows it, secret headers masked.
QByteArray loggedHead(
    int status, const QByteArray& reason, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const auto& pair : headers) {
        const bool secret = isSecretName(QString::fromLatin1(pair.first));
        head += pair.first + ": " + (secret ? QByteArray("***") : pair.second) + "\r\n";
    }
    return head + "\r\n";
}

bool sendsBody(const QString& method)
{
    return method == QLatin1String("POST") || method == QLatin1String("PUT")
        || method == QLatin1String("PATCH");
}

} // namespace

HttpBackend::HttpBackend(QObject* parent)
    : ITransportBackend(parent)
    , manager(this)
{
    connect(&manager, &QNetworkAccessManager::finished, this, &HttpBackend::onReplyFinished);
}

HttpBackend::~HttpBackend()
{
    disconnectFromServer();
}

void HttpBackend::connectToServer(const ConnectionSettings& settings)
{
    baseUrl = settings.resolvedBaseUrl;
    ignoreSslErrors = settings.ignoreSslErrors;
    allowRedirect = settings.allowRedirect;
    suppressLog = settings.suppressLog;
    connectedFlag = !baseUrl.isEmpty();
    if (connectedFlag)
        emit connected();
    else
        emit connectionError(QStringLiteral("Empty base URL after template resolution"));
}

void HttpBackend::disconnectFromServer()
{
    // Take the tables first: aborting finishes each reply at once.
    const QHash<QString, QNetworkReply*> replies = repliesById;
    repliesById.clear();
    idsByReply.clear();
    for (QNetworkReply* reply : replies) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    const QHash<QString, HttpOnceRequest*> once = std::exchange(onceById, {});
    for (HttpOnceRequest* request : once) {
        request->disconnect(this);
        request->abort();
        request->deleteLater();
    }
    uploadLogged.clear();
    uploadBodies.clear();
    received.clear();
    noMemory.clear();
    redactedReplies.clear();
    if (connectedFlag) {
        connectedFlag = false;
        emit disconnected();
    }
}

void HttpBackend::forget(const QString& id, QNetworkReply* reply)
{
    repliesById.remove(id);
    idsByReply.remove(reply);
    uploadLogged.remove(id);
    uploadBodies.remove(id);
    received.remove(id);
    noMemory.remove(id);
    redactedReplies.remove(id);
}

void HttpBackend::dropOnce(const QString& id)
{
    if (HttpOnceRequest* request = onceById.take(id)) {
        request->disconnect(this);
        request->abort();
        request->deleteLater();
    }
    uploadLogged.remove(id);
    uploadBodies.remove(id);
    redactedReplies.remove(id);
}

void HttpBackend::cancel(const QString& requestId)
{
    if (onceById.contains(requestId)) {
        dropOnce(requestId);
        emit requestFailed(requestId, QStringLiteral("Cancelled"));
        return;
    }
    QNetworkReply* reply = repliesById.value(requestId);
    if (!reply) return;
    forget(requestId, reply);
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    emit requestFailed(requestId, QStringLiteral("Cancelled"));
}

QByteArray HttpBackend::requestHead(const RequestContext& ctx)
{
    const QUrl url(ctx.url, QUrl::TolerantMode);
    QByteArray head = ctx.method.toUtf8() + ' ' + maskedTarget(url).toUtf8() + " HTTP/1.1\r\n";
    head += "Host: " + url.host().toUtf8();
    if (url.port() != -1) head += ':' + QByteArray::number(url.port());
    head += "\r\n";
    for (auto it = ctx.headers.constBegin(); it != ctx.headers.constEnd(); ++it) {
        const QString value = isSecretName(it.key()) ? QStringLiteral("***") : it.value();
        head += it.key().toUtf8() + ": " + value.toUtf8() + "\r\n";
    }
    if (ctx.contentType.isEmpty()) {
        if (!ctx.body.isEmpty() && sendsBody(ctx.method)) head += "Content-Type: application/json\r\n";
    } else {
        head += "Content-Type: " + ctx.contentType.toUtf8() + "\r\n";
    }
    if (!ctx.body.isEmpty()) head += "Content-Length: " + QByteArray::number(ctx.body.size()) + "\r\n";
    head += "\r\n";
    return head;
}

void HttpBackend::send(const RequestContext& ctx)
{
    const QString id = ctx.requestId;
    if (!connectedFlag) {
        emit requestFailed(id, QStringLiteral("Not connected"));
        return;
    }
    if (ctx.sendOnce) {
        sendOnce(ctx);
        return;
    }
    // The manager connects and writes on its own time: from here on it may
    // have reached the peer.
    if (ctx.reachedPeer) ctx.reachedPeer->store(true);
    QNetworkRequest request(QUrl(ctx.url, QUrl::TolerantMode));
    for (auto it = ctx.headers.constBegin(); it != ctx.headers.constEnd(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    if (ctx.stallTimeoutMs > 0) request.setTransferTimeout(ctx.stallTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        allowRedirect ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    const bool hasBody = !ctx.body.isEmpty();
    auto setBodyType = [&] {
        if (!ctx.contentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, ctx.contentType);
        else if (hasBody)
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    };

    QNetworkReply* reply = nullptr;
    const QString& m = ctx.method;
    if (m == QLatin1String("POST")) {
        setBodyType();
        reply = manager.post(request, ctx.body);
    } else if (m == QLatin1String("PUT")) {
        setBodyType();
        reply = manager.put(request, ctx.body);
    } else if (m == QLatin1String("PATCH")) {
        setBodyType();
        reply = manager.sendCustomRequest(request, "PATCH", ctx.body);
    } else if (m == QLatin1String("DELETE")) {
        if (!hasBody) {
            reply = manager.deleteResource(request);
        } else {
            if (!ctx.contentType.isEmpty())
                request.setHeader(QNetworkRequest::ContentTypeHeader, ctx.contentType);
            reply = manager.sendCustomRequest(request, "DELETE", ctx.body);
        }
    } else if (m == QLatin1String("HEAD")) {
        reply = manager.head(request);
    } else if (m == QLatin1String("OPTIONS")) {
        reply = manager.sendCustomRequest(request, "OPTIONS");
    } else {
        reply = manager.get(request);
    }
    if (!reply) {
        emit requestFailed(id, QStringLiteral("Failed to create network request"));
        return;
    }
    // Bounded as it arrives: the reader below takes each piece as it comes.
    ReplyLimit::Watch(reply, ctx.answerLimit(), ReplyLimit::ReadPiece);
    repliesById.insert(id, reply);
    idsByReply.insert(reply, id);
    connect(reply, &QNetworkReply::sslErrors, this,
        [this, reply](const QList<QSslError>& errors) { onSslErrors(reply, errors); });

    if (logsTraffic()) logTraffic("O", requestHead(ctx), logAsText, id, ctx.redactLog);

    keepForLog(ctx);
    if (!hasBody && !ctx.hasBinary) {
        if (ctx.uploadDone) ctx.uploadDone->store(true);
        if (ctx.uploadDoneAtMs) ctx.uploadDoneAtMs->store(steadyNowMs());
        emit uploadCompleted(id);
    } else if (ctx.uploadDone) {
        connect(reply, &QNetworkReply::uploadProgress, this,
            [this, ctx](qint64 sent, qint64 total) { onUploadProgress(ctx, sent, total); });
    }
    received.insert(id, QByteArray());
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, id, reply] { logResponseHead(id, reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, id, reply] { readAvailable(id, reply); });
    if (ctx.downloadProgress || ctx.bytesReceived)
        connect(reply, &QNetworkReply::downloadProgress, this,
            [ctx](qint64 got, qint64 total) { storeDownloadProgress(ctx, got, total); });
}

void HttpBackend::sendOnce(const RequestContext& ctx)
{
    const QString id = ctx.requestId;
    auto* request = new HttpOnceRequest(ctx, this);
    onceById.insert(id, request);
    if (logsTraffic()) logTraffic("O", requestHead(ctx), logAsText, id, ctx.redactLog);
    keepForLog(ctx);
    connect(request, &HttpOnceRequest::uploadProgress, this,
        [this, ctx](qint64 sent, qint64 total) { onUploadProgress(ctx, sent, total); });
    connect(request, &HttpOnceRequest::downloadProgress, this,
        [ctx](qint64 got, qint64 total) { storeDownloadProgress(ctx, got, total); });
    connect(request, &HttpOnceRequest::answered, this,
        [this, id](int status, const QByteArray& body, const HttpOnceRequest::Headers& headers) {
            HttpOnceRequest* done = onceById.value(id);
            if (logsTraffic())
                logOnceAnswer(id, status, done ? done->reasonPhrase() : QByteArray(), headers, body);
            dropOnce(id);
            if (done) emit responseReceived(id, RawResponse { body, status });
        });
    connect(request, &HttpOnceRequest::failed, this, [this, id](const QString& error, bool) {
        const bool known = onceById.contains(id);
        dropOnce(id);
        if (known) emit requestFailed(id, error);
    });
    request->start();
}

void HttpBackend::logOnceAnswer(const QString& id, int status, const QByteArray& reason,
    const HttpOnceRequest::Headers& headers, const QByteArray& body)
{
    QByteArray type;
    for (const auto& pair : headers)
        if (pair.first.compare("Content-Type", Qt::CaseInsensitive) == 0) type = pair.second.toLower();
    logTraffic("I", loggedHead(status, reason, headers), logAsText, id, false);
    const bool form = type.contains("x-www-form-urlencoded");
    if (redactedReplies.contains(id) || form || type.contains("json"))
        logWholeBody(id, body, form);
    else if (!body.isEmpty())
        logTraffic("I", body, logAsText, id, false);
}

void HttpBackend::keepForLog(const RequestContext& ctx)
{
    if (ctx.redactLog) redactedReplies.insert(ctx.requestId);
    if (ctx.body.isEmpty() && !ctx.hasBinary) return;
    // Only the log reads this copy, so secrets are masked in it.
    const bool form = ctx.contentType == QLatin1String("application/x-www-form-urlencoded");
    const bool plain = ctx.hasBinary || ctx.redactLog;
    uploadBodies.insert(ctx.requestId, plain ? ctx.body : form ? maskedForm(ctx.body) : maskedJson(ctx.body));
    uploadLogged.insert(ctx.requestId, 0);
}

void HttpBackend::logWholeBody(const QString& id, const QByteArray& body, bool form)
{
    if (redactedReplies.contains(id))
        logTraffic("I", body, logAsText, id, true);
    else if (form)
        logTraffic("I", maskedForm(body), logAsText, id, false);
    else
        logTraffic("I", maskedJson(body), logAsText, id, false);
}

void HttpBackend::storeDownloadProgress(const RequestContext& ctx, qint64 got, qint64 total)
{
    if (ctx.bytesReceived) ctx.bytesReceived->store(got);
    if (ctx.downloadProgress)
        ctx.downloadProgress->store(total > 0 ? float(got) * 100.0f / float(total) : -1.0f);
}

void HttpBackend::onUploadProgress(const RequestContext& ctx, qint64 sent, qint64 total)
{
    const QString& id = ctx.requestId;
    // The library reports (0, 0) once more when the reply finishes; a
    // finished upload keeps its counts.
    if (ctx.uploadDone && ctx.uploadDone->load()) return;
    if (ctx.bytesSent) ctx.bytesSent->store(sent);
    if (uploadLogged.contains(id)) {
        const qint64 logged = uploadLogged.value(id);
        if (sent > logged) {
            // A masked copy may differ in length: the last piece takes the rest.
            const bool last = total > 0 && sent >= total;
            const QByteArray& loggedBody = uploadBodies[id];
            logTraffic("O", last ? loggedBody.mid(logged) : loggedBody.mid(logged, sent - logged), logAsText,
                id, ctx.redactLog);
            uploadLogged.insert(id, sent);
        }
    }
    if (total > 0) {
        if (ctx.uploadProgress) ctx.uploadProgress->store(float(sent) * 100.0f / float(total));
        if (sent < total) return;
    } else if (total < 0) {
        if (ctx.uploadProgress) ctx.uploadProgress->store(-1.0f);
        return;
    }
    if (ctx.uploadDone) ctx.uploadDone->store(true);
    if (ctx.uploadDoneAtMs) ctx.uploadDoneAtMs->store(steadyNowMs());
    uploadBodies.remove(id);
    uploadLogged.remove(id);
    emit uploadCompleted(id);
}

void HttpBackend::logResponseHead(const QString& id, QNetworkReply* reply)
{
    if (!logsTraffic()) return;
    logTraffic("I",
        loggedHead(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(),
            reply->rawHeaderPairs()),
        logAsText, id, false);
}

namespace {

bool isFormType(QNetworkReply* reply)
{
    return reply->header(QNetworkRequest::ContentTypeHeader)
        .toString()
        .contains(QLatin1String("x-www-form-urlencoded"), Qt::CaseInsensitive);
}

} // namespace

bool HttpBackend::logsWholeBody(const QString& id, QNetworkReply* reply) const
{
    // Secret members can only be found in the whole body, and a redacted
    // answer shows only its size; other bodies are logged as they arrive.
    return redactedReplies.contains(id) || isFormType(reply)
        || reply->header(QNetworkRequest::ContentTypeHeader)
               .toString()
               .contains(QLatin1String("json"), Qt::CaseInsensitive);
}

void HttpBackend::readAvailable(const QString& id, QNetworkReply* reply)
{
    const QByteArray data = ReplyLimit::Take(reply);
    if (data.isEmpty()) return;
    if (!logsWholeBody(id, reply)) logTraffic("I", data, logAsText, id, false);
    const auto it = received.find(id);
    if (it == received.end()) return;
    try {
        it->append(data);
    } catch (const std::bad_alloc&) {
        // The request ends, not the program.
        it->clear();
        noMemory.insert(id);
        reply->abort();
    }
}

void HttpBackend::onReplyFinished(QNetworkReply* reply)
{
    const auto found = idsByReply.constFind(reply);
    if (found == idsByReply.constEnd()) {
        reply->deleteLater();
        return;
    }
    const QString id = *found;
    idsByReply.remove(reply);
    repliesById.remove(id);
    uploadLogged.remove(id);
    uploadBodies.remove(id);
    const bool tooLarge = ReplyLimit::Exceeded(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    QByteArray body;
    if (received.contains(id)) {
        if (reply->isOpen()) readAvailable(id, reply);
        body = received.take(id);
    } else if (reply->isOpen()) {
        body = ReplyLimit::Take(reply);
    }
    if (logsTraffic() && logsWholeBody(id, reply)) logWholeBody(id, body, isFormType(reply));
    redactedReplies.remove(id);
    const bool outOfMemory = noMemory.remove(id);

    const QNetworkReply::NetworkError error = reply->error();
    if (outOfMemory) {
        emit requestFailed(id, QStringLiteral("There was not enough memory to take the device's answer"));
    } else if (tooLarge) {
        // The limit counts even when the answer was complete before the
        // abort could take effect.
        emit requestFailed(id, QStringLiteral("Download aborted: transfer size limit exceeded"));
    } else if (error == QNetworkReply::NoError) {
        emit responseReceived(id, RawResponse { body, status });
    } else if (error == QNetworkReply::OperationCanceledError) {
        emit requestFailed(id, QStringLiteral("Network stall timeout (no data transfer)"));
    } else if (status < 400 || error == QNetworkReply::ProtocolFailure) {
        // An answer whose framing broke (cut short, not valid, past the
        // client's bounds) is no answer, whatever its head said; an error
        // status is an answer of its own.
        emit requestFailed(id, reply->errorString());
    } else {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        bool ok = false;
        const qint64 announced = length.toLongLong(&ok);
        if (length.isValid() && ok && body.size() < announced)
            emit requestFailed(id,
                QStringLiteral("Incomplete response: received %1 bytes of %2 (HTTP %3)")
                    .arg(body.size())
                    .arg(announced)
                    .arg(status));
        else
            emit responseReceived(id, RawResponse { body, status });
    }
    reply->deleteLater();
}

void HttpBackend::onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    // Certificate checks stay on even when a descriptor asks to skip them:
    // the reply then fails with its TLS error.
    if (ignoreSslErrors)
        qDebug() << "[WebAPI] TLS errors are not ignored:" << errors.size() << "error(s) for"
                 << reply->url().host();
}

} // namespace WebAPI
