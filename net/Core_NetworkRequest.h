#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QUrlQuery>

class QNetworkAccessManager;

// One part of a multipart/form-data body; an empty file name makes a plain field.
struct FormPart
{
    QString name;
    QString fileName;
    QByteArray data;
    QByteArray contentType;
};

// Carries one plain HTTP request at a time to the online services and reports
// the status by signal. Redirects that reach the completion slot are followed
// (never from https down to http) up to a bound, so two addresses pointing at
// each other still end. An empty address sends nothing and completes with
// status 0. An answer larger than MaxAnswerBytes is refused as it arrives,
// and one that broke after its head (cut short, its framing not valid) is
// no answer: requestError, then requestComplete with status 0, errorText
// says why. A transfer that moves no data for transferTimeoutMs ends.
class Core_NetworkRequest : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 10;
    // The services answer in kilobytes.
    static constexpr qint64 MaxAnswerBytes = 4 * 1024 * 1024;
    int transferTimeoutMs = 30000;

    explicit Core_NetworkRequest(QObject* parent = nullptr);

    QMap<QString, QString> headers;

    QNetworkRequest BuildRequest(const QString& address) const;
    // A request for the address with one raw header per entry, in key order.
    static QNetworkRequest BuildRequest(const QString& address, const QMap<QString, QString>& headerSet);
    // One item per field, in key order, each name and value percent-encoded
    // whole so that '&', '=' and '+' inside them survive.
    static QUrlQuery BuildQuery(const QMap<QString, QString>& fields);
    void AttachReply(QNetworkReply* reply);

    void Get(const QString& address);
    void PostFile(const QString& address, const QString& filePath);
    void PostForm(const QString& address, const QMap<QString, QString>& fields);
    void Post(const QString& address, const QByteArray& body, const QByteArray& contentType);
    void PostMultipart(const QString& address, const QList<FormPart>& parts);

    const QString& responseText() const { return response; }
    // Why the last request got no answer it could use; empty when it did.
    const QString& errorText() const { return failure; }
    int apiVersion() const { return version; }
    QNetworkAccessManager* networkManager() const { return manager; }

signals:
    void requestComplete(int statusCode);
    void requestError(QNetworkReply::NetworkError error);

public slots:
    void readyRead();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void finished();
    void errorOccurred(QNetworkReply::NetworkError error);
    void sslErrors(const QList<QSslError>& errors);

private:
    void startRequest();
    bool noAddress(const QString& address);

    QNetworkAccessManager* manager = nullptr;
    QPointer<QNetworkReply> reply;
    QString response;
    QString failure;
    int version = 0;
    int redirectsFollowed = 0;
};
