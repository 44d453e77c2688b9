/*
 * Tests RTVisionWorker and RTVisionDeviceSource over the fake capture back end. A frame goes from
 * the fake session into the worker's event queue and out through frameReady, with at most two out
 * at a time; accepted() returns its reference to the layer, which the closes counter makes
 * visible. In the worker tests everything runs on the test's thread, so frames move only when
 * events are processed. The device source works with a thread of its own, so its tests wait for
 * results with a time limit.
 */
#include "FakeCaptureBackend.h"
#include "VisionTestSupport.h"

#include "vision/VisionDevice.h"
#include "vision/rt/PixelFormatCodes.h"
#include "vision/rt/RTVisionAPI.h"
#include "vision/rt/RTVisionDeviceSource.h"
#include "vision/rt/RTVisionWorker.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace RTVisionAPI;

namespace {

// The position is the mode number: YUY2 is mode 0 and NV12 is mode 1.
const QList<RTFormat> Formats { fakeFormat("YUY2", 8, 4), fakeFormat("NV12", 8, 4) };

// A worker of a fake camera on the test's thread.
struct WorkerRig
{
    // The worker is told only the camera's id and name and reaches the camera through the
    // installed back end, so that has to be in place before a mode is started.
    WorkerRig()
    {
        RT_setBackend(backend);
        backend->addCamera("cam", "Camera", Formats);
        brightness->value = 10;
        backend->cameras["cam"].controls = { { "brightness", brightness } };
        worker = std::make_unique<RTVisionWorker>(QVariantMap { { "id", "cam" }, { "name", "Camera" } });
        // Both handlers hold the rig's address, so the rig must not be copied or moved while the
        // worker lives.
        QObject::connect(
            worker.get(), &VisionWorker::frameReady, [this](int, VisionFrame f) { frames << f; });
        QObject::connect(worker.get(), &VisionWorker::finished, [this] { ++finishedCount; });
    }
    // The order matters: accepted() needs the worker, so the frames go back first, and the back
    // end stays installed until the worker is gone.
    ~WorkerRig()
    {
        acceptAll();
        worker.reset();
        RT_setBackend(nullptr);
    }
    // A frame of the running stream, through the worker's queue.
    void arrive(uchar fill = 128)
    {
        FakeCaptureSession* session = backend->streaming("cam");
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(session, nullptr);
        session->arrive(FakeCaptureBackend::frame(session->camera.formats.at(session->format), fill, closes));
        // The session only queues the frame for the worker. Without this call frameReady would not
        // have been emitted when arrive() returns.
        QCoreApplication::processEvents();
    }
    // The list is emptied before the first accepted() call, so a frame cannot be handed back
    // twice, and a second acceptAll() does nothing.
    void acceptAll()
    {
        for (const VisionFrame& f : std::exchange(frames, {}))
            worker->accepted(f.data->ref);
    }

    std::shared_ptr<FakeCaptureBackend> backend = std::make_shared<FakeCaptureBackend>();
    std::shared_ptr<FakeCameraControl> brightness = std::make_shared<FakeCameraControl>();
    std::shared_ptr<std::atomic<int>> closes = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<RTVisionWorker> worker;
    QList<VisionFrame> frames;
    int finishedCount = 0;
};

} // namespace

TEST(RTVisionWorker, OneStreamAtATime)
{
    WorkerRig rig;
    LogCapture log;
    rig.worker->startMode(1);
    EXPECT_EQ(rig.worker->workerState(), RTVisionWorker::Streaming);
    EXPECT_EQ(rig.worker->currentMode(), 1);
    // The fake camera has just brightness, yet 11 records are cached, since controls that a camera
    // lacks get a record too.
    EXPECT_TRUE(log.contains("VISION_WINRT: cached 11 VDC properties for mode 1"));
    EXPECT_EQ(rig.worker->modeSettings(1).value("brightness").value("value").toDouble(), 10.0);
    // A running mode is not switched: the second start is logged and ignored, and the caller has
    // to stop mode 1 first.
    rig.worker->startMode(0);
    EXPECT_TRUE(log.contains("VISION_WINRT: starting camera stream 0 - already started"));
    EXPECT_EQ(rig.worker->currentMode(), 1);

    rig.worker->stopMode(0);
    EXPECT_EQ(rig.worker->workerState(), RTVisionWorker::Streaming) << "another mode: nothing";
    rig.worker->stopMode(1);
    EXPECT_EQ(rig.worker->workerState(), RTVisionWorker::Idle);
    EXPECT_TRUE(rig.worker->modeSettings(1).isEmpty());
    EXPECT_TRUE(log.contains("VISION_WINRT: stopped camera stream 1"));
    // Ending a mode with stopMode() does not finish the worker; the finished signal belongs to
    // stop().
    EXPECT_EQ(rig.finishedCount, 0);

    QMetaObject::invokeMethod(rig.worker.get(), "stop");
    EXPECT_EQ(rig.finishedCount, 1) << "stop when idle finishes at once";
    rig.worker->startMode(0);
    // While streaming, stop() first ends the stream and then reports finished, here still before
    // the call returns because all of it runs on one thread.
    QMetaObject::invokeMethod(rig.worker.get(), "stop");
    EXPECT_EQ(rig.finishedCount, 2);
    EXPECT_TRUE(log.contains("VISION_WINRT: finished camera stream 0"));
}

