#pragma once

#include "net/ApiResponse.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace WebAPI {

// The record one call shares between the caller's handles, the engine and
// the transport. Flags, counters and stamps are atomics because each is
// written by one thread and read by others.
struct RequestState
{
    RequestState()
        : result(promise.get_future().share())
    {
    }

    std::promise<ApiResponse> promise;
    std::shared_future<ApiResponse> result;
    std::atomic<bool> cancelled { false };
    // Claimed by whichever outcome comes first. succeeded and finished are
    // published before the promise, so a waiter woken by the future sees
    // them final.
    std::atomic<bool> settled { false };
    std::atomic<bool> finished { false };
    std::atomic<bool> succeeded { false };
    std::atomic<float> uploadProgress { 0.0f };
    std::atomic<qint64> bytesSent { 0 };
    std::atomic<bool> uploadDone { false };
    std::atomic<float> downloadProgress { 0.0f };
    std::atomic<qint64> bytesReceived { 0 };
    // The transport may have delivered the request: a failure after this
    // does not tell whether the device acted on it.
    std::atomic<bool> reachedPeer { false };
    std::atomic<qint64> queuedAtMs { 0 };
    std::atomic<qint64> sentAtMs { 0 };
    std::atomic<qint64> uploadDoneAtMs { 0 };
    std::atomic<qint64> finishedAtMs { 0 };
    QString endpointName;
    QString policyName;
    std::atomic<int> requestTimeoutMs { 10000 };
    std::atomic<int> responseTimeoutMs { 10000 };
    std::atomic<int> stallTimeoutMs { 5000 };
    std::function<void()> cancelFn;
    // Requests merged into this one; touched only in the engine's thread.
    QList<std::shared_ptr<RequestState>> followers;

    // The id is written once by the engine and read by the cancel path in
    // the caller's thread.
    QString requestId() const
    {
        std::lock_guard<std::mutex> lock(idMutex);
        return id;
    }
    void setRequestId(const QString& value)
    {
        std::lock_guard<std::mutex> lock(idMutex);
        id = value;
    }

    // The request this one was merged into; null for a root request.
    std::shared_ptr<RequestState> mergedTarget() const
    {
        std::lock_guard<std::mutex> lock(idMutex);
        return mergedInto;
    }
    void setMergedInto(const std::shared_ptr<RequestState>& target)
    {
        std::lock_guard<std::mutex> lock(idMutex);
        mergedInto = target;
    }

private:
    mutable std::mutex idMutex;
    QString id;
    std::shared_ptr<RequestState> mergedInto;
};

} // namespace WebAPI
