#pragma once

#include <atomic>
#include <functional>

class QAbstractSocket;

// Lets a transport's I/O thread sleep until its socket (or any descriptor)
// has something to read (or can take pending output) or another thread has
// work for it, whichever comes first. Wake is cheap when the I/O thread is
// not asleep.
class SocketWakeup
{
public:
    SocketWakeup();
    ~SocketWakeup();
    SocketWakeup(const SocketWakeup&) = delete;
    SocketWakeup& operator=(const SocketWakeup&) = delete;

    // Any thread: end the current or the next sleep.
    void Wake();
    // I/O thread: sleep up to timeoutMs. idle is checked after the thread has
    // declared itself asleep, so work queued just before is never missed.
    // wantRead is false while the receiving side has no room.
    void Sleep(QAbstractSocket* socket, bool wantRead, int timeoutMs, const std::function<bool()>& idle);
    // The same for a descriptor (fd < 0 for none) and poll events (POLLIN,
    // POLLOUT); returns what poll reported for it (0 after a wake or a
    // time-out), or -1 when the descriptor was not looked at: idle said there
    // was work, or there is no wake-up descriptor (then it sleeps at most 1 ms).
    short Sleep(int fd, short events, int timeoutMs, const std::function<bool()>& idle);

private:
    std::atomic<bool> asleep { false };
    int wakeFd = -1;
};
