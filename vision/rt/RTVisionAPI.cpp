/*
 * Lists cameras and their modes, runs captures, reads and writes controls and watches for device
 * changes, all over an exchangeable back end. Work is given to CameraTaskQueue as a task and a
 * completion: device listing is enqueued, while modes, start, stop and settings finish before
 * their call returns. A started capture sits in a registry under its camera id and mode, and the
 * stop and settings calls find it by the same pair. Frames travel from the session to the callback
 * with a reference that the receiver has to pass to RT_releaseFrameRef.
 */
#include "vision/rt/RTVisionAPI.h"

#include "vision/capture/CameraCap.h"
#include "vision/rt/RTCameraControl.h"
#include "vision/rt/RTCaptureBackend.h"
#include "vision/rt/RTCaptureSession.h"
#include "vision/rt/RTDeviceController.h"
#include "vision/rt/RTDeviceWatcher.h"
#include "vision/rt/RTError.h"
#include "vision/rt/RTFrameRef.h"
#include "vision/rt/RTStreamEntry.h"
#include "vision/rt/V4l2CaptureBackend.h"

#include <QDebug>
#include <QMap>
#include <QMutex>
#include <QSet>

#include <atomic>

// Defaulted here, where RTCaptureSession is a complete type, as the unique_ptr member needs to
// delete it.
RTStreamEntry::RTStreamEntry() = default;
RTStreamEntry::~RTStreamEntry() = default;

namespace RTVisionAPI {

namespace {

// E_BOUNDS: an index outside its list.
constexpr quint32 OutOfBounds = 0x8000000Bu;

QMutex backendMutex;
std::shared_ptr<RTCaptureBackend> currentBackend;

QMutex registryMutex;
// Camera id, then mode, to at most one entry. The entries are heap objects, freed by
// RT_stopCapture or by RT_setStream when another takes their place.
QMap<QString, QMap<int, RTStreamEntry*>> registry;

QMutex observerMutex;
std::unique_ptr<RTDeviceWatcher> watcher;
// True from the start of observing until the watcher has gone through the cameras present; atomic
// because the handlers run on the watcher's thread.
std::atomic<bool> initialEnumeration { false };

QString hrText(const RTError& e)
{
    return QStringLiteral("hr=0x") + QString::number(e.hr, 16);
}

// The task runs at once, timed and with every error caught; then the
// completion; both before this returns.
void runNow(TaskQueue::Work task, TaskQueue::Completion completion)
{
    CameraTaskQueue.runNow(std::move(task), std::move(completion));
}

// Runs on a thread of the capture layer, so errors end here in the log and do not travel into that
// thread.
void onFrameArrived(RTStreamEntry* entry)
{
    try {
        std::optional<RTFrame> frame = entry->capture->tryAcquireLatestFrame();
        if (!frame) return;
        const int width = int(frame->format.width);
        const int height = int(frame->format.height);
        const QString format = frame->format.subtype;
        // Stays true until a frame has been delivered, since the count rises only at the end; a
        // frame without a picture is logged but not counted.
        const bool first = entry->frameCount == 0;
        if (first) qDebug().noquote() << "VISION_WINRT: frame:" << width << height << format;
        if (!frame->buffer) return;
        uchar* base = frame->buffer->data();
        const int n = int(frame->planes.size());
        VisionPlaneList planes;
        planes.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const RTPlaneDescription& d = frame->planes.at(i);
            // A single plane takes the buffer's whole capacity, which also suits compressed data
            // whose length is not stride times height. With more planes each is computed: an NV12
            // frame of 1280x720 with stride 1280 gives 921600 bytes for the first and 1280 * 360 =
            // 460800 for the second.
            const quint32 size = n == 1 ? frame->buffer->capacity() : quint32(d.stride) * quint32(d.height);
            if (first)
                qDebug().noquote() << "VISION_WINRT: plane:" << i << d.width << d.height << d.stride << size;
            VisionPlane plane;
            plane.width = d.width;
            plane.height = d.height;
            // Points into the frame's own buffer with no copy, so it is valid only until the
            // reference made below is released.
            plane.data = base + d.startIndex;
            plane.bytesPerLine = quint32(d.stride);
            plane.size = size;
            planes.push_back(plane);
        }
        auto* ref = new RTFrameRef { frame->buffer };
        // The callback takes over the reference; with no callback it is released at once, so that
        // the buffer goes back to the capture.
        if (entry->frameCallback)
            entry->frameCallback(entry->frameCount, format, QSize(width, height), std::move(planes), ref);
        else
            RT_releaseFrameRef(ref);
        ++entry->frameCount;
    } catch (const RTError& e) {
        qWarning().noquote() << "VISION_WINRT: frame handler:" << hrText(e) << e.message;
    } catch (...) {
        qWarning() << "VISION_WINRT: frame handler failed";
    }
}

void stopEntry(RTStreamEntry* entry)
{
    // The subscription ends first, so that no new frame is announced while the reader is being
    // stopped and closed.
    entry->capture->setFrameArrived({});
    entry->frameArrivedSubscribed = false;
    entry->capture->stopReader();
    entry->capture->closeReader();
}

} // namespace

