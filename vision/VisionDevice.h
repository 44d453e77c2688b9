#pragma once

#include "vision/ModeList.h"
#include "vision/VisionCameraSettings.h"
#include "vision/VisionFrame.h"
#include "vision/VisionStream.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QThread;
class VisionWorker;

// The GUI-side handle of one camera. It owns its worker, starts and stops it
// with completion callbacks (a stop during a start and a start during a stop
// are kept and carried out), hands frames to per-mode subscriber streams and
// hands every frame it receives back to the worker exactly once.
class VisionDevice : public QObject
{
    Q_OBJECT
public:
    // Shared by the device and the accept function of every frame it handed
    // out; worker is cleared when the device goes, so frames released later
    // reach no worker.
    struct AcceptHandle
    {
        QMutex mutex;
        VisionWorker* worker = nullptr;
    };

    enum State
    {
        Stopped = 0,
        Stopping = 1,
        Starting = 2,
        Started = 3
    };

    VisionDevice(VisionWorker* worker, QThread* thread);
    ~VisionDevice() override;

    void Start(std::function<void(ModeList*)> callback);
    void Stop(std::function<void()> callback);

    // Subscribing: the first stream of a device mode starts that mode on the
    // started worker (or when it has started), the last one removed stops it.
    void addStream(int deviceMode, const std::shared_ptr<VisionStream>& stream);
    void removeStream(int deviceMode, const std::shared_ptr<VisionStream>& stream);
    // callback gets the worker's next cameraSettings report.
    void requestSettings(std::function<void(VisionCameraSettings)> callback);
    void updateSettings(const VisionCameraSettings& settings);
    void setPollingInterval(int msecs);

    int currentState() const { return state; }
    VisionWorker* deviceWorker() const { return worker; }
    ModeList* modeList() const { return modes; }

    QThread* thread = nullptr;
    VisionWorker* worker = nullptr;
    qint32 state = Stopped;
    std::vector<std::function<void(ModeList*)>> startCallbacks;
    std::vector<std::function<void(VisionCameraSettings)>> settingsCallbacks;
    std::vector<std::function<void()>> stopCallbacks;
    QMap<int, QList<std::shared_ptr<VisionStream>>> streams;
    ModeList* modes = nullptr;
    std::shared_ptr<AcceptHandle> acceptHandle;
    bool streaming = false;
    QString id;
    QString name;

signals:
    void availableChanged(bool available);
    void stateChanged(int status);
    void streamingChanged(bool streaming);

public slots:
    void workerStarted(ModeList* modes);
    void workerCameraSettings(VisionCameraSettings settings);
    void workerFrameReady(int device_mode, VisionFrame frame);
    void workerFinished();
    void threadFinished();

private:
    // Start callbacks of a start that a Stop asked the worker to give up.
    std::size_t cancelledStarts = 0;

    void setState(int newState);
    void queueStartMode(int deviceMode);
    void closeStream(const std::shared_ptr<VisionStream>& stream);
};
