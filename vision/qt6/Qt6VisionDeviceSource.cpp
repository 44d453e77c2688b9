/*
 * Keeps a lasting set of camera workers and devices in step with the list of video inputs.
 * Construction, refresh and the list's change signal all lead to updateDevices, which adds new
 * cameras, flips the availability of known ones and publishes the names of those available.
 * Entries are matched by camera id and are not removed before the source is destroyed.
 */
#include "vision/qt6/Qt6VisionDeviceSource.h"

#include "vision/VisionDevice.h"
#include "vision/VisionSourceThread.h"
#include "vision/qt6/Qt6CameraList.h"
#include "vision/qt6/Qt6MediaCameraList.h"
#include "vision/qt6/Qt6VisionWorker.h"

#include <QSet>
#include <QThread>

#include <algorithm>

Qt6VisionDeviceSource::Qt6VisionDeviceSource()
    : Qt6VisionDeviceSource(new Qt6MediaCameraList)
{
}

Qt6VisionDeviceSource::Qt6VisionDeviceSource(Qt6CameraList* list)
    : cameras(list)
    , thread(new QThread)
{
    cameras->setParent(this);
    thread->setObjectName(QStringLiteral("Qt cameras"));
    thread->start(QThread::InheritPriority);
    // With both flags false the first fill publishes nothing; it runs before the connection below
    // is made.
    updateDevices(false, false);
    connect(cameras, &Qt6CameraList::videoInputsChanged, this, &Qt6VisionDeviceSource::inputsChanged);
}

Qt6VisionDeviceSource::~Qt6VisionDeviceSource()
{
    // The devices are let go while the thread still runs; only then is the thread finished.
    workers.clear();
    devices.clear();
    finishSourceThread(thread);
    thread = nullptr;
}

QString Qt6VisionDeviceSource::type() const
{
    return QStringLiteral("Qt6");
}

void Qt6VisionDeviceSource::refresh()
{
    updateDevices(false, true);
}

void Qt6VisionDeviceSource::inputsChanged()
{
    updateDevices(true, false);
}

VisionDevice* Qt6VisionDeviceSource::deviceOf(const QString& id) const
{
    for (const std::shared_ptr<VisionDevice>& device : devices) {
        if (device->id == id) return device.get();
    }
    return nullptr;
}

void Qt6VisionDeviceSource::updateDevices(bool notifyOnChange, bool force)
{
    // Starts with every known id and loses those still listed. With a and b known and b and c
    // listed, c is created and a is left over as gone.
    QSet<QString> unseen(workers.keyBegin(), workers.keyEnd());
    bool changed = false;
    for (const Qt6CameraEntry& camera : cameras->videoInputs()) {
        Qt6VisionWorker* worker = workers.value(camera.id);
        if (!worker) {
            worker = new Qt6VisionWorker(camera);
            workers.insert(camera.id, worker);
            auto device = std::make_shared<VisionDevice>(worker, thread);
            device->id = camera.id;
            device->name = camera.description;
            devices.append(device);
            changed = true;
        } else if (!worker->available) {
            worker->available = true;
            changed = true;
            if (VisionDevice* device = deviceOf(camera.id)) emit device->availableChanged(true);
        }
        unseen.remove(camera.id);
    }
    QStringList gone(unseen.cbegin(), unseen.cend());
    // A QSet has no fixed order; sorting makes the signals below come in the order of the ids.
    std::sort(gone.begin(), gone.end());
    for (const QString& id : std::as_const(gone)) {
        Qt6VisionWorker* worker = workers.value(id);
        // Cameras that went earlier turn up here on each pass, so only the step from available to
        // unavailable counts as a change.
        if (worker && worker->available) {
            worker->available = false;
            changed = true;
            if (VisionDevice* device = deviceOf(id)) emit device->availableChanged(false);
        }
    }
    if ((changed && notifyOnChange) || force) {
        QStringList list;
        for (const std::shared_ptr<VisionDevice>& device : devices) {
            auto* worker = qobject_cast<Qt6VisionWorker*>(device->worker);
            if (worker && worker->available) list << device->name;
        }
        publish(list);
    }
}
