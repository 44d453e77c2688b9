/*
 * Stores the first exception under a mutex and hands it out once, while a relaxed flag signals the
 * failure to other tasks.
 */
#include "core/TaskFailure.h"

#include <utility>

void TaskFailure::Keep(std::exception_ptr error) noexcept
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (!first) first = std::move(error);
    failed.store(true, std::memory_order_relaxed);
}

void TaskFailure::Rethrow()
{
    std::exception_ptr error;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        error = std::exchange(first, nullptr);
    }
    failed.store(false, std::memory_order_relaxed);
    // Thrown after the state is reset and the lock released, so the object can be used again.
    if (error) std::rethrow_exception(error);
}
