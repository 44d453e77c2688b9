#include "core/TaskFailure.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>

namespace {

// Pool tasks of which some throw: the program lives on, the other tasks
// finish, and the thread that waited for them gets what was thrown.
TEST(TaskFailure, WhatAPoolTaskThrowsReachesTheThreadThatWaits)
{
    struct Case
    {
        const char* name;
        int throwing; // the tasks from this one on throw; -1 none
    };
    for (const Case& c : { Case { "no task fails", -1 }, Case { "one task runs out of memory", 7 },
             Case { "every task does", 0 } }) {
        SCOPED_TRACE(c.name);
        TaskFailure failure;
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        std::atomic<int> finished { 0 };
        for (int i = 0; i < 16; ++i)
            pool.start([&, i] {
                failure.Run([&] {
                    if (c.throwing >= 0 && i >= c.throwing) throw std::bad_alloc();
                    ++finished;
                });
            });
        pool.waitForDone();
        if (c.throwing < 0) {
            EXPECT_FALSE(failure.Failed());
            EXPECT_NO_THROW(failure.Rethrow());
            EXPECT_EQ(finished.load(), 16);
            continue;
        }
        EXPECT_TRUE(failure.Failed());
        EXPECT_EQ(finished.load(), c.throwing);
        EXPECT_THROW(failure.Rethrow(), std::bad_alloc);
        // Thrown once: the work can be started again.
        EXPECT_FALSE(failure.Failed());
        EXPECT_NO_THROW(failure.Rethrow());
    }
}

TEST(TaskFailure, TheFirstFailureIsKept)
{
    TaskFailure failure;
    EXPECT_TRUE(failure.Run([] {}));
    EXPECT_FALSE(failure.Run([] { throw std::runtime_error("first"); }));
    EXPECT_FALSE(failure.Run([] { throw std::bad_alloc(); }));
    try {
        failure.Rethrow();
        ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
}

} // namespace
