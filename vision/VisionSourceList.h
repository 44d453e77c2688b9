#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

class VisionDeviceSource;

// Owns the camera sources and turns a burst of their device changes into one
// deviceChange, debounceMs after the last of them.
class VisionSourceList : public QObject
{
    Q_OBJECT
public:
    explicit VisionSourceList(QObject* parent = nullptr);
    ~VisionSourceList() override;

    // Takes ownership.
    void addSource(VisionDeviceSource* source);

    QTimer timer;
    QList<VisionDeviceSource*> sources;
    qint32 debounceMs = 100;

signals:
    void deviceChange();

private:
    void restartTimer();
};
