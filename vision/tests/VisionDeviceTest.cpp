/*
 * Drives a device over a fake worker on a second thread and checks how starts, stops, streams,
 * frames and settings requests pass between the two. Calls cross the threads through event queues,
 * so the tests run the event loop before they look at results. A frame travels from the worker to
 * the device, on to the streams of its mode, and back to the worker once its last holder lets go.
 * The worker notes what reaches it in a shared record. The last test covers a source list that
 * merges bursts of change signals.
 */
#include "VisionTestSupport.h"

#include "vision/VisionDevice.h"
#include "vision/VisionDeviceSource.h"
#include "vision/VisionSourceList.h"
#include "vision/VisionSourceThread.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A device over a FakeVisionWorker on a thread of its own, as a source
// would make it.
struct DeviceRig
{
    DeviceRig()
    {
        thread = new QThread;
        thread->start();
        worker = new FakeVisionWorker(record);
        device = std::make_shared<VisionDevice>(worker, thread);
        device->id = QStringLiteral("fake");
        device->name = QStringLiteral("Fake camera");
    }
    // The device goes first, while the thread still runs, because the worker deletes itself there.
    // Only then is the thread finished, and the deferred deletions are delivered by hand since no
    // event loop follows.
    ~DeviceRig()
    {
        device.reset();
        finishSourceThread(thread);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // An ASSERT in a helper returns from the helper only, so after a timeout the calling test goes
    // on with the failure recorded.
    void startAndWait()
    {
        bool done = false;
        device->Start([&done](ModeList*) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    }
    // Sends one frame from the worker's thread and lets the device route it.
    void sendFrame(int mode, void* ref)
    {
        FakeVisionWorker* w = worker;
        QMetaObject::invokeMethod(
            w, [w, mode, ref] { w->sendFrame(mode, ref); }, Qt::QueuedConnection);
        // A round trip through the worker's thread and back.
        bool back = false;
        // Posted after the frame, so the worker handles it second, and its reply reaches the
        // device's thread behind the frame. Once back is true, the device has therefore routed the
        // frame.
        QMetaObject::invokeMethod(
            w,
            [&back, d = device.get()] {
                QMetaObject::invokeMethod(
                    d, [&back] { back = true; }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        EXPECT_TRUE(QTest::qWaitFor([&] { return back; }, 10000));
    }
    // Lets queued calls to and from the worker run.
    void settle()
    {
        // One round trip flushes only the calls already posted. Calls that these set off in turn,
        // such as a frame handed back, may need the next round.
        for (int i = 0; i < 3; ++i) {
            bool back = false;
            FakeVisionWorker* w = worker;
            QMetaObject::invokeMethod(
                w,
                [&back, d = device.get()] {
                    QMetaObject::invokeMethod(
                        d, [&back] { back = true; }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
            EXPECT_TRUE(QTest::qWaitFor([&] { return back; }, 10000));
        }
    }

    // Shared with the worker, so the tests can still read it after the worker has been destroyed.
    std::shared_ptr<FakeWorkerRecord> record = std::make_shared<FakeWorkerRecord>();
    QThread* thread = nullptr;
    // Not owned here: the worker goes away after the device does, so it must not be used once
    // device has been reset.
    FakeVisionWorker* worker = nullptr;
    std::shared_ptr<VisionDevice> device;
};

// The callback takes its frame by value and drops it on return, so such a stream never holds a
// frame back. The counter is captured by reference and must outlive the stream.
std::shared_ptr<VisionStream> counting(int& frames)
{
    auto stream = std::make_shared<VisionStream>();
    stream->onFrame = [&frames](VisionFrame) { ++frames; };
    return stream;
}

} // namespace

TEST(VisionDevice, StopDuringStartRunsAfterTheWorkerAnswers)
{
    // Whether the worker gives the start up on cancelStart, or starts anyway
    // and is then stopped, the stop completes only after its answer.
    for (const bool honourCancel : { false, true }) {
        SCOPED_TRACE(honourCancel ? "worker cancels" : "worker starts anyway");
        DeviceRig rig;
        rig.worker->honourCancel = honourCancel;
        // A worker that honours the cancel does not answer the start by itself, so only
        // cancelStart can end the wait.
        rig.worker->answerStart = !honourCancel;
        QStringList events;
        // In the order the events below show, 2 is starting, 3 started, 1 stopping and 0 stopped.
        QObject::connect(rig.device.get(), &VisionDevice::stateChanged,
            [&events](int s) { events << QStringLiteral("state %1").arg(s); });
        rig.device->Start([&events](ModeList*) { events << QStringLiteral("started"); });
        rig.device->Stop([&events] { events << QStringLiteral("stopped"); });
        EXPECT_EQ(events, QStringList { "state 2" }) << "nothing before the worker answers";
        ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains(QStringLiteral("stopped")); }, 10000));
        // Gives an unwanted second start or stop time to reach the record before the counts are
        // checked.
        rig.settle();
        if (honourCancel) {
            // No "started" appears: the callback of a cancelled start is not run.
            EXPECT_EQ(events, (QStringList { "state 2", "stopped", "state 0" }));
            EXPECT_EQ(rig.record->cancels, 1);
            EXPECT_EQ(rig.record->starts, 1) << "a cancelled start is not made again";
        } else {
            // The late stop lets the start finish completely, callback included, and only then
            // goes through stopping to stopped.
            EXPECT_EQ(
                events, (QStringList { "state 2", "started", "state 3", "state 1", "stopped", "state 0" }));
            EXPECT_EQ(rig.record->stops, 1);
        }
        EXPECT_EQ(rig.device->currentState(), VisionDevice::Stopped);
        EXPECT_EQ(events.count(QStringLiteral("stopped")), 1);
    }
}

TEST(VisionDevice, StartDuringStopStartsAgainAfterFinished)
{
    DeviceRig rig;
    rig.startAndWait();
    bool stopped = false;
    rig.device->Stop([&stopped] { stopped = true; });
    EXPECT_EQ(rig.device->currentState(), VisionDevice::Stopping);
    // Asked for while the device is stopping, so the start is held until the worker has finished.
    // An empty callback is accepted.
    rig.device->Start({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.device->currentState() == VisionDevice::Started; }, 10000));
    // The pending start does not swallow the callback of the stop it follows.
    EXPECT_TRUE(stopped);
    EXPECT_EQ(rig.record->starts, 2);
    EXPECT_EQ(rig.record->stops, 1);
}

TEST(VisionDevice, StartOnAStartedDeviceAnswersAtOnce)
{
    DeviceRig rig;
    ModeList* first = nullptr;
    rig.device->Start([&first](ModeList* m) { first = m; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first != nullptr; }, 10000));
    // The callback gets a pointer to the worker's own list, not to a copy.
    ASSERT_EQ(first, &rig.worker->modes);
    ModeList* again = nullptr;
    rig.device->Start([&again](ModeList* m) { again = m; });
    // Compared before any event is processed, so the callback must have run inside Start.
    EXPECT_EQ(again, first);
    rig.settle();
    // Settling first lets a needless second start show up in the count.
    EXPECT_EQ(rig.record->starts, 1);

    bool stopped = false;
    rig.device->Stop([&stopped] { stopped = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, 10000));
    bool again0 = false;
    rig.device->Stop([&again0] { again0 = true; });
    EXPECT_TRUE(again0) << "a stopped device answers a stop at once";
}

TEST(VisionDevice, StreamsThatArePausedSkippingOrThrottled)
{
    DeviceRig rig;
    rig.startAndWait();
    int pausedFrames = 0, skippingFrames = 0, throttledFrames = 0;
    auto paused = counting(pausedFrames);
    // Paused and skipping at once, to show which rule comes first: the pause leaves the skip
    // counter untouched.
    paused->paused = true;
    paused->skipFrames = 5;
    auto skipping = counting(skippingFrames);
    skipping->skipFrames = 2;
    auto throttled = counting(throttledFrames);
    throttled->intervalMs = 1000;
    for (const auto& s : { paused, skipping, throttled })
        rig.device->addStream(0, s);

    int ref = 0;
    rig.sendFrame(0, &ref);
    EXPECT_EQ(pausedFrames, 0);
    EXPECT_EQ(skippingFrames, 0);
    // The first frame passes the throttle, as there is no earlier delivery to measure the interval
    // from.
    EXPECT_EQ(throttledFrames, 1);
    EXPECT_EQ(skipping->skipFrames, 1);
    EXPECT_EQ(paused->skipFrames, 5) << "a paused stream's counters stand still";

    rig.sendFrame(0, &ref);
    EXPECT_EQ(throttledFrames, 1) << "not again within the interval";
    // skipFrames counts the frames still to drop: it goes from 2 to 1 to 0 over two frames, and
    // the third is the first delivered.
    EXPECT_EQ(skipping->skipFrames, 0);
    EXPECT_EQ(skippingFrames, 0);
    rig.sendFrame(0, &ref);
    EXPECT_EQ(skippingFrames, 1);
    EXPECT_EQ(throttledFrames, 1);

    // Frames the streams did not keep went back to the worker, once each.
    rig.settle();
    // Three frames were sent to a mode with three streams, and three came back, so the number of
    // streams does not multiply the returns.
    EXPECT_EQ(rig.record->acceptedRefs().size(), 3);
    EXPECT_EQ(rig.record->modesStarted(), QList<int> { 0 }) << "the first stream started the mode";
}

TEST(VisionDevice, FrameBudgetClosesTheStreamOnce)
{
    struct Case
    {
        const char* what;
        qint64 intervalMs;
        int framesLeft;
        int delivered;
    };
    // The budget counts throttled frames too.
    const Case cases[] = { { "one frame", 0, 1, 1 }, { "two frames, the second throttled", 1000, 2, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceRig rig;
        rig.startAndWait();
        int frames = 0, closes = 0;
        auto stream = counting(frames);
        stream->framesLeft = c.framesLeft;
        stream->intervalMs = c.intervalMs;
        VisionDevice* device = rig.device.get();
        // The stream stores this callback, so capturing the stream itself would form a cycle; the
        // weak pointer avoids that.
        stream->onClose = [&closes, device, weak = std::weak_ptr<VisionStream>(stream)] {
            ++closes;
            device->removeStream(0, weak.lock());
        };
        rig.device->addStream(0, stream);
        // Four frames exceed either budget, so a further delivery or a second close would show in
        // the counts.
        int ref = 0;
        for (int i = 0; i < 4; ++i)
            rig.sendFrame(0, &ref);
        // With a budget of 2 and an interval of 1000 ms, the first frame is delivered and leaves
        // 1. The second is throttled but still uses up the last one, so the stream closes after a
        // single delivery.
        EXPECT_EQ(frames, c.delivered);
        EXPECT_EQ(closes, 1);
        // Removing the last stream also removes the mode's entry from the map, not just the stream
        // within it.
        EXPECT_FALSE(rig.device->streams.contains(0));
        rig.settle();
        EXPECT_EQ(rig.record->modesStopped(), QList<int> { 0 }) << "the last stream gone stops the mode";
    }
}

TEST(VisionDevice, EveryFrameGoesBackOnce)
{
    DeviceRig rig;
    rig.startAndWait();
    // A mode nobody subscribed to: straight back.
    int unwatched = 0;
    rig.sendFrame(1, &unwatched);
    rig.settle();
    EXPECT_EQ(rig.record->acceptedRefs(), QList<void*> { &unwatched });

    // Two subscribers keep the frame; it goes back when both let go.
    QList<VisionFrame> kept;
    for (int i = 0; i < 2; ++i) {
        auto keeper = std::make_shared<VisionStream>();
        // Storing a copy of the frame is what keeps it from the worker; the copies share their
        // data, so the return waits for the last one.
        keeper->onFrame = [&kept](VisionFrame f) { kept << f; };
        rig.device->addStream(0, keeper);
    }
    int shared = 0;
    rig.sendFrame(0, &shared);
    ASSERT_EQ(kept.size(), 2);
    rig.settle();
    // Still only the unwatched frame: the shared one is counted as in flight while kept holds it.
    EXPECT_EQ(rig.record->acceptedRefs().size(), 1);
    EXPECT_EQ(rig.worker->framesInFlight, 1);
    kept.clear();
    rig.settle();
    EXPECT_EQ(rig.record->acceptedRefs(), (QList<void*> { &unwatched, &shared }));
    EXPECT_EQ(rig.worker->framesInFlight, 0);

    // An explicit acceptance before letting go: the second only logs.
    LogCapture log;
    int early = 0;
    rig.sendFrame(0, &early);
    ASSERT_EQ(kept.size(), 2);
    // Hands the frame back by hand while two copies are still held.
    kept.first().data->acceptFn(kept.first().data.get());
    kept.clear();
    rig.settle();
    EXPECT_EQ(rig.record->acceptedRefs().count(&early), 1);
    // One message for two released copies, because the shared data is let go once. The worker does
    // not get the frame a second time.
    EXPECT_EQ(log.count(QStringLiteral("  workerFrameReady accept_fn: already accepted")), 1);
}

TEST(VisionDevice, FramesReleasedAfterTheDeviceWentReachNoWorker)
{
    DeviceRig rig;
    rig.startAndWait();
    QList<VisionFrame> kept;
    auto keeper = std::make_shared<VisionStream>();
    keeper->onFrame = [&kept](VisionFrame f) { kept << f; };
    rig.device->addStream(0, keeper);
    int ref = 0;
    rig.sendFrame(0, &ref);
    ASSERT_EQ(kept.size(), 1);

    LogCapture log;
    // Destroys the device while a frame is still held, so the release further down finds neither
    // device nor worker.
    rig.device.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.record->destroyed.load(); }, 10000))
        << "the worker deletes itself on its thread";
    kept.clear();
    // Checks that no worker takes the frame back in that time.
    QTest::qWait(20);
    EXPECT_TRUE(rig.record->acceptedRefs().isEmpty());
    // The late release is silent: the frame was never accepted before, so it must not be reported
    // as a repeat.
    EXPECT_FALSE(log.contains(QStringLiteral("already accepted")));
    EXPECT_TRUE(log.contains(QStringLiteral("VISION: device destroyed — id= fake name= Fake camera")));
}

