/*
 * Opens a serial port and moves bytes on the calling thread with QSerialPort's blocking waits, so
 * no event loop has to run. Connect takes the first candidate that opens, sets the modem lines and
 * discards early input before it marks the link connected; Receive and ReadLine refuse to work
 * until then. Close lets queued output leave and deletes the port, and it serves Disconnect, a
 * reset and a failed wait for input alike.
 */
#include "CoreGui/laser/Connection_Serial_Sync.h"

#include "app/DebugLog.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

namespace {
// A line without a time-out of its own still ends when the device stops talking.
constexpr int UntimedLineLimitMs = 1000;
} // namespace

Connection_Serial_Sync::~Connection_Serial_Sync()
{
    Close();
}

void Connection_Serial_Sync::Close()
{
    if (port) {
        // An error left from earlier would end the drain loop before its first wait.
        port->clearError();
        while (port->isOpen()
            && (port->error() == QSerialPort::NoError || port->error() == QSerialPort::TimeoutError)
            && port->bytesToWrite() > 0) {
            // The 2000 ms apply to each round, not to the whole drain; a round that writes nothing
            // ends it.
            if (!port->waitForBytesWritten(2000)) break;
        }
        delete port;
        port = nullptr;
        if (connected) ReportLinkDrop();
    }
    info = SerialPortCandidate();
    connected = false;
}

// The time-out is ignored: with enableDTR off, a Connect(200) that opens a port still takes over
// 1000 ms because of the sleep in Connect().
bool Connection_Serial_Sync::Connect(int)
{
    Connect();
    return connected;
}

void Connection_Serial_Sync::Connect()
{
    if (port) return;
    connected = false;
    if (DebugLogEnabled) {
        if (idFilters.isEmpty()) qDebug() << "Any ID allowed";
        if (!targetPortName.isEmpty()) qDebug() << "Looking for port:" << targetPortName;
    }
    for (const SerialPortCandidate& c : FindPorts()) {
        auto* p = new QSerialPort;
        p->setPortName(c.location);
        p->setBaudRate(baudRate);
        p->setFlowControl(useHardwareFlow ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
        p->setDataBits(QSerialPort::Data8);
        p->setParity(QSerialPort::NoParity);
        p->setStopBits(QSerialPort::OneStop);
        if (p->open(QIODevice::ReadWrite)) {
            qInfo() << "Port open succeeded";
            lastPortName = c.name;
            port = p;
            info = c;
            break;
        }
        if (DebugLogEnabled) qDebug() << "Port open failed";
        delete p;
    }
    if (!port) return;
    if (enableDTR)
        port->setDataTerminalReady(true);
    else
        QThread::msleep(1000);
    if (!useHardwareFlow) port->setRequestToSend(true);
    port->clearError(); // refused modem-line calls are no link fault
    port->waitForReadyRead(1);
    // What arrived while the port settled is dropped here, so the first Receive or ReadLine does
    // not start with it.
    const QByteArray stale = port->readAll();
    if (!stale.isEmpty()) Trace(" II:", stale);
    connected = true;
}

void Connection_Serial_Sync::DisconnectAfterSend()
{
    WaitForSent(1000);
    Close();
}

// The port search runs again, so the link may come back on another port or not at all; IsConnected
// tells afterwards.
void Connection_Serial_Sync::ResetDevice()
{
    Disconnect();
    Connect();
}

int Connection_Serial_Sync::Send(const char* data, int length)
{
    if (!port || length < 1) return 0;
    int done = 0;
    while (done < length) {
        const qint64 w = port->write(data + done, length - done);
        if (w < 0) {
            ReportLinkDrop();
            break;
        }
        done += int(w);
        port->waitForBytesWritten(15);
        // Output slower than 15 ms a round is no link fault, so the loop goes on.
        if (port->error() == QSerialPort::TimeoutError) port->clearError();
    }
    Trace("O:", QByteArray(data, done));
    // Counts what QSerialPort accepted; part of it may still be queued, which WaitForSent waits
    // out.
    return done;
}

void Connection_Serial_Sync::Flush()
{
    if (port) port->flush();
}

void Connection_Serial_Sync::WaitForSent(int timeoutMs)
{
    if (!port) return;
    if (port->error() == QSerialPort::TimeoutError) port->clearError();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs && port->isOpen()) {
        if (port->error() != QSerialPort::NoError && port->error() != QSerialPort::TimeoutError) break;
        // A 500 ms slice without progress ends the wait, and the limit is tested only between
        // slices: with timeoutMs 100 and a stalled port the call takes about 500 ms.
        if (port->bytesToWrite() == 0 || !port->waitForBytesWritten(500)) break;
    }
}

bool Connection_Serial_Sync::Receive(QByteArray& into)
{
    if (!port || !connected) return false;
    // The short wait lets QSerialPort fetch input itself; finding none is the normal idle case,
    // while another error closes the link.
    if (port->bytesAvailable() <= 0 && !port->waitForReadyRead(1)) {
        if (port->error() == QSerialPort::TimeoutError)
            port->clearError();
        else if (port->error() != QSerialPort::NoError) {
            qWarning() << "Serial read error:" << port->error() << port->errorString();
            Disconnect();
        }
        return false;
    }
    const QByteArray got = port->readAll();
    if (port->error() != QSerialPort::NoError && port->error() != QSerialPort::TimeoutError) {
        qWarning() << "Serial read error:" << port->error() << port->errorString();
        port->clearError();
        return false;
    }
    into.append(got);
    Trace("  I:", got);
    return !got.isEmpty();
}

bool Connection_Serial_Sync::ReadLine(QByteArray& line)
{
    if (!port || !connected || port->bytesAvailable() <= 0) return false;
    // If the device sends "ok" without a newline, the caller is held for about 1000 ms and then
    // gets those two bytes as the line.
    return ReadLine(line, UntimedLineLimitMs) || connected;
}

bool Connection_Serial_Sync::ReadLine(QByteArray& line, int timeoutMs)
{
    if (!port || !connected) return false;
    line.clear();
    QElapsedTimer t;
    t.start();
    // The connected test must come first: Close in the loop deletes the port, and the other calls
    // would then use a null pointer.
    while (connected && t.elapsed() < timeoutMs && !line.endsWith('\n')) {
        char c;
        if (port->bytesAvailable() <= 0 && !port->waitForReadyRead(1)) continue;
        if (port->read(&c, 1) == 1)
            line.append(c);
        else if (!port->isOpen())
            Close();
    }
    return !line.isEmpty();
}
