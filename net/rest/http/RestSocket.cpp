/*
 * Drives one non-blocking TCP descriptor from the Qt event loop. A read notifier tells the owner
 * that input waits, and the owner pulls it with read. Output goes into a queue that send empties
 * as far as the kernel takes it; the write notifier calls send again for the rest. shutdownWrite
 * and closeWhenWritten leave their last step to send, which takes it once the queue is empty. A
 * failure, the linger timer and the destructor all end in abort, which can run more than once.
 */
#include "net/rest/http/RestSocket.h"

#include <QSocketNotifier>
#include <QTimerEvent>

#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using IoLength = size_t;
// A peer that went away must not kill the program with SIGPIPE.
constexpr int NoSignal = MSG_NOSIGNAL;
constexpr int ShutSending = SHUT_WR;
void CloseDescriptor(qintptr fd)
{
    ::close(int(fd));
}
void MakeNonBlocking(qintptr fd)
{
    // The present flags are read first so that only O_NONBLOCK is added; if they cannot be read,
    // nothing is changed.
    const int flags = ::fcntl(int(fd), F_GETFL);
    if (flags >= 0) ::fcntl(int(fd), F_SETFL, flags | O_NONBLOCK);
}
bool WouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}
bool Interrupted()
{
    return errno == EINTR;
}

// What one write to the kernel may take at most.
constexpr qsizetype SendChunk = 256 * 1024;

} // namespace

RestSocket::RestSocket(qintptr descriptor, QObject* parent)
    : QObject(parent)
    , fd(descriptor)
{
    MakeNonBlocking(descriptor);
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    const bool named = ::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (named) peer = QHostAddress(reinterpret_cast<const sockaddr*>(&address));
    readNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    readNotifier->setEnabled(false);
    connect(readNotifier, &QSocketNotifier::activated, this, &RestSocket::readyRead);
    writeNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Write, this);
    writeNotifier->setEnabled(false);
    connect(writeNotifier, &QSocketNotifier::activated, this, [this] {
        // The buffer may be full again by now; when send moves nothing, no signal goes out.
        const qint64 before = unsent;
        send();
        if (unsent != before) emit bytesWritten();
    });
}

RestSocket::~RestSocket()
{
    abort();
}

void RestSocket::setReadEnabled(bool enabled)
{
    // A socket at its end of input stays readable for good, so enabling the notifier then would
    // fire it without pause.
    if (readNotifier) readNotifier->setEnabled(enabled && !ended);
}

qint64 RestSocket::read(char* data, qint64 most)
{
    if (fd < 0 || ended || most <= 0) return 0;
    for (;;) {
        const auto got = ::recv(int(fd), data, IoLength(most), 0);
        if (got > 0) return qint64(got);
        // Zero from recv is the peer's orderly end, not an error: fd stays open and queued output
        // still goes out.
        if (got == 0) {
            ended = true;
            if (readNotifier) readNotifier->setEnabled(false);
            return 0;
        }
        if (Interrupted()) continue;
        if (!WouldBlock()) fail();
        return 0;
    }
}

QByteArray RestSocket::read(qint64 most)
{
    // The whole of most is allocated before reading and then cut to what came; a negative most
    // gives an empty array.
    QByteArray bytes(qsizetype(std::max<qint64>(0, most)), Qt::Uninitialized);
    bytes.truncate(qsizetype(read(bytes.data(), bytes.size())));
    return bytes;
}

void RestSocket::write(const QByteArray& bytes)
{
    if (fd < 0 || writeShutPending || bytes.isEmpty()) return;
    queue.push_back(bytes);
    unsent += bytes.size();
    send();
}

void RestSocket::send()
{
    // A 614400-byte array goes out in calls of 262144, 262144 and 90112 bytes if the kernel takes
    // each in full. After a partial send, frontSent marks where the next call goes on.
    while (fd >= 0 && !queue.empty()) {
        const QByteArray& front = queue.front();
        const qsizetype size = std::min(front.size() - frontSent, SendChunk);
        const auto sent = ::send(int(fd), front.constData() + frontSent, IoLength(size), NoSignal);
        if (sent < 0) {
            if (Interrupted()) continue;
            // fail closes the descriptor and clears the queue, so the steps after the loop test fd
            // again.
            if (!WouldBlock()) fail();
            break;
        }
        frontSent += sent;
        unsent -= sent;
        handed += sent;
        if (frontSent == front.size()) {
            queue.pop_front();
            frontSent = 0;
        }
    }
    // Shutting down earlier would cut off queued bytes; writeShut keeps it to one call.
    if (fd >= 0 && queue.empty() && writeShutPending && !writeShut) {
        writeShut = true;
        ::shutdown(int(fd), ShutSending);
    }
    if (closing && fd >= 0 && queue.empty()) {
        abort();
        deleteLater();
        return;
    }
    updateWriteNotifier();
}

qint64 RestSocket::bytesTaken() const
{
    // What the kernel holds of it: sent and not acknowledged, or not sent.
    int held = 0;
    // With 300000 bytes handed over and 100000 still held, 200000 are taken; 50000 more in the
    // queue make 150000 untaken.
    if (fd < 0 || ::ioctl(int(fd), SIOCOUTQ, &held) != 0) return handed;
    return handed - held;
}

qint64 RestSocket::bytesUntaken() const
{
    return fd < 0 ? 0 : unsent + handed - bytesTaken();
}

void RestSocket::updateWriteNotifier()
{
    // An idle socket is nearly always writable, so the notifier runs only while bytes are queued.
    if (writeNotifier) writeNotifier->setEnabled(fd >= 0 && !queue.empty());
}

void RestSocket::shutdownWrite()
{
    if (fd < 0 || writeShutPending) return;
    writeShutPending = true;
    send();
}

void RestSocket::abort()
{
    // Later: this may run inside the notifier's own signal.
    for (QSocketNotifier* notifier : { readNotifier, writeNotifier }) {
        if (!notifier) continue;
        // Disabled before the descriptor is closed, because the system may give the same number to
        // the next connection.
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    readNotifier = nullptr;
    writeNotifier = nullptr;
    if (fd >= 0) CloseDescriptor(fd);
    fd = -1;
    queue.clear();
    frontSent = 0;
    unsent = 0;
    lingerClock.stop();
}

void RestSocket::fail()
{
    abort();
    if (closing) {
        deleteLater();
        return;
    }
    // Told from the event loop: the owner may be inside a read or a write.
    QMetaObject::invokeMethod(this, &RestSocket::failed, Qt::QueuedConnection);
}

void RestSocket::closeWhenWritten(int lingerMs)
{
    // Set before send runs: with an empty or quickly emptied queue, send closes the socket within
    // this very call and stops the timer started above it.
    closing = true;
    setReadEnabled(false);
    if (fd < 0) {
        deleteLater();
        return;
    }
    lingerClock.start(lingerMs, Qt::CoarseTimer, this);
    send();
}

void RestSocket::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != lingerClock.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    abort();
    deleteLater();
}
