#pragma once

#include "net/BoundedNetworkAccessManager.h"
#include "net/HttpOnceRequest.h"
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
// Requests that must go once take a connection of their own
// (HttpOnceRequest); the others go through a network manager whose replies
// read the device's answer only as fast as this transport takes it
// (BoundedNetworkAccessManager), each answer held to the request's limit
// as it arrives.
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
    static void storeDownloadProgress(const RequestContext& ctx, qint64 received, qint64 total);
    // The body's copy the log shows as the upload goes, secrets masked.
    void keepForLog(const RequestContext& ctx);
    // A JSON, form or redacted answer, logged whole once it has come.
    void logWholeBody(const QString& id, const QByteArray& body, bool form);
    void logResponseHead(const QString& id, QNetworkReply* reply);
    void readAvailable(const QString& id, QNetworkReply* reply);
    bool logsWholeBody(const QString& id, QNetworkReply* reply) const;
    void forget(const QString& id, QNetworkReply* reply);
    void sendOnce(const RequestContext& ctx);
    void logOnceAnswer(const QString& id, int status, const QByteArray& reason,
        const HttpOnceRequest::Headers& headers, const QByteArray& body);
    void dropOnce(const QString& id);

    BoundedNetworkAccessManager manager;
    bool connectedFlag = false;
    bool ignoreSslErrors = false;
    bool allowRedirect = false;
    QString baseUrl;
    QHash<QString, QNetworkReply*> repliesById;
    QHash<QNetworkReply*, QString> idsByReply;
    QHash<QString, HttpOnceRequest*> onceById;
    // Requests ended because their answer could not be held.
    QSet<QString> noMemory;
    QSet<QString> redactedReplies;
    QHash<QString, qint64> uploadLogged;
    QHash<QString, QByteArray> uploadBodies;
    QHash<QString, QByteArray> received;
};

} // namespace WebAPI
