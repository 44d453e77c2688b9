/*
 * Streams one camera through a QCamera, a capture session and a video sink. start opens the camera
 * and publishes its formats as modes, startMode builds the rest of the chain and activates it, and
 * each new sink frame is sent on with the active format index. stopMode only pauses the camera,
 * while stop takes the whole chain down.
 */
#include "vision/qt6/Qt6VisionWorker.h"

#include "vision/qt6/Qt6CameraControls.h"
#include "vision/qt6/Qt6PixelFormatNames.h"

#include <QCamera>
#include <QDebug>
#include <QMediaCaptureSession>
#include <QVideoFrameFormat>
#include <QVideoSink>

Qt6VisionWorker::Qt6VisionWorker(const Qt6CameraEntry& entry, QObject* parent)
    : VisionWorker(parent)
    , cameraDevice(entry.device)
{
    maxFramesInFlight = 2;
}

Qt6VisionWorker::~Qt6VisionWorker()
{
    // The sink and session go before the camera they are connected to; deleting a null pointer
    // does nothing.
    delete sink;
    delete session;
    delete camera;
}

void Qt6VisionWorker::start()
{
    qDebug() << "starting camera device";
    if (!camera) camera = new QCamera(cameraDevice);
    const QList<QCameraFormat> formats = cameraDevice.videoFormats();
    const QCameraFormat current = camera->cameraFormat();
    modes.clear();
    for (int i = 0; i < formats.size(); ++i) {
        const QCameraFormat& f = formats.at(i);
        // The mode's number is its position in videoFormats(), which startMode uses to find the
        // format again.
        modes.addMode(
            i, f.resolution(), pixelFormatName(int(f.pixelFormat())), f.maxFrameRate(), f == current);
    }
    modes.publish();
    emit started(&modes);
}

void Qt6VisionWorker::startMode(int index)
{
    // One mode at a time: changing modes takes a stopMode first, otherwise the call is ignored.
    if (activeIndex != -1) return;
    const QList<QCameraFormat> formats = cameraDevice.videoFormats();
    // Before start there is no camera to stream; an index off the list
    // names no format.
    if (!camera || index < 0 || index >= formats.size()) {
        qDebug() << "VISION Qt6: cannot start mode" << index
                 << (camera ? "(no such format)" : "(not started)");
        return;
    }
    const QCameraFormat format = formats.at(index);
    // QDebug writes a pixel format as its enumerator name.
    qDebug() << "VISION Qt6: mode change" << format.resolution() << format.pixelFormat()
             << format.maxFrameRate();
    camera->setCameraFormat(format);
    if (!session) {
        session = new QMediaCaptureSession;
        session->setCamera(camera);
    }
    if (!sink) {
        sink = new QVideoSink;
        session->setVideoSink(sink);
        connect(sink, &QVideoSink::videoFrameChanged, this, &Qt6VisionWorker::frameChanged);
    }
    // Set before the camera is activated, because frameChanged sends this index with each frame.
    activeIndex = index;
    camera->setActive(true);
}

void Qt6VisionWorker::stopMode(int index)
{
    if (activeIndex == -1 || activeIndex != index) return;
    if (camera) camera->setActive(false);
    activeIndex = -1;
}

void Qt6VisionWorker::stop()
{
    qDebug() << "stopping camera device";
    // Passing the active index always matches, and -1 returns at once when nothing streams.
    stopMode(activeIndex);
    delete sink;
    // Nulled so that a later start builds new objects and the destructor does not delete these
    // again.
    sink = nullptr;
    delete session;
    session = nullptr;
    delete camera;
    camera = nullptr;
    emit finished();
}

void Qt6VisionWorker::frameChanged(const QVideoFrame& qframe)
{
    // With a limit of 2, a frame that comes while two are still in flight is counted as dropped
    // and not queued.
    if (framesInFlight >= maxFramesInFlight) {
        ++droppedFrames;
        return;
    }
    ++framesInFlight;
    auto* data = new VisionFrameData;
    data->size = qframe.size();
    // A shared handle to the frame: its pixels are converted only when asked.
    data->toImage = [qframe](VisionFrameData*) { return qframe.toImage(); };
    emit frameReady(activeIndex, VisionFrame(data));
}

void Qt6VisionWorker::requestSettings()
{
    if (!camera) return;
    emit cameraSettings(readQt6CameraControls(*camera));
}

void Qt6VisionWorker::updateSettings(VisionCameraSettings settings)
{
    if (!camera) return;
    applyQt6CameraControls(*camera, settings);
}
