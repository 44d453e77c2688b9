/*
 * Ties a dequeued buffer to its device for as long as a consumer holds the frame.
 */
#pragma once

#include "vision/rt/RTFrameBuffer.h"

#include <atomic>
#include <memory>

class V4l2Device;

// A dequeued capture buffer; closing it queues it again.
class V4l2FrameBuffer : public RTFrameBuffer
{
public:
    V4l2FrameBuffer(std::shared_ptr<V4l2Device> device, int index, quint32 bytesUsed);
    ~V4l2FrameBuffer() override;

    uchar* data() override;
    // The bytes the driver reported as used, not the mapped length.
    quint32 capacity() const override { return used; }
    void close() override;

private:
    // Keeps the memory behind data() mapped.
    std::shared_ptr<V4l2Device> device;
    int index;
    quint32 used;
    std::atomic<bool> closed { false };
};
