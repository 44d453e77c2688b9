/*
 * Lends out one mapped buffer and returns it to the device.
 */
#include "vision/rt/V4l2FrameBuffer.h"

#include "vision/rt/V4l2Device.h"

V4l2FrameBuffer::V4l2FrameBuffer(std::shared_ptr<V4l2Device> node, int bufferIndex, quint32 bytesUsed)
    : device(std::move(node))
    , index(bufferIndex)
    , used(bytesUsed)
{
}

V4l2FrameBuffer::~V4l2FrameBuffer()
{
    close();
}

uchar* V4l2FrameBuffer::data()
{
    return device->bufferData(index);
}

void V4l2FrameBuffer::close()
{
    // The exchange lets only the first close requeue; the destructor calls close again.
    if (!closed.exchange(true)) device->requeue(index);
}
