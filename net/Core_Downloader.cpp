#include "net/Core_Downloader.h"

#include "net/BoundedNetworkAccessManager.h"
#include "net/ReplyLimit.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

void Core_Downloader::Download(const QString& url)
{
    linksFollowed = 0;
    start(url);
}

void Core_Downloader::start(const QString& url)
{
    ok = false;
    failed = false;
    error.clear();
    received.clear();
    const QString scheme = QUrl(url).scheme().toLower();
    const bool web = scheme == QLatin1String("https") || (!httpsOnly && scheme == QLatin1String("http"));
    if (url.isEmpty() || !web) {
        if (url.isEmpty())
            error = QStringLiteral("No address is set for this service");
        else
            error = httpsOnly ? QStringLiteral("Refused an address that is not HTTPS: %1").arg(url)
                              : QStringLiteral("Refused an address that is not HTTP or HTTPS: %1").arg(url);
        // Callers connect to complete before or just after they start, and
        // expect it from the event loop as after a real download.
        QMetaObject::invokeMethod(
            this, [this] { emit complete(); }, Qt::QueuedConnection);
        return;
    }
    manager = new WebAPI::BoundedNetworkAccessManager(this);
    QNetworkRequest request { QUrl(url) };
    request.setTransferTimeout(transferTimeoutMs);
    reply = manager->get(request);
    ReplyLimit::Watch(reply, MaxBytes, ReplyLimit::ReadPiece);
    connect(reply, &QNetworkReply::downloadProgress, this, &Core_Downloader::downloadProgress);
    connect(reply, &QNetworkReply::readyRead, this, &Core_Downloader::downloadHttpReadyRead);
    connect(reply, &QNetworkReply::finished, this, &Core_Downloader::downloadFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &Core_Downloader::downloadError);
    connect(reply, &QNetworkReply::sslErrors, this, &Core_Downloader::downloadSSLError);
}

void Core_Downloader::release()
{
    reply->disconnect(this);
    reply->deleteLater();
    manager->deleteLater();
    reply = nullptr;
    manager = nullptr;
}

void Core_Downloader::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    qDebug() << "downloaded" << bytesReceived << "of" << bytesTotal;
}

void Core_Downloader::downloadHttpReadyRead()
{
    if (reply) received += ReplyLimit::Take(reply);
}

void Core_Downloader::downloadError(QNetworkReply::NetworkError)
{
    // The reply is released in downloadFinished, which always follows: deleting
    // the manager here could take the reply with it before it finishes.
    if (reply && manager) {
        error = reply->errorString();
        failed = true;
    }
}

void Core_Downloader::downloadSSLError(const QList<QSslError>&)
{
    // Not ignored: the platform ends the download through downloadError.
}

void Core_Downloader::downloadFinished()
{
    if (sender() != reply || !manager) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (ReplyLimit::Exceeded(reply)) {
        failed = true;
        error = ReplyLimit::ExceededText(MaxBytes);
    } else if (!failed && (status < 200 || status > 299)) {
        failed = true;
        error = QStringLiteral("The server answered with HTTP status %1").arg(status);
    }
    if (!failed) {
        received += ReplyLimit::Take(reply);
        release();
        static const QByteArray marker = "<A HREF=\"";
        const qsizetype at = received.indexOf(marker);
        if (at >= 0) {
            const qsizetype begin = at + marker.size();
            const qsizetype end = received.indexOf('"', begin + 1);
            const QByteArray link = received.mid(begin, end < 0 ? -1 : end - begin);
            if (!link.isEmpty()) {
                if (linksFollowed >= MaxLinks) {
                    error = QStringLiteral("Too many redirects");
                } else {
                    ++linksFollowed;
                    start(QString::fromUtf8(link));
                    return;
                }
            }
        }
    } else {
        release();
        received.clear();
        if (error.isEmpty()) error = QStringLiteral("Fatal error downloading file");
    }
    ok = error.isEmpty();
    // A failure never hands on a page that only looked like the document.
    if (!ok) received.clear();
    emit complete();
}
