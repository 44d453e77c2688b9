#pragma once

#include "vision/VisionWorker.h"
#include "vision/qt6/Qt6CameraEntry.h"

#include <QVideoFrame>

#include <atomic>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

// The worker of one Qt Multimedia camera: its formats as modes, a capture
// session into a video sink for the chosen format, frames handed out as
// shared QVideoFrame handles (no pixel copied), and four camera controls.
class Qt6VisionWorker : public VisionWorker
{
    Q_OBJECT
public:
    explicit Qt6VisionWorker(const Qt6CameraEntry& camera, QObject* parent = nullptr);
    ~Qt6VisionWorker() override;

    bool isAvailable() const override { return available; }
    int currentMode() const override { return -1; }
    VisionCameraSettings modeSettings(int) const override { return {}; }

    int droppedFrameCount() const { return droppedFrames; }
    int activeFormat() const { return activeIndex; }

    // Written by the source.
    std::atomic<bool> available { true };

public slots:
    void startMode(int device_mode) override;
    void stopMode(int device_mode) override;
    void requestSettings() override;
    void updateSettings(VisionCameraSettings settings) override;

private slots:
    void start() override;
    void stop() override;
    void frameChanged(const QVideoFrame& qframe);

private:
    QCameraDevice cameraDevice;
    QCamera* camera = nullptr;
    QMediaCaptureSession* session = nullptr;
    QVideoSink* sink = nullptr;
    int droppedFrames = 0;
    ModeList modes;
    int activeIndex = -1;
};
