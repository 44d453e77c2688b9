#include "vision/capture/TaskThread.h"

#include "vision/capture/TaskJob.h"

TaskThread::TaskThread(QObject* parent)
    : QThread(parent)
{
}

void TaskThread::run()
{
    if (!job) return;
    clock.restart();
    try {
        // An empty work function throws std::bad_function_call: a failure too.
        void* result = job->work();
        const quint32 elapsed = quint32(clock.elapsed());
        job->result = result;
        job->failed = false;
        job->elapsed = elapsed;
        emit resultReady(result, false, elapsed);
    } catch (...) {
        const quint32 elapsed = quint32(clock.elapsed());
        job->result = nullptr;
        job->failed = true;
        job->elapsed = elapsed;
        emit resultReady(nullptr, true, elapsed);
    }
}
