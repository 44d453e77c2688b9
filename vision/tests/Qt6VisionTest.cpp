/*
 * Tests the Qt 6 camera classes mostly without hardware: the device source over a list that the
 * test edits, the worker over an entry with a null QCameraDevice, and the control functions over a
 * plain struct. The source compares the camera list on each change signal and publishes the names
 * through deviceList. The worker's slots are invoked by name, and since worker and test share a
 * thread, they run before the call returns. The last test uses the real camera list and is skipped
 * when that is empty.
 */
#include "VisionTestSupport.h"

#include "vision/VisionDevice.h"
#include "vision/qt6/Qt6CameraControls.h"
#include "vision/qt6/Qt6CameraList.h"
#include "vision/qt6/Qt6PixelFormatNames.h"
#include "vision/qt6/Qt6VisionDeviceSource.h"
#include "vision/qt6/Qt6VisionWorker.h"

#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

namespace {

// Video inputs the test plugs in and out.
class FakeCameraList : public Qt6CameraList
{
public:
    QList<Qt6CameraEntry> videoInputs() const override { return inputs; }
    // Replaces the whole list before emitting, because a listener may call videoInputs() from
    // inside the signal. Assigning inputs directly changes the list without telling anyone.
    void set(const QList<QPair<QString, QString>>& cameras)
    {
        inputs.clear();
        for (const auto& [id, description] : cameras)
            inputs << Qt6CameraEntry { id, description, QCameraDevice() };
        emit videoInputsChanged();
    }
    QList<Qt6CameraEntry> inputs;
};

// A camera with QCamera's control members, its features set by the test.
struct StandInCamera
{
    QCamera::Features features;
    QCamera::WhiteBalanceMode wb = QCamera::WhiteBalanceAuto;
    int temperature = 0;
    QCamera::ExposureMode exposure = QCamera::ExposureAuto;
    float manualTime = 0.01f;
    QCamera::FocusMode focus = QCamera::FocusModeAuto;
    float distance = 0.25f;

    QCamera::Features supportedFeatures() const { return features; }
    // The mode queries say yes to everything, so what a test varies is the feature flags.
    bool isWhiteBalanceModeSupported(QCamera::WhiteBalanceMode) const { return true; }
    QCamera::WhiteBalanceMode whiteBalanceMode() const { return wb; }
    int colorTemperature() const { return temperature; }
    // A setter stores its one value and touches nothing else. A mode that ends up manual was
    // therefore set by a call of its own, not as a side effect of setting the value.
    void setWhiteBalanceMode(QCamera::WhiteBalanceMode m) { wb = m; }
    void setColorTemperature(int t) { temperature = t; }
    bool isExposureModeSupported(QCamera::ExposureMode) const { return true; }
    QCamera::ExposureMode exposureMode() const { return exposure; }
    void setExposureMode(QCamera::ExposureMode m) { exposure = m; }
    float exposureCompensation() const { return 0.5f; }
    // Differs from the initial manualTime of 0.01, so a test can tell which of the two times was
    // read.
    float exposureTime() const { return 0.02f; }
    float manualExposureTime() const { return manualTime; }
    void setManualExposureTime(float t) { manualTime = t; }
    float minimumExposureTime() const { return 0.001f; }
    float maximumExposureTime() const { return 1.0f; }
    int isoSensitivity() const { return 400; }
    int minimumIsoSensitivity() const { return 100; }
    int maximumIsoSensitivity() const { return 3200; }
    bool isFocusModeSupported(QCamera::FocusMode) const { return true; }
    QCamera::FocusMode focusMode() const { return focus; }
    void setFocusMode(QCamera::FocusMode m) { focus = m; }
    float focusDistance() const { return distance; }
    void setFocusDistance(float d) { distance = d; }
};

QVideoFrame videoFrame()
{
    return QVideoFrame(QVideoFrameFormat(QSize(4, 2), QVideoFrameFormat::Format_BGRA8888));
}

} // namespace

