#pragma once

#include "vision/rt/RTCaptureSession.h"
#include "vision/rt/RTDeviceController.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class V4l2CameraControl;
class V4l2Device;

// A video node opened for capture: its formats from the format, frame size
// and frame interval lists, mmap streaming read on a thread of its own, and
// its controls.
class V4l2CaptureSession : public RTCaptureSession, public RTDeviceController
{
public:
    // Throws RTError when the node cannot be opened.
    V4l2CaptureSession(const RTSourceInfo& source, bool exclusive);
    ~V4l2CaptureSession() override;

    QString sourceDeviceId() override { return source.deviceId; }
    QList<RTFormat> supportedFormats() override;
    void setFormat(int index) override;
    bool createReader() override { return true; }
    void setFrameArrived(std::function<void()> handler) override;
    void startReader() override;
    // Returns once no frame handler runs any more.
    void stopReader() override;
    void closeReader() override { }
    std::optional<RTFrame> tryAcquireLatestFrame() override;
    RTDeviceController* controller() override { return this; }
    void setFailedHandler(std::function<void(QString)> handler) override;

    RTCameraControl* control(const QString& key) override;

private:
    struct Interval
    {
        quint32 numerator = 0;
        quint32 denominator = 1;
    };
    struct Choice
    {
        quint32 fourcc = 0;
        Interval interval;
    };

    void read();
    void enumerate();

    RTSourceInfo source;
    std::shared_ptr<V4l2Device> device;
    bool enumerated = false;
    QList<RTFormat> formats;
    QList<Choice> choices;
    RTFormat current;
    int bytesPerLine = 0;

    std::thread reader;
    int wakeFd = -1;
    std::atomic<bool> stopping { false };
    std::mutex handlerMutex; // held while the frame handler runs
    std::function<void()> frameArrived;
    std::function<void(QString)> failed;
    std::mutex controlsMutex;
    std::map<QString, std::unique_ptr<V4l2CameraControl>> controls;
};
