/*
 * Runs work on the thread of a given object and blocks the caller until it is done or given up.
 * Caller and queued functor agree through a shared, mutex-guarded state.
 */
#include "net/rest/RestGuiCall.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <memory>

namespace {

struct CallState
{
    QMutex mutex;
    QWaitCondition changed;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
};

constexpr unsigned long PollMs = 20;

} // namespace

bool RunOnThreadOf(QObject* context, std::function<void()> work, const std::function<bool()>& giveUp)
{
    if (!context) return false;
    // Queueing here would deadlock: the thread would wait for its own event loop.
    if (QThread::currentThread() == context->thread()) {
        work();
        return true;
    }
    // Shared with the queued functor, which may outlive this call when the
    // call was given up.
    auto state = std::make_shared<CallState>();
    QMetaObject::invokeMethod(
        context,
        [state, work = std::move(work)] {
            {
                QMutexLocker lock(&state->mutex);
                // Checked and set under one lock, so work is either abandoned or started, never
                // both.
                if (state->abandoned) return;
                state->started = true;
            }
            work();
            QMutexLocker lock(&state->mutex);
            state->finished = true;
            state->changed.wakeAll();
        },
        Qt::QueuedConnection);

    QMutexLocker lock(&state->mutex);
    while (!state->finished) {
        // Once work has started, giveUp is no longer asked, so anything work borrows from the
        // caller stays alive until it ends.
        if (!state->started && giveUp && giveUp()) {
            state->abandoned = true;
            return false;
        }
        // The timeout lets giveUp be asked again without a wake-up.
        state->changed.wait(&state->mutex, PollMs);
    }
    return true;
}