TEST(Qt6VisionDeviceSource, PublishesOnRefreshAndOnChangesOnly)
{
    auto* cameras = new FakeCameraList;
    // Filled in without a signal and before the source exists, so the two cameras can only be
    // found by the constructor's own look at the list.
    cameras->inputs = { { "cam-1", "Front", {} }, { "cam-2", "Side", {} } };
    Qt6VisionDeviceSource source(cameras);
    EXPECT_EQ(source.type(), "Qt6");
    EXPECT_EQ(source.devices.size(), 2) << "construction lists the cameras";
    EXPECT_TRUE(source.names.isEmpty()) << "but publishes nothing";
    QSignalSpy lists(&source, &VisionDeviceSource::deviceList);

    source.refresh();
    ASSERT_EQ(lists.size(), 1);
    // Argument 1 of deviceList is the list of names.
    EXPECT_EQ(lists.last().at(1).toStringList(), (QStringList { "Front", "Side" }));
    emit cameras->videoInputsChanged();
    EXPECT_EQ(lists.size(), 1) << "a notification without a change publishes nothing";

    const std::shared_ptr<VisionDevice> front = source.devices.first();
    QSignalSpy availability(front.get(), &VisionDevice::availableChanged);
    // One change removes cam-1 and adds cam-3, yet it leads to a single publication. Front leaves
    // the published names, but its device stays in the source for a later return.
    cameras->set({ { "cam-2", "Side" }, { "cam-3", "Top" } });
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists.last().at(1).toStringList(), (QStringList { "Side", "Top" }))
        << "available, first seen first";
    // The cameras come in the order Top, Front, Side and are published as Front, Side, Top: the
    // order follows when each id was first seen, not the current list.
    cameras->set({ { "cam-3", "Top" }, { "cam-1", "Front" }, { "cam-2", "Side" } });
    ASSERT_EQ(lists.size(), 3);
    EXPECT_EQ(lists.last().at(1).toStringList(), (QStringList { "Front", "Side", "Top" }));
    EXPECT_EQ(source.devices.size(), 3);
    EXPECT_EQ(source.devices.first(), front) << "the camera back keeps its device";
    ASSERT_EQ(availability.size(), 2);
    EXPECT_FALSE(availability.at(0).at(0).toBool());
    EXPECT_TRUE(availability.at(1).at(0).toBool());
}

TEST(Qt6VisionWorker, AtMostTwoFramesWaitToBeHandedBack)
{
    Qt6VisionWorker worker(Qt6CameraEntry { "cam", "Camera", {} });
    EXPECT_EQ(worker.maxFramesInFlight, 2);
    // The count must not go below 0. At -1 the limit of 2 would let three unaccepted frames out in
    // the loop below.
    worker.accepted(nullptr);
    EXPECT_EQ(worker.framesInFlight, 0) << "accepted with nothing out stays at 0";
    QList<VisionFrame> frames;
    QObject::connect(&worker, &VisionWorker::frameReady, [&frames](int, VisionFrame f) { frames << f; });
    const QVideoFrame frame = videoFrame();
    // No frame is accepted during the loop, so the first two fill both places and the third is
    // dropped and counted.
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(&worker, "frameChanged", Q_ARG(QVideoFrame, frame));
    EXPECT_EQ(frames.size(), 2);
    EXPECT_EQ(worker.droppedFrameCount(), 1);
    // Handing back one reference frees one place, so the next frame is delivered and becomes the
    // third in the list.
    worker.accepted(frames.first().data->ref);
    QMetaObject::invokeMethod(&worker, "frameChanged", Q_ARG(QVideoFrame, frame));
    EXPECT_EQ(frames.size(), 3);
    EXPECT_EQ(frames.last().data->size, QSize(4, 2));
    EXPECT_EQ(frames.last().data->cachedImage().size(), QSize(4, 2));
    // An empty toMat means that these frames offer a picture but no conversion to a Mat.
    EXPECT_FALSE(frames.last().data->toMat);
}

TEST(Qt6VisionWorker, ModesAreRefusedBeforeStartAndOffTheList)
{
    Qt6VisionWorker worker(Qt6CameraEntry { "cam", "Camera", {} });
    LogCapture log;
    worker.startMode(0);
    EXPECT_TRUE(log.contains("VISION Qt6: cannot start mode 0 (not started)"));
    EXPECT_EQ(worker.activeFormat(), -1);
    QSignalSpy settings(&worker, &VisionWorker::cameraSettings);
    worker.requestSettings();
    EXPECT_TRUE(settings.isEmpty()) << "no camera: nothing reported";
    // Nothing is asserted here: the call has to return normally although there is no camera to
    // write to.
    worker.updateSettings({ { "focus", { { "value", 0.5 } } } });

    // Started over a camera without formats: no index names one.
    QSignalSpy started(&worker, &VisionWorker::started);
    QMetaObject::invokeMethod(&worker, "start");
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started.at(0).at(0).value<ModeList*>()->modes.empty());
    // Index -1 is also what activeFormat() returns when no format is active, so it has to be
    // refused like any other index off the list.
    for (const int index : { 0, -1 }) {
        worker.startMode(index);
        EXPECT_TRUE(
            log.contains(QStringLiteral("VISION Qt6: cannot start mode %1 (no such format)").arg(index)));
        EXPECT_EQ(worker.activeFormat(), -1);
    }
    QSignalSpy finished(&worker, &VisionWorker::finished);
    QMetaObject::invokeMethod(&worker, "stop");
    EXPECT_EQ(finished.size(), 1);
}

