/*
 * Holds one HTTP answer as plain values and turns a status code into the reason phrase that goes
 * with it. An answer is filled by a constructor, and further headers are appended afterwards in
 * call order.
 */
#include "net/rest/http/RestResponse.h"

RestResponse::RestResponse(int status)
    : status(status)
{
}

RestResponse::RestResponse(const QByteArray& contentType, const QByteArray& body, int status)
    : status(status)
    , type(contentType)
    , bytes(body)
{
}

QByteArray RestReasonPhrase(int status)
{
    // Each constant in RestStatus has a case here. A constant added there without one is answered
    // as "Unknown".
    switch (status) {
    case 100:
        return QByteArrayLiteral("Continue");
    case 200:
        return QByteArrayLiteral("OK");
    case 202:
        return QByteArrayLiteral("Accepted");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 401:
        return QByteArrayLiteral("Unauthorized");
    case 403:
        return QByteArrayLiteral("Forbidden");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 408:
        return QByteArrayLiteral("Request Timeout");
    case 409:
        return QByteArrayLiteral("Conflict");
    case 411:
        return QByteArrayLiteral("Length Required");
    // RestStatus calls this code PayloadTooLarge; the phrase is the newer wording of the HTTP
    // standard.
    case 413:
        return QByteArrayLiteral("Content Too Large");
    case 429:
        return QByteArrayLiteral("Too Many Requests");
    case 431:
        return QByteArrayLiteral("Request Header Fields Too Large");
    case 500:
        return QByteArrayLiteral("Internal Server Error");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    case 505:
        return QByteArrayLiteral("HTTP Version Not Supported");
    default:
        return QByteArrayLiteral("Unknown");
    }
}
