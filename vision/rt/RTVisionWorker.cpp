/*
 * Drives one camera through a small state machine: startMode() goes from Idle through Starting to
 * Streaming, and stopStream() returns to Idle through Stopping or Finishing. Frames are queued
 * from the reader's thread to the worker's own, where frameChanged() checks the state, ages
 * pending control writes, limits the frames in flight and attaches the converters. A frame
 * reference is released by accepted(), by the paths that drop a frame, or by the holder that
 * carries it between the threads.
 */
#include "vision/rt/RTVisionWorker.h"

#include "vision/YuvConversion.h"
#include "vision/rt/PixelFormatCodes.h"
#include "vision/rt/RTVisionAPI.h"

#include <QDebug>

using namespace RTVisionAPI;

namespace {

// A camera value read back this close to the one written counts as taken.
constexpr double WriteTolerance = 0.5;
// Frames to wait after a write before reading the value back.
constexpr int ReadBackFrames = 2;

// For the formats named here the plane count is checked before any plane is touched; a wrong count
// or a failed conversion gives a null picture, which callers must expect.
QImage toPicture(quint32 code, const VisionPlaneList& planes, QSize size)
{
    const auto converted = [&](bool (*convert)(QSize, const VisionPlaneList&, quint32*)) {
        QImage picture(size, QImage::Format_ARGB32);
        if (picture.isNull() || !convert(size, planes, reinterpret_cast<quint32*>(picture.bits())))
            return QImage();
        return picture;
    };
    switch (code) {
    case PixelFormatCode::Uyvy:
        return planes.size() == 1 ? converted(uyvyToRgb32) : QImage();
    case PixelFormatCode::Nv12:
        return planes.size() == 2 ? converted(nv12ToRgb32) : QImage();
    case PixelFormatCode::Yuy2:
        return planes.size() == 1 ? converted(yuy2ToRgb32) : QImage();
    case PixelFormatCode::Bgra: {
        if (planes.size() != 1) return QImage();
        const VisionPlane& p = planes.front();
        // Over the frame's memory: valid while the frame is held.
        return QImage(p.data, p.width, p.height, qsizetype(p.bytesPerLine), QImage::Format_ARGB32);
    }
    // As with Bgra, the picture lies over the plane's memory and takes its width, height and row
    // length from the plane, not from size.
    case PixelFormatCode::L8: {
        if (planes.size() != 1) return QImage();
        const VisionPlane& p = planes.front();
        return QImage(p.data, p.width, p.height, qsizetype(p.bytesPerLine), QImage::Format_Grayscale8);
    }
    case PixelFormatCode::Jpeg: {
        if (planes.size() != 1) return QImage();
        QImage picture;
        picture.loadFromData(planes.front().data, int(planes.front().size), "JPG");
        return picture;
    }
    default: {
        // A format this worker cannot show: a blue picture says so.
        QImage picture(size, QImage::Format_Grayscale8);
        picture.fill(Qt::blue);
        return picture;
    }
    }
}

// Bgra, Jpeg, unknown codes and a wrong plane count give an empty matrix. Nv12 can share the path
// of L8 because its first plane is plain brightness.
cv::Mat toMatrix(quint32 code, const VisionPlaneList& planes, QSize size)
{
    if (code == PixelFormatCode::Uyvy && planes.size() == 1) return uyvyToGray(size, planes);
    if ((code == PixelFormatCode::Nv12 && planes.size() == 2)
        || (code == PixelFormatCode::L8 && planes.size() == 1))
        return planeToGray(size, planes);
    if (code == PixelFormatCode::Yuy2 && planes.size() == 1) return yuy2ToGray(size, planes);
    return {};
}

// A frame reference on its way to the worker's thread.
struct HeldFrameRef
{
    explicit HeldFrameRef(void* frameRef)
        : ref(frameRef)
    {
    }
    ~HeldFrameRef() { RT_releaseFrameRef(ref); }
    Q_DISABLE_COPY_MOVE(HeldFrameRef)
    void* ref = nullptr;
};

} // namespace

RTVisionWorker::RTVisionWorker(const QVariantMap& record, QObject* parent)
    : VisionWorker(parent)
    , deviceId(record.value(QStringLiteral("id")).toString())
    , deviceName(record.value(QStringLiteral("name")).toString())
    , deviceRecord(record)
{
    maxFramesInFlight = 2;
}

RTVisionWorker::~RTVisionWorker()
{
    // The reader must not call back into a worker that is gone.
    if (state == Starting || state == Streaming) RT_stopCapture(deviceId, currentModeIndex, {});
}

