#pragma once

#include <QNetworkAccessManager>

namespace WebAPI {

// A QNetworkAccessManager whose HTTP and HTTPS replies are BoundedReply:
// a peer's answer is read only as fast as its reader takes it, so no
// answer of a device or a server can fill memory behind the reader's back.
// Every other scheme (files, data) is Qt's own.
class BoundedNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(
        Operation op, const QNetworkRequest& request, QIODevice* outgoingData = nullptr) override;
};

} // namespace WebAPI
