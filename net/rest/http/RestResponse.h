#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// The status codes the REST interface answers with.
namespace RestStatus {
constexpr int Continue = 100;
constexpr int Ok = 200;
constexpr int Accepted = 202;
constexpr int BadRequest = 400;
constexpr int Unauthorized = 401;
constexpr int Forbidden = 403;
constexpr int NotFound = 404;
constexpr int RequestTimeout = 408;
constexpr int Conflict = 409;
constexpr int LengthRequired = 411;
constexpr int PayloadTooLarge = 413;
constexpr int TooManyRequests = 429;
constexpr int HeaderFieldsTooLarge = 431;
constexpr int InternalServerError = 500;
constexpr int ServiceUnavailable = 503;
constexpr int VersionNotSupported = 505;
} // namespace RestStatus

// One whole answer: status, content type, body and further headers. The
// HTTP layer adds the length and the connection headers.
class RestResponse
{
public:
    // An empty answer (no content type, no body).
    explicit RestResponse(int status = RestStatus::Ok);
    RestResponse(const QByteArray& contentType, const QByteArray& body, int status = RestStatus::Ok);

    int statusCode() const { return status; }
    const QByteArray& mimeType() const { return type; }
    const QByteArray& data() const { return bytes; }
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return extra; }
    void addHeader(const QByteArray& name, const QByteArray& value) { extra.append({ name, value }); }

private:
    int status;
    QByteArray type;
    QByteArray bytes;
    QList<QPair<QByteArray, QByteArray>> extra;
};

// "OK", "Not Found", ...; "Unknown" for a code without a phrase here.
QByteArray RestReasonPhrase(int status);
