#include "net/Core_NetworkRequest.h"

#include "net/BoundedNetworkAccessManager.h"
#include "net/ReplyLimit.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QUrlQuery>

Core_NetworkRequest::Core_NetworkRequest(QObject* parent)
    : QObject(parent)
    , manager(new WebAPI::BoundedNetworkAccessManager(this))
{
    // Redirects are handled in finished(), where the https-to-http rule and the bound apply.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QNetworkRequest Core_NetworkRequest::BuildRequest(const QString& address) const
{
    QNetworkRequest request = BuildRequest(address, headers);
    request.setTransferTimeout(transferTimeoutMs);
    return request;
}

QNetworkRequest Core_NetworkRequest::BuildRequest(
    const QString& address, const QMap<QString, QString>& headerSet)
{
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
    for (auto it = headerSet.cbegin(); it != headerSet.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    return request;
}

QUrlQuery Core_NetworkRequest::BuildQuery(const QMap<QString, QString>& fields)
{
    QUrlQuery query;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(it.key())),
            QString::fromLatin1(QUrl::toPercentEncoding(it.value())));
    return query;
}

void Core_NetworkRequest::AttachReply(QNetworkReply* r)
{
    // A new request replaces the one before: its late signals must not be taken
    // for the new reply's.
    if (reply && reply != r) {
        reply->disconnect(this);
        if (!reply->isFinished()) reply->abort();
        reply->deleteLater();
    }
    reply = r;
    // The answer is read whole once the reply finished.
    ReplyLimit::Watch(r, MaxAnswerBytes);
    connect(r, &QNetworkReply::readyRead, this, &Core_NetworkRequest::readyRead);
    connect(r, &QNetworkReply::downloadProgress, this, &Core_NetworkRequest::downloadProgress);
    connect(r, &QNetworkReply::finished, this, &Core_NetworkRequest::finished);
    connect(r, &QNetworkReply::sslErrors, this, &Core_NetworkRequest::sslErrors);
    connect(r, &QNetworkReply::errorOccurred, this, &Core_NetworkRequest::errorOccurred);
}

bool Core_NetworkRequest::noAddress(const QString& address)
{
    if (!address.isEmpty()) return false;
    // A service the build names no address for: the caller sees a request
    // that reached nobody, from the event loop as after a real one.
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        reply = nullptr;
    }
    QMetaObject::invokeMethod(
        this, [this] { emit requestComplete(0); }, Qt::QueuedConnection);
    return true;
}

void Core_NetworkRequest::startRequest()
{
    response.clear();
    failure.clear();
    redirectsFollowed = 0;
}

void Core_NetworkRequest::Get(const QString& address)
{
    startRequest();
    if (noAddress(address)) return;
    AttachReply(manager->get(BuildRequest(address)));
}

void Core_NetworkRequest::PostFile(const QString& address, const QString& filePath)
{
    startRequest();
    if (noAddress(address)) return;
    QByteArray body;
    QFile file(filePath);
    if (file.open(QIODevice::ReadOnly)) body = file.readAll();
    AttachReply(manager->post(BuildRequest(address), body));
}

void Core_NetworkRequest::PostForm(const QString& address, const QMap<QString, QString>& fields)
{
    startRequest();
    if (noAddress(address)) return;
    AttachReply(
        manager->post(BuildRequest(address), BuildQuery(fields).toString(QUrl::FullyEncoded).toUtf8()));
}

void Core_NetworkRequest::Post(const QString& address, const QByteArray& body, const QByteArray& contentType)
{
    startRequest();
    if (noAddress(address)) return;
    QNetworkRequest request = BuildRequest(address);
    if (!contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    AttachReply(manager->post(request, body));
}

void Core_NetworkRequest::PostMultipart(const QString& address, const QList<FormPart>& parts)
{
    startRequest();
    if (noAddress(address)) return;
    QNetworkRequest request = BuildRequest(address);
    // A form of files takes longer to go out.
    request.setTransferTimeout(2 * transferTimeoutMs);
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const FormPart& part : parts) {
        QHttpPart http;
        QString disposition = QStringLiteral("form-data; name=\"%1\"").arg(part.name);
        if (!part.fileName.isEmpty()) disposition += QStringLiteral("; filename=\"%1\"").arg(part.fileName);
        http.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        if (!part.contentType.isEmpty()) http.setHeader(QNetworkRequest::ContentTypeHeader, part.contentType);
        http.setBody(part.data);
        multi->append(http);
    }
    QNetworkReply* r = manager->post(request, multi);
    multi->setParent(r); // the body must live as long as the reply
    AttachReply(r);
}

void Core_NetworkRequest::readyRead() { }

void Core_NetworkRequest::downloadProgress(qint64, qint64) { }

void Core_NetworkRequest::finished()
{
    if (!reply || sender() != reply) return;
    QNetworkReply* r = reply;
    response.clear();
    version = 0;
    r->deleteLater();
    if (ReplyLimit::Exceeded(r)) {
        reply = nullptr;
        failure = ReplyLimit::ExceededText(MaxAnswerBytes);
        emit requestComplete(0);
        return;
    }
    if (r->error() != QNetworkReply::NoError) failure = r->errorString();
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error status is the answer's own; below it, an error means the
    // answer broke after its head (cut short, its framing not valid): no
    // answer, nothing of it read, whatever its head said.
    if (status < 400 && r->error() != QNetworkReply::NoError) {
        reply = nullptr;
        emit requestComplete(0);
        return;
    }
    if (r->hasRawHeader("X-API-Version")) {
        bool ok = false;
        const int v = r->rawHeader("X-API-Version").trimmed().toInt(&ok, 10);
        if (ok) version = v;
    }
    if (status >= 200 && status <= 299) {
        response = QString::fromUtf8(r->readAll());
        emit requestComplete(status);
        return;
    }
    if (status >= 300 && status <= 399) {
        const QUrl location = r->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        const QUrl target = r->url().resolved(location);
        const bool downgrade
            = r->url().scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https");
        // A 3xx without a target (304, a bare 302) has nothing to follow.
        if (location.isEmpty() || downgrade || redirectsFollowed >= MaxRedirects) {
            reply = nullptr;
            emit requestComplete(status);
            return;
        }
        ++redirectsFollowed;
        QNetworkRequest next(target);
        next.setTransferTimeout(transferTimeoutMs);
        AttachReply(manager->get(next));
        return;
    }
    reply = nullptr;
    emit requestComplete(status);
}

void Core_NetworkRequest::errorOccurred(QNetworkReply::NetworkError error)
{
    if (sender() != reply) return;
    emit requestError(error);
}

void Core_NetworkRequest::sslErrors(const QList<QSslError>&)
{
    // Never ignored, whatever the errors are: the request ends at once through
    // the reply's error and finished signals.
    if (reply) reply->abort();
}
