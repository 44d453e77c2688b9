#include "net/RequestHandle.h"
#include "net/RequestState.h"
#include "net/SteadyClock.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace WebAPI;

namespace {

// The engine's steps for a call merged into root: link, then finish with an
// empty value.
void mergeInto(RequestState& follower, const std::shared_ptr<RequestState>& root)
{
    follower.setMergedInto(root);
    follower.settled.store(true);
    follower.finished.store(true);
    follower.promise.set_value(ApiResponse());
}

void complete(RequestState& root, int code)
{
    ApiResponse r;
    r.values.insert(QStringLiteral("code"), code);
    root.settled.store(true);
    root.succeeded.store(true);
    root.finished.store(true);
    root.promise.set_value(r);
}

} // namespace

// A call that is merged while its caller looks at it must never read as a
// finished or failed request of its own: the caller sees the shared request.
TEST(RequestHandle, MergeLandingWhileTheCallerLooksIsNeverAFailure)
{
    constexpr int rounds = 3000;
    int misread = 0;
    int waitsLost = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto root = std::make_shared<RequestState>();
        const auto follower = std::make_shared<RequestState>();
        const RequestHandle handle(follower);
        std::atomic<bool> go { false };
        std::thread engine([&] {
            while (!go.load()) { }
            mergeInto(*follower, root);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            complete(*root, i);
        });
        go.store(true);
        if (i % 2 == 0) {
            // Blocking the way a caller does while the merge lands.
            if (!handle.waitFor(5000)) ++waitsLost;
        } else {
            // Polling: finished always comes with one outcome, and that is
            // the shared request's.
            for (int k = 0; k < 100; ++k) {
                const bool finished = handle.isFinished();
                const bool failed = handle.failed();
                if (failed || (finished && !handle.succeeded() && !handle.failed())) ++misread;
            }
        }
        engine.join();
        EXPECT_EQ(handle.value(QStringLiteral("code")), QVariant(i));
    }
    EXPECT_EQ(misread, 0);
    EXPECT_EQ(waitsLost, 0);
}

// wait() allows what is left of the running phase's time-outs, at least 100 ms,
// and leaves the request running when that runs out.
TEST(RequestHandle, WaitAllowsWhatIsLeftOfTheTimeouts)
{
    struct Row
    {
        const char* what;
        qint64 sentAgo; // 0: not sent
        qint64 uploadDoneAgo; // 0: upload not done
        int request;
        int response;
        qint64 expectMs;
    };
    const Row rows[] = {
        { "queued", 0, 0, 150, 100, 250 },
        { "queued, no time-outs", 0, 0, 0, 0, 100 },
        { "sending, time left", 50, 0, 200, 100, 250 },
        { "sending, time spent", 5000, 0, 200, 100, 100 },
        { "answer due", 1000, 20, 200, 220, 200 },
        { "answer overdue", 1000, 900, 200, 300, 100 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto state = std::make_shared<RequestState>();
        const qint64 now = steadyNowMs();
        state->requestTimeoutMs.store(row.request);
        state->responseTimeoutMs.store(row.response);
        if (row.sentAgo > 0) state->sentAtMs.store(now - row.sentAgo);
        if (row.uploadDoneAgo > 0) state->uploadDoneAtMs.store(now - row.uploadDoneAgo);
        const RequestHandle handle(state);
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(handle.wait());
        EXPECT_GE(t.elapsed(), row.expectMs - 15);
        // Ends by its time-out: a busy machine only wakes it a little late.
        EXPECT_LT(t.elapsed(), row.expectMs + 1500);
        EXPECT_FALSE(handle.isFinished());
    }
}
