#pragma once

#include "vision/rt/RTCaptureBackend.h"

// The cameras of a Linux system: every capture-capable video node is a group
// of one source, named by its stable path and its card name.
class V4l2CaptureBackend : public RTCaptureBackend
{
public:
    QList<RTSourceGroup> findAllSourceGroups() override;
    std::unique_ptr<RTCaptureSession> open(
        const RTSourceGroup& group, const RTSourceInfo& source, bool exclusive) override;
    std::unique_ptr<RTDeviceWatcher> createWatcher() override;

    // The video nodes of /dev in their number order.
    static QStringList videoNodes();
};
