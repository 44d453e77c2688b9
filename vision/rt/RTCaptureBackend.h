#pragma once

#include "vision/rt/RTBackendTypes.h"

#include <memory>

class RTCaptureSession;
class RTDeviceWatcher;

// What the platform camera layer needs of the system: the frame source
// groups, opening one for capture, and watching cameras come and go. The
// layer runs over V4L2 here; tests give it a fake.
class RTCaptureBackend
{
public:
    virtual ~RTCaptureBackend();
    // Every group in the system's order. May throw RTError.
    virtual QList<RTSourceGroup> findAllSourceGroups() = 0;
    // Opens the group's device for the given source, shared for reading
    // only or for exclusive control. Throws RTError when it cannot.
    virtual std::unique_ptr<RTCaptureSession> open(
        const RTSourceGroup& group, const RTSourceInfo& source, bool exclusive)
        = 0;
    virtual std::unique_ptr<RTDeviceWatcher> createWatcher() = 0;
};
