#pragma once

#include "vision/VisionDeviceSource.h"
#include "vision/http/HttpCameraDef.h"

#include <QMap>

class HTTPVisionWorker;
class QThread;

// The HTTP cameras the program was given; all their workers run on one
// thread of the source.
class HTTPVisionDeviceSource : public VisionDeviceSource
{
    Q_OBJECT
public:
    explicit HTTPVisionDeviceSource(QObject* parent = nullptr);
    // Devices still held elsewhere must go before the source does.
    ~HTTPVisionDeviceSource() override;

    QString type() const override;
    // Publishes the display names of all its cameras.
    void refresh() override;

    // Makes the camera's worker and device; the camera is published with the
    // next refresh.
    std::shared_ptr<VisionDevice> addCamera(const HttpCameraDef& camera);

    QThread* workerThread() const { return thread; }

private:
    void setAvailable(const QString& id, bool available);

    QThread* thread = nullptr;
    QMap<QString, HTTPVisionWorker*> workers; // not owned
};
