#pragma once

#include "vision/rt/RTBackendTypes.h"
#include "vision/rt/RTFrame.h"

#include <functional>
#include <optional>

class RTDeviceController;

// An opened camera with its selected frame source and, once made, its frame
// reader. Every call may throw RTError.
class RTCaptureSession
{
public:
    virtual ~RTCaptureSession();

    // The device the selected source belongs to.
    virtual QString sourceDeviceId() = 0;
    virtual QList<RTFormat> supportedFormats() = 0;
    virtual void setFormat(int index) = 0;
    // False when the source gives no reader.
    virtual bool createReader() = 0;
    // Called on a thread of the layer whenever a frame has arrived; an empty
    // handler ends the subscription.
    virtual void setFrameArrived(std::function<void()> handler) = 0;
    virtual void startReader() = 0;
    virtual void stopReader() = 0;
    virtual void closeReader() = 0;
    // The newest frame that arrived (older ones are given back), if any.
    virtual std::optional<RTFrame> tryAcquireLatestFrame() = 0;
    virtual RTDeviceController* controller() = 0;
    // Told the text of each capture failure after the start.
    virtual void setFailedHandler(std::function<void(QString)> handler) = 0;
};
