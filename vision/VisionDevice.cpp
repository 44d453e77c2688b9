#include "vision/VisionDevice.h"

#include "vision/VisionMetaTypes.h"
#include "vision/VisionWorker.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace {

void acceptFrame(const std::shared_ptr<VisionDevice::AcceptHandle>& handle, VisionFrameData* data)
{
    // Under the handle's mutex the check and the clearing of ref are one
    // step: two holders letting go at once still accept once.
    QMutexLocker lock(&handle->mutex);
    if (!data->ref) {
        qDebug() << "  workerFrameReady accept_fn: already accepted";
        return;
    }
    if (VisionWorker* worker = handle->worker) {
        void* ref = data->ref;
        QMetaObject::invokeMethod(
            worker, [worker, ref] { worker->accepted(ref); }, Qt::QueuedConnection);
    }
    data->ref = nullptr;
}

} // namespace

VisionDevice::VisionDevice(VisionWorker* deviceWorker, QThread* workerThread)
    : thread(workerThread)
    , worker(deviceWorker)
    , acceptHandle(std::make_shared<AcceptHandle>())
{
    registerVisionMetaTypes();
    acceptHandle->worker = worker;
    if (thread) connect(thread, &QThread::finished, this, &VisionDevice::threadFinished);
}

VisionDevice::~VisionDevice()
{
    qDebug().noquote() << "VISION: device destroyed — id=" << id << "name=" << name << this;
    if (worker) {
        {
            QMutexLocker lock(&acceptHandle->mutex);
            acceptHandle->worker = nullptr;
        }
        QMetaObject::invokeMethod(worker, &VisionWorker::destroy, Qt::QueuedConnection);
    }
}

void VisionDevice::setState(int newState)
{
    state = newState;
}

void VisionDevice::Start(std::function<void(ModeList*)> callback)
{
    switch (state) {
    case Stopped:
        setState(Starting);
        if (callback) startCallbacks.push_back(std::move(callback));
        if (thread) worker->moveToThread(thread);
        connect(worker, &VisionWorker::started, this, &VisionDevice::workerStarted, Qt::UniqueConnection);
        connect(worker, &VisionWorker::finished, this, &VisionDevice::workerFinished, Qt::UniqueConnection);
        connect(
            worker, &VisionWorker::frameReady, this, &VisionDevice::workerFrameReady, Qt::UniqueConnection);
        connect(worker, &VisionWorker::cameraSettings, this, &VisionDevice::workerCameraSettings,
            Qt::UniqueConnection);
        QMetaObject::invokeMethod(worker, &VisionWorker::start, Qt::QueuedConnection);
        emit stateChanged(state);
        break;
    case Stopping:
        // Kept even when empty: the device starts again once the stop is done.
        startCallbacks.push_back(callback ? std::move(callback) : [](ModeList*) {});
        break;
    case Starting:
        if (callback) startCallbacks.push_back(std::move(callback));
        break;
    case Started:
        if (callback) callback(modes);
        break;
    }
}

void VisionDevice::Stop(std::function<void()> callback)
{
    switch (state) {
    case Stopped:
        if (callback) callback();
        break;
    case Stopping:
        if (callback) stopCallbacks.push_back(std::move(callback));
        break;
    case Starting:
        // Kept even when empty: the device stops as soon as the start is done.
        stopCallbacks.push_back(callback ? std::move(callback) : [] {});
        // Should the worker give this start up, its callbacks are void; a
        // Start made after this Stop still counts.
        cancelledStarts = startCallbacks.size();
        QMetaObject::invokeMethod(worker, &VisionWorker::cancelStart, Qt::QueuedConnection);
        break;
    case Started: {
        qDebug() << "VISION: full stop";
        // onClose is where subscribers remove their streams, so walk a copy.
        const auto all = streams;
        for (const auto& list : all) {
            for (const std::shared_ptr<VisionStream>& stream : list)
                closeStream(stream);
        }
        if (!streams.isEmpty()) qDebug() << "VISION: streams are still active after Stop";
        setState(Stopping);
        if (callback) stopCallbacks.push_back(std::move(callback));
        QMetaObject::invokeMethod(worker, &VisionWorker::stop, Qt::QueuedConnection);
        emit stateChanged(state);
        break;
    }
    }
}

void VisionDevice::closeStream(const std::shared_ptr<VisionStream>& stream)
{
    if (!stream || !stream->onClose) return;
    const std::function<void()> onClose = std::exchange(stream->onClose, {});
    onClose();
}

void VisionDevice::addStream(int deviceMode, const std::shared_ptr<VisionStream>& stream)
{
    if (!stream) return;
    QList<std::shared_ptr<VisionStream>>& list = streams[deviceMode];
    const bool first = list.isEmpty();
    list.append(stream);
    if (first && state == Started) queueStartMode(deviceMode);
}

