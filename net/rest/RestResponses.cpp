#include "net/rest/RestResponses.h"

#include <QJsonDocument>
#include <QJsonObject>

QHttpServerResponse JsonErrorResponse(const QString& text, QHttpServerResponse::StatusCode status)
{
    return JsonResponse(QJsonObject { { QStringLiteral("error"), text } }, status);
}

QHttpServerResponse JsonResponse(const QJsonObject& object, QHttpServerResponse::StatusCode status)
{
    return QHttpServerResponse(
        QByteArrayLiteral("application/json"), QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

QHttpServerResponse OkResponse()
{
    return JsonResponse(QJsonObject { { QStringLiteral("status"), QStringLiteral("ok") } });
}
