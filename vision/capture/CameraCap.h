#pragma once

#include "vision/VisionCameraSettings.h"
#include "vision/VisionSourceList.h"
#include "vision/capture/TaskQueue.h"

#include <QImage>
#include <QObject>
#include <QString>

class QEvent;

// The application-wide camera capture front end, made before main() and
// destroyed at exit (theCameraCap). It registers the camera records with the
// meta-type system, owns the camera sources and a task queue, and declares
// the signals through which captured pictures, errors, settings and device
// list changes are announced.
class CameraCap : public QObject
{
    Q_OBJECT
public:
    CameraCap();
    ~CameraCap() override;

    VisionSourceList& sourceList() { return sources; }
    TaskQueue& taskQueue() { return tasks; }

signals:
    void readyForCapture(bool ready);
    void processCapturedImage(int requestId, QImage img);
    void imageSaved(int id, QString filename);
    void displayCaptureError(QString errorString);
    void settingsUpdate(QString cameraId, VisionCameraSettings settings);
    void deviceListChanged();

private slots:
    bool event(QEvent* ev) override;
    void devicesChanged();

private:
    // Destroyed in reverse: the task queue (which waits for a running job)
    // before the sources.
    VisionSourceList sources;
    TaskQueue tasks;
};

// Both live from static initialisation to the exit-time destruction of
// statics and belong to the GUI thread.
extern CameraCap theCameraCap;
extern TaskQueue CameraTaskQueue;