TEST(VisionDevice, StopClosesStreamsAndSaysWhenOneStays)
{
    DeviceRig rig;
    rig.startAndWait();
    int frames = 0, leavingCloses = 0, stayingCloses = 0;
    auto leaving = counting(frames);
    auto staying = counting(frames);
    VisionDevice* device = rig.device.get();
    leaving->onClose = [&leavingCloses, device, leaving] {
        ++leavingCloses;
        device->removeStream(1, leaving);
    };
    // Only counts and does not remove the stream, so this one is still registered after the close.
    staying->onClose = [&stayingCloses] { ++stayingCloses; };
    rig.device->addStream(1, leaving);
    rig.device->addStream(0, staying);

    LogCapture log;
    bool stopped = false;
    rig.device->Stop([&stopped] { stopped = true; });
    // Checked before any event is processed, so Stop closes the streams itself without waiting for
    // the worker.
    EXPECT_EQ(leavingCloses, 1);
    EXPECT_EQ(stayingCloses, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("VISION: full stop")));
    EXPECT_EQ(log.count(QStringLiteral("VISION: streams are still active after Stop")), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, 10000));
    // The stop completes even though a stream stays behind; only mode 1, whose stream removed
    // itself, has left the map.
    EXPECT_EQ(rig.device->streams.keys(), QList<int> { 0 });
    EXPECT_FALSE(rig.device->streaming);
}

