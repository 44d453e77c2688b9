#include "vision/VisionSourceThread.h"

#include <QObject>
#include <QThread>

void finishSourceThread(QThread* thread)
{
    if (!thread) return;
    QObject barrier;
    if (thread->isRunning() && thread != QThread::currentThread()) {
        // Events reach a thread in the order they were posted: once this one
        // has run, so have the workers' destroy calls, and the deletions they
        // deferred run at the latest as the thread finishes.
        barrier.moveToThread(thread);
        QMetaObject::invokeMethod(
            &barrier, [] {}, Qt::BlockingQueuedConnection);
    }
    thread->quit();
    thread->wait();
    delete thread;
}
