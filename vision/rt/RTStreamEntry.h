#pragma once

#include "vision/VisionPlaneList.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class RTCaptureSession;

// One running capture, from its start until its stop completes.
struct RTStreamEntry
{
    using FrameCallback = std::function<void(unsigned int, QString, QSize, VisionPlaneList, void*)>;

    RTStreamEntry();
    ~RTStreamEntry();

    // The opened camera with its source and reader.
    std::unique_ptr<RTCaptureSession> capture;
    bool frameArrivedSubscribed = false;
    FrameCallback frameCallback;
    // Frames delivered so far; touched by the frame handler only.
    unsigned int frameCount = 0;
};
