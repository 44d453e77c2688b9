#pragma once

#include "CoreGui/laser/Connection.h"

#include <QJsonObject>
#include <QThread>
#include <QUrl>

class Connection_HTTP_Sync_Private;

// A general HTTP client: requests are issued by emitting the request
// signals, which reach the private object in the HTTP thread. The stream
// operations of Connection do nothing.
class Connection_HTTP_Sync : public Connection
{
    Q_OBJECT
public:
    Connection_HTTP_Sync();
    ~Connection_HTTP_Sync() override;

    int GetType() override { return ConnectionType_HTTP_Sync; }
    bool IsConnected() override { return false; }
    bool Connect(int) override { return false; }
    void Connect() override { }
    void Disconnect() override { }
    void Close() override { }
    int Send(const char*, int) override { return 0; }
    bool Receive(QByteArray&) override { return false; }
    bool ReadLine(QByteArray&) override { return false; }

    // "http://" and the host in the local 8-bit encoding.
    void SetHost(const QString& host);
    QByteArray BaseUrl() const { return baseUrl; }
    void SetNextPostTimeout(int ms);
    void SetUploadTimeout(int ms);

signals:
    void internalGetRequest(QUrl url);
    void internalPostJson(QUrl url, const QJsonObject& bodyObj);
    void internalPostFile(QUrl url, const QByteArray& filename, const QByteArray& fileData);
    void internalPostFileAsync(QUrl url, QString filepath);
    void internalDelete(QUrl url);
    void asyncUploadFinished(bool success, QString errorMessage);
    void asyncUploadProgress(qint64 bytesSent, qint64 bytesTotal);

public slots:
    void abort();

private:
    QByteArray baseUrl;
    Connection_HTTP_Sync_Private* d;
    QThread* thread;
};
