#pragma once

#include "vision/ModeList.h"
#include "vision/VisionCameraSettings.h"
#include "vision/VisionFrame.h"

#include <QObject>

class VisionDevice;

// Talks to one camera on a worker thread of its source. It is driven only
// through queued slot invocations from its VisionDevice and answers with
// signals: every start with started (an empty mode list when the camera
// cannot be listed) or, when it gives the start up, finished; every stop
// with finished. At most maxFramesInFlight frames are out unaccepted; the
// worker drops frames beyond that, so a slow consumer lowers the frame rate
// instead of filling memory.
class VisionWorker : public QObject
{
    Q_OBJECT
public:
    explicit VisionWorker(QObject* parent = nullptr);
    ~VisionWorker() override;

    virtual bool isAvailable() const = 0;
    // The device mode being streamed, -1 when none.
    virtual int currentMode() const = 0;
    // The cached settings of a mode, empty when none.
    virtual VisionCameraSettings modeSettings(int mode) const = 0;

    // Touched only on the worker's thread.
    qint32 framesInFlight = 0;
    qint32 maxFramesInFlight = 2;

signals:
    void started(ModeList* modes);
    void cameraSettings(VisionCameraSettings settings);
    void frameReady(int mode, VisionFrame frame);
    void finished();

public slots:
    // mode is a worker format index as in CameraMode::deviceModes.
    virtual void startMode(int mode) = 0;
    virtual void stopMode(int mode) = 0;
    // A frame was released: one fewer in flight; workers that hold buffers
    // release the one named by ref.
    virtual void accepted(void* ref);
    virtual void requestSettings() = 0;
    virtual void updateSettings(VisionCameraSettings settings) = 0;
    virtual void setPollingInterval(int msecs);

private slots:
    virtual void start() = 0;
    virtual void cancelStart();
    virtual void stop() = 0;
    // Deletes the worker on its own thread.
    virtual void destroy();

private:
    friend class VisionDevice;
};