VisionCameraSettings RTVisionWorker::modeSettings(int mode) const
{
    // A mode that is not cached gives empty settings. The lock pairs with those around the insert
    // in startMode() and the removal in stopStream().
    QMutexLocker lock(&mutex);
    return settingsCache.value(mode);
}

void RTVisionWorker::start()
{
    qDebug() << "VISION_WINRT: starting camera device";
    RT_resetApartment();
    emit_modes();
}

void RTVisionWorker::emit_modes()
{
    RT_enumerateModes(deviceId, [this](const ModeRecords& records) {
        modes.clear();
        for (const QVariantMap& r : records) {
            modes.addMode(r.value(QStringLiteral("index")).toInt(),
                r.value(QStringLiteral("frameSize")).toSize(),
                r.value(QStringLiteral("mediaType")).toString(), r.value(QStringLiteral("fps")).toFloat(),
                false);
        }
        modes.publish();
        emit started(&modes);
    });
}

void RTVisionWorker::cancelStart() { }

void RTVisionWorker::stop()
{
    qDebug() << "VISION_WINRT: stopping camera device";
    stopStream(true);
}

void RTVisionWorker::startMode(int device_mode)
{
    const auto line = [device_mode](const char* tail) {
        qDebug().noquote() << "VISION_WINRT: starting camera stream" << device_mode << tail;
    };
    switch (state) {
    case Idle: {
        framesInFlight = 0;
        droppedFrames = 0;
        qDebug() << "VISION_WINRT: starting camera stream" << device_mode;
        // Set before the capture call, whose done callback runs before it returns and moves the
        // state to Streaming; set afterwards, Starting would overwrite that.
        state = Starting;
        currentModeIndex = device_mode;
        RT_startCapture(
            deviceId, device_mode,
            [this, device_mode](
                unsigned int frameId, const QString& format, QSize size, VisionPlaneList planes, void* ref) {
                // On the reader's thread: hand the frame over as it is. A
                // call dropped unrun (the worker went) still releases it.
                auto held = std::make_shared<HeldFrameRef>(ref);
                QMetaObject::invokeMethod(
                    this,
                    [this, device_mode, frameId, format, size, planes = std::move(planes), held] {
                        // Taking the reference out of the holder passes its ownership to
                        // frameChanged(); otherwise the holder's destructor would release it a
                        // second time.
                        frameChanged(
                            device_mode, frameId, format, size, planes, std::exchange(held->ref, nullptr));
                    },
                    Qt::QueuedConnection);
            },
            [this, device_mode] {
                // Also after a failed start: the worker streams without
                // frames, and its stop finds no stream.
                state = Streaming;
                // Fills the cache that modeSettings() reads, once per start; later control writes
                // do not update it.
                RT_getStreamSettings(
                    deviceId, device_mode, [this, device_mode](const VisionCameraSettings& s) {
                        {
                            QMutexLocker lock(&mutex);
                            settingsCache.insert(device_mode, s);
                        }
                        qDebug() << "VISION_WINRT: cached" << s.size() << "VDC properties for mode"
                                 << device_mode;
                    });
            });
        break;
    }
    case Stopping:
        line("- already stopping");
        break;
    case Starting:
    case Streaming:
        line("- already started");
        break;
    case Finishing:
        line("- already finishing");
        break;
    }
}

void RTVisionWorker::stopStream(bool finish)
{
    switch (state) {
    case Idle:
        if (finish) emit finished();
        break;
    case Stopping:
        // A plain stop under way becomes a finishing one, so its callback emits finished().
        if (finish) state = Finishing;
        break;
    case Starting:
    case Streaming: {
        // Copied before the reset, since the cache entry and the capture are still looked up by
        // it. From here on, -1 makes requestSettings(), updateSettings() and verifyPendingWrites()
        // do nothing.
        const int m = currentModeIndex;
        currentModeIndex = -1;
        {
            QMutexLocker lock(&mutex);
            settingsCache.remove(m);
        }
        pendingWrites.clear();
        // Must come before the capture call: the callback runs inside it and tells a finish from a
        // plain stop by this state.
        state = finish ? Finishing : Stopping;
        RT_stopCapture(deviceId, m, [this, m] {
            if (state == Finishing) {
                qDebug() << "VISION_WINRT: finished camera stream" << m;
                state = Idle;
                emit finished();
            } else {
                qDebug() << "VISION_WINRT: stopped camera stream" << m;
                state = Idle;
            }
        });
        break;
    }
    case Finishing:
        break;
    }
}