const QList<ControlRow>& RT_controlTable()
{
    // The keys serve both as names for the controller and as keys of the settings map; controls
    // are read and written in this order.
    static const QList<ControlRow> table {
        { "contrast", "Contrast" },
        { "brightness", "Brightness" },
        { "exposure", "Exposure" },
        { "whitebalance", "White Balance" },
        { "focus", "Focus" },
        { "pan", "Pan" },
        { "tilt", "Tilt" },
        { "roll", "Roll" },
        { "zoom", "Zoom" },
        { "hue", "Hue" },
        { "backlightcompensation", "Backlight Compensation" },
    };
    return table;
}

void RT_setBackend(std::shared_ptr<RTCaptureBackend> backend)
{
    QMutexLocker lock(&backendMutex);
    currentBackend = std::move(backend);
}

std::shared_ptr<RTCaptureBackend> RT_backend()
{
    // Callers get a shared pointer of their own, so a task under way keeps its back end when
    // RT_setBackend puts in another.
    QMutexLocker lock(&backendMutex);
    if (!currentBackend) currentBackend = std::make_shared<V4l2CaptureBackend>();
    return currentBackend;
}

void RT_resetApartment() { }

// The result points into the caller's list, which must outlive it and stay unchanged. An id that
// is not found gives an empty result, which callers detect by its null group.
FrameSource RT_findFrameSource(const QList<RTSourceGroup>& groups, const QString& id)
{
    for (const RTSourceGroup& group : groups) {
        if (!group.isEmpty() && group.first().deviceId == id) return { &group, &group.first() };
    }
    return {};
}

void RT_enumerateDevices(std::function<void(DeviceList)> done)
{
    // Shared by the task that fills it and the completion that reads it, so it lives as long as
    // either of them needs it.
    auto holder = std::make_shared<DeviceList>();
    CameraTaskQueue.enqueue(
        [holder]() -> void* {
            RT_resetApartment();
            const QList<RTSourceGroup> groups = RT_backend()->findAllSourceGroups();
            QSet<QString> listed;
            for (const RTSourceGroup& group : groups) {
                // Only a group's first source names its device.
                if (group.isEmpty() || listed.contains(group.first().deviceId)) continue;
                holder->append({ { QStringLiteral("id"), group.first().deviceId },
                    { QStringLiteral("name"), group.first().deviceName } });
                // Several groups may start with the same device; the first one supplies the name
                // and later ones are skipped.
                listed.insert(group.first().deviceId);
            }
            return holder.get();
        },
        [holder, done](void*, bool, quint32) {
            if (done) done(*holder);
        });
}

