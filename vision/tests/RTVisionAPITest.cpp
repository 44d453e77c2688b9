/*
 * Exercises the RTVisionAPI functions over a fake capture back end, from listing devices and modes
 * to streaming, camera controls and plugging. RT_setBackend installs one back end for the whole
 * layer, so a FakeLayer puts its own in place on construction and takes it out on destruction, and
 * two must not overlap. A stream is known by its device id and mode index, and the same pair has
 * to be given to start, settings and stop. The test plays the camera by calling arrive() on the
 * running session; answers come back through callbacks and log lines, and frames are returned by
 * their ref.
 */
#include "FakeCaptureBackend.h"
#include "VisionTestSupport.h"

#include "vision/rt/RTStreamEntry.h"
#include "vision/rt/RTVisionAPI.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace RTVisionAPI;

namespace {

// The layer over a fake back end for one test.
struct FakeLayer
{
    FakeLayer()
    {
        backend = std::make_shared<FakeCaptureBackend>();
        RT_setBackend(backend);
    }
    ~FakeLayer() { RT_setBackend(nullptr); }

    // The answer may come after the call returns, so this waits up to ten seconds. The optional
    // tells an empty list from no answer at all; without an answer the check fails and an empty
    // list is returned.
    DeviceList devices()
    {
        std::optional<DeviceList> got;
        RT_enumerateDevices([&got](const DeviceList& list) { got = list; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 10000));
        return got.value_or(DeviceList {});
    }
    // There is no wait here: the result is read right after the call, so RT_enumerateModes has to
    // call back before it returns.
    ModeRecords modes(const QString& id)
    {
        ModeRecords got;
        RT_enumerateModes(id, [&got](const ModeRecords& m) { got = m; });
        return got;
    }
    // Starts the pair; frames go to the list.
    void start(const QString& id, int mode)
    {
        bool done = false;
        // The frame callback holds this object's address, so the stream has to be stopped before
        // the layer object goes away. The second callback says only that the start is over, not
        // that it worked; it is called for a failed start as well.
        RT_startCapture(
            id, mode,
            [this](
                unsigned int frameId, const QString& format, QSize size, VisionPlaneList planes, void* ref) {
                frames << Frame { frameId, format, size, planes, ref };
            },
            [&done] { done = true; });
        EXPECT_TRUE(done) << "done before the start returns";
    }
    void stop(const QString& id, int mode)
    {
        bool done = false;
        RT_stopCapture(id, mode, [&done] { done = true; });
        EXPECT_TRUE(done);
    }

    // The planes point into the frame's memory, so they are to be read before ref goes to
    // RT_releaseFrameRef. Nothing here releases it automatically.
    struct Frame
    {
        unsigned int id;
        QString format;
        QSize size;
        VisionPlaneList planes;
        void* ref;
    };
    std::shared_ptr<FakeCaptureBackend> backend;
    QList<Frame> frames;
};

// MJPG stands in the middle on purpose: when it is left out of a listing, the format after it
// shows whether positions were kept or closed up.
const QList<RTFormat> ThreeFormats { fakeFormat("NV12", 640, 480), fakeFormat("MJPG", 1920, 1080),
    fakeFormat("YUY2", 1280, 720) };

} // namespace

TEST(RTVisionAPI, ADeviceIsListedOnceUnderItsFirstGroup)
{
    FakeLayer layer;
    // The device cam-a leads two groups and keeps the name from the first. The empty group is
    // passed over, and cam-d is not listed because it is the second source of its group. Four
    // groups thus give two devices.
    layer.backend->groups = {
        { { "s1", "cam-a", "Camera A" } },
        { { "s2", "cam-a", "Camera A again" } },
        {},
        { { "s3", "cam-c", "Camera C" }, { "s4", "cam-d", "Camera D" } },
    };
    const DeviceList devices = layer.devices();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].value("id").toString(), "cam-a");
    EXPECT_EQ(devices[0].value("name").toString(), "Camera A");
    EXPECT_EQ(devices[1].value("id").toString(), "cam-c");
    EXPECT_FALSE(RT_findFrameSource(layer.backend->groups, "cam-d").group)
        << "only first sources name devices";
}

