#pragma once

#include "vision/rt/RTCameraControl.h"
#include "vision/rt/RTCaptureBackend.h"
#include "vision/rt/RTCaptureSession.h"
#include "vision/rt/RTDeviceController.h"
#include "vision/rt/RTDeviceWatcher.h"
#include "vision/rt/RTFrameBuffer.h"

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// A camera control whose capabilities and behaviour the test sets.
class FakeCameraControl : public RTCameraControl
{
public:
    RTControlCapabilities capabilities() override;
    bool tryGetValue(double& v) override;
    bool trySetValue(double v) override;
    bool tryGetAuto(bool& on) override;
    bool trySetAuto(bool on) override;

    RTControlCapabilities caps { true, false, 0, 100, 1, 50 };
    double value = 0.0;
    bool autoOn = false;
    // The camera keeps reporting this value whatever is written.
    std::optional<double> stuckAt;
    bool refuseValue = false;
    bool throwOnRead = false;
    QList<double> valueWrites;
    QList<bool> autoWrites;
};

// One frame's memory; counts how often it was handed back.
class FakeFrameBuffer : public RTFrameBuffer
{
public:
    FakeFrameBuffer(std::vector<uchar> bytes, std::shared_ptr<std::atomic<int>> closes);
    uchar* data() override { return bytes.data(); }
    quint32 capacity() const override { return quint32(bytes.size()); }
    void close() override;

private:
    std::vector<uchar> bytes;
    std::shared_ptr<std::atomic<int>> closes;
    bool closed = false;
};

struct FakeCamera
{
    QList<RTFormat> formats;
    std::map<QString, std::shared_ptr<FakeCameraControl>> controls;
    // The control key whose lookup fails.
    QString failingLookup;
};

class FakeCaptureBackend;

class FakeCaptureSession : public RTCaptureSession, public RTDeviceController
{
public:
    FakeCaptureSession(FakeCaptureBackend* backend, QString deviceId, FakeCamera camera, bool exclusive);
    ~FakeCaptureSession() override;

    QString sourceDeviceId() override { return deviceId; }
    QList<RTFormat> supportedFormats() override { return camera.formats; }
    void setFormat(int index) override;
    bool createReader() override { return true; }
    void setFrameArrived(std::function<void()> handler) override;
    void startReader() override;
    void stopReader() override;
    void closeReader() override { }
    std::optional<RTFrame> tryAcquireLatestFrame() override;
    RTDeviceController* controller() override { return this; }
    void setFailedHandler(std::function<void(QString)>) override { }
    RTCameraControl* control(const QString& key) override;

    // Makes a frame of the selected format arrive, on the caller's thread.
    void arrive(std::optional<RTFrame> frame);

    FakeCaptureBackend* backend;
    QString deviceId;
    FakeCamera camera;
    bool exclusive;
    int format = -1;
    bool reading = false;
    bool stopped = false;

private:
    QMutex mutex;
    std::function<void()> handler;
    std::optional<RTFrame> pending;
};

class FakeDeviceWatcher : public RTDeviceWatcher
{
public:
    explicit FakeDeviceWatcher(FakeCaptureBackend* backend)
        : backend(backend)
    {
    }
    ~FakeDeviceWatcher() override;
    void start() override;
    void stop() override;

    FakeCaptureBackend* backend;
    bool running = false;
};

// Cameras made up by the test, behind the platform camera layer's table.
class FakeCaptureBackend : public RTCaptureBackend
{
public:
    QList<RTSourceGroup> findAllSourceGroups() override;
    std::unique_ptr<RTCaptureSession> open(
        const RTSourceGroup& group, const RTSourceInfo& source, bool exclusive) override;
    std::unique_ptr<RTDeviceWatcher> createWatcher() override;

    // One group of one source per camera, in the order added.
    void addCamera(const QString& id, const QString& name, const QList<RTFormat>& formats);
    void removeCamera(const QString& id);
    // Tells a running watcher.
    void plug(const QString& id, const QString& name, const QList<RTFormat>& formats);
    void unplug(const QString& id);

    FakeCaptureSession* streaming(const QString& id) const;
    // A frame of the session's format with every plane filled with fill.
    static RTFrame frame(const RTFormat& format, uchar fill, std::shared_ptr<std::atomic<int>> closes);

    mutable QMutex mutex;
    QList<RTSourceGroup> groups;
    std::map<QString, FakeCamera> cameras;
    std::vector<FakeCaptureSession*> sessions; // alive
    int sessionsMade = 0;
    FakeDeviceWatcher* watcher = nullptr;
};

RTFormat fakeFormat(const char* subtype, quint32 width, quint32 height, quint32 num = 30, quint32 den = 1);