void RT_enumerateModes(const QString& id, std::function<void(ModeRecords)> done)
{
    auto holder = std::make_shared<ModeRecords>();
    runNow(
        [holder, id]() -> void* {
            std::shared_ptr<RTCaptureBackend> backend = RT_backend();
            const QList<RTSourceGroup> groups = backend->findAllSourceGroups();
            const FrameSource found = RT_findFrameSource(groups, id);
            if (!found.group) return holder.get();
            // Opened without exclusive control, as only the formats are read; the session is
            // destroyed when the task returns.
            std::unique_ptr<RTCaptureSession> capture = backend->open(*found.group, *found.source, false);
            const QList<RTFormat> formats = capture->supportedFormats();
            int index = 0;
            for (const RTFormat& f : formats) {
                // MJPG formats are left out of the list but keep their
                // position: startable by index all the same.
                if (f.subtype != QLatin1String("MJPG")) {
                    // A rate of 30000/1001 gives about 29.97; a zero denominator gives 0 instead
                    // of a division by zero.
                    const float fps = f.frameRateDenominator == 0
                        ? 0.0f
                        : float(f.frameRateNumerator) / float(f.frameRateDenominator);
                    // The index counts the skipped formats too: NV12, MJPG, YUY2 yields records 0
                    // and 2, the numbers RT_startCapture expects.
                    holder->append({ { QStringLiteral("index"), index },
                        { QStringLiteral("frameSize"), QSize(int(f.width), int(f.height)) },
                        { QStringLiteral("mediaType"), f.subtype }, { QStringLiteral("fps"), fps } });
                }
                ++index;
            }
            return holder.get();
        },
        [holder, done](void*, bool, quint32) {
            if (done) done(*holder);
        });
}

void RT_startCapture(const QString& id, int mode, FrameCallback onFrame, std::function<void()> done)
{
    runNow(
        [id, mode, onFrame]() -> void* {
            std::shared_ptr<RTCaptureBackend> backend = RT_backend();
            const QList<RTSourceGroup> groups = backend->findAllSourceGroups();
            const FrameSource found = RT_findFrameSource(groups, id);
            // An unknown camera ends the task quietly, as does a source without a reader below.
            // The done callback runs in these cases too and takes no result, so its call alone
            // does not mean that frames will come.
            if (!found.group) return nullptr;
            std::unique_ptr<RTCaptureSession> capture = backend->open(*found.group, *found.source, true);
            capture->setFailedHandler([](const QString& message) {
                qDebug().noquote() << "VISION_WINRT: mediaCapture.Failed:" << message;
            });
            qDebug().noquote() << "VISION_WINRT: selected frame source:" << capture->sourceDeviceId();
            const QList<RTFormat> formats = capture->supportedFormats();
            // The mode is a position in the full format list: with three formats 0 to 2 are valid,
            // and 3 throws before any format is set.
            if (mode < 0 || mode >= formats.size())
                throw RTError(OutOfBounds, QStringLiteral("no format %1").arg(mode));
            const RTFormat& format = formats.at(mode);
            qDebug().noquote() << "VISION_WINRT: selected format:" << format.width << format.height
                               << format.majorType << format.subtype;
            capture->setFormat(mode);
            if (!capture->createReader()) return nullptr;
            auto* entry = new RTStreamEntry;
            entry->capture = std::move(capture);
            entry->frameCallback = onFrame;
            // Registered before the reader starts, so RT_stopCapture can find the stream from its
            // first frame on, and an older stream for the same pair is stopped before this one
            // runs. From here on the registry holds the entry.
            RT_setStream(id, mode, entry);
            // The handler keeps a bare pointer, so the subscription must be ended before the entry
            // is deleted.
            entry->capture->setFrameArrived([entry] { onFrameArrived(entry); });
            entry->frameArrivedSubscribed = true;
            entry->capture->startReader();
            return entry;
        },
        [done](void*, bool failed, quint32 elapsed) {
            qDebug().noquote() << "VISION_WINRT: stream start" << (failed ? "failed" : "success") << elapsed
                               << "ms";
            if (done) done();
        });
}

void RT_stopCapture(const QString& id, int mode, std::function<void()> done)
{
    RTStreamEntry* entry = RT_getStream(id, mode);
    // Stopping a stream that is not registered is no error: it is logged and the caller still gets
    // its completion.
    if (!entry) {
        qDebug().noquote() << "VISION_WINRT: could not find stop stream" << id << mode;
        if (done) done();
        return;
    }
    runNow(
        [entry]() -> void* {
            stopEntry(entry);
            return nullptr;
        },
        [id, mode, entry, done](void*, bool, quint32 elapsed) {
            // Runs even when stopping threw. The entry leaves the registry before it is deleted,
            // so that later lookups cannot return a freed pointer.
            RT_setStream(id, mode, nullptr);
            delete entry;
            qDebug().noquote() << "VISION_WINRT: stream stop took" << elapsed << "ms";
            if (done) done();
        });
}

