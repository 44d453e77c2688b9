/*
 * Runs one camera from format choice to delivered frames. setFormat picks an entry from the
 * enumerated list, startReader maps the buffers, starts the stream and launches the reader thread,
 * and that thread polls the device and calls the frame handler. The handler is expected to fetch
 * the frame with tryAcquireLatestFrame, which wraps the dequeued buffer so that releasing the
 * frame queues it again. handlerMutex guards both handlers and is held while they run;
 * controlsMutex guards the lazily made controls. The device is shared with the frames, so they can
 * outlive the session.
 */
#include "vision/rt/V4l2CaptureSession.h"

#include "vision/rt/RTError.h"
#include "vision/rt/V4l2CameraControl.h"
#include "vision/rt/V4l2Device.h"
#include "vision/rt/V4l2Formats.h"
#include "vision/rt/V4l2FrameBuffer.h"

#include <cerrno>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Enough buffers for two frames out with the consumers and a few with the driver.
constexpr int BufferCount = 6;

} // namespace

V4l2CaptureSession::V4l2CaptureSession(const RTSourceInfo& info, bool exclusive)
    : source(info)
    , device(std::make_shared<V4l2Device>(info.id))
{
    if (exclusive) {
        // Other openers may still look, but not change the stream.
        v4l2_priority priority = V4L2_PRIORITY_RECORD;
        // The result is ignored: a driver that refuses the priority still leaves the session
        // usable.
        device->control(VIDIOC_S_PRIORITY, &priority);
    }
}

V4l2CaptureSession::~V4l2CaptureSession()
{
    // The thread uses this object and must be joined before the members go; destroying a joinable
    // std::thread would end the process.
    stopReader();
}

void V4l2CaptureSession::enumerate()
{
    if (enumerated) return;
    enumerated = true;
    // Each of the nested lists is walked by index until the driver rejects one, which marks its
    // end.
    for (quint32 f = 0;; ++f) {
        v4l2_fmtdesc description {};
        description.index = f;
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (device->control(VIDIOC_ENUM_FMT, &description) < 0) break;
        const QString subtype = V4l2Formats::subtypeOf(description.pixelformat);
        for (quint32 s = 0;; ++s) {
            v4l2_frmsizeenum size {};
            size.index = s;
            size.pixel_format = description.pixelformat;
            if (device->control(VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
            quint32 width = size.discrete.width;
            quint32 height = size.discrete.height;
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                // A range of sizes: the largest stands for it.
                width = size.stepwise.max_width;
                height = size.stepwise.max_height;
            }
            QList<Interval> intervals;
            for (quint32 i = 0;; ++i) {
                v4l2_frmivalenum interval {};
                interval.index = i;
                interval.pixel_format = description.pixelformat;
                interval.width = width;
                interval.height = height;
                if (device->control(VIDIOC_ENUM_FRAMEINTERVALS, &interval) < 0) break;
                if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                    intervals << Interval { interval.discrete.numerator, interval.discrete.denominator };
                } else {
                    // A range of intervals is represented by its shortest one, that is, its
                    // highest frame rate.
                    intervals << Interval { interval.stepwise.min.numerator,
                        interval.stepwise.min.denominator };
                    break;
                }
            }
            // With no interval listed the size still gets one entry, as 0/1; setFormat then leaves
            // the driver's rate alone.
            if (intervals.isEmpty()) intervals << Interval {};
            for (const Interval& interval : std::as_const(intervals)) {
                RTFormat format;
                format.subtype = subtype;
                format.width = width;
                format.height = height;
                V4l2Formats::frameRateOf(interval.numerator, interval.denominator, format.frameRateNumerator,
                    format.frameRateDenominator);
                // formats and choices grow together, so one index names the public format and the
                // driver values behind it.
                formats << format;
                choices << Choice { description.pixelformat, interval };
            }
            // A range is reported as a single entry, so there is no further size to ask for.
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
        }
    }
}

QList<RTFormat> V4l2CaptureSession::supportedFormats()
{
    enumerate();
    return formats;
}

