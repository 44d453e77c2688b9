/*
 * Exercises a queue that runs each job's work function on another thread and then its completion
 * on the queue's own thread, plus the capture object that holds such a queue. The tests enqueue
 * pairs of work and completion, let the event loop run through qWaitFor, and then compare what the
 * callbacks recorded. The queue lives on the test's thread, so completions arrive only while that
 * thread processes events or inside a call such as runNow. Anything the callbacks capture by
 * reference therefore has to outlive the queue or the wait.
 */
#include "VisionTestSupport.h"

#include "vision/capture/CameraCap.h"
#include "vision/capture/TaskQueue.h"

#include <QEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

// Holds the arguments of one completion so that they can be compared after the wait.
struct Completion
{
    void* result = nullptr;
    bool failed = false;
    quint32 elapsed = 0;
};

} // namespace

TEST(TaskQueue, JobsRunInOrderEachAfterThePreviousCompletion)
{
    TaskQueue queue;
    QStringList events;
    QMutex mutex;
    // Called from the work functions on their thread and from the completions on the test's
    // thread, so the list is guarded by the mutex.
    auto note = [&](const QString& e) {
        QMutexLocker lock(&mutex);
        events << e;
    };
    int a = 1, b = 2;
    QThread* workThread = nullptr;
    queue.enqueue(
        [&] {
            QThread::msleep(30);
            workThread = QThread::currentThread();
            note(QStringLiteral("work a"));
            return static_cast<void*>(&a);
        },
        [&](void* r, bool failed, quint32 elapsed) {
            EXPECT_EQ(r, &a);
            EXPECT_FALSE(failed);
            // The work sleeps 30 ms, so elapsed counts milliseconds; the bound of 25 tolerates a
            // coarse clock.
            EXPECT_GE(elapsed, 25u);
            EXPECT_EQ(QThread::currentThread(), queue.thread());
            note(QStringLiteral("done a"));
        });
    queue.enqueue(
        [&] {
            note(QStringLiteral("work b"));
            return static_cast<void*>(&b);
        },
        [&](void* r, bool, quint32) {
            EXPECT_EQ(r, &b);
            note(QStringLiteral("done b"));
        });
    // The queue may report idle only after the last completion has run, otherwise "done b" could
    // be missing from the comparison.
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.isIdle(); }, 10000));
    EXPECT_EQ(events, (QStringList { "work a", "done a", "work b", "done b" }));
    EXPECT_NE(workThread, QThread::currentThread());
}

TEST(TaskQueue, AJobQueuedFromACompletionWaitsForThatJob)
{
    TaskQueue queue;
    QStringList events;
    // Logs its own destruction, which shows when the last holder of the shared pointer has let go.
    struct Probe
    {
        QStringList* events = nullptr;
        ~Probe() { *events << QStringLiteral("first deleted"); }
    };
    auto probe = std::make_shared<Probe>();
    probe->events = &events;
    // The completion captures a copy of probe, so the probe lives as long as the queue keeps this
    // job's completion.
    queue.enqueue([] { return nullptr; },
        [&, probe](void*, bool, quint32) {
            events << QStringLiteral("first done");
            queue.enqueue([] { return nullptr; },
                [&](void*, bool, quint32) { events << QStringLiteral("second done"); });
            // The queue is still busy here: this completion has not returned and the job it just
            // queued is waiting.
            EXPECT_FALSE(queue.isIdle());
        });
    // Runs before the event loop does, so the queue's copy of the completion becomes the last
    // owner of the probe.
    probe.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains(QStringLiteral("second done")); }, 10000));
    // "first deleted" in the middle shows that the first job's callbacks are destroyed before the
    // second job completes.
    EXPECT_EQ(events, (QStringList { "first done", "first deleted", "second done" }));
}

