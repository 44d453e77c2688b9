/*
 * Issues the HTTP requests and keeps track of their replies. GET, DELETE, JSON and file posts
 * share one template request, and each makes its reply the current one, replacing the one before.
 * The asynchronous upload has a request and reply pointer of its own, so it can run beside them,
 * and it reports through signals. A mutex guards the current reply because other threads may ask
 * for it, while the upload reply is used without a lock in the HTTP thread.
 */
#include "CoreGui/laser/Connection_HTTP_Sync_Private.h"

#include "net/BoundedNetworkAccessManager.h"
#include "net/ReplyLimit.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

namespace {

// Two minutes, the template's transfer time-out except while a JSON post overrides it.
constexpr int kBlockingTimeoutMs = 120000;
// A device answers these requests in kilobytes; its answer is read whole.
constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

// The result has no parent. The caller must give it to the reply, because the body has to outlive
// the sending.
QHttpMultiPart* singlePart(
    const QByteArray& contentType, const QByteArray& disposition, const QByteArray& body)
{
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
    part.setBody(body);
    multi->append(part);
    return multi;
}

} // namespace

Connection_HTTP_Sync_Private::Connection_HTTP_Sync_Private()
    : manager(new WebAPI::BoundedNetworkAccessManager(this))
{
    // Goes straight to the device, whatever proxy the application or system has set.
    manager->setProxy(QNetworkProxy::NoProxy);
    templateRequest.setTransferTimeout(kBlockingTimeoutMs);
}

Connection_HTTP_Sync_Private::~Connection_HTTP_Sync_Private()
{
    // Nobody listens any more; the replies are the manager's children and
    // go with it.
    disconnect(this, nullptr, nullptr, nullptr);
    AbortAll();
}

// Takes the current reply through CurrentReply so that the mutex is free again before abort, which
// emits finished at once and may run other code.
void Connection_HTTP_Sync_Private::AbortAll()
{
    if (QNetworkReply* r = CurrentReply()) r->abort();
    if (uploadReply) uploadReply->abort();
}

QNetworkReply* Connection_HTTP_Sync_Private::CurrentReply()
{
    QMutexLocker lock(&replyMutex);
    return currentReply;
}

void Connection_HTTP_Sync_Private::setCurrentReply(QNetworkReply* reply)
{
    // One lock over the exchange: the transport's other thread never sees the
    // previous reply once its deletion is scheduled. deleteLater cannot run
    // setReplyNull inside the lock.
    QMutexLocker lock(&replyMutex);
    if (currentReply) currentReply->deleteLater();
    if (reply) {
        ReplyLimit::Watch(reply, kMaxAnswerBytes);
        // Clears the pointer when the reply is destroyed by whatever means, so CurrentReply does
        // not return a dangling one.
        connect(reply, &QObject::destroyed, this, &Connection_HTTP_Sync_Private::setReplyNull);
    }
    currentReply = reply;
}

void Connection_HTTP_Sync_Private::setReplyNull(QObject* reply)
{
    QMutexLocker lock(&replyMutex);
    // The previous reply is destroyed only after its successor was stored. Without the comparison
    // its late signal would wipe out the new reply.
    if (currentReply == reply) currentReply = nullptr;
}

void Connection_HTTP_Sync_Private::getRequest(QUrl url)
{
    templateRequest.setUrl(url);
    // An invalid QVariant removes the header, so a type left by an earlier JSON post is not sent
    // with a GET.
    templateRequest.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    setCurrentReply(manager->get(templateRequest));
}

void Connection_HTTP_Sync_Private::deleteResource(QUrl url)
{
    templateRequest.setUrl(url);
    templateRequest.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    setCurrentReply(manager->deleteResource(templateRequest));
}

void Connection_HTTP_Sync_Private::postJson(QUrl url, const QJsonObject& bodyObj)
{
    templateRequest.setUrl(url);
    templateRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // Reads and resets the override in one step, so it serves one post. After
    // SetNextPostTimeout(5000) this post gets 5000 ms and the next one 120000 again.
    const int override = postTimeoutOverride.exchange(-1);
    if (override >= 0) templateRequest.setTransferTimeout(override);
    setCurrentReply(manager->post(templateRequest, QJsonDocument(bodyObj).toJson(QJsonDocument::Indented)));
    // The template is shared, so the usual time-out must be back before another request copies it.
    if (override >= 0) templateRequest.setTransferTimeout(kBlockingTimeoutMs);
}

void Connection_HTTP_Sync_Private::postFile(QUrl url, const QByteArray& filename, const QByteArray& fileData)
{
    templateRequest.setUrl(url);
    // A content type left by a JSON post would hide the multipart type the
    // manager generates, and the device could not read the upload.
    templateRequest.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    QHttpMultiPart* multi
        = singlePart("text/plain", "form-data; name=\"data\"; filename=\"" + filename + "\"", fileData);
    QNetworkReply* reply = manager->post(templateRequest, multi);
    // The reply now owns the multipart, which lives through the upload and is deleted with it.
    multi->setParent(reply);
    setCurrentReply(reply);
}

// Replaces an upload still running, then sends the file in a request separate from the template.
// Success or failure, including a file that can't be opened, is reported through uploadFinished.
void Connection_HTTP_Sync_Private::postFileAsync(QUrl url, QString filepath)
{
    if (uploadReply) {
        // Aborting finishes the old upload at once, which reports it.
        QNetworkReply* old = uploadReply;
        old->abort();
        old->deleteLater();
        // The finished handler has normally cleared the pointer during abort; this covers a reply
        // that had nothing left to abort.
        if (uploadReply == old) uploadReply = nullptr;
    }
    QFile file(filepath);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Failed to open file:" << filepath << "Error:" << file.errorString();
        emit uploadFinished(false, QStringLiteral("Failed to open file: %1").arg(file.errorString()));
        return;
    }
    // The upload sends from this copy in memory, so the file can be closed before the transfer
    // starts.
    const QByteArray data = file.readAll();
    file.close();
    QNetworkRequest request(url);
    request.setTransferTimeout(uploadTimeoutMs.load());
    const QByteArray name = QFileInfo(filepath).fileName().toUtf8();
    QHttpMultiPart* multi
        = singlePart("application/octet-stream", "form-data; name=\"file\"; filename=\"" + name + "\"", data);
    QNetworkReply* reply = manager->post(request, multi);
    multi->setParent(reply);
    ReplyLimit::Watch(reply, kMaxAnswerBytes);
    uploadReply = reply;
    connect(reply, &QNetworkReply::uploadProgress, this, &Connection_HTTP_Sync_Private::uploadProgress);
    // With this object as context the handler runs in the HTTP thread and is dropped if the object
    // goes first.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        QString message;
        if (reply->error() != QNetworkReply::NoError) {
            qDebug() << "Upload failed - error:"
                     << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error())
                     << "msg:" << reply->errorString();
            // A reply stopped for its size would otherwise show only a general network error, so
            // the limit is named instead.
            message = ReplyLimit::Exceeded(reply) ? ReplyLimit::ExceededText(kMaxAnswerBytes)
                                                  : reply->errorString();
        }
        emit uploadFinished(reply->error() == QNetworkReply::NoError, message);
        reply->deleteLater();
        if (uploadReply == reply) uploadReply = nullptr;
    });
}
