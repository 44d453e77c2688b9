#pragma once

#include <QtGlobal>

// One plane of raw pixel data of a captured camera frame, as the capture back
// end delivers it: its rows start bytesPerLine apart. The plane does not own
// its bytes; the worker that made the frame keeps them alive until the frame
// is accepted. size counts the valid bytes at data (what a compressed plane
// such as a JPEG picture needs).
struct VisionPlane
{
    qint32 width = 0;
    qint32 height = 0;
    uchar* data = nullptr;
    quint32 bytesPerLine = 0;
    quint32 size = 0;
};
