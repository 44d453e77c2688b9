/*
 * Builds the JSON replies: the error and ok answers wrap their text in an object and go through
 * JsonResponse, which serializes compactly and sets the content type.
 */
#include "net/rest/RestResponses.h"

#include <QJsonDocument>
#include <QJsonObject>

RestResponse JsonErrorResponse(const QString& text, int status)
{
    return JsonResponse(QJsonObject { { QStringLiteral("error"), text } }, status);
}

RestResponse JsonResponse(const QJsonObject& object, int status)
{
    return RestResponse(
        QByteArrayLiteral("application/json"), QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

RestResponse OkResponse()
{
    return JsonResponse(QJsonObject { { QStringLiteral("status"), QStringLiteral("ok") } });
}
