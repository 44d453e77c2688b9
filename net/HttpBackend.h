#pragma once

#include "net/ITransportBackend.h"

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QSet>
#include <QSslError>

class QNetworkReply;

namespace WebAPI {

// Every request of the engine as one HTTP request. Status codes are not
// interpreted here: an error status with a complete body is an answer.
class HttpBackend : public ITransportBackend
{
    Q_OBJECT
public:
    explicit HttpBackend(QObject* parent = nullptr);
    ~HttpBackend() override;

    void send(const RequestContext& ctx) override;
    void cancel(const QString& requestId) override;
    void connectToServer(const ConnectionSettings& settings) override;
    void disconnectFromServer() override;
    bool isConnected() const override { return connectedFlag; }

    // The request head as the traffic log shows it, secrets masked.
    static QByteArray requestHead(const RequestContext& ctx);

public slots:
    void onReplyFinished(QNetworkReply* reply);
    void onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    void onUploadProgress(const RequestContext& ctx, qint64 sent, qint64 total);
    void onDownloadProgress(const RequestContext& ctx, QNetworkReply* reply, qint64 received, qint64 total);
    void logResponseHead(const QString& id, QNetworkReply* reply);
    void readAvailable(const QString& id, QNetworkReply* reply);
    bool logsWholeBody(const QString& id, QNetworkReply* reply) const;
    void forget(const QString& id, QNetworkReply* reply);

    QNetworkAccessManager manager;
    bool connectedFlag = false;
    bool ignoreSslErrors = false;
    bool allowRedirect = false;
    QString baseUrl;
    QHash<QString, QNetworkReply*> repliesById;
    QHash<QNetworkReply*, QString> idsByReply;
    QSet<QString> sizeAborted;
    QSet<QString> redactedReplies;
    QHash<QString, qint64> uploadLogged;
    QHash<QString, QByteArray> uploadBodies;
    QHash<QString, QByteArray> received;
};

} // namespace WebAPI
