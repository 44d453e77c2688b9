#pragma once

#include "vision/VisionWorker.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QVariantMap>

#include <atomic>

// The worker of one camera of the platform camera layer: reports its modes,
// streams one mode at a time, hands out frames with lazy picture and matrix
// converters, and reads a written control back two frames later, writing it
// once more when the camera did not take it.
class RTVisionWorker : public VisionWorker
{
    Q_OBJECT
public:
    enum State
    {
        Idle = 0,
        Stopping = 1,
        Starting = 2,
        Streaming = 3,
        Finishing = 4
    };

    struct PendingWrite
    {
        double wanted = 0.0;
        int countdown = 0;
        bool rewritten = false;
    };

    explicit RTVisionWorker(const QVariantMap& deviceRecord, QObject* parent = nullptr);
    ~RTVisionWorker() override;

    bool isAvailable() const override { return available; }
    int currentMode() const override { return currentModeIndex; }
    VisionCameraSettings modeSettings(int mode) const override;

    int workerState() const { return state; }
    int droppedFrameCount() const { return droppedFrames; }
    QHash<QString, PendingWrite> pendingWriteList() const { return pendingWrites; }

    // Written by the source on the GUI thread.
    std::atomic<bool> available { true };
    QString deviceId;
    QString deviceName;
    QVariantMap deviceRecord;

public slots:
    void frameChanged(int mode, uint frame_id, QString format, QSize size, VisionPlaneList planes, void* ref);
    void startMode(int device_mode) override;
    void stopStream(bool finish = false);
    void stopMode(int device_mode) override;
    void accepted(void* ref) override;
    void requestSettings() override;
    void updateSettings(VisionCameraSettings settings) override;
    void setPollingInterval(int msecs) override;

private slots:
    void start() override;
    void cancelStart() override;
    void stop() override;

private:
    void emit_modes();
    void verifyPendingWrites();

    int state = Idle;
    int droppedFrames = 0;
    ModeList modes;
    mutable QMutex mutex;
    QMap<int, VisionCameraSettings> settingsCache; // under mutex
    QHash<QString, PendingWrite> pendingWrites;
    int currentModeIndex = -1;
};
