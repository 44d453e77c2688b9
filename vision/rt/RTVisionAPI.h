#pragma once

#include "vision/VisionCameraSettings.h"
#include "vision/VisionPlaneList.h"
#include "vision/rt/RTBackendTypes.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class RTCameraControl;
class RTCaptureBackend;
class RTDeviceController;
struct RTStreamEntry;

// The platform camera layer: lists cameras and their stream modes, starts
// and stops capture of one (device id, mode) pair, reads and writes camera
// controls of a running stream and watches cameras come and go. Everything
// answers through callbacks; the only platform value that leaves it is the
// opaque frame reference handed out with each frame.
//
// Device records hold "id" (the camera's stable path) and "name"; mode
// records "index" (the position in the source's format list, counting the
// formats left out of the list), "frameSize", "mediaType" and "fps".
namespace RTVisionAPI {

using DeviceList = QList<QVariantMap>;
using ModeRecords = QList<QVariantMap>;
using FrameCallback = std::function<void(unsigned int, QString, QSize, VisionPlaneList, void*)>;

// Queued on CameraTaskQueue; done runs on the queue's (the GUI) thread.
void RT_enumerateDevices(std::function<void(DeviceList)> done);
// The rest run, and call back, on the calling thread before returning.
void RT_enumerateModes(const QString& id, std::function<void(ModeRecords)> done);
void RT_getStreamSettings(const QString& id, int mode, std::function<void(VisionCameraSettings)> done);
void RT_setStreamSettings(
    const QString& id, int mode, const VisionCameraSettings& settings, std::function<void()> done);
// onFrame runs on the reader's thread and owns each frame reference it gets.
void RT_startCapture(const QString& id, int mode, FrameCallback onFrame, std::function<void()> done);
void RT_stopCapture(const QString& id, int mode, std::function<void()> done);
// onChange runs on the watcher's thread; cameras present at the start are
// not reported.
void RT_startDeviceObservers(std::function<void(QString, bool)> onChange);
void RT_stopDeviceObservers();
void RT_releaseFrameRef(void* ref);

// Helpers, also used by tests.
void RT_setStream(const QString& id, int mode, RTStreamEntry* entry);
RTStreamEntry* RT_getStream(const QString& id, int mode);
RTDeviceController* RT_getStreamController(const QString& id, int mode);
struct FrameSource
{
    const RTSourceGroup* group = nullptr;
    const RTSourceInfo* source = nullptr;
};
// Searches groups for the first whose first source belongs to the device.
FrameSource RT_findFrameSource(const QList<RTSourceGroup>& groups, const QString& id);
QVariantMap RT_controlSetting(const QString& displayName, RTCameraControl* control);
void RT_controlUpdate(const VisionCameraSettings& settings, const QString& key, RTCameraControl* control);
// Nothing to do here: no thread needs a particular apartment.
void RT_resetApartment();

// The back end the layer runs over: V4L2 unless a test gave another.
void RT_setBackend(std::shared_ptr<RTCaptureBackend> backend);
std::shared_ptr<RTCaptureBackend> RT_backend();

// The control table: key and display name, in reading and writing order.
struct ControlRow
{
    const char* key;
    const char* name;
};
const QList<ControlRow>& RT_controlTable();

} // namespace RTVisionAPI
