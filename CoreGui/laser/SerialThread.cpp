#include "CoreGui/laser/SerialThread.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "app/DebugLog.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSerialPort>

#include <poll.h>
#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <algorithm>
#include <vector>

SerialThread::SerialThread(Connection_Serial_Async* o)
    : owner(o)
    , chunkSize(o->writeChunkSize)
{
}

bool SerialThread::OpenStep()
{
    if (port) return true;
    connected = false;
    const QList<SerialPortCandidate> order = owner->FindPorts();
    for (const SerialPortCandidate& c : order) {
        if (stop || stopWhenDrained) break;
        if (DebugLogEnabled)
            qDebug() << "Found port: PID" << c.productId << "VID" << c.vendorId
                     << "Manufacturer:" << c.manufacturer << "Product:" << c.description << "Name:" << c.name;
        auto* p = new QSerialPort;
        p->setPortName(c.location);
        chunkSize = owner->writeChunkSize;
        p->setBaudRate(owner->baudRate);
        p->setFlowControl(owner->useHardwareFlow ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
        p->setDataBits(QSerialPort::Data8);
        p->setParity(QSerialPort::NoParity);
        p->setStopBits(QSerialPort::OneStop);
        if (p->open(QIODevice::ReadWrite)) {
            qInfo() << "Port open succeeded";
            owner->lastPortName = c.name;
            owner->targetPortOpenFailed = false;
            port = p;
            portInfo = c;
            break;
        }
        if (DebugLogEnabled) qDebug() << "Port open failed";
        delete p;
        if (!owner->targetPortName.isEmpty()
            && (c.name == owner->targetPortName || c.location == owner->targetPortName))
            owner->targetPortOpenFailed = true;
    }
    if (!port) {
        searchFailed = true;
        return stop || stopWhenDrained;
    }
    if (stop) {
        searchFailed = true;
        return true;
    }
    if (owner->enableDTR) {
        port->setDataTerminalReady(true);
    } else {
        for (int i = 0; i < 20 && !stop; ++i)
            msleep(50);
    }
    if (!owner->useHardwareFlow) port->setRequestToSend(true);
    // Line-control calls that the device refuses (a pseudo-terminal has no
    // modem lines) leave an error behind that is not a link fault.
    port->clearError();
    port->waitForReadyRead(1);
    const QByteArray stale = port->readAll();
    if (!stale.isEmpty()) owner->Trace(" II:", stale);
    errorPasses = 0;
    inputSeen = true;
    outStart = outEnd = 0;
#ifdef Q_OS_UNIX
    // Opened without blocking: reads and writes take what there is and return.
    fd = int(port->handle());
#endif
    {
        QMutexLocker lock(&owner->WriteLock());
        owner->SetOutputHeld(false);
        owner->SetDirectWrite(fd);
    }
    searchFailed = false;
    connected = true;
    return true;
}

void SerialThread::ClosePort(bool lost)
{
    if (DebugLogEnabled) qDebug() << "Entering serial port disconnect";
    {
        // No sender writes to the descriptor once it is closed (or reused).
        QMutexLocker lock(&owner->WriteLock());
        owner->SetDirectWrite(-1);
        owner->SetOutputHeld(false);
    }
    fd = -1;
    outStart = outEnd = 0;
    if (port) {
        if (port->error() == QSerialPort::TimeoutError) port->clearError();
        while (port->isOpen() && port->error() == QSerialPort::NoError && port->bytesToWrite() > 0) {
            if (!port->waitForBytesWritten(1000)) break;
        }
        delete port;
        port = nullptr;
    }
    portInfo = SerialPortCandidate();
    if (connected.exchange(false) || lost) owner->ReportLinkDrop();
    if (DebugLogEnabled) qDebug() << "Finishing serial port disconnect";
}

qint64 SerialThread::PortRead(char* data, qint64 size)
{
#ifdef Q_OS_UNIX
    if (fd >= 0) {
        for (;;) {
            const ssize_t got = ::read(fd, data, size_t(size));
            if (got > 0) return got;
            if (got == 0) {
                // A raw terminal reads nothing when it has nothing; one that
                // hung up (its poll said so) reads the same.
                return hangUpSeen ? -1 : 0;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            qWarning() << "Serial read error:" << std::strerror(errno);
            return -1;
        }
    }
#endif
    // Takes in what the descriptor holds (each look that finds nothing costs
    // the port a time-out error).
    port->waitForReadyRead(0);
    const QSerialPort::SerialPortError error = port->error();
    if (error == QSerialPort::TimeoutError) {
        port->clearError();
    } else if (error != QSerialPort::NoError) {
        qWarning() << "Serial read error:" << port->errorString();
        port->clearError();
        return -1;
    }
    if (!port->isOpen()) return -1;
    return std::max<qint64>(0, port->read(data, std::min(size, port->bytesAvailable())));
}

qint64 SerialThread::PortWrite(const char* data, qint64 size)
{
#ifdef Q_OS_UNIX
    if (fd >= 0) {
        for (;;) {
            const ssize_t w = ::write(fd, data, size_t(size));
            if (w >= 0) return w;
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            qWarning() << " Serial write error:" << std::strerror(errno);
            return -1;
        }
    }
#endif
    const qint64 w = port->write(data, size);
    if (w < 0) {
        qWarning() << " Serial port write error - no data sent";
        return -1;
    }
    port->waitForBytesWritten(15);
    const QSerialPort::SerialPortError e = port->error();
    if (e == QSerialPort::TimeoutError) {
        port->clearError();
    } else if (e != QSerialPort::NoError) {
        qWarning() << " Serial write error:" << port->errorString();
        port->clearError();
        return -1;
    }
    return w;
}

bool SerialThread::ReadPass()
{
    if (!port) {
        ClosePort(false);
        return false;
    }
    // A reader that claimed the input reads the port itself; once it gives
    // it back, what it left is read at once.
    QMutexLocker input(&owner->InputLock());
    if (owner->InputClaimed()) return false;
    if (owner->TakeInputReturned()) inputSeen = true;
    // Reads once Sleep saw the port readable (or did not wait on it); the
    // wait for input is Sleep's.
    if (!inputSeen) return false;
    RxBuffer& ring = owner->ReceiveRing();
    const int n = std::min(ring.Free(), 1024);
    // A full ring takes nothing: the next pass looks again.
    if (n <= 0) return false;
    inputSeen = false;
    char buf[1024];
    const qint64 got = PortRead(buf, n);
    if (got < 0) {
        // The next pass reads again; a fault that keeps coming back means
        // the link is gone, and closing it ends a running job.
        inputSeen = true;
        if (++errorPasses >= ErrorPassLimit) {
            input.unlock();
            ClosePort(true);
        }
        return false;
    }
    errorPasses = 0;
    if (got == 0) return false;
    ring.Write(buf, int(got));
    owner->NoteActivity();
    if (DebugLogEnabled) owner->Trace("  I:", QByteArray(buf, int(got)));
    // A full read may have left more behind.
    inputSeen = got == n;
    return true;
}

bool SerialThread::WritePass()
{
    RxBuffer& sendRing = owner->SendRing();
    QMutexLocker lock(&owner->WriteLock());
    if (!OutputHeld()) {
        outStart = outEnd = 0;
        const int pending = sendRing.Count();
        if (pending == 0) {
            drainRequest = false;
            return false;
        }
        outEnd = sendRing.Read(out.data(), std::min({ pending, chunkSize, int(out.size()) }));
    }
    bool wrote = false;
    while (OutputHeld()) {
        const qint64 w = PortWrite(out.data() + outStart, outEnd - outStart);
        if (w < 0) {
            lock.unlock();
            ClosePort(true);
            return false;
        }
        if (w == 0) break; // the port's buffer is full: Sleep waits for room
        if (DebugLogEnabled) owner->Trace("O:", QByteArray(out.data() + outStart, int(w)));
        outStart += int(w);
        wrote = true;
    }
    owner->SetOutputHeld(OutputHeld());
    if (!OutputHeld() && sendRing.Count() == 0) drainRequest = false;
    return wrote;
}

void SerialThread::Sleep()
{
    if (!port) return;
    // A full receive ring takes nothing: the port is left unread and looked
    // at again soon, or as soon as the reader makes room. While a reader
    // claimed the input, its arrivals are none of this thread's business:
    // it sleeps until it has output to write or a request.
    const bool claimed = owner->InputClaimed();
    const bool room = owner->ReceiveRing().Free() > 0;
    short events = 0;
    if (room && !claimed) events |= POLLIN;
    // Read and written directly, the port holds no bytes of its own.
    if (OutputHeld() || (fd < 0 && port->bytesToWrite() > 0)) events |= POLLOUT;
    // The check captures no more than fits in the function object itself,
    // so a sleep allocates nothing.
    const int sleepMs = claimed ? ClaimedSleepMs : room ? std::max(1, owner->ioSleepMs.load()) : 1;
    const short seen = owner->IoWakeup().Sleep(int(port->handle()), events, sleepMs, [this, room, claimed] {
        return !stop && !stopWhenDrained && !resetRequest && !flushRequest && !drainRequest
            && owner->SendRing().Count() == 0 && owner->InputClaimed() == claimed && !owner->InputReturned()
            && !(room && fd < 0 && port->bytesAvailable() > 0);
    });
    // Without a wait on the port (a full ring, or work came first) the next
    // pass looks at it anyway.
    inputSeen = !room || seen < 0 || (seen & (POLLIN | POLLERR | POLLHUP | POLLNVAL));
    // A descriptor that hangs up or fails reports it at every poll; the read
    // passes that follow notice the fault, one a millisecond as before.
    hangUpSeen = seen > 0 && (seen & (POLLERR | POLLHUP | POLLNVAL));
    if (hangUpSeen) msleep(1);
}

void SerialThread::run()
{
    if (DebugLogEnabled) {
        if (owner->idFilters.isEmpty()) qDebug() << "Any ID allowed";
        for (quint32 f : owner->idFilters)
            qDebug() << "Allowed VID:" << (f >> 16) << "PID:" << (f & 0xFFFF);
        if (!owner->targetPortName.isEmpty()) qDebug() << "Looking for port:" << owner->targetPortName;
    }
    RxBuffer& sendRing = owner->SendRing();
    out.resize(size_t(std::max(sendRing.Capacity(), 1)));
    while (!stop) {
        if (!port) {
            if (owner->ReceiveRing().Count() > 0) owner->ReceiveRing().Clear();
            if (!OpenStep() && !stop && !stopWhenDrained) {
                msleep(250);
                continue;
            }
        }
        if (port && resetRequest) {
            port->setDataTerminalReady(true);
            msleep(200);
            port->setDataTerminalReady(false);
            ClosePort(true);
            resetRequest = false;
            continue;
        }
        if (port && flushRequest.exchange(false)) port->flush();
        bool wrote = false;
        if (port && !stop) {
            if (fd < 0 && port->error() == QSerialPort::ResourceError) {
                qWarning() << " Serial device became unavailable:" << port->errorString();
                port->clearError();
                ClosePort(true);
                continue;
            }
            wrote = WritePass();
        }
        if (!port && stopWhenDrained) stop = true;
        if (port && stopWhenDrained && !OutputHeld() && sendRing.Count() == 0
            && (fd >= 0 || port->bytesToWrite() == 0))
            stop = true;
        const bool read = ReadPass();
        if (!wrote && !read) Sleep();
    }
    // What is still held gets half a second to go out.
    for (int i = 0; i < 50 && port && OutputHeld(); ++i) {
        if (!WritePass()) msleep(10);
    }
    ClosePort(false);
}
