#pragma once

#include <atomic>
#include <functional>

class QAbstractSocket;

// Lets a transport's I/O thread sleep until its socket has something to read
// (or can take pending output) or another thread has work for it, whichever
// comes first. Wake is cheap when the I/O thread is not asleep.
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

private:
    std::atomic<bool> asleep { false };
    int wakeFd = -1;
};
