#pragma once

#include <QHttpServerResponse>

class QJsonObject;
class QString;

// The answers every REST handler gives, all compact JSON.
// {"error": text} with the status.
QHttpServerResponse JsonErrorResponse(const QString& text, QHttpServerResponse::StatusCode status);
QHttpServerResponse JsonResponse(
    const QJsonObject& object, QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok);
// {"status":"ok"}, 200.
QHttpServerResponse OkResponse();
