#pragma once

#include "vision/capture/TaskThread.h"

#include <QObject>

#include <deque>
#include <functional>

struct TaskJob;

// Runs camera jobs one after another on a thread of its own, or at once on
// the caller's thread. The queue has no lock: use it from the thread that
// owns it, where every queued completion runs too.
class TaskQueue : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<void*()>;
    using Completion = std::function<void(void*, bool, quint32)>;

    explicit TaskQueue(QObject* parent = nullptr);
    // Waiting jobs are dropped uncalled; a running job is waited for and its
    // completion runs here.
    ~TaskQueue() override;

    // Returns at once; the job starts when those before it have completed.
    void enqueue(Work work, Completion completion);
    // Runs work and then completion before returning; a throwing work
    // function gives (null, true, elapsed), a throwing completion is ignored.
    void runNow(Work work, Completion completion);

    void startNext();
    void finishCurrent();

    bool isIdle() const { return !current && waiting.empty(); }

private:
    TaskThread taskThread;
    std::deque<TaskJob*> waiting;
    TaskJob* current = nullptr;
};