TEST(RTVisionWorker, AFailedStartLeavesAStreamWithoutFrames)
{
    WorkerRig rig;
    LogCapture log;
    // Two formats exist, so mode 5 cannot start. The layer's answer does not say so, and the
    // worker counts as streaming. The later stop finds no such stream in the layer, but the layer
    // still answers, so finished is emitted.
    rig.worker->startMode(5);
    EXPECT_TRUE(log.contains("VISION_WINRT: stream start failed"));
    EXPECT_EQ(rig.worker->workerState(), RTVisionWorker::Streaming);
    QMetaObject::invokeMethod(rig.worker.get(), "stop");
    EXPECT_TRUE(log.contains("VISION_WINRT: could not find stop stream cam 5"));
    EXPECT_EQ(rig.finishedCount, 1);
}

TEST(RTVisionWorker, AThirdFrameInFlightIsDropped)
{
    WorkerRig rig;
    rig.worker->startMode(0);
    for (int i = 0; i < 3; ++i)
        rig.arrive();
    EXPECT_EQ(rig.frames.size(), 2);
    EXPECT_EQ(rig.worker->droppedFrameCount(), 1);
    // Frames one and two are still out, so the one close belongs to the third. Accepting the other
    // two brings it to 3 and the number in flight back to 0.
    EXPECT_EQ(*rig.closes, 1) << "the dropped frame's reference went back at once";
    rig.acceptAll();
    EXPECT_EQ(*rig.closes, 3);
    EXPECT_EQ(rig.worker->framesInFlight, 0);
    rig.arrive();
    EXPECT_EQ(rig.frames.size(), 1);

    // After the stream stops, frames still on their way are let go.
    FakeCaptureSession* session = rig.backend->streaming("cam");
    // Given to the session directly, not through the rig's arrive(), so that the frame is still
    // queued when the mode stops. Its release makes the fourth close; the fifth frame is still in
    // the list and goes back when the rig is destroyed.
    session->arrive(FakeCaptureBackend::frame(Formats[0], 1, rig.closes));
    rig.worker->stopMode(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.frames.size(), 1);
    EXPECT_EQ(*rig.closes, 4);
}

