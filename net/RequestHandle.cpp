#include "net/RequestHandle.h"

#include "net/ApiError.h"
#include "net/RequestState.h"
#include "net/SteadyClock.h"

#include <chrono>

namespace WebAPI {

namespace {

qint64 span(qint64 start, qint64 end)
{
    if (start == 0) return 0;
    return end > 0 ? end - start : steadyNowMs() - start;
}

std::shared_ptr<RequestState> rootOf(std::shared_ptr<RequestState> r)
{
    while (std::shared_ptr<RequestState> next = r->mergedTarget())
        r = next;
    return r;
}

// The root and its finished flag, read together. A merge links the call
// before it marks it finished, so a call seen finished that has meanwhile
// been linked is followed on to the request it shares.
std::shared_ptr<RequestState> settledRoot(const std::shared_ptr<RequestState>& start, bool& finished)
{
    std::shared_ptr<RequestState> r = rootOf(start);
    for (;;) {
        finished = r->finished.load();
        if (!finished) return r;
        std::shared_ptr<RequestState> next = r->mergedTarget();
        if (!next) return r;
        r = rootOf(next);
    }
}

// Waits on the root's future. A call that the engine merges while we wait
// has its own future fulfilled with an empty value; the wait then moves on
// to the request it was merged into.
bool waitOn(const std::shared_ptr<RequestState>& start, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(ms, 0));
    bool finished = false;
    std::shared_ptr<RequestState> r = settledRoot(start, finished);
    for (;;) {
        if (finished) return r->succeeded.load();
        try {
            if (!r->result.valid() || r->result.wait_until(deadline) != std::future_status::ready)
                return false;
            if (r->mergedTarget()) {
                r = settledRoot(r, finished);
                continue;
            }
            // A root's future holds a value exactly when it succeeded.
            r->result.get();
            return true;
        } catch (...) {
            return false;
        }
    }
}

} // namespace

RequestHandle::RequestHandle(std::shared_ptr<RequestState> s)
    : state(std::move(s))
{
}

std::shared_ptr<RequestState> RequestHandle::root() const
{
    return state ? rootOf(state) : nullptr;
}

bool RequestHandle::isFinished() const
{
    bool finished = true;
    if (state) settledRoot(state, finished);
    return finished;
}

bool RequestHandle::succeeded() const
{
    bool finished = false;
    const auto r = state ? settledRoot(state, finished) : nullptr;
    return finished && r->succeeded.load();
}

bool RequestHandle::failed() const
{
    bool finished = false;
    const auto r = state ? settledRoot(state, finished) : nullptr;
    return finished && !r->succeeded.load();
}

namespace {

// The error a failed request's future holds.
template<typename F> auto withError(const std::shared_ptr<RequestState>& r, F f) -> decltype(f(nullptr))
{
    if (!r || !r->finished.load() || r->succeeded.load() || !r->result.valid()) return f(nullptr);
    try {
        r->result.get();
    } catch (const ApiError& e) {
        return f(&e);
    } catch (...) {
    }
    return f(nullptr);
}

} // namespace

QString RequestHandle::errorText() const
{
    return withError(
        failed() ? root() : nullptr, [](const ApiError* e) { return e ? e->message : QString(); });
}

bool RequestHandle::timedOut() const
{
    return withError(
        failed() ? root() : nullptr, [](const ApiError* e) { return e && e->kind == ApiError::Timeout; });
}

ApiResponse RequestHandle::response() const
{
    const auto r = root();
    if (!r || !r->succeeded.load()) return ApiResponse();
    try {
        return r->result.get();
    } catch (...) {
        return ApiResponse();
    }
}

QVariant RequestHandle::value(const QString& name, const QVariant& def) const
{
    const auto r = root();
    if (!r || !r->succeeded.load()) return def;
    try {
        const QVariantMap& values = r->result.get().values;
        const auto it = values.constFind(name);
        return it == values.constEnd() ? def : *it;
    } catch (...) {
        return def;
    }
}

bool RequestHandle::waitFor(int ms) const
{
    const auto r = root();
    return r && waitOn(r, ms);
}

bool RequestHandle::wait() const
{
    if (!state) return false;
    bool finished = false;
    const auto r = settledRoot(state, finished);
    if (finished) return r->succeeded.load();
    const qint64 now = steadyNowMs();
    const qint64 request = r->requestTimeoutMs.load();
    const qint64 response = r->responseTimeoutMs.load();
    qint64 timeout;
    if (const qint64 done = r->uploadDoneAtMs.load(); done > 0)
        timeout = qMax<qint64>(0, response - (now - done));
    else if (const qint64 sent = r->sentAtMs.load(); sent > 0)
        timeout = qMax<qint64>(0, request + response - (now - sent));
    else
        timeout = request + response;
    if (timeout <= 0) timeout = 100;
    return waitOn(r, int(qMin<qint64>(timeout, std::numeric_limits<int>::max())));
}

void RequestHandle::cancel() const
{
    if (!state) return;
    state->cancelled.store(true);
    // A follower shares another caller's request; never drop it for them.
    if (state->mergedTarget()) return;
    if (state->cancelFn) state->cancelFn();
}

std::shared_future<ApiResponse> RequestHandle::resultFuture() const
{
    const auto r = root();
    return r ? r->result : std::shared_future<ApiResponse>();
}

QString RequestHandle::endpointName() const
{
    return state ? state->endpointName : QString();
}

float RequestHandle::uploadProgress() const
{
    const auto r = root();
    return r ? r->uploadProgress.load() : 0.0f;
}

float RequestHandle::downloadProgress() const
{
    const auto r = root();
    return r ? r->downloadProgress.load() : 0.0f;
}

qint64 RequestHandle::bytesSent() const
{
    const auto r = root();
    return r ? r->bytesSent.load() : 0;
}

bool RequestHandle::isUploadDone() const
{
    const auto r = root();
    return !r || r->uploadDone.load();
}

bool RequestHandle::mayHaveReachedPeer() const
{
    const auto r = root();
    return r && r->reachedPeer.load();
}

qint64 RequestHandle::queueTimeMs() const
{
    const auto r = root();
    return r ? span(r->queuedAtMs.load(), r->sentAtMs.load()) : 0;
}

qint64 RequestHandle::requestTimeMs() const
{
    const auto r = root();
    return r ? span(r->sentAtMs.load(), r->uploadDoneAtMs.load()) : 0;
}

qint64 RequestHandle::responseTimeMs() const
{
    const auto r = root();
    return r ? span(r->uploadDoneAtMs.load(), r->finishedAtMs.load()) : 0;
}

qint64 RequestHandle::totalTimeMs() const
{
    const auto r = root();
    return r ? span(r->queuedAtMs.load(), r->finishedAtMs.load()) : 0;
}

} // namespace WebAPI