void RT_getStreamSettings(const QString& id, int mode, std::function<void(VisionCameraSettings)> done)
{
    auto holder = std::make_shared<VisionCameraSettings>();
    runNow(
        [holder, id, mode]() -> void* {
            RTDeviceController* controller = RT_getStreamController(id, mode);
            // Controls exist only while the camera streams in this mode; otherwise the caller
            // receives an empty map.
            if (!controller) return holder.get();
            for (const ControlRow& row : RT_controlTable()) {
                try {
                    RTCameraControl* control = controller->control(QString::fromLatin1(row.key));
                    holder->insert(QString::fromLatin1(row.key),
                        RT_controlSetting(QString::fromLatin1(row.name), control));
                } catch (const RTError& e) {
                    qWarning().noquote() << "[WinRT] RT_getStreamSettings: error" << hrText(e) << e.message;
                    // Reached when the controller fails to hand out a control, as
                    // RT_controlSetting catches its own errors. The rows read so far are still
                    // delivered.
                    break;
                }
            }
            return holder.get();
        },
        [holder, done](void*, bool, quint32) {
            if (done) done(*holder);
        });
}

void RT_setStreamSettings(
    const QString& id, int mode, const VisionCameraSettings& settings, std::function<void()> done)
{
    runNow(
        [id, mode, settings]() -> void* {
            RTDeviceController* controller = RT_getStreamController(id, mode);
            if (!controller) return nullptr;
            for (const ControlRow& row : RT_controlTable()) {
                try {
                    RTCameraControl* control = controller->control(QString::fromLatin1(row.key));
                    RT_controlUpdate(settings, QString::fromLatin1(row.key), control);
                } catch (const RTError& e) {
                    qWarning().noquote() << "[WinRT] RT_setStreamSettings: error" << hrText(e) << e.message;
                    // Gives up on the remaining rows; controls updated before this one keep their
                    // new values.
                    break;
                }
            }
            return nullptr;
        },
        [done](void*, bool, quint32) {
            if (done) done();
        });
}

QVariantMap RT_controlSetting(const QString& displayName, RTCameraControl* control)
{
    QVariantMap record;
    record.insert(QStringLiteral("name"), displayName);
    // A control the camera cannot have still gets a record, with nothing but its name, so the
    // settings map shows the full table.
    if (!control) return record;
    try {
        const RTControlCapabilities caps = control->capabilities();
        record.insert(QStringLiteral("has_value"), caps.supported);
        record.insert(QStringLiteral("has_auto"), caps.autoModeSupported);
        record.insert(QStringLiteral("default"), caps.defaultValue);
        record.insert(QStringLiteral("min"), caps.min);
        record.insert(QStringLiteral("max"), caps.max);
        record.insert(QStringLiteral("step"), caps.step);
        // The current value and auto state are added only when the control has them, so a reader
        // must test for the keys "value" and "auto".
        if (caps.supported) {
            double value = 0.0;
            control->tryGetValue(value);
            record.insert(QStringLiteral("value"), value);
        }
        if (caps.autoModeSupported) {
            bool on = false;
            control->tryGetAuto(on);
            record.insert(QStringLiteral("auto"), on);
        }
    } catch (const RTError& e) {
        // The record is returned with whatever was inserted before the failing call.
        qWarning().noquote() << "[WinRT] RT_controlSetting: failed for" << displayName << hrText(e)
                             << e.message;
    }
    return record;
}

void RT_controlUpdate(const VisionCameraSettings& settings, const QString& key, RTCameraControl* control)
{
    // Settings may be partial: a key that is absent leaves its control untouched.
    if (!control || !settings.contains(key)) return;
    const QVariantMap record = settings.value(key);
    try {
        const RTControlCapabilities caps = control->capabilities();
        if (!caps.supported) return;
        // Auto goes before the value, so a record with auto false and value 40 first switches to
        // manual and then sets 40. A refusal is only logged, and the value is still tried.
        if (record.contains(QStringLiteral("auto")) && caps.autoModeSupported) {
            if (!control->trySetAuto(record.value(QStringLiteral("auto")).toBool()))
                qDebug().noquote() << "[WinRT] RT_controlUpdate:" << key << "TrySetAuto refused by driver";
        }
        if (record.contains(QStringLiteral("value"))) {
            if (!control->trySetValue(record.value(QStringLiteral("value")).toDouble()))
                qDebug().noquote() << "[WinRT] RT_controlUpdate:" << key << "TrySetValue refused by driver";
        }
    } catch (const RTError& e) {
        qWarning().noquote() << "[WinRT] RT_controlUpdate: failed for" << key << hrText(e) << e.message;
    }
}

