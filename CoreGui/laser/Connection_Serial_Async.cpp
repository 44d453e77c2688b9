#include "CoreGui/laser/Connection_Serial_Async.h"

#include "CoreGui/laser/SerialThread.h"
#include "app/DebugLog.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <algorithm>

Connection_Serial_Async::~Connection_Serial_Async()
{
    Close();
    ReleaseInput();
}

bool Connection_Serial_Async::IsConnected()
{
    return thread && thread->connected.load();
}

void Connection_Serial_Async::Connect()
{
    if (thread) return;
    thread = new SerialThread(this);
    thread->start(QThread::HighPriority);
}

bool Connection_Serial_Async::Connect(int timeoutMs)
{
    Connect();
    QElapsedTimer timer;
    timer.start();
    while (!IsConnected() && !thread->searchFailed && timer.elapsed() < timeoutMs)
        QThread::msleep(15);
    return IsConnected();
}

void Connection_Serial_Async::StopThread(bool whenDrained)
{
    // A claiming reader keeps its own descriptor until it gives the input
    // back: it wakes below and finds the link closed.
    if (thread) {
        if (whenDrained)
            thread->stopWhenDrained = true;
        else
            thread->stop = true;
        ioWakeup.Wake();
        if (!thread->wait(2000)) {
            thread->terminate();
            thread->wait();
        }
        delete thread;
        thread = nullptr;
    }
    receiveRing.Clear();
    sendRing.Clear();
    // A reader asleep until the next arrival finds the link closed now.
    NoteActivity();
}

void Connection_Serial_Async::Close()
{
    StopThread(false);
}

void Connection_Serial_Async::Disconnect()
{
    Close();
}

void Connection_Serial_Async::DisconnectAfterSend()
{
    StopThread(true);
}

void Connection_Serial_Async::ResetDevice()
{
    if (!thread) return;
    thread->resetRequest = true;
    ioWakeup.Wake();
}

