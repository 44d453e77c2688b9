#pragma once

#include "vision/rt/RTBackendTypes.h"
#include "vision/rt/RTFrameBuffer.h"

#include <memory>

// The latest frame a reader had: its format and, when it has a picture in
// memory, the buffer and the layout of its planes.
struct RTFrame
{
    RTFormat format;
    std::shared_ptr<RTFrameBuffer> buffer; // null: no picture
    QList<RTPlaneDescription> planes;
};