TEST(RTVisionAPI, ModesKeepTheirPositionsAndMjpegStartsAllTheSame)
{
    FakeLayer layer;
    QList<RTFormat> formats = ThreeFormats;
    formats.append(fakeFormat("NV12", 320, 240, 30000, 1001));
    layer.backend->addCamera("cam", "Camera", formats);
    const ModeRecords modes = layer.modes("cam");
    // Of four formats, MJPG at position 1 gets no record, and the others keep the indexes 0, 2 and
    // 3. A caller must therefore start a mode by the record's index, not by its place in the list:
    // the last record is at place 2 but has index 3.
    ASSERT_EQ(modes.size(), 3);
    EXPECT_EQ(modes[0].value("index").toInt(), 0);
    EXPECT_EQ(modes[0].value("mediaType").toString(), "NV12");
    EXPECT_EQ(modes[0].value("frameSize").toSize(), QSize(640, 480));
    EXPECT_EQ(modes[1].value("index").toInt(), 2);
    EXPECT_EQ(modes[1].value("mediaType").toString(), "YUY2");
    EXPECT_EQ(modes[2].value("index").toInt(), 3);
    // The rate is given as a fraction, and 30000 / 1001 is 29.97003.
    EXPECT_EQ(modes[2].value("fps").toFloat(), 29.97003f);
    EXPECT_TRUE(layer.modes("no such camera").isEmpty());

    LogCapture log;
    // Index 1 is the format left out of the listing. It can still be started, because the index
    // refers to the camera's own formats.
    layer.start("cam", 1);
    FakeCaptureSession* session = layer.backend->streaming("cam");
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->format, 1);
    EXPECT_TRUE(session->exclusive);
    EXPECT_TRUE(log.contains("VISION_WINRT: selected format: 1920 1080 Video MJPG"));
    EXPECT_TRUE(log.contains("VISION_WINRT: stream start success"));
    layer.stop("cam", 1);
    EXPECT_EQ(RT_getStream("cam", 1), nullptr);
}

TEST(RTVisionAPI, StartAndStopFailuresStillAnswer)
{
    FakeLayer layer;
    layer.backend->addCamera("cam", "Camera", ThreeFormats);
    LogCapture log;
    // With three formats, index 3 is one past the last. The start fails but still calls back, and
    // it leaves neither a stream entry nor a streaming session.
    layer.start("cam", 3);
    EXPECT_TRUE(log.contains("VISION_WINRT: stream start failed"));
    EXPECT_EQ(RT_getStream("cam", 3), nullptr);
    EXPECT_EQ(layer.backend->streaming("cam"), nullptr);

    // Nothing was ever started for this pair; the stop logs that and calls back all the same, so a
    // caller waiting for the answer is not left hanging.
    layer.stop("cam", 2);
    EXPECT_TRUE(log.contains("VISION_WINRT: could not find stop stream cam 2"));

    // A device that matches no frame source opens nothing and "succeeds".
    layer.start("elsewhere", 0);
    // The count of 1 belongs to the start just above, as the failed start at index 3 logged no
    // success.
    EXPECT_EQ(log.count("VISION_WINRT: stream start success"), 1);
    EXPECT_EQ(RT_getStream("elsewhere", 0), nullptr);
}

