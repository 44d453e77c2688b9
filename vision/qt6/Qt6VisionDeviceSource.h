#pragma once

#include "vision/VisionDeviceSource.h"

#include <QMap>

class QThread;
class Qt6CameraList;
class Qt6VisionWorker;

// The cameras Qt Multimedia reports (type "Qt6"): one worker and device per
// camera id for the source's life; a camera that disappears keeps them,
// marked unavailable. All its workers run on one thread of the source.
class Qt6VisionDeviceSource : public VisionDeviceSource
{
    Q_OBJECT
public:
    // Over Qt's list of video inputs.
    Qt6VisionDeviceSource();
    // Over the given list (taken over).
    explicit Qt6VisionDeviceSource(Qt6CameraList* cameras);
    // Devices still held elsewhere must go before the source does.
    ~Qt6VisionDeviceSource() override;

    QString type() const override;
    void refresh() override;

    void updateDevices(bool notifyOnChange, bool force);
    QThread* workerThread() const { return thread; }

private slots:
    void inputsChanged();

private:
    VisionDevice* deviceOf(const QString& id) const;

    Qt6CameraList* cameras = nullptr; // owned (child)
    QThread* thread = nullptr;
    QMap<QString, Qt6VisionWorker*> workers; // not owned
};
