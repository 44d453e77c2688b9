/*
 * Owns the file descriptor of a video node and the memory mapped from it. The session calls
 * mapBuffers and then setStreaming; afterwards frames read through bufferData and return their
 * buffers through requeue, possibly from other threads. The mutex covers the mappings and the
 * streaming flag they share.
 */
#include "vision/rt/V4l2Device.h"

#include "vision/rt/RTError.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

V4l2Device::V4l2Device(const QString& path)
{
    // O_NONBLOCK lets a dequeue fail with EAGAIN when no frame is ready, which ends the session's
    // drain loop.
    handle = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) throw RTError::fromErrno(QStringLiteral("open ") + path);
}

V4l2Device::~V4l2Device()
{
    for (const Mapping& m : mappings)
        ::munmap(m.start, m.length);
    if (handle >= 0) ::close(handle);
}

int V4l2Device::control(unsigned long request, void* argument) const
{
    int result;
    do {
        result = ::ioctl(handle, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

void V4l2Device::mapBuffers(int count)
{
    v4l2_requestbuffers request {};
    request.count = quint32(count);
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (control(VIDIOC_REQBUFS, &request) < 0) throw RTError::fromErrno(QStringLiteral("VIDIOC_REQBUFS"));
    std::lock_guard lock(mutex);
    // The driver writes back the number of buffers it granted, which may differ from the count
    // asked for.
    for (quint32 i = 0; i < request.count; ++i) {
        v4l2_buffer buffer {};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (control(VIDIOC_QUERYBUF, &buffer) < 0)
            throw RTError::fromErrno(QStringLiteral("VIDIOC_QUERYBUF"));
        void* start
            = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, handle, buffer.m.offset);
        if (start == MAP_FAILED) throw RTError::fromErrno(QStringLiteral("mmap"));
        // Stored before queueing, so the destructor unmaps it even if a later step throws.
        mappings.push_back({ start, buffer.length });
        if (control(VIDIOC_QBUF, &buffer) < 0) throw RTError::fromErrno(QStringLiteral("VIDIOC_QBUF"));
    }
}

uchar* V4l2Device::bufferData(int index) const
{
    std::lock_guard lock(mutex);
    return index >= 0 && std::size_t(index) < mappings.size()
        ? static_cast<uchar*>(mappings[std::size_t(index)].start)
        : nullptr;
}

void V4l2Device::requeue(int index)
{
    std::lock_guard lock(mutex);
    // Frames may be closed after the stream has stopped, when there is no running queue to return
    // to. Checking under the lock keeps setStreaming from switching the stream off between the
    // test and the queueing.
    if (!streaming) return;
    v4l2_buffer buffer {};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = quint32(index);
    control(VIDIOC_QBUF, &buffer);
}

void V4l2Device::setStreaming(bool on)
{
    std::lock_guard lock(mutex);
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (on == streaming) return;
    // Only a failed start throws; a failed stop is passed over, as the session also stops from its
    // destructor.
    if (control(on ? VIDIOC_STREAMON : VIDIOC_STREAMOFF, &type) < 0 && on)
        throw RTError::fromErrno(QStringLiteral("VIDIOC_STREAMON"));
    streaming = on;
}

bool V4l2Device::isStreaming() const
{
    std::lock_guard lock(mutex);
    return streaming;
}