int Connection_Serial_Async::Send(const char* data, int length)
{
    if (length < 1) return 0;
    QMutexLocker lock(&writeMutex);
    int done = 0;
#ifdef Q_OS_UNIX
    if (directFd >= 0 && !outputHeld && sendRing.Count() == 0) {
        // Nothing waits before these bytes: the port takes them now. What it
        // does not take (its buffer is full, or it fails) goes the I/O
        // thread's way, which waits for room or reports the fault.
        while (done < length) {
            const ssize_t w = ::write(directFd, data + done, size_t(length - done));
            if (w > 0)
                done += int(w);
            else if (w < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        if (done > 0 && DebugLogEnabled) Trace("O:", QByteArray(data, done));
        if (done == length) return length;
    }
#endif
    const int n = sendRing.Write(data + done, length - done);
    ioWakeup.Wake();
    return done + n;
}

void Connection_Serial_Async::WaitForSendSpace(int bytes)
{
    QElapsedTimer timer;
    timer.start();
    while (sendRing.Free() < bytes) {
        if (timer.elapsed() >= 1000 || !IsConnected()) return;
        QThread::msleep(3);
    }
}

void Connection_Serial_Async::Flush()
{
    if (thread) thread->flushRequest = true;
    receiveRing.Clear();
    ioWakeup.Wake();
}

void Connection_Serial_Async::WaitForSent(int timeoutMs)
{
    if (!thread) return;
    thread->drainRequest = true;
    ioWakeup.Wake();
    QElapsedTimer timer;
    timer.start();
    while (thread->drainRequest && timer.elapsed() < qAbs(timeoutMs) && IsConnected())
        QThread::msleep(2);
}

void Connection_Serial_Async::WakeIfWasFull(bool wasFull)
{
    // The I/O thread stops reading the port while the ring is full.
    if (wasFull && receiveRing.Free() > 0) ioWakeup.Wake();
}

bool Connection_Serial_Async::Receive(QByteArray& into)
{
    ReadClaimedInput();
    const int n = receiveRing.Count();
    if (n <= 0) return false;
    const qsizetype old = into.size();
    into.resize(old + n);
    into.resize(old + receiveRing.Read(into.data() + old, n));
    WakeIfWasFull(n >= receiveRing.Capacity());
    return into.size() > old;
}

bool Connection_Serial_Async::ReadLine(QByteArray& line)
{
    // Emptied without giving its storage back: a reader that takes one reply
    // after another into the same array allocates nothing per line.
    line.resize(0);
    ReadClaimedInput();
    const int n = receiveRing.Count();
    if (n <= 0) return false;
    line.resize(n);
    line.resize(receiveRing.ReadLine(line.data(), n));
    WakeIfWasFull(n >= receiveRing.Capacity());
    return !line.isEmpty();
}

bool Connection_Serial_Async::ReadLine(QByteArray& line, int timeoutMs)
{
    line.clear();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const quint64 mark = ActivityMark();
        // A claiming reader's bytes may still be in the port, not the ring.
        if ((receiveRing.Count() > 0 || readerFd >= 0) && ReadLine(line)) break;
        WaitForActivity(mark, 1);
    }
    return !line.isEmpty();
}

void Connection_Serial_Async::NoteActivity()
{
    Connection::NoteActivity();
    // A claiming reader waits on the port and its own wake-up, not the counter.
    readerWakeup.Wake();
}

bool Connection_Serial_Async::ClaimInput()
{
#ifdef Q_OS_UNIX
    if (readerFd >= 0) return true;
    {
        QMutexLocker lock(&writeMutex);
        if (directFd < 0) return false;
        readerFd = ::fcntl(directFd, F_DUPFD_CLOEXEC, 0);
    }
    if (readerFd < 0) return false;
    {
        QMutexLocker input(&inputMutex);
        inputClaimed = true;
        inputReturned = false;
    }
    // What the I/O thread left unread is taken by the first read.
    readerInputReady = true;
    // Its sleep leaves the port's input alone from now on.
    ioWakeup.Wake();
    return true;
#else
    return false;
#endif
}

void Connection_Serial_Async::ReleaseInput()
{
    if (readerFd >= 0) HandInputBack();
}

void Connection_Serial_Async::HandInputBack()
{
    {
        QMutexLocker input(&inputMutex);
        inputClaimed = false;
        inputReturned = true;
    }
#ifdef Q_OS_UNIX
    ::close(readerFd);
#endif
    readerFd = -1;
    readerInputReady = false;
    // The I/O thread reads the port again, and sees its fault if it has one.
    ioWakeup.Wake();
}

void Connection_Serial_Async::ReadClaimedInput()
{
#ifdef Q_OS_UNIX
    if (readerFd < 0 || !readerInputReady) return;
    bool failed = false;
    {
        QMutexLocker input(&inputMutex);
        // A full ring is emptied by the reader before it reads on.
        const int n = std::min(receiveRing.Free(), 1024);
        if (n <= 0) return;
        char buf[1024];
        for (;;) {
            const ssize_t got = ::read(readerFd, buf, size_t(n));
            if (got > 0) {
                receiveRing.Write(buf, int(got));
                if (DebugLogEnabled) Trace("  I:", QByteArray(buf, int(got)));
                // A full read may have left more behind.
                readerInputReady = got == n;
                break;
            }
            if (got < 0 && errno == EINTR) continue;
            // A raw terminal reads nothing when it has nothing.
            readerInputReady = false;
            if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                qWarning() << "Serial read error:" << std::strerror(errno);
                failed = true;
            }
            break;
        }
    }
    if (failed) HandInputBack();
#endif
}

void Connection_Serial_Async::WaitForActivity(quint64 mark, int timeoutMs)
{
    if (readerFd < 0) {
        Connection::WaitForActivity(mark, timeoutMs);
        return;
    }
#ifdef Q_OS_UNIX
    // Bytes known to wait are read first.
    if (readerInputReady) return;
    const short seen = readerWakeup.Sleep(
        readerFd, POLLIN, std::max(timeoutMs, 0), [this, mark] { return ActivityMark() == mark; });
    if (seen <= 0) return;
    // A port that hangs up or fails goes back to the I/O thread, which
    // reads what is left and reports the lost link.
    if (seen & (POLLERR | POLLHUP | POLLNVAL))
        HandInputBack();
    else
        readerInputReady = true;
#endif
}