void V4l2CaptureSession::setFormat(int index)
{
    enumerate();
    if (index < 0 || index >= formats.size())
        throw RTError(0x8000000Bu, QStringLiteral("no format %1").arg(index));
    const RTFormat& wanted = formats.at(index);
    v4l2_format format {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = wanted.width;
    format.fmt.pix.height = wanted.height;
    format.fmt.pix.pixelformat = choices.at(index).fourcc;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (device->control(VIDIOC_S_FMT, &format) < 0) throw RTError::fromErrno(QStringLiteral("VIDIOC_S_FMT"));
    // The driver may adjust the request and writes back what it will deliver. The size, pixel
    // format and row stride are taken from its answer, because planesOf lays out the frames from
    // them; the frame rate stays the one asked for.
    current = wanted;
    current.subtype = V4l2Formats::subtypeOf(format.fmt.pix.pixelformat);
    current.width = format.fmt.pix.width;
    current.height = format.fmt.pix.height;
    bytesPerLine = int(format.fmt.pix.bytesperline);
    const Interval interval = choices.at(index).interval;
    if (interval.numerator > 0) {
        v4l2_streamparm parameters {};
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parameters.parm.capture.timeperframe.numerator = interval.numerator;
        parameters.parm.capture.timeperframe.denominator = interval.denominator;
        // A driver that keeps its own rate still streams.
        device->control(VIDIOC_S_PARM, &parameters);
    }
}

void V4l2CaptureSession::setFrameArrived(std::function<void()> handler)
{
    // Waits for a running handler to return, so the old one is not in use after this call. A
    // handler must not call this itself: the mutex is not recursive and would deadlock.
    std::lock_guard lock(handlerMutex);
    frameArrived = std::move(handler);
}

void V4l2CaptureSession::setFailedHandler(std::function<void(QString)> handler)
{
    std::lock_guard lock(handlerMutex);
    failed = std::move(handler);
}

void V4l2CaptureSession::startReader()
{
    // A second start while the thread exists does nothing.
    if (reader.joinable()) return;
    // The order matters: the buffers are queued before streaming starts, and wakeFd exists before
    // the thread does, because read() copies it into its poll set once.
    device->mapBuffers(BufferCount);
    device->setStreaming(true);
    wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (wakeFd < 0) throw RTError::fromErrno(QStringLiteral("eventfd"));
    stopping = false;
    reader = std::thread([this] { read(); });
}

void V4l2CaptureSession::stopReader()
{
    if (reader.joinable()) {
        stopping = true;
        const quint64 one = 1;
        // Makes wakeFd readable, so poll returns at once instead of after up to 500 ms.
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        // Joining comes before closing wakeFd, which the thread still polls. It also means that
        // stopReader must not be called from a handler, as a thread cannot join itself.
        reader.join();
    }
    if (wakeFd >= 0) {
        ::close(wakeFd);
        wakeFd = -1;
    }
    // Reached even if no reader was started; setStreaming ignores a state that already holds.
    device->setStreaming(false);
}

void V4l2CaptureSession::read()
{
    pollfd fds[2] = { { device->fd(), POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
    bool reported = false;
    while (!stopping) {
        // Wakes for a frame, for wakeFd or after 500 ms; after a timeout no event bits are set and
        // the loop just checks stopping again.
        const int ready = ::poll(fds, 2, 500);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (fds[1].revents & POLLIN) || (fds[0].revents & POLLNVAL)) break;
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            // No buffer with the driver (all out with consumers), or the
            // camera is gone: wait a little either way.
            if (!reported && (fds[0].revents & POLLHUP)) {
                // Reports a hang-up once per reader run, though the loop keeps coming through here
                // every 10 ms.
                reported = true;
                std::lock_guard lock(handlerMutex);
                if (failed) failed(QStringLiteral("the camera stopped answering"));
            }
            ::poll(nullptr, 0, 10);
            continue;
        }
        if (!(fds[0].revents & POLLIN)) continue;
        // Held across the callback, so replacing a handler and running it cannot overlap.
        std::lock_guard lock(handlerMutex);
        if (frameArrived) {
            frameArrived();
        } else {
            try {
                // Without a handler the frames still have to be drained, or poll would report the
                // same one as ready without pause. The returned frame is dropped here, and its
                // buffer queues itself again.
                tryAcquireLatestFrame(); // given back at once
            } catch (const RTError&) {
            }
        }
    }
}

std::optional<RTFrame> V4l2CaptureSession::tryAcquireLatestFrame()
{
    // Drains what the driver has ready and keeps the last. If buffers 2, 3 and 4 are waiting, 2
    // and 3 are queued again and 4 is returned.
    std::optional<v4l2_buffer> latest;
    for (;;) {
        v4l2_buffer buffer {};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (device->control(VIDIOC_DQBUF, &buffer) < 0) {
            // The node is opened non-blocking, so EAGAIN means that no filled buffer is left, not
            // a failure.
            if (errno == EAGAIN) break;
            throw RTError::fromErrno(QStringLiteral("VIDIOC_DQBUF"));
        }
        // Only the newest frame is taken; older ones go straight back.
        if (latest) device->requeue(int(latest->index));
        latest = buffer;
    }
    if (!latest) return std::nullopt;
    RTFrame frame;
    frame.format = current;
    // A damaged frame is returned with its format but without a buffer or planes, so callers must
    // check the buffer; an empty optional means that nothing had arrived.
    if (latest->flags & V4L2_BUF_FLAG_ERROR) {
        device->requeue(int(latest->index));
        return frame;
    }
    // From here the frame buffer owns the index and gives it back on close or destruction. Each
    // frame held leaves the driver one buffer fewer of the BufferCount requested.
    frame.buffer = std::make_shared<V4l2FrameBuffer>(device, int(latest->index), latest->bytesused);
    frame.planes
        = V4l2Formats::planesOf(current.subtype, int(current.width), int(current.height), bytesPerLine);
    return frame;
}

RTCameraControl* V4l2CaptureSession::control(const QString& key)
{
    const quint32 id = V4l2CameraControl::idOf(key);
    if (id == 0) return nullptr;
    std::lock_guard lock(controlsMutex);
    // Inserts an empty slot on first use and finds the same one later, so repeated calls for a key
    // return the same object. The session owns it, and the pointer ends with the session.
    std::unique_ptr<V4l2CameraControl>& made = controls[key];
    if (!made) made = std::make_unique<V4l2CameraControl>(device, id, V4l2CameraControl::autoIdOf(key));
    return made.get();
}
