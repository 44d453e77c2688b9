#include "vision/http/HTTPVisionDeviceSource.h"

#include "vision/VisionDevice.h"
#include "vision/VisionSourceThread.h"
#include "vision/http/HTTPVisionWorker.h"

#include <QPointer>
#include <QThread>

HTTPVisionDeviceSource::HTTPVisionDeviceSource(QObject* parent)
    : VisionDeviceSource(parent)
    , thread(new QThread)
{
    thread->setObjectName(QStringLiteral("HTTP cameras"));
    thread->start(QThread::InheritPriority);
}

HTTPVisionDeviceSource::~HTTPVisionDeviceSource()
{
    workers.clear();
    devices.clear();
    finishSourceThread(thread);
    thread = nullptr;
}

QString HTTPVisionDeviceSource::type() const
{
    return QStringLiteral("HTTP");
}

void HTTPVisionDeviceSource::refresh()
{
    QStringList list;
    for (const std::shared_ptr<VisionDevice>& device : devices) {
        if (auto* worker = qobject_cast<HTTPVisionWorker*>(device->worker)) list << worker->displayName;
    }
    publish(list);
}

std::shared_ptr<VisionDevice> HTTPVisionDeviceSource::addCamera(const HttpCameraDef& camera)
{
    auto* worker = new HTTPVisionWorker(camera);
    const QPointer<HTTPVisionDeviceSource> self(this);
    const QString id = camera.id;
    // Told on the worker's thread; the device is told on ours.
    worker->availabilityCallback = [self, id](bool available) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, available] {
                if (self) self->setAvailable(id, available);
            },
            Qt::QueuedConnection);
    };
    auto device = std::make_shared<VisionDevice>(worker, thread);
    device->id = camera.id;
    device->name = camera.name;
    workers.insert(camera.id, worker);
    devices.append(device);
    return device;
}

void HTTPVisionDeviceSource::setAvailable(const QString& id, bool available)
{
    for (const std::shared_ptr<VisionDevice>& device : devices) {
        if (device->id == id) {
            emit device->availableChanged(available);
            return;
        }
    }
}