void VisionDevice::removeStream(int deviceMode, const std::shared_ptr<VisionStream>& stream)
{
    auto it = streams.find(deviceMode);
    if (it == streams.end()) return;
    it->removeAll(stream);
    if (!it->isEmpty()) return;
    streams.erase(it);
    if (state == Started || state == Stopping) {
        VisionWorker* w = worker;
        QMetaObject::invokeMethod(
            w, [w, deviceMode] { w->stopMode(deviceMode); }, Qt::QueuedConnection);
    }
}

void VisionDevice::queueStartMode(int deviceMode)
{
    VisionWorker* w = worker;
    QMetaObject::invokeMethod(
        w, [w, deviceMode] { w->startMode(deviceMode); }, Qt::QueuedConnection);
}

void VisionDevice::requestSettings(std::function<void(VisionCameraSettings)> callback)
{
    if (callback) settingsCallbacks.push_back(std::move(callback));
    QMetaObject::invokeMethod(worker, &VisionWorker::requestSettings, Qt::QueuedConnection);
}

void VisionDevice::updateSettings(const VisionCameraSettings& settings)
{
    VisionWorker* w = worker;
    QMetaObject::invokeMethod(
        w, [w, settings] { w->updateSettings(settings); }, Qt::QueuedConnection);
}

void VisionDevice::setPollingInterval(int msecs)
{
    VisionWorker* w = worker;
    QMetaObject::invokeMethod(
        w, [w, msecs] { w->setPollingInterval(msecs); }, Qt::QueuedConnection);
}

void VisionDevice::workerStarted(ModeList* workerModes)
{
    modes = workerModes;
    qDebug().noquote() << "VISION: device started — id=" << id << "name=" << name << this;
    setState(Started);
    cancelledStarts = 0;
    // Subscriptions made before the worker had started; those the callbacks
    // make start their modes themselves.
    const QList<int> subscribed = streams.keys();
    const auto callbacks = std::exchange(startCallbacks, {});
    for (const auto& callback : callbacks)
        callback(modes);
    emit stateChanged(state);
    if (!stopCallbacks.empty()) {
        Stop({});
        return;
    }
    for (int mode : subscribed) {
        if (streams.contains(mode)) queueStartMode(mode);
    }
}

void VisionDevice::workerFinished()
{
    setState(Stopped);
    streaming = false;
    // A start given up on a Stop does not come back as a restart.
    startCallbacks.erase(startCallbacks.begin(),
        startCallbacks.begin() + std::ptrdiff_t(std::min(cancelledStarts, startCallbacks.size())));
    cancelledStarts = 0;
    QObject::disconnect(worker, nullptr, nullptr, nullptr);
    const QPointer<VisionDevice> guard(this);
    const auto callbacks = std::exchange(stopCallbacks, {});
    for (const auto& callback : callbacks)
        callback();
    if (!guard) return;
    emit stateChanged(state);
    if (guard && !startCallbacks.empty()) Start({});
}

void VisionDevice::workerCameraSettings(VisionCameraSettings settings)
{
    const auto callbacks = std::exchange(settingsCallbacks, {});
    for (const auto& callback : callbacks)
        callback(settings);
}

void VisionDevice::workerFrameReady(int device_mode, VisionFrame frame)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    auto it = streams.constFind(device_mode);
    if (it == streams.cend()) {
        VisionWorker* w = worker;
        void* ref = frame.data->ref;
        QMetaObject::invokeMethod(
            w, [w, ref] { w->accepted(ref); }, Qt::QueuedConnection);
        return;
    }
    const QList<std::shared_ptr<VisionStream>> list = *it;
    frame.data->acceptFn = [handle = acceptHandle](VisionFrameData* data) { acceptFrame(handle, data); };
    for (const std::shared_ptr<VisionStream>& stream : list) {
        if (!stream || stream->paused || stream->skipFrames > 0) continue;
        if (stream->intervalMs > 0 && now <= stream->nextDueMs) continue;
        if (stream->onFrame) stream->onFrame(frame);
        if (stream->intervalMs > 0) stream->nextDueMs = now + stream->intervalMs;
    }
    for (const std::shared_ptr<VisionStream>& stream : list) {
        if (!stream || stream->paused) continue;
        if (stream->skipFrames != 0) {
            --stream->skipFrames;
        } else if (stream->framesLeft > 0 && --stream->framesLeft == 0) {
            closeStream(stream);
        }
    }
}

void VisionDevice::threadFinished()
{
    qDebug() << "VISION: thread finished" << QThread::currentThreadId();
}
