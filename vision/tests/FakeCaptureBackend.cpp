/*
 * Plays the camera layer from memory: tests register cameras, sessions hand out frames pushed into
 * them, and watchers announce plugging and unplugging. open() gives each session a copy of a
 * camera's description, and arrive() runs the session's handler on the caller's thread, where the
 * handler may fetch the frame. Sessions and watchers keep a raw pointer to the backend and enter
 * themselves in it, so the backend must outlive them.
 */
#include "FakeCaptureBackend.h"

#include "vision/rt/RTError.h"
#include "vision/rt/V4l2Formats.h"

#include <algorithm>

RTControlCapabilities FakeCameraControl::capabilities()
{
    if (throwOnRead) throw RTError(0x80070005u, QStringLiteral("access denied"));
    return caps;
}

bool FakeCameraControl::tryGetValue(double& v)
{
    v = stuckAt ? *stuckAt : value;
    return true;
}

bool FakeCameraControl::trySetValue(double v)
{
    // Logged before the refusal, so refused writes show up in valueWrites too while value stays
    // unchanged.
    valueWrites << v;
    if (refuseValue) return false;
    value = v;
    return true;
}

bool FakeCameraControl::tryGetAuto(bool& on)
{
    on = autoOn;
    return true;
}

bool FakeCameraControl::trySetAuto(bool on)
{
    autoWrites << on;
    autoOn = on;
    return true;
}

FakeFrameBuffer::FakeFrameBuffer(std::vector<uchar> frameBytes, std::shared_ptr<std::atomic<int>> closeCount)
    : bytes(std::move(frameBytes))
    , closes(std::move(closeCount))
{
}

void FakeFrameBuffer::close()
{
    // Repeated closes of one buffer count once, so a shared counter gives the number of buffers
    // handed back.
    if (closed) return;
    closed = true;
    if (closes) ++*closes;
}

FakeCaptureSession::FakeCaptureSession(
    FakeCaptureBackend* owner, QString id, FakeCamera cam, bool exclusiveControl)
    : backend(owner)
    , deviceId(std::move(id))
    , camera(std::move(cam))
    , exclusive(exclusiveControl)
{
    QMutexLocker lock(&backend->mutex);
    backend->sessions.push_back(this);
    ++backend->sessionsMade;
}

FakeCaptureSession::~FakeCaptureSession()
{
    QMutexLocker lock(&backend->mutex);
    backend->sessions.erase(
        std::remove(backend->sessions.begin(), backend->sessions.end(), this), backend->sessions.end());
}

void FakeCaptureSession::setFormat(int index)
{
    format = index;
}

void FakeCaptureSession::setFrameArrived(std::function<void()> h)
{
    QMutexLocker lock(&mutex);
    handler = std::move(h);
}

void FakeCaptureSession::startReader()
{
    reading = true;
}

void FakeCaptureSession::stopReader()
{
    reading = false;
    stopped = true;
}

// Takes no lock, because a handler calls it from inside arrive(), which holds the non-recursive
// mutex; locking again would deadlock. The exchange leaves pending empty, so a second call gets
// nothing.
std::optional<RTFrame> FakeCaptureSession::tryAcquireLatestFrame()
{
    return std::exchange(pending, std::nullopt);
}

void FakeCaptureSession::arrive(std::optional<RTFrame> frame)
{
    // The lock is held through the handler, so setFrameArrived() from another thread returns only
    // after a running handler has finished.
    QMutexLocker lock(&mutex);
    pending = std::move(frame);
    if (handler && reading) handler();
    // A frame that the handler did not take, or that came while not reading, is dropped here.
    pending.reset();
}

RTCameraControl* FakeCaptureSession::control(const QString& key)
{
    if (key == camera.failingLookup) throw RTError(0x80004005u, QStringLiteral("unspecified failure"));
    auto it = camera.controls.find(key);
    return it == camera.controls.end() ? nullptr : it->second.get();
}

FakeDeviceWatcher::~FakeDeviceWatcher()
{
    // A newer watcher may have registered since; its entry must stay.
    if (backend->watcher == this) backend->watcher = nullptr;
}

