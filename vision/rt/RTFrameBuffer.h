#pragma once

#include <QtGlobal>

// The locked memory of one captured frame. It stays valid until close(),
// also after its stream has stopped.
class RTFrameBuffer
{
public:
    virtual ~RTFrameBuffer();
    virtual uchar* data() = 0;
    // Valid bytes at data().
    virtual quint32 capacity() const = 0;
    // Hands the memory back to the capture (at most once).
    virtual void close() = 0;
};
