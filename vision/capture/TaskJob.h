#pragma once

#include <QtGlobal>

#include <functional>

// One camera job: work runs on the task thread, completion afterwards on the
// thread that owns the queue with (result, failed, elapsed milliseconds).
struct TaskJob
{
    std::function<void*()> work;
    std::function<void(void*, bool, quint32)> completion;
    void* result = nullptr;
    bool failed = false;
    quint32 elapsed = 0; // wraps after 49 days
};
