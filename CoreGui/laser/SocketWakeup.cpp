/*
 * Puts one thread to sleep in poll on an eventfd plus an optional descriptor, so that another
 * thread can end the wait. The socket overload derives the poll events from the socket and hands
 * over to the descriptor overload. Both sides meet in the asleep flag: the sleeper sets it before
 * asking idle, and only the Wake that clears it writes to the eventfd.
 */
#include "CoreGui/laser/SocketWakeup.h"

#include <QAbstractSocket>
#include <QThread>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>

SocketWakeup::SocketWakeup()
{
#ifdef Q_OS_LINUX
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
#endif
}

SocketWakeup::~SocketWakeup()
{
#ifdef Q_OS_UNIX
    if (wakeFd >= 0) ::close(wakeFd);
#endif
}

void SocketWakeup::Wake()
{
    if (!asleep.exchange(false)) return;
#ifdef Q_OS_UNIX
    if (wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
#endif
}

void SocketWakeup::Sleep(
    QAbstractSocket* socket, bool wantRead, int timeoutMs, const std::function<bool()>& idle)
{
#ifdef Q_OS_UNIX
    if (wakeFd >= 0) {
        const int fd = socket ? int(socket->socketDescriptor()) : -1;
        short events = 0;
        if (fd >= 0) {
            if (wantRead) events |= POLLIN;
            // An idle socket is nearly always writable, so POLLOUT without pending bytes would end
            // each sleep at once.
            if (socket->bytesToWrite() > 0) events |= POLLOUT;
        }
        Sleep(fd, events, timeoutMs, idle);
        return;
    }
#endif
    asleep.store(true);
    if (!idle()) {
        asleep.store(false);
        return;
    }
    // Without a wake-up descriptor: short socket waits, as often as the caller sleeps.
    if (socket && wantRead)
        socket->waitForReadyRead(std::min(timeoutMs, 1));
    else
        QThread::msleep(std::min(timeoutMs, 1));
    asleep.store(false);
}

short SocketWakeup::Sleep(int fd, short events, int timeoutMs, const std::function<bool()>& idle)
{
    asleep.store(true);
    if (!idle()) {
        // A Wake since the store has already written: its count stays in the eventfd and cuts the
        // next sleep short.
        asleep.store(false);
        return -1;
    }
#ifdef Q_OS_UNIX
    if (wakeFd >= 0) {
        pollfd p[2] = { { wakeFd, POLLIN, 0 }, { fd, events, 0 } };
        // A descriptor with nothing wanted stays out: a hung-up peer would
        // otherwise end every sleep at once.
        ::poll(p, fd >= 0 && events ? 2 : 1, timeoutMs);
        asleep.store(false);
        if (p[0].revents & POLLIN) {
            std::uint64_t drained = 0;
            // One read resets the whole count to zero; left unread, it would end every later poll
            // immediately.
            [[maybe_unused]] const ssize_t n = ::read(wakeFd, &drained, sizeof drained);
        }
        // May hold POLLERR or POLLHUP, which poll reports unasked.
        return fd >= 0 && events ? p[1].revents : -1;
    }
#endif
    QThread::msleep(std::min(timeoutMs, 1));
    asleep.store(false);
    return -1;
}
