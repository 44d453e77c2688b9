/*
 * Keeps one worker and one device per camera id in step with what the platform layer lists. A
 * refresh and a camera change both go through new_devices(), which asks for a full list; the
 * answer comes later to reconcile(), which adds new cameras, flips the availability of those that
 * came back or went, and publishes the names as its two flags say.
 */
#include "vision/rt/RTVisionDeviceSource.h"

#include "vision/VisionDevice.h"
#include "vision/VisionSourceThread.h"
#include "vision/rt/RTVisionAPI.h"
#include "vision/rt/RTVisionWorker.h"

#include <QDebug>
#include <QPointer>
#include <QSet>
#include <QThread>

using namespace RTVisionAPI;

RTVisionDeviceSource::RTVisionDeviceSource(QObject* parent)
    : VisionDeviceSource(parent)
    , thread(new QThread)
{
    thread->setObjectName(QStringLiteral("Cameras"));
    thread->start(QThread::InheritPriority);
    const QPointer<RTVisionDeviceSource> self(this);
    // The watcher calls back on its own thread.
    RT_startDeviceObservers([self](const QString& id, bool present) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, present] {
                if (self) self->groupChanged(id, present);
            },
            Qt::QueuedConnection);
    });
}

RTVisionDeviceSource::~RTVisionDeviceSource()
{
    // Stopped first, so no further camera change is queued while the lists empty. The workers'
    // thread is finished last.
    RT_stopDeviceObservers();
    workers.clear();
    devices.clear();
    finishSourceThread(thread);
    thread = nullptr;
}

QString RTVisionDeviceSource::type() const
{
    return QStringLiteral("WinRT");
}

void RTVisionDeviceSource::refresh()
{
    new_devices(false, true);
}

void RTVisionDeviceSource::groupChanged(QString id, bool active)
{
    qDebug().noquote() << "VISION_WINRT: source group change" << id << (active ? "true" : "false");
    // The id and the flag are only logged: the full list decides what changed, so a repeated event
    // finds nothing new and publishes nothing.
    new_devices(true, false);
}

void RTVisionDeviceSource::new_devices(bool notifyIfChanged, bool notifyAlways)
{
    // The answer is queued and may come after this source is gone; the guarded pointer then drops
    // it.
    const QPointer<RTVisionDeviceSource> self(this);
    RT_enumerateDevices([self, notifyIfChanged, notifyAlways](const QList<QVariantMap>& records) {
        if (self) self->reconcile(records, notifyIfChanged, notifyAlways);
    });
}

VisionDevice* RTVisionDeviceSource::deviceOf(const QString& id) const
{
    for (const std::shared_ptr<VisionDevice>& device : devices) {
        if (device->id == id) return device.get();
    }
    return nullptr;
}

void RTVisionDeviceSource::reconcile(
    const QList<QVariantMap>& records, bool notifyIfChanged, bool notifyAlways)
{
    // Starts with all known ids; listed ones are struck out and the rest have gone. With A and B
    // known and B and C listed, C gets a worker, B is struck out and A becomes unavailable.
    QSet<QString> missing(workers.keyBegin(), workers.keyEnd());
    bool changed = false;
    for (const QVariantMap& record : records) {
        const QString id = record.value(QStringLiteral("id")).toString();
        RTVisionWorker* worker = workers.value(id);
        if (!worker) {
            worker = new RTVisionWorker(record);
            workers.insert(id, worker);
            auto device = std::make_shared<VisionDevice>(worker, thread);
            device->id = id;
            device->name = record.value(QStringLiteral("name")).toString();
            devices.append(device);
            changed = true;
        } else if (!worker->available) {
            worker->available = true;
            if (VisionDevice* device = deviceOf(id)) emit device->availableChanged(true);
            changed = true;
        }
        missing.remove(id);
    }
    for (const QString& id : std::as_const(missing)) {
        RTVisionWorker* worker = workers.value(id);
        if (worker && worker->available) {
            worker->available = false;
            if (VisionDevice* device = deviceOf(id)) emit device->availableChanged(false);
            changed = true;
        }
    }
    // refresh() passes false and true, so it publishes even an unchanged list; groupChanged()
    // passes true and false and publishes only after a change.
    if ((changed && notifyIfChanged) || notifyAlways) publishAvailable();
}

void RTVisionDeviceSource::publishAvailable()
{
    QStringList list;
    for (const std::shared_ptr<VisionDevice>& device : devices) {
        auto* worker = qobject_cast<RTVisionWorker*>(device->worker);
        if (worker && worker->available)
            list << worker->deviceRecord.value(QStringLiteral("name")).toString();
    }
    publish(list);
}
