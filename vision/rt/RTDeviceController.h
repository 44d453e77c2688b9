#pragma once

#include <QString>

class RTCameraControl;

// The controls of a running capture by key ("contrast", "brightness",
// "exposure", "whitebalance", "focus", "pan", "tilt", "roll", "zoom", "hue",
// "backlightcompensation"); null for a key the camera cannot have.
class RTDeviceController
{
public:
    virtual ~RTDeviceController();
    virtual RTCameraControl* control(const QString& key) = 0;
};