void RTVisionWorker::stopMode(int device_mode)
{
    // A late stop for another mode is ignored, so it cannot end the stream that has replaced it.
    if (device_mode == currentModeIndex) stopStream(false);
}

void RTVisionWorker::accepted(void* ref)
{
    // startMode() zeroes the count while frames of an earlier stream may still be held, so their
    // late return must not take it below zero.
    if (framesInFlight > 0) --framesInFlight;
    RT_releaseFrameRef(ref);
}

void RTVisionWorker::requestSettings()
{
    if (currentModeIndex == -1) return;
    RT_getStreamSettings(deviceId, currentModeIndex,
        [this](const VisionCameraSettings& settings) { emit cameraSettings(settings); });
}

void RTVisionWorker::updateSettings(VisionCameraSettings settings)
{
    if (currentModeIndex == -1) return;
    RT_setStreamSettings(deviceId, currentModeIndex, settings, {});
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        // An entry without "value" is written but not read back. A new write to the same key
        // replaces the pending one, so its countdown starts again and it may be rewritten once
        // more.
        if (it->contains(QStringLiteral("value")))
            pendingWrites.insert(
                it.key(), { it->value(QStringLiteral("value")).toDouble(), ReadBackFrames, false });
    }
}

void RTVisionWorker::setPollingInterval(int) { }

void RTVisionWorker::frameChanged(
    int mode, uint, QString format, QSize size, VisionPlaneList planes, void* ref)
{
    // Frames queued before a stop can still arrive after it; they are given back here without
    // being counted.
    if (state != Starting && state != Streaming) {
        RT_releaseFrameRef(ref);
        return;
    }
    verifyPendingWrites();
    // With a limit of 2, a third frame is dropped until accepted() gives back one of the first
    // two.
    if (framesInFlight >= maxFramesInFlight) {
        ++droppedFrames;
        RT_releaseFrameRef(ref);
        return;
    }
    ++framesInFlight;
    const quint32 code = pixelFormatCode(format);
    auto* data = new VisionFrameData(size, VisionPlaneList(planes), ref);
    // Nothing is converted until a caller asks. The captured planes can point into the frame's
    // memory, so the converters depend on the reference still being held.
    data->toImage = [code, planes, size](VisionFrameData*) { return toPicture(code, planes, size); };
    data->toMat = [code, planes, size](VisionFrameData*) { return toMatrix(code, planes, size); };
    emit frameReady(mode, VisionFrame(data));
}

void RTVisionWorker::verifyPendingWrites()
{
    if (pendingWrites.isEmpty() || currentModeIndex == -1) return;
    bool due = false;
    for (PendingWrite& w : pendingWrites) {
        // A write starts at 2: the first frame takes it to 1 and the second to 0, which makes the
        // read due. Frames that are then dropped count too, as this runs before the in-flight
        // limit.
        if (--w.countdown <= 0) due = true;
    }
    if (!due) return;
    RT_getStreamSettings(deviceId, currentModeIndex, [this](const VisionCameraSettings& reported) {
        VisionCameraSettings rewrite;
        for (auto it = pendingWrites.begin(); it != pendingWrites.end();) {
            PendingWrite& w = it.value();
            if (w.countdown >= 1) {
                ++it;
                continue;
            }
            const double x = reported.value(it.key()).value(QStringLiteral("value"), 0.0).toDouble();
            // For a wanted 50, a reported 50.4 counts as taken and 50.5 does not. A control
            // missing from the report is compared as 0.0.
            if (qAbs(x - w.wanted) < WriteTolerance) {
                it = pendingWrites.erase(it);
            } else if (!w.rewritten) {
                qDebug().noquote() << "VISION_WINRT:" << it.key() << "wanted" << w.wanted << "camera reports"
                                   << x << "- rewriting";
                rewrite[it.key()][QStringLiteral("value")] = w.wanted;
                // Gives the camera two more frames before the second and last check; a write that
                // fails that one is logged and given up.
                w.countdown = ReadBackFrames;
                w.rewritten = true;
                ++it;
            } else {
                qDebug().noquote() << "VISION_WINRT:" << it.key() << "still" << x << "after rewrite, wanted"
                                   << w.wanted;
                it = pendingWrites.erase(it);
            }
        }
        // Written directly and not through updateSettings(), which would enter the writes anew
        // with rewritten cleared, so a camera that refuses a value would be written to again and
        // again.
        if (!rewrite.isEmpty()) RT_setStreamSettings(deviceId, currentModeIndex, rewrite, {});
    });
}
