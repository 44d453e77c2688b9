#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;

// The HTTP side of Connection_HTTP_Sync: lives in its HTTP thread and owns
// the network access manager, the shared template request and the replies.
class Connection_HTTP_Sync_Private : public QObject
{
    Q_OBJECT
public:
    Connection_HTTP_Sync_Private();
    ~Connection_HTTP_Sync_Private() override;

    // A transfer time-out for the next JSON post only; -1 for none.
    void SetNextPostTimeout(int ms) { postTimeoutOverride.store(ms); }
    // The asynchronous upload's transfer time-out (30 s unless set).
    void SetUploadTimeout(int ms) { uploadTimeoutMs.store(ms); }
    // The reply of the last blocking request, while it exists.
    QNetworkReply* CurrentReply();
    // The reply becomes current; the previous one is deleted later. HTTP
    // thread only.
    void setCurrentReply(QNetworkReply* reply);
    void AbortAll();

signals:
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void uploadFinished(bool success, QString errorMessage);

public slots:
    void getRequest(QUrl url);
    void postJson(QUrl url, const QJsonObject& bodyObj);
    void postFile(QUrl url, const QByteArray& filename, const QByteArray& fileData);
    void postFileAsync(QUrl url, QString filepath);
    void deleteResource(QUrl url);
    void setReplyNull(QObject* reply = nullptr);

private:
    QNetworkAccessManager* manager;
    QNetworkRequest templateRequest;
    std::atomic<int> postTimeoutOverride { -1 };
    std::atomic<int> uploadTimeoutMs { 30000 };
    QMutex replyMutex;
    QNetworkReply* currentReply = nullptr;
    QNetworkReply* uploadReply = nullptr;
};
