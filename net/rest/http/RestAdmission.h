#pragma once

#include "net/rest/http/RestResponse.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class RestRequest;
class RestResponder;

// The server's decision on a request whose head has arrived, made before
// any of its body is read.
struct RestAdmission
{
    // Answered at once; the body is not read.
    std::optional<RestResponse> refusal;
    // A longer Content-Length is answered 413 unread.
    qint64 bodyLimit = 0;
    // Where the body goes as it arrives instead of into memory; open for
    // writing. Its path is the request's bodyFile.
    std::unique_ptr<QFile> bodyFile;
    // Runs once the body is complete and answers through the responder.
    std::function<void(const RestRequest& request, RestResponder&& responder)> run;
    // The request ends without run: its client went, its body stalled or was
    // over the limit. A body file is the caller's to remove.
    std::function<void()> abandoned;
    // What authenticated the request; revoking it closes the connection.
    QString credential;
};
