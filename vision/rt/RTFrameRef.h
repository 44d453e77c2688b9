#pragma once

#include "vision/rt/RTFrameBuffer.h"

#include <memory>

// The reference handed out with each frame: it keeps the frame's buffer,
// and with it the plane memory, until RT_releaseFrameRef.
struct RTFrameRef
{
    std::shared_ptr<RTFrameBuffer> buffer;
};