TEST(Qt6CameraControls, ReportedAndAppliedControls)
{
    StandInCamera camera;
    camera.features = QCamera::Feature::ColorTemperature | QCamera::Feature::IsoSensitivity
        | QCamera::Feature::ManualExposureTime | QCamera::Feature::ExposureCompensation;
    VisionCameraSettings read = readQt6CameraControls(camera);
    EXPECT_EQ(read.keys(), (QStringList { "exposure", "exposure compensation", "iso", "whitebalance" }))
        << "no FocusDistance, no focus";
    EXPECT_FALSE(read.value("iso").contains("auto"));
    EXPECT_EQ(read.value("iso").value("max").toInt(), 3200);
    EXPECT_EQ(read.value("whitebalance").value("name").toString(), "whitebalance");
    // In automatic mode 0 is reported; the temperature written below shows up in the later read,
    // once the mode is manual.
    EXPECT_EQ(read.value("whitebalance").value("value").toInt(), 0) << "automatic: no temperature";
    EXPECT_TRUE(read.value("exposure").value("auto").toBool());
    EXPECT_FLOAT_EQ(read.value("exposure").value("value").toFloat(), 0.02f) << "the automatic time";

    // The temperature is cut to a whole number, 5000.9 becoming 5000, not 5001. Focus is written
    // even though the FocusDistance flag is still missing; that flag decides only what is
    // reported. The struct has no setter for iso, so that entry must be passed over.
    applyQt6CameraControls(camera,
        { { "whitebalance", { { "auto", false }, { "value", 5000.9 } } },
            { "exposure", { { "auto", false }, { "value", 0.125 } } },
            { "focus", { { "auto", false }, { "value", 0.75 } } }, { "iso", { { "value", 800 } } } });
    EXPECT_EQ(camera.temperature, 5000);
    EXPECT_EQ(camera.wb, QCamera::WhiteBalanceManual);
    EXPECT_EQ(camera.exposure, QCamera::ExposureManual);
    EXPECT_FLOAT_EQ(camera.manualTime, 0.125f);
    EXPECT_EQ(camera.focus, QCamera::FocusModeManual);
    EXPECT_FLOAT_EQ(camera.distance, 0.75f);

    // With the flag set, focus appears in the report and shows the mode and distance that were
    // written while it was hidden.
    camera.features |= QCamera::Feature::FocusDistance;
    read = readQt6CameraControls(camera);
    EXPECT_EQ(read.value("whitebalance").value("value").toInt(), 5000);
    EXPECT_FALSE(read.value("focus").value("auto").toBool());
    EXPECT_FLOAT_EQ(read.value("focus").value("value").toFloat(), 0.75f);
}

TEST(Qt6PixelFormatNames, ByValue)
{
    struct Case
    {
        int value;
        const char* name;
    };
    // The value 31 still has a name, while 32 and -1 lie just outside the named range on either
    // side and give none instead of reading past the names.
    const Case cases[] = { { 0, "Invalid" }, { 18, "NV12" }, { 29, "JPEG" }, { 31, "YUV420P10" },
        { 32, "none" }, { -1, "none" } };
    for (const Case& c : cases)
        EXPECT_EQ(pixelFormatName(c.value), QString::fromLatin1(c.name)) << c.value;
    // Ties the numbers to Qt's own enumerators, so a Qt build that numbers them differently fails
    // here.
    EXPECT_EQ(pixelFormatName(int(QVideoFrameFormat::Format_NV12)), "NV12");
    EXPECT_EQ(pixelFormatName(int(QVideoFrameFormat::Format_Jpeg)), "JPEG");
}

TEST(Qt6VisionDeviceSource, RealCamerasWhenThereAreAny)
{
    // A machine without a camera would publish no names and fail the last check, so the test is
    // skipped there.
    if (QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "Qt Multimedia sees no camera here";
    Qt6VisionDeviceSource source;
    QSignalSpy lists(&source, &VisionDeviceSource::deviceList);
    source.refresh();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_FALSE(source.names.isEmpty());
}
