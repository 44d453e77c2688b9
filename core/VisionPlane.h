#pragma once

#include <QtGlobal>

// One plane of a captured camera frame: its pixel rows, bytesPerRow apart.
// The frame that carries the plane owns the pixels.
struct VisionPlane
{
    uchar* data = nullptr;
    int bytesPerRow = 0;
};
