#include "CoreGui/laser/WakeSignal.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(WakeSignal, NotifyBeforeTheWaitIsNotLost)
{
    WakeSignal signal;
    const quint64 mark = signal.Mark();
    signal.Notify();
    EXPECT_TRUE(signal.WaitPast(mark, 0));
    EXPECT_TRUE(signal.WaitPast(mark, 10000));
    // A fresh mark sees nothing new and times out.
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(signal.WaitPast(signal.Mark(), 30));
    EXPECT_GE(timer.elapsed(), 25);
}

TEST(WakeSignal, SleeperWakesWhenAnotherThreadNotifies)
{
    WakeSignal signal;
    for (int round = 0; round < 200; ++round) {
        const quint64 mark = signal.Mark();
        std::atomic<bool> woke { false };
        std::thread sleeper([&] { woke = signal.WaitPast(mark, 10000); });
        if (round % 2) std::this_thread::yield(); // sometimes before, sometimes after the sleeper settles
        QElapsedTimer timer;
        timer.start();
        signal.Notify();
        sleeper.join();
        ASSERT_TRUE(woke) << round;
        // Far below the time-out: the wake was not missed.
        ASSERT_LT(timer.elapsed(), 5000) << round;
    }
}
