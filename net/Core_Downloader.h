#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>

class QNetworkAccessManager;

// Downloads one document into memory. A page that only points elsewhere with an
// upper-case "<A HREF=" link is replaced by the linked document; links are
// followed up to a bound so that pages pointing at each other still end, and
// only to web addresses. An HTTP status outside 200-299 fails the download,
// so an error page never passes for the document; so does a document larger
// than MaxBytes (refused as it arrives) or a transfer that moves no data for
// transferTimeoutMs.
class Core_Downloader : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxLinks = 5;
    // The documents fetched (version notes, change logs) are kilobytes.
    static constexpr qint64 MaxBytes = 4 * 1024 * 1024;
    int transferTimeoutMs = 30000;

    Core_Downloader() = default;

    void Download(const QString& url);
    // Fetches "https" addresses only, followed links included; any other
    // address ends the download at once with an error.
    void setHttpsOnly(bool on) { httpsOnly = on; }

    bool success() const { return ok; }
    const QByteArray& data() const { return received; }
    const QString& errorText() const { return error; }
    bool isRunning() const { return reply != nullptr; }

signals:
    void complete();

private slots:
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void downloadHttpReadyRead();
    void downloadFinished();
    void downloadError(QNetworkReply::NetworkError code);
    void downloadSSLError(const QList<QSslError>& errors);

private:
    void start(const QString& url);
    void release();

    QByteArray received;
    bool ok = false;
    QString error;
    QNetworkAccessManager* manager = nullptr;
    QNetworkReply* reply = nullptr;
    int linksFollowed = 0;
    bool failed = false;
    bool httpsOnly = false;
};
