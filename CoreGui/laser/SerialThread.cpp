#include "CoreGui/laser/SerialThread.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "app/DebugLog.h"

#include <QDebug>
#include <QSerialPort>

#include <poll.h>

#include <algorithm>
#include <vector>

SerialThread::SerialThread(Connection_Serial_Async* o)
    : owner(o)
    , chunkSize(o->writeChunkSize)
{
}

void SerialThread::Trace(const char* prefix, const QByteArray& bytes) const
{
    if (!DebugLogEnabled) return;
    qDebug().noquote() << prefix
                       << (owner->isTextBased ? QString::fromLatin1(bytes)
                                              : QString::fromLatin1(bytes.toHex(' ')));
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
    if (!stale.isEmpty()) Trace(" II:", stale);
    errorPasses = 0;
    inputSeen = true;
    searchFailed = false;
    connected = true;
    return true;
}

void SerialThread::ClosePort(bool lost)
{
    if (DebugLogEnabled) qDebug() << "Entering serial port disconnect";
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

bool SerialThread::ReadPass()
{
    if (!port) {
        ClosePort(false);
        return false;
    }
    // Takes in what the descriptor holds once Sleep saw it readable (each
    // look that finds nothing costs the port a time-out error); the wait
    // for it is Sleep's.
    if (inputSeen) {
        inputSeen = false;
        port->waitForReadyRead(0);
    }
    const QSerialPort::SerialPortError error = port->error();
    if (error == QSerialPort::TimeoutError) {
        port->clearError();
    } else if (error != QSerialPort::NoError) {
        qWarning() << "Serial read error:" << port->errorString();
        // Cleared so the next pass reads again; an error that keeps coming back
        // means the link is gone, and closing it ends a running job.
        port->clearError();
        if (++errorPasses >= ErrorPassLimit) {
            ClosePort(true);
            return false;
        }
    } else {
        errorPasses = 0;
    }
    const qint64 available = port->bytesAvailable();
    if (available <= 0) {
        if (!port->isOpen()) ClosePort(true);
        return false;
    }
    RxBuffer& ring = owner->ReceiveRing();
    const int n = int(std::min<qint64>({ available, qint64(ring.Free()), 1024 }));
    if (n <= 0) return false;
    char buf[1024];
    const qint64 got = port->read(buf, n);
    if (got <= 0) return false;
    ring.Write(buf, int(got));
    owner->NoteActivity();
    Trace("  I:", QByteArray(buf, int(got)));
    return true;
}

void SerialThread::Sleep()
{
    if (!port) return;
    const RxBuffer& in = owner->ReceiveRing();
    const RxBuffer& out = owner->SendRing();
    // A full receive ring takes nothing: the port is left unread and looked
    // at again soon, or as soon as the reader makes room.
    const bool room = in.Free() > 0;
    short events = 0;
    if (room) events |= POLLIN;
    if (port->bytesToWrite() > 0) events |= POLLOUT;
    const short seen = owner->IoWakeup().Sleep(
        int(port->handle()), events, room ? std::max(1, owner->ioSleepMs.load()) : 1, [&] {
            return !stop && !stopWhenDrained && !resetRequest && !flushRequest && !drainRequest
                && out.Count() == 0 && !(room && port->bytesAvailable() > 0);
        });
    // Without a wait on the port (a full ring, or work came first) the next
    // pass looks at it anyway.
    inputSeen = !room || seen < 0 || (seen & (POLLIN | POLLERR | POLLHUP | POLLNVAL));
    // A descriptor that hangs up or fails reports it at every poll; the read
    // passes that follow notice the fault, one a millisecond as before.
    if (seen & (POLLERR | POLLHUP | POLLNVAL)) msleep(1);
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
    std::vector<char> work(size_t(std::max(sendRing.Capacity(), owner->ReceiveRing().Capacity())));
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
        int pending = 0;
        bool wrote = false;
        if (port && !stop) {
            if (port->error() == QSerialPort::ResourceError) {
                qWarning() << " Serial device became unavailable:" << port->errorString();
                port->clearError();
                ClosePort(true);
                continue;
            }
            if (port->bytesToWrite() > 0) {
                wrote = true;
                if (port->waitForBytesWritten(1)) {
                    pending = sendRing.Count();
                    if (pending == 0) drainRequest = false;
                }
            } else {
                pending = sendRing.Count();
                if (pending == 0) drainRequest = false;
            }
        }
        if (!port && stopWhenDrained) stop = true;
        if (pending > 0 && port && !stop) {
            const int n = sendRing.Read(work.data(), std::min(pending, chunkSize));
            int done = 0;
            while (done < n) {
                const qint64 w = port->write(work.data() + done, n - done);
                if (w < 0) {
                    qWarning() << " Serial port write error - no data sent";
                    ClosePort(true);
                    break;
                }
                done += int(w);
                port->waitForBytesWritten(15);
                wrote = true;
                const QSerialPort::SerialPortError e = port->error();
                if (e == QSerialPort::TimeoutError) {
                    port->clearError();
                } else if (e != QSerialPort::NoError) {
                    qWarning() << " Serial write error:" << port->errorString();
                    port->clearError();
                    ClosePort(true);
                    break;
                }
            }
            Trace("O:", QByteArray(work.data(), n));
        }
        if (port && stopWhenDrained) {
            if (port->bytesToWrite() > 0)
                port->waitForBytesWritten(10);
            else if (sendRing.Count() == 0)
                stop = true;
        }
        const bool read = ReadPass();
        if (!wrote && !read) Sleep();
    }
    if (port && port->bytesToWrite() > 0) port->waitForBytesWritten(500);
    ClosePort(false);
}
