#pragma once

#include "vision/rt/RTBackendTypes.h"

// One camera control of a running capture. Every call may throw RTError.
class RTCameraControl
{
public:
    virtual ~RTCameraControl();
    virtual RTControlCapabilities capabilities() = 0;
    virtual bool tryGetValue(double& value) = 0;
    virtual bool trySetValue(double value) = 0;
    virtual bool tryGetAuto(bool& on) = 0;
    virtual bool trySetAuto(bool on) = 0;
};