TEST(VisionDevice, SettingsRequestsAreAnsweredInOrder)
{
    DeviceRig rig;
    rig.startAndWait();
    QList<double> answers;
    for (int i = 0; i < 2; ++i) {
        rig.device->requestSettings([&answers, i](VisionCameraSettings s) {
            // Both replies carry a brightness of 40, and adding i tells the callbacks apart: 40 +
            // 0, then 40 + 1. Swapped answers would give 41 first.
            answers << s.value(QStringLiteral("brightness")).value(QStringLiteral("value")).toDouble() + i;
        });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 10000));
    EXPECT_EQ(answers, (QList<double> { 40.0, 41.0 }));
}

namespace {

// A minimal source that publishes a fixed name on refresh and can raise the protected-style change
// notice on demand through change().
class NamedSource : public VisionDeviceSource
{
public:
    QString type() const override { return QStringLiteral("Test"); }
    void refresh() override { publish({ QStringLiteral("one") }); }
    void change() { emit deviceChange(); }
};

} // namespace

TEST(VisionSourceList, BurstsOfChangesBecomeOneSignal)
{
    VisionSourceList list;
    // Short enough for a quick test, yet far longer than the three calls below take, so they fall
    // into one period.
    list.debounceMs = 30;
    auto* a = new NamedSource;
    auto* b = new NamedSource;
    list.addSource(a);
    list.addSource(b);
    QSignalSpy changes(&list, &VisionSourceList::deviceChange);
    QSignalSpy published(a, &VisionDeviceSource::deviceList);
    a->refresh();
    b->change();
    a->change();
    // Runs the event loop until the merged signal arrives, since the delay needs a running timer.
    EXPECT_TRUE(changes.wait(10000));
    // Checks that no second signal follows in a few debounce periods.
    QTest::qWait(80);
    EXPECT_EQ(changes.size(), 1);
    // Only a was refreshed, so its list is published once; the changes raised by change() publish
    // nothing.
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published.at(0).at(1).toStringList(), QStringList { "one" });
    EXPECT_EQ(published.at(0).at(2).toInt(), -1);
    // Publishing also stores the names in the source, so they can be read later without another
    // refresh.
    EXPECT_EQ(a->names, QStringList { "one" });
}
