#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <future>
#include <optional>

// A one-shot boolean that any number of waiters may hold; fulfilling it
// releases them all and the next waiter starts a fresh one.
class StatusReplySignal
{
public:
    std::shared_future<bool> Take()
    {
        QMutexLocker lock(&mutex);
        if (!pending) {
            pending.emplace();
            future = pending->get_future().share();
        }
        return future;
    }

    void Fulfil(bool value)
    {
        QMutexLocker lock(&mutex);
        if (!pending) return;
        pending->set_value(value);
        pending.reset();
    }

private:
    QMutex mutex;
    std::optional<std::promise<bool>> pending;
    std::shared_future<bool> future;
};
