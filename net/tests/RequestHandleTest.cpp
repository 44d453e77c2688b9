#include "net/RequestHandle.h"
#include "net/RequestState.h"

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
        std::atomic<bool> go{false};
        std::thread engine([&] {
            while (!go.load()) {
            }
            mergeInto(*follower, root);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            complete(*root, i);
        });
        go.store(true);
        if (i % 2 == 0) {
            // Blocking the way a caller does while the merge lands.
            if (!handle.waitFor(5000))
                ++waitsLost;
        } else {
            // Polling: finished always comes with one outcome, and that is
            // the shared request's.
            for (int k = 0; k < 100; ++k) {
                const bool finished = handle.isFinished();
                const bool failed = handle.failed();
                if (failed || (finished && !handle.succeeded() && !handle.failed()))
                    ++misread;
            }
        }
        engine.join();
        EXPECT_EQ(handle.value(QStringLiteral("code")), QVariant(i));
    }
    EXPECT_EQ(misread, 0);
    EXPECT_EQ(waitsLost, 0);
}
