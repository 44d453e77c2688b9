#include "nesting/FullNestSession.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(SnapshotPosting, SnapshotsArriveAsCopiesOnTheReceiversThread)
{
    QObject receiver;
    std::vector<int> stages;
    std::vector<QThread*> threads;
    auto post = FullNestSession::PostingCallback(&receiver, [&](const FullNest::EngineSnapshot& s) {
        stages.push_back(s.stage);
        threads.push_back(QThread::currentThread());
    });
    std::thread worker([&] {
        FullNest::EngineSnapshot s;
        for (int k = 1; k <= 3; ++k) {
            s.stage = k;
            post(s);
        }
        s.stage = 99; // changed after posting: the posted copies keep their own
    });
    worker.join();
    EXPECT_TRUE(stages.empty()) << "nothing runs before the receiver's thread gets to it";
    QCoreApplication::processEvents();
    EXPECT_EQ(stages, (std::vector<int> { 1, 2, 3 }));
    for (QThread* t : threads)
        EXPECT_EQ(t, receiver.thread());
}

TEST(SnapshotPosting, ACallQueuedForAReceiverThatWentIsDropped)
{
    int calls = 0;
    auto receiver = std::make_unique<QObject>();
    auto post
        = FullNestSession::PostingCallback(receiver.get(), [&](const FullNest::EngineSnapshot&) { ++calls; });
    post(FullNest::EngineSnapshot {});
    receiver.reset();
    post(FullNest::EngineSnapshot {});
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

} // namespace
