#pragma once

#include <atomic>
#include <exception>
#include <mutex>

// Carries what a pool task throws to the thread that waits for the tasks.
// An exception that leaves a pool thread ends the program; caught here it
// ends only the work it belongs to, on the thread that started it, where a
// failed allocation reaches the job's own handler.
class TaskFailure
{
public:
    // Runs f; what it throws is kept (the first of all tasks) and the task
    // ends. False when f threw.
    template<typename F> bool Run(F&& f) noexcept
    {
        try {
            f();
            return true;
        } catch (...) {
            Keep(std::current_exception());
            return false;
        }
    }
    void Keep(std::exception_ptr error) noexcept;
    // Seen by every task, so that the others can stop early.
    bool Failed() const { return failed.load(std::memory_order_relaxed); }
    // Once every task ended: throws what the first failed task threw.
    void Rethrow();

private:
    std::mutex mutex;
    std::exception_ptr first;
    std::atomic<bool> failed { false };
};
