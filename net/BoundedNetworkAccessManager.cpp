#include "net/BoundedNetworkAccessManager.h"

#include "net/BoundedReply.h"

namespace WebAPI {

QNetworkReply* BoundedNetworkAccessManager::createRequest(
    Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    const QString scheme = request.url().scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    // The body goes out whole (a form's parts too); what is sent is the
    // caller's, not the peer's.
    const QByteArray body = outgoingData ? outgoingData->readAll() : QByteArray();
    return new BoundedReply(op, request, body, redirectPolicy(), this);
}

} // namespace WebAPI
