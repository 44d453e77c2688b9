/*
 * Carries data over a QTcpSocket on the caller's thread, using short blocking waits in place of a
 * running event loop. Incoming bytes go from the readyRead handler into a queue, from which
 * Receive takes one entry per call. The socket is made once, in the constructor: Disconnect keeps
 * it for another Connect, while after Close both Connect and Send do nothing.
 */
#include "CoreGui/laser/Connection_TCP_Packet.h"

#include "CoreGui/laser/NetworkLinkPayload.h"
#include "app/DebugLog.h"

#include <QDebug>
#include <QTcpSocket>

Connection_TCP_Packet::Connection_TCP_Packet()
    : socket(new QTcpSocket)
{
    QObject::connect(socket, &QTcpSocket::connected, [] {
        if (DebugLogEnabled) qDebug() << "connected";
    });
    QObject::connect(socket, &QTcpSocket::disconnected, [] {
        if (DebugLogEnabled) qDebug() << "disconnected";
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, [](QAbstractSocket::SocketError error) {
        if (DebugLogEnabled) qDebug() << "errorOccurred:" << error;
    });
    QObject::connect(socket, &QTcpSocket::hostFound, [] {
        if (DebugLogEnabled) qDebug() << "hostFound";
    });
    QObject::connect(socket, &QTcpSocket::stateChanged, [](QAbstractSocket::SocketState state) {
        if (DebugLogEnabled) qDebug() << "stateChanged:" << state;
    });
    QObject::connect(socket, &QTcpSocket::bytesWritten, [](qint64 n) {
        if (DebugLogEnabled) qDebug() << "  bytes written:" << n;
    });
    // The one handler that does more than log. The blocking waits can emit readyRead too, so
    // packets may also be queued while Send waits.
    QObject::connect(socket, &QTcpSocket::readyRead, [this] { onReadyRead(); });
}

Connection_TCP_Packet::~Connection_TCP_Packet()
{
    Close();
}

// Only stored here: a link already open keeps its peer, and the new host counts from the next
// Connect that finds the socket unconnected.
void Connection_TCP_Packet::SetHost(const QString& host, quint16 p)
{
    hostName = host;
    port = p;
}

void Connection_TCP_Packet::onReadyRead()
{
    if (DebugLogEnabled) qDebug() << "readyRead:" << socket->bytesAvailable();
    // Everything waiting at the time of the signal becomes one entry: 300 bytes available give a
    // single 300-byte packet.
    packets.append(socket->readAll());
}

void Connection_TCP_Packet::Close()
{
    delete socket;
    // Cleared because the methods test for null, and because the destructor calls Close again
    // after an explicit one.
    socket = nullptr;
}

int Connection_TCP_Packet::GetMaxPacketSize()
{
    return SmallestLinkPayload();
}

bool Connection_TCP_Packet::IsConnected()
{
    if (DebugLogEnabled) qDebug() << "IsConnected()";
    if (!socket) return false;
    // Gives a pending connection up to 1 ms to progress, so repeated calls can complete it after
    // Connect has timed out.
    if (socket->state() != QAbstractSocket::ConnectedState) socket->waitForConnected(1);
    return socket->state() == QAbstractSocket::ConnectedState;
}

bool Connection_TCP_Packet::Connect(int timeoutMs)
{
    if (DebugLogEnabled) qDebug() << "Connect(" << timeoutMs << ")";
    if (!socket) return false;
    // An attempt still under way is not started again; the wait below just continues it.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->connectToHost(hostName, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    socket->waitForConnected(timeoutMs);
    return IsConnected();
}

void Connection_TCP_Packet::Disconnect()
{
    if (!socket) return;
    // Drops unsent output at once instead of waiting for it to leave.
    socket->abort();
    socket->close();
}

int Connection_TCP_Packet::Send(const char* data, int length)
{
    if (!socket || length < 1) return 0;
    if (DebugLogEnabled) {
        qDebug() << "Send(" << length << ")";
        qDebug().noquote() << "O:" << QByteArray(data, length).toHex(' ');
    }
    const qint64 n = socket->write(data, length);
    socket->waitForBytesWritten(500);
    // The count the socket accepted, or -1 when it refused the write; whether the wait above ran
    // out does not change it.
    return int(n);
}

void Connection_TCP_Packet::WaitForSent(int timeoutMs)
{
    if (socket && socket->bytesToWrite() > 0) socket->waitForBytesWritten(timeoutMs);
}

bool Connection_TCP_Packet::Receive(QByteArray& into)
{
    // Waits only when the queue is empty, so packets already queued are handed out without delay.
    if (packets.isEmpty() && socket) socket->waitForReadyRead(5);
    if (packets.isEmpty()) return false;
    // Replaces the caller's array, unlike the serial Receive, which appends to it.
    into = packets.takeFirst();
    if (DebugLogEnabled) {
        qDebug() << "Receive(" << into.size() << ")";
        qDebug().noquote() << "I:" << into.toHex(' ');
    }
    return true;
}
