#pragma once

#include "net/ApiResponse.h"

#include <QMetaType>
#include <QVariant>

#include <future>
#include <memory>

namespace WebAPI {

struct RequestState;

// The caller's view of one call. Every operation but endpointName reads the
// request the call was merged into, if any; all are safe on an empty handle.
class RequestHandle
{
public:
    RequestHandle() = default;
    explicit RequestHandle(std::shared_ptr<RequestState> state);

    bool isFinished() const;
    bool succeeded() const;
    bool failed() const;
    // A failed request's reason (the engine's or the transport's words);
    // empty unless it failed.
    QString errorText() const;
    // It failed because its time ran out, not because the link did.
    bool timedOut() const;
    ApiResponse response() const;
    QVariant value(const QString& name, const QVariant& def = QVariant()) const;
    bool waitFor(int ms) const;
    bool wait() const;
    void cancel() const;
    std::shared_future<ApiResponse> resultFuture() const;
    QString endpointName() const;
    float uploadProgress() const;
    float downloadProgress() const;
    qint64 bytesSent() const;
    bool isUploadDone() const;
    // False only when the request provably never reached the device: it
    // failed before a connection was made, or was never sent.
    bool mayHaveReachedPeer() const;
    qint64 queueTimeMs() const;
    qint64 requestTimeMs() const;
    qint64 responseTimeMs() const;
    qint64 totalTimeMs() const;

    bool isEmpty() const { return !state; }
    // The same call: copies of one handle, or the handle a finished signal
    // carries for it. Two calls merged into one request stay different.
    bool operator==(const RequestHandle& other) const { return state == other.state; }

private:
    std::shared_ptr<RequestState> root() const;

    std::shared_ptr<RequestState> state;
};

} // namespace WebAPI

Q_DECLARE_METATYPE(WebAPI::RequestHandle)
Q_DECLARE_METATYPE(std::shared_ptr<WebAPI::RequestState>)
