#pragma once

#include "net/rest/http/RestResponse.h"

class QJsonObject;
class QString;

// The answers every REST handler gives, all compact JSON.
// {"error": text} with the status.
RestResponse JsonErrorResponse(const QString& text, int status);
RestResponse JsonResponse(const QJsonObject& object, int status = RestStatus::Ok);
// {"status":"ok"}, 200.
RestResponse OkResponse();