TEST(RTVisionWorker, WrittenControlsAreReadBackTwoFramesLater)
{
    struct Case
    {
        const char* what;
        // The value the camera reports from then on, whatever is written to it.
        std::optional<double> stuck;
        bool rewritten;
        bool givenUp;
    };
    // A reported 40.3 is close enough to the wanted 40 to count as taken, while 35 is not.
    const Case cases[] = {
        { "taken", 40.3, false, false },
        { "not taken", 35.0, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkerRig rig;
        rig.worker->startMode(0);
        rig.brightness->stuckAt = c.stuck;
        LogCapture log;
        rig.worker->updateSettings({ { "brightness", { { "value", 40.0 } } } });
        EXPECT_EQ(rig.brightness->valueWrites, QList<double> { 40.0 });
        ASSERT_TRUE(rig.worker->pendingWriteList().contains("brightness"));
        rig.arrive();
        EXPECT_TRUE(rig.worker->pendingWriteList().contains("brightness")) << "one frame is too early";
        rig.arrive();
        // The second frame triggers the comparison. A mismatch writes the value again and keeps
        // the entry pending for one more check; a match drops it without a log line.
        EXPECT_EQ(log.count("VISION_WINRT: brightness wanted 40 camera reports 35 - rewriting"),
            c.rewritten ? 1 : 0);
        EXPECT_EQ(rig.worker->pendingWriteList().contains("brightness"), c.rewritten);
        // Both places are taken by now, so without this the next two frames would be dropped
        // instead of delivered.
        rig.acceptAll();
        rig.arrive();
        rig.arrive();
        // After the one rewrite the worker gives up and forgets the entry, so a control that never
        // takes its value is written twice and not on every check.
        EXPECT_EQ(log.count("VISION_WINRT: brightness still 35 after rewrite, wanted 40"), c.givenUp ? 1 : 0);
        EXPECT_FALSE(rig.worker->pendingWriteList().contains("brightness"));
        EXPECT_EQ(rig.brightness->valueWrites.size(), c.rewritten ? 2 : 1);
        if (!c.rewritten) {
            EXPECT_FALSE(log.contains("VISION_WINRT: brightness"));
        }
        rig.acceptAll();
    }
}

TEST(RTVisionWorker, WritesWithoutAStreamDoNothing)
{
    WorkerRig rig;
    // The write is not saved up for a later start either: nothing stays pending.
    rig.worker->updateSettings({ { "brightness", { { "value", 40.0 } } } });
    EXPECT_TRUE(rig.brightness->valueWrites.isEmpty());
    EXPECT_TRUE(rig.worker->pendingWriteList().isEmpty());
    QSignalSpy settings(rig.worker.get(), &VisionWorker::cameraSettings);
    rig.worker->requestSettings();
    EXPECT_TRUE(settings.isEmpty());
}

TEST(RTVisionWorker, FramesConvertWhenAskedAccordingToTheirFormat)
{
    // Two names for the same layout share one code, and a name without a code gives 0.
    EXPECT_EQ(pixelFormatCode("NV12"), 0x34323076u);
    EXPECT_EQ(pixelFormatCode("MJPG"), pixelFormatCode("JPEG"));
    EXPECT_EQ(pixelFormatCode("YUYV"), pixelFormatCode("YUY2"));
    EXPECT_EQ(pixelFormatCode("RGB3"), 0u);

    struct Case
    {
        const char* format;
        QImage::Format picture;
        // Whether the frame can be turned into a Mat, and below, whether its pixels are read in
        // place.
        bool mat;
        bool overFrameMemory;
    };
    // YUY2 has to be converted into new memory. NV12 and L8 give a Mat over the frame's own bytes,
    // and BGRA gives a picture over them but no Mat. RGB3 has no code, so it ends as a plain blue
    // fill in place of a picture.
    const Case cases[] = {
        { "YUY2", QImage::Format_ARGB32, true, false },
        { "NV12", QImage::Format_ARGB32, true, true },
        { "L8", QImage::Format_Grayscale8, true, true },
        { "BGRA", QImage::Format_ARGB32, false, true },
        { "RGB3", QImage::Format_Grayscale8, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        WorkerRig rig;
        // The formats are replaced before startMode(), since the session and the arriving frame
        // take theirs from this list.
        rig.backend->cameras["cam"].formats = { fakeFormat(c.format, 8, 4) };
        rig.worker->startMode(0);
        rig.arrive(235);
        ASSERT_EQ(rig.frames.size(), 1);
        VisionFrameData* data = rig.frames.first().data.get();
        const QImage picture = data->cachedImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.format(), c.picture);
        EXPECT_EQ(picture.size(), QSize(8, 4));
        if (QLatin1String(c.format) == QLatin1String("RGB3")) {
            // Built the same way as the expected picture, so the comparison does not depend on
            // which grey Qt makes of blue.
            QImage blue(8, 4, QImage::Format_Grayscale8);
            blue.fill(Qt::blue);
            EXPECT_EQ(picture, blue);
        }
        const cv::Mat mat = data->cachedMat();
        EXPECT_EQ(!mat.empty(), c.mat);
        if (c.overFrameMemory) {
            // Looks at the Mat where there is one and otherwise at the picture. Either can be a
            // view of the frame's memory, so neither may be read after acceptAll() has handed the
            // frame back.
            const uchar* pixels = c.mat ? mat.data : picture.constBits();
            EXPECT_EQ(pixels, data->planes.front().data) << "a view of the frame's memory, not a copy";
        }
        rig.acceptAll();
    }
}

TEST(RTVisionDeviceSource, CamerasThatComeAndGoKeepTheirDevices)
{
    auto backend = std::make_shared<FakeCaptureBackend>();
    RT_setBackend(backend);
    backend->addCamera("a", "Twin", Formats);
    backend->addCamera("b", "Twin", Formats);
    {
        // The inner block destroys the source, and with it whatever still uses the layer, before
        // the back end is taken out.
        RTVisionDeviceSource source;
        QSignalSpy lists(&source, &VisionDeviceSource::deviceList);
        source.refresh();
        // QSignalSpy::wait() notices only a signal emitted while it waits, so this also shows that
        // refresh() publishes later and not before it returns.
        ASSERT_TRUE(lists.wait(10000));
        EXPECT_EQ(lists.last().at(1).toStringList(), (QStringList { "Twin", "Twin" }))
            << "same names, both published";
        ASSERT_EQ(source.devices.size(), 2);
        // Two cameras share the name Twin, so the id is what tells them apart when one of them
        // leaves and returns.
        std::shared_ptr<VisionDevice> a = source.devices.first();
        QSignalSpy availability(a.get(), &VisionDevice::availableChanged);

        // Nothing changed: a refresh publishes, a watcher event does not.
        source.refresh();
        ASSERT_TRUE(lists.wait(10000));
        LogCapture log;
        source.groupChanged("a", true);
        // Checks that the event publishes nothing in that time.
        QTest::qWait(50);
        EXPECT_EQ(lists.size(), 2);
        EXPECT_TRUE(log.contains("VISION_WINRT: source group change a true"));

        backend->unplug("a");
        ASSERT_TRUE(lists.wait(10000)) << "the watcher's event reaches the source";
        EXPECT_EQ(lists.last().at(1).toStringList(), QStringList { "Twin" });
        backend->plug("a", "Twin", Formats);
        ASSERT_TRUE(lists.wait(10000));
        EXPECT_EQ(lists.last().at(1).toStringList(), (QStringList { "Twin", "Twin" }));
        // Exactly one change each way: the earlier event for a camera that was already present
        // added none.
        ASSERT_EQ(availability.size(), 2);
        EXPECT_FALSE(availability.at(0).at(0).toBool());
        EXPECT_TRUE(availability.at(1).at(0).toBool());
        EXPECT_EQ(source.devices.size(), 2);
        EXPECT_EQ(source.devices.first(), a);
        EXPECT_EQ(a->id, "a");
        a.reset();
    }
    RT_setBackend(nullptr);
}

TEST(RTVisionDeviceSource, ADeviceStreamsThroughTheSourceThread)
{
    auto backend = std::make_shared<FakeCaptureBackend>();
    RT_setBackend(backend);
    backend->addCamera("cam", "Camera", Formats);
    {
        RTVisionDeviceSource source;
        source.refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return source.devices.size() == 1; }, 10000));
        std::shared_ptr<VisionDevice> device = source.devices.first();
        ModeList* modes = nullptr;
        device->Start([&modes](ModeList* m) { modes = m; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return modes != nullptr; }, 10000));
        ASSERT_EQ(modes->modes.size(), 2u);
        // The label leads to the modes of that size and format, keyed by frame rate; the value is
        // the number that addStream() expects.
        const int yuy2 = modes->byLabel.value("8x4 YUY2")->deviceModes.value(30.0f);
        QList<VisionFrame> frames;
        auto stream = std::make_shared<VisionStream>();
        stream->onFrame = [&frames](VisionFrame f) { frames << f; };
        device->addStream(yuy2, stream);
        ASSERT_TRUE(QTest::qWaitFor([&] { return backend->streaming("cam") != nullptr; }, 10000));
        auto closes = std::make_shared<std::atomic<int>>(0);
        backend->streaming("cam")->arrive(FakeCaptureBackend::frame(Formats[0], 235, closes));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frames.isEmpty(); }, 10000));
        // In video-range YUV a brightness of 235 is full white: (235 - 16) x 255 / 219 = 255.
        EXPECT_EQ(qRed(frames.first().data->cachedImage().pixel(0, 0)), 255);
        // The test never calls accepted() here. Dropping its copy of the frame is what lets the
        // reference travel back, and the counter is polled because this happens on another thread.
        frames.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return *closes == 1; }, 10000)) << "handed back to the layer";
        bool stopped = false;
        // Capturing by reference keeps the stream from owning itself through its own handler. The
        // locals used in it must then live until the stop has been answered, which the wait below
        // ensures.
        stream->onClose = [&] { device->removeStream(yuy2, stream); };
        device->Stop([&stopped] { stopped = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, 10000));
        EXPECT_EQ(backend->streaming("cam"), nullptr);
        device.reset();
    }
    RT_setBackend(nullptr);
}
