#pragma once

#include "vision/rt/RTCameraControl.h"

#include <memory>

class V4l2Device;

// One camera control as a V4L2 control id, with the control that switches
// its automatic mode where V4L2 has one (0 where not).
class V4l2CameraControl : public RTCameraControl
{
public:
    V4l2CameraControl(std::shared_ptr<V4l2Device> device, quint32 id, quint32 autoId);

    RTControlCapabilities capabilities() override;
    bool tryGetValue(double& value) override;
    bool trySetValue(double value) override;
    bool tryGetAuto(bool& on) override;
    bool trySetAuto(bool on) override;

    // The V4L2 ids of a control key (0 for an unknown key or no auto mode).
    static quint32 idOf(const QString& key);
    static quint32 autoIdOf(const QString& key);

private:
    bool exists(quint32 controlId, double* min, double* max, double* step, double* defaultValue);

    std::shared_ptr<V4l2Device> device;
    quint32 id;
    quint32 autoId;
};