void RT_startDeviceObservers(std::function<void(QString, bool)> onChange)
{
    // Raised before the watcher starts, as its first reports may come at once from another thread.
    initialEnumeration = true;
    std::unique_ptr<RTDeviceWatcher> made = RT_backend()->createWatcher();
    // Cameras present when the watcher starts are held back: only changes
    // after its first enumeration are reported.
    made->added = [onChange](const QString& id) {
        if (onChange && !initialEnumeration) onChange(id, true);
    };
    made->updated = [onChange](const QString& id) {
        if (onChange && !initialEnumeration) onChange(id, true);
    };
    made->removed = [onChange](const QString& id) {
        if (onChange && !initialEnumeration) onChange(id, false);
    };
    made->enumerationCompleted = [] { initialEnumeration = false; };
    // Declared outside the locked block, so the replaced watcher is destroyed after the mutex has
    // been released.
    std::unique_ptr<RTDeviceWatcher> earlier;
    {
        QMutexLocker lock(&observerMutex);
        earlier = std::exchange(watcher, std::move(made));
        watcher->start();
    }
}

void RT_stopDeviceObservers()
{
    std::unique_ptr<RTDeviceWatcher> stopped;
    {
        QMutexLocker lock(&observerMutex);
        // Taken out under the lock but stopped after it, so a slow stop does not hold the mutex.
        // It also leaves the pointer null, which is how a second call is recognized.
        stopped = std::move(watcher);
    }
    if (!stopped) {
        qDebug() << "VISION_WINRT: double stop of device observers";
        return;
    }
    stopped->stop();
}

void RT_releaseFrameRef(void* ref)
{
    if (!ref) return;
    auto* frameRef = static_cast<RTFrameRef*>(ref);
    // Closing hands the memory back to the capture, after which the plane pointers are dead. Each
    // reference may be released only once, because it is deleted here.
    if (frameRef->buffer) frameRef->buffer->close();
    delete frameRef;
}

void RT_setStream(const QString& id, int mode, RTStreamEntry* entry)
{
    RTStreamEntry* older = nullptr;
    {
        QMutexLocker lock(&registryMutex);
        if (entry) {
            // Creates the inner map on the first stream of a camera; the removal branch uses find
            // instead, so that it adds no empty map for an unknown id.
            QMap<int, RTStreamEntry*>& streams = registry[id];
            older = streams.value(mode, nullptr);
            streams.insert(mode, entry);
        } else {
            auto it = registry.find(id);
            if (it != registry.end()) {
                it->remove(mode);
                if (it->isEmpty()) registry.erase(it);
            }
        }
    }
    // Registering the same entry again must not stop it. The lock is already released here, so
    // lookups from other threads need not wait for the older stream to stop.
    if (!older || older == entry) return;
    // A second stream for the pair: the older one would run on out of reach.
    qDebug() << "VISION: RT_setStream entry already existed, stopping the older stream";
    try {
        stopEntry(older);
    } catch (const RTError& e) {
        qWarning().noquote() << "VISION: RT_setStream stopping the older stream:" << hrText(e) << e.message;
    }
    // Deleted even if stopping it failed, since the registry no longer refers to it.
    delete older;
}

RTStreamEntry* RT_getStream(const QString& id, int mode)
{
    QMutexLocker lock(&registryMutex);
    // value() adds nothing for an unknown id or mode, so asking leaves the registry as it was; the
    // answer is then null.
    return registry.value(id).value(mode, nullptr);
}

RTDeviceController* RT_getStreamController(const QString& id, int mode)
{
    QMutexLocker lock(&registryMutex);
    RTStreamEntry* entry = registry.value(id).value(mode, nullptr);
    // The session is asked while the mutex is held, so the entry cannot leave the registry between
    // the lookup and the call.
    return entry && entry->capture ? entry->capture->controller() : nullptr;
}

} // namespace RTVisionAPI
