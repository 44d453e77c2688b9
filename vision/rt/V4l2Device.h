#pragma once

#include <QString>

#include <mutex>
#include <vector>

// An open video node and, while it streams, its mapped capture buffers.
// Shared by the capture session and every frame still held, so that the
// memory of a frame stays mapped after its stream has stopped; the node is
// closed and the buffers unmapped when the last of them lets go.
class V4l2Device
{
public:
    // Throws RTError when the node cannot be opened.
    explicit V4l2Device(const QString& path);
    ~V4l2Device();
    V4l2Device(const V4l2Device&) = delete;
    V4l2Device& operator=(const V4l2Device&) = delete;

    int fd() const { return handle; }
    // ioctl, retried when interrupted; -1 with errno on failure.
    int control(unsigned long request, void* argument) const;

    // Maps count buffers and queues them; false when the driver will not.
    void mapBuffers(int count);
    uchar* bufferData(int index) const;
    // Gives a dequeued buffer back to the driver while streaming.
    void requeue(int index);
    void setStreaming(bool on);
    bool isStreaming() const;

private:
    struct Mapping
    {
        void* start = nullptr;
        std::size_t length = 0;
    };

    int handle = -1;
    mutable std::mutex mutex;
    std::vector<Mapping> mappings;
    bool streaming = false;
};
