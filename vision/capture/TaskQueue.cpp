#include "vision/capture/TaskQueue.h"

#include "vision/capture/TaskJob.h"

#include <QDebug>
#include <QElapsedTimer>

TaskQueue::TaskQueue(QObject* parent)
    : QObject(parent)
{
    connect(&taskThread, &QThread::finished, this, [this] {
        finishCurrent();
        startNext();
    });
}

TaskQueue::~TaskQueue()
{
    for (TaskJob* job : waiting)
        delete job;
    waiting.clear();
    taskThread.wait();
    finishCurrent();
}

void TaskQueue::enqueue(Work work, Completion completion)
{
    auto* job = new TaskJob;
    job->work = std::move(work);
    job->completion = std::move(completion);
    waiting.push_back(job);
    startNext();
}

void TaskQueue::runNow(Work work, Completion completion)
{
    QElapsedTimer clock;
    clock.start();
    void* result = nullptr;
    bool failed = false;
    try {
        result = work();
    } catch (...) {
        result = nullptr;
        failed = true;
    }
    const quint32 elapsed = quint32(clock.elapsed());
    try {
        if (completion) completion(result, failed, elapsed);
    } catch (...) {
    }
    work = nullptr;
    completion = nullptr;
}

void TaskQueue::startNext()
{
    if (current || waiting.empty()) return;
    current = waiting.front();
    waiting.pop_front();
    // finished reaches us before the thread has quite ended; start() after
    // that would be ignored.
    taskThread.wait();
    taskThread.job = current;
    taskThread.start(QThread::InheritPriority);
}

void TaskQueue::finishCurrent()
{
    if (!current) return;
    TaskJob* job = current;
    try {
        if (job->completion) job->completion(job->result, job->failed, job->elapsed);
    } catch (...) {
        qDebug() << "TaskQueue: caught exception in callback";
    }
    delete job;
    current = nullptr;
    taskThread.job = nullptr;
}