TEST(RTVisionAPI, FirstFrameIsLoggedAndCountedFromZero)
{
    struct Case
    {
        RTFormat format;
        QList<quint32> planeSizes;
    };
    // One plane reports the buffer's capacity; two report stride x height.
    const Case cases[]
        = { { fakeFormat("YUY2", 8, 4), { 8 * 2 * 4 } }, { fakeFormat("NV12", 8, 4), { 8 * 4, 8 * 2 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.subtype.toStdString());
        FakeLayer layer;
        layer.backend->addCamera("cam", "Camera", { c.format });
        LogCapture log;
        layer.start("cam", 0);
        FakeCaptureSession* session = layer.backend->streaming("cam");
        ASSERT_NE(session, nullptr);
        // Counts the frames whose memory has been given back; the frames share it, so the test can
        // check when each release happens.
        auto closes = std::make_shared<std::atomic<int>>(0);
        session->arrive(std::nullopt); // nothing arrived after all
        RTFrame noPicture = FakeCaptureBackend::frame(c.format, 1, closes);
        noPicture.buffer.reset();
        session->arrive(noPicture);
        // Three different fills, so that the check on the last frame's first byte, 235, shows that
        // it points at its own memory and not at an earlier frame's.
        for (uchar fill : { 16, 128, 235 })
            session->arrive(FakeCaptureBackend::frame(c.format, fill, closes));
        ASSERT_EQ(layer.frames.size(), 3);
        EXPECT_EQ(layer.frames[0].id, 0u) << "a frame without a picture is not counted";
        EXPECT_EQ(layer.frames[2].id, 2u);
        EXPECT_EQ(layer.frames[1].format, c.format.subtype);
        EXPECT_EQ(layer.frames[1].size, QSize(8, 4));
        ASSERT_EQ(layer.frames[1].planes.size(), std::size_t(c.planeSizes.size()));
        for (int i = 0; i < c.planeSizes.size(); ++i)
            EXPECT_EQ(layer.frames[1].planes[std::size_t(i)].size, c.planeSizes[i]);
        EXPECT_EQ(layer.frames[2].planes[0].data[0], 235) << "the planes point into the frame's memory";
        // Logged while the count is 0: for the frame without a picture and the first counted one.
        EXPECT_EQ(log.count("VISION_WINRT: frame: 8 4 " + c.format.subtype), 2);
        // Planes are logged for the first counted frame only: the frame without a picture has none
        // to log, and later frames are past count 0.
        EXPECT_EQ(log.count("VISION_WINRT: plane:"), c.planeSizes.size());

        // The layer closes nothing while the refs are out. Each release then closes one frame, and
        // releasing null leaves the count at 3.
        EXPECT_EQ(*closes, 0);
        for (const FakeLayer::Frame& f : layer.frames)
            RT_releaseFrameRef(f.ref);
        RT_releaseFrameRef(nullptr);
        EXPECT_EQ(*closes, 3);
        layer.stop("cam", 0);
    }
}

TEST(RTVisionAPI, ControlsReadAndWrittenOnlyWhileStreaming)
{
    FakeLayer layer;
    layer.backend->addCamera("cam", "Camera", ThreeFormats);
    FakeCamera& camera = layer.backend->cameras["cam"];
    auto brightness = std::make_shared<FakeCameraControl>();
    brightness->value = 40;
    auto focus = std::make_shared<FakeCameraControl>();
    // The first flag says whether the control is supported, the second whether it has an automatic
    // mode. This one has the mode but is not supported, so its value must not be reported.
    focus->caps = { false, true, 0, 255, 5, 0 };
    focus->autoOn = true;
    camera.controls = { { "brightness", brightness }, { "focus", focus } };

    // The stale entry shows that the callback really ran: had it not been called, the map would
    // not be empty afterwards.
    VisionCameraSettings read { { "stale", {} } };
    RT_getStreamSettings("cam", 0, [&read](const VisionCameraSettings& s) { read = s; });
    EXPECT_TRUE(read.isEmpty()) << "no stream: empty settings, callback called";
    bool written = false;
    RT_setStreamSettings("cam", 0, { { "brightness", { { "value", 10 } } } }, [&written] { written = true; });
    EXPECT_TRUE(written);
    EXPECT_TRUE(brightness->valueWrites.isEmpty());

    layer.start("cam", 0);
    RT_getStreamSettings("cam", 0, [&read](const VisionCameraSettings& s) { read = s; });
    // Each row of the control table gets a record, even though this camera has just two controls.
    EXPECT_EQ(read.size(), RT_controlTable().size());
    EXPECT_EQ(read.value("brightness").value("value").toDouble(), 40.0);
    EXPECT_EQ(read.value("brightness").value("name").toString(), "Brightness");
    EXPECT_EQ(read.value("contrast").keys(), QStringList { "name" }) << "a control the camera lacks";
    // Unsupported: the capabilities but no value.
    const QVariantMap f = read.value("focus");
    EXPECT_EQ(f.value("name").toString(), "Focus");
    EXPECT_FALSE(f.value("has_value").toBool());
    EXPECT_TRUE(f.value("has_auto").toBool());
    for (const char* k : { "default", "min", "max", "step" })
        EXPECT_TRUE(f.contains(k)) << k;
    EXPECT_EQ(f.value("max").toDouble(), 255.0);
    EXPECT_FALSE(f.contains("value"));

    // The empty function shows that the callback may be left out.
    RT_setStreamSettings("cam", 0, { { "brightness", { { "value", 55 }, { "auto", true } } } }, {});
    EXPECT_EQ(brightness->valueWrites, QList<double> { 55 });
    EXPECT_TRUE(brightness->autoWrites.isEmpty()) << "no automatic mode to set";
    layer.stop("cam", 0);
}

TEST(RTVisionAPI, ControlUpdatesFollowTheCapabilities)
{
    struct Case
    {
        const char* what;
        RTControlCapabilities caps;
        QVariantMap record;
        QList<double> values;
        QList<bool> autos;
    };
    // Without support, neither value nor auto is written, even if the control has an automatic
    // mode. With support, auto is written only if that mode exists.
    const Case cases[] = {
        { "only auto, no automatic mode", { true, false, 0, 10, 1, 5 }, { { "auto", true } }, {}, {} },
        { "auto first, then the value", { true, true, 0, 10, 1, 5 }, { { "auto", false }, { "value", 3 } },
            { 3 }, { false } },
        { "an unsupported control", { false, true, 0, 10, 1, 5 }, { { "auto", true }, { "value", 3 } }, {},
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCameraControl control;
        control.caps = c.caps;
        RT_controlUpdate({ { "zoom", c.record } }, "zoom", &control);
        EXPECT_EQ(control.valueWrites, c.values);
        EXPECT_EQ(control.autoWrites, c.autos);
    }
    FakeCameraControl refusing;
    refusing.refuseValue = true;
    LogCapture log;
    RT_controlUpdate({ { "zoom", { { "value", 9 } } } }, "zoom", &refusing);
    // The settings name pan while the control is asked for as zoom, so no write is tried and the
    // refusal stays logged just once.
    RT_controlUpdate({ { "pan", { { "value", 9 } } } }, "zoom", &refusing);
    EXPECT_EQ(log.count("[WinRT] RT_controlUpdate: zoom TrySetValue refused by driver"), 1);
}

TEST(RTVisionAPI, ControlErrorsBecomeWarnings)
{
    FakeLayer layer;
    layer.backend->addCamera("cam", "Camera", ThreeFormats);
    FakeCamera& camera = layer.backend->cameras["cam"];
    auto contrast = std::make_shared<FakeCameraControl>();
    contrast->throwOnRead = true;
    auto brightness = std::make_shared<FakeCameraControl>();
    camera.controls = { { "contrast", contrast }, { "brightness", brightness } };
    camera.failingLookup = "whitebalance";
    layer.start("cam", 0);
    LogCapture log;
    VisionCameraSettings read;
    RT_getStreamSettings("cam", 0, [&read](const VisionCameraSettings& s) { read = s; });
    // The failing lookup ends the walk; what came before it stays.
    EXPECT_EQ(read.keys(), (QStringList { "brightness", "contrast", "exposure" }));
    // Reading contrast throws, but that error is caught for the one control: its record keeps the
    // name, and the walk goes on to exposure. The lookup of whitebalance fails outside that guard
    // and ends the walk.
    EXPECT_EQ(read.value("contrast").keys(), QStringList { "name" });
    EXPECT_TRUE(log.contains("[WinRT] RT_controlSetting: failed for Contrast hr=0x80070005 access denied"));
    EXPECT_TRUE(log.contains("[WinRT] RT_getStreamSettings: error hr=0x80004005 unspecified failure"));
    // The same lookup fails while writing. Brightness comes earlier in the table, so its value has
    // already gone to the camera and is not taken back.
    RT_setStreamSettings("cam", 0, { { "brightness", { { "value", 7 } } } }, {});
    EXPECT_TRUE(log.contains("[WinRT] RT_setStreamSettings: error hr=0x80004005"));
    EXPECT_EQ(brightness->valueWrites, QList<double> { 7 }) << "controls before the failure are written";
    layer.stop("cam", 0);
}

TEST(RTVisionAPI, ASecondStreamForOnePairStopsTheFirst)
{
    FakeLayer layer;
    layer.backend->addCamera("cam", "Camera", ThreeFormats);
    layer.start("cam", 0);
    FakeCaptureSession* first = layer.backend->streaming("cam");
    ASSERT_NE(first, nullptr);
    LogCapture log;
    layer.start("cam", 0);
    EXPECT_TRUE(log.contains("VISION: RT_setStream entry already existed"));
    ASSERT_EQ(layer.backend->sessions.size(), 1u) << "the older stream was stopped and freed";
    // By now first points to a freed session, so it may be compared as an address but not
    // followed.
    EXPECT_NE(layer.backend->sessions.front(), first);
    layer.stop("cam", 0);
    EXPECT_TRUE(layer.backend->sessions.empty());
}

TEST(RTVisionAPI, TheWatcherReportsOnlyLaterChanges)
{
    FakeLayer layer;
    layer.backend->addCamera("present", "Present", ThreeFormats);
    QMutex mutex;
    QList<QPair<QString, bool>> reports;
    // The callback may run on another thread, so the list is guarded. It also refers to locals of
    // this test, which is why the observers are stopped before the test ends.
    RT_startDeviceObservers([&](const QString& id, bool present) {
        QMutexLocker lock(&mutex);
        reports << qMakePair(id, present);
    });
    EXPECT_TRUE(reports.isEmpty()) << "the camera present at the start is not reported";
    layer.backend->plug("later", "Later", ThreeFormats);
    layer.backend->unplug("later");
    EXPECT_EQ(reports, (QList<QPair<QString, bool>> { { "later", true }, { "later", false } }));
    RT_stopDeviceObservers();
    LogCapture log;
    // The log is captured from here on, after the first stop, so the single line belongs to the
    // second one. A surplus stop is logged and otherwise has no effect.
    RT_stopDeviceObservers();
    EXPECT_EQ(log.count("VISION_WINRT: double stop of device observers"), 1);
}