TEST(TaskQueue, FailuresAreReportedAndTheQueueGoesOn)
{
    // A throwing work function and an empty one both fail; the next job runs.
    TaskQueue queue;
    QList<Completion> done;
    auto record = [&done](void* r, bool failed, quint32 elapsed) {
        done << Completion { r, failed, elapsed };
    };
    int value = 3;
    queue.enqueue([]() -> void* { throw std::runtime_error("camera gone"); }, record);
    queue.enqueue(TaskQueue::Work(), record);
    queue.enqueue([&value] { return static_cast<void*>(&value); }, record);
    LogCapture log;
    // Throws an int, so a handler for std::exception alone would not catch it. This completion
    // records nothing, which is why five jobs leave four entries in done.
    queue.enqueue([] { return nullptr; }, [](void*, bool, quint32) { throw 42; });
    queue.enqueue([&value] { return static_cast<void*>(&value); }, record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 4; }, 10000));
    EXPECT_EQ(done[0].result, nullptr);
    EXPECT_TRUE(done[0].failed);
    EXPECT_TRUE(done[1].failed);
    EXPECT_EQ(done[2].result, &value);
    EXPECT_FALSE(done[2].failed);
    // The job after the throwing completion still delivers its value, so that exception did not
    // stall the queue.
    EXPECT_EQ(done[3].result, &value);
    EXPECT_EQ(log.count(QStringLiteral("TaskQueue: caught exception in callback")), 1);
}

TEST(TaskQueue, DestructionDropsWaitingJobsAndCompletesTheRunningOne)
{
    // Set on the work thread and polled on the test's thread, hence atomic.
    std::atomic<bool> running { false };
    QStringList completions;
    {
        // The inner scope ends the queue's life while the first job still sleeps and two more
        // wait. The completions list is declared outside it because the destructor still writes to
        // it.
        TaskQueue queue;
        queue.enqueue(
            [&running] {
                running = true;
                QThread::msleep(80);
                return nullptr;
            },
            [&completions](void*, bool failed, quint32) {
                completions << (failed ? QStringLiteral("running failed") : QStringLiteral("running done"));
            });
        for (int i = 0; i < 2; ++i)
            queue.enqueue(
                [] { return nullptr; }, [&completions](void*, bool, quint32) { completions << "waiting"; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return running.load(); }, 10000));
    }
    // The destructor has to wait out the running job and deliver its completion as a success,
    // while neither waiting job's completion runs.
    EXPECT_EQ(completions, QStringList { "running done" });
}

TEST(TaskQueue, RunNowCompletesBeforeReturning)
{
    TaskQueue queue;
    int value = 5;
    Completion got;
    bool completed = false;
    // No event loop runs between this call and the checks, so both work and completion must have
    // finished inside runNow.
    queue.runNow([&value] { return static_cast<void*>(&value); },
        [&](void* r, bool failed, quint32 elapsed) {
            got = { r, failed, elapsed };
            completed = true;
            // Thrown after the results are stored: the checks below are reached only if runNow
            // keeps the exception to itself.
            throw std::runtime_error("ignored");
        });
    EXPECT_TRUE(completed);
    EXPECT_EQ(got.result, &value);
    EXPECT_FALSE(got.failed);

    // Cleared so that the second call has to set it again.
    completed = false;
    queue.runNow([]() -> void* { throw 1; },
        [&](void* r, bool failed, quint32) {
            got = { r, failed, 0 };
            completed = true;
        });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(got.failed);
    EXPECT_EQ(got.result, nullptr);
    EXPECT_TRUE(queue.isIdle());
}

TEST(CameraCap, TakesEvent1022AndChangesNothing)
{
    CameraCap cap;
    QSignalSpy devices(&cap, &CameraCap::deviceListChanged);
    QSignalSpy errors(&cap, &CameraCap::displayCaptureError);
    QEvent camera(QEvent::Type(1022));
    // QObject::event is public, so the call through the base reference compiles whatever access an
    // override has.
    QObject& asObject = cap;
    // A true return means the event was recognised; the checks after it show that it had no
    // visible effect.
    EXPECT_TRUE(asObject.event(&camera));
    EXPECT_TRUE(cap.sourceList().sources.isEmpty());
    EXPECT_TRUE(cap.taskQueue().isIdle());
    EXPECT_TRUE(devices.isEmpty());
    EXPECT_TRUE(errors.isEmpty());

    // The records travel by the names queued calls use.
    for (const char* name : { "ModeList&", "cv::Mat&", "QList<QString>", "VisionCameraSettings",
             "VisionFrame", "VisionPlane", "VisionPlaneList", "cv::Mat", "ModeList" })
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;
    EXPECT_EQ(&theCameraCap.taskQueue(), &theCameraCap.taskQueue());
    EXPECT_TRUE(CameraTaskQueue.isIdle());
}