void FakeDeviceWatcher::start()
{
    running = true;
    backend->watcher = this;
    // The list is copied under the lock and announced without it, so that a callback may call
    // findAllSourceGroups() or open(), which lock the same mutex.
    QList<RTSourceGroup> present;
    {
        QMutexLocker lock(&backend->mutex);
        present = backend->groups;
    }
    for (const RTSourceGroup& group : present) {
        if (!group.isEmpty() && added) added(group.first().deviceId);
    }
    if (enumerationCompleted) enumerationCompleted();
}

void FakeDeviceWatcher::stop()
{
    running = false;
}

QList<RTSourceGroup> FakeCaptureBackend::findAllSourceGroups()
{
    QMutexLocker lock(&mutex);
    return groups;
}

std::unique_ptr<RTCaptureSession> FakeCaptureBackend::open(
    const RTSourceGroup&, const RTSourceInfo& source, bool exclusive)
{
    // The copy shares its controls through shared_ptr, so a test that changes a control also
    // affects open sessions, while later format changes do not reach them.
    FakeCamera camera;
    {
        QMutexLocker lock(&mutex);
        auto it = cameras.find(source.deviceId);
        if (it == cameras.end()) throw RTError(0x80070002u, QStringLiteral("no such camera"));
        camera = it->second;
    }
    return std::make_unique<FakeCaptureSession>(this, source.deviceId, camera, exclusive);
}

std::unique_ptr<RTDeviceWatcher> FakeCaptureBackend::createWatcher()
{
    return std::make_unique<FakeDeviceWatcher>(this);
}

void FakeCaptureBackend::addCamera(const QString& id, const QString& name, const QList<RTFormat>& formats)
{
    QMutexLocker lock(&mutex);
    groups << RTSourceGroup { RTSourceInfo { id + QStringLiteral("#source"), id, name } };
    cameras[id].formats = formats;
}

void FakeCaptureBackend::removeCamera(const QString& id)
{
    QMutexLocker lock(&mutex);
    // The entry in cameras stays, so open() still works with a source found before the removal.
    groups.removeIf([&id](const RTSourceGroup& g) { return !g.isEmpty() && g.first().deviceId == id; });
}

void FakeCaptureBackend::plug(const QString& id, const QString& name, const QList<RTFormat>& formats)
{
    addCamera(id, name, formats);
    if (watcher && watcher->running && watcher->added) watcher->added(id);
}

void FakeCaptureBackend::unplug(const QString& id)
{
    removeCamera(id);
    if (watcher && watcher->running && watcher->removed) watcher->removed(id);
}

FakeCaptureSession* FakeCaptureBackend::streaming(const QString& id) const
{
    QMutexLocker lock(&mutex);
    for (FakeCaptureSession* s : sessions) {
        if (s->deviceId == id && s->reading) return s;
    }
    return nullptr;
}

RTFrame FakeCaptureBackend::frame(
    const RTFormat& format, uchar fill, std::shared_ptr<std::atomic<int>> closes)
{
    RTFrame f;
    f.format = format;
    const int w = int(format.width);
    const int h = int(format.height);
    // Bytes per line for a width of 16: 32 for YUY2 and UYVY, 64 for BGRA, 16 for the rest, NV12
    // included. At height 12, NV12 then takes 16 * 12 * 3 / 2 = 288 bytes, its half-height colour
    // plane included.
    const int bpl = format.subtype == QLatin1String("YUY2") || format.subtype == QLatin1String("UYVY") ? 2 * w
        : format.subtype == QLatin1String("BGRA")                                                      ? 4 * w
                                                                                                       : w;
    f.planes = V4l2Formats::planesOf(format.subtype, w, h, bpl);
    const std::size_t bytes
        = format.subtype == QLatin1String("NV12") ? std::size_t(bpl) * h * 3 / 2 : std::size_t(bpl) * h;
    f.buffer = std::make_shared<FakeFrameBuffer>(std::vector<uchar>(bytes, fill), std::move(closes));
    return f;
}

RTFormat fakeFormat(const char* subtype, quint32 width, quint32 height, quint32 num, quint32 den)
{
    RTFormat f;
    f.subtype = QString::fromLatin1(subtype);
    f.width = width;
    f.height = height;
    f.frameRateNumerator = num;
    f.frameRateDenominator = den;
    return f;
}
