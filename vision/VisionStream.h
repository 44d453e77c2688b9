#pragma once

#include "vision/VisionFrame.h"

#include <functional>

// One subscriber to one device mode.
struct VisionStream
{
    std::function<void(VisionFrame)> onFrame;
    // A paused stream receives nothing and its counters stand still.
    bool paused = false;
    // Coming frames to ignore.
    qint32 skipFrames = 0;
    // Frames still wanted; 0 or less is no limit. Throttled frames count too.
    qint32 framesLeft = 0;
    // Least time between deliveries; 0 or less delivers every frame.
    qint64 intervalMs = 0;
    qint64 nextDueMs = 0; // milliseconds since the epoch
    // Called once when the device closes the stream; where the subscriber
    // removes it.
    std::function<void()> onClose;
};
