/*
 * Moves bytes between a TCP socket and the owner's two rings on a thread of its own. run connects
 * when there is no socket, then alternates SendStep and ReceiveStep and sleeps when neither moved
 * anything. A lost link goes through DropSocket, after which run connects again unless stopRequest
 * is set.
 */
#include "CoreGui/laser/NetworkThread.h"

#include "CoreGui/laser/Connection_TCP.h"
#include "app/DebugLog.h"

#include <QDebug>
#include <QTcpSocket>

#include <algorithm>

NetworkThread::NetworkThread(Connection_TCP* o)
    : owner(o)
{
}

void NetworkThread::DropSocket(bool wasError)
{
    if (!socket) return;
    if (wasError) qDebug() << "Socket write error:" << socket->errorString();
    // The exchange comes first so that connected is cleared even when wasError alone would trigger
    // the report; it also keeps a link already marked down from being reported twice.
    if (connected.exchange(false) || wasError) owner->ReportLinkDrop();
    socket->abort();
    delete socket;
    socket = nullptr;
}

bool NetworkThread::ConnectStep()
{
    connected = false;
    // Created here rather than in the constructor, because a QTcpSocket belongs to the thread that
    // creates it.
    socket = new QTcpSocket;
    QHostAddress address = owner->ResolvedAddress();
    if (address.isNull()) {
        if (!ResolveHostAddress(owner->HostName(), address)) {
            delete socket;
            socket = nullptr;
            return false;
        }
        owner->SetResolvedAddress(address);
    }
    socket->connectToHost(address, owner->RemotePort(), QIODevice::ReadWrite);
    socket->waitForConnected(1500);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        delete socket;
        socket = nullptr;
        // Forgetting the cached address makes the next attempt resolve the host name again, in
        // case the device has moved.
        owner->SetResolvedAddress(QHostAddress());
        return false;
    }
    connected = true;
    return true;
}

bool NetworkThread::SendStep()
{
    RxBuffer& ring = owner->SendRing();
    if (!socket || ring.Count() == 0) return false;
    // With 8192 bytes still unsent in the socket, nothing more is taken from the ring, so a slow
    // peer makes data wait there instead of piling up in the socket.
    if (socket->bytesToWrite() >= 8192) {
        socket->waitForBytesWritten(1);
        if (socket->state() == QAbstractSocket::ConnectedState) return false;
        DropSocket(true);
        stopRequest = true;
        return false;
    }
    char chunk[256];
    const int n = ring.Read(chunk, int(sizeof chunk));
    owner->NoteSendSpace();
    int done = 0;
    while (done < n) {
        const qint64 w = socket->write(chunk + done, n - done);
        if (w < 0) break;
        done += int(w);
        // This thread runs no event loop, so the wait is what pushes the buffered bytes out.
        socket->waitForBytesWritten(1);
        if (socket->state() != QAbstractSocket::ConnectedState) {
            DropSocket(true);
            break;
        }
    }
    // A null socket means DropSocket has already reported the loss; this covers a failed write
    // that left the socket in place.
    if (done < n && socket) owner->ReportLinkDrop(); // bytes taken from the ring were lost
    if (DebugLogEnabled) qDebug().noquote() << "O:" << QByteArray(chunk, n).toHex(' ');
    return n > 0;
}

bool NetworkThread::ReceiveStep()
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        DropSocket(false);
        connected = false;
        return false;
    }
    RxBuffer& ring = owner->ReceiveRing();
    // With the ring full, incoming data stays in the socket until the reader makes room.
    if (ring.Free() == 0) return false;
    // The idle sleep in run waits for the socket; here only what is there is taken.
    socket->waitForReadyRead(0);
    bool got = false;
    char chunk[1024];
    for (;;) {
        const int room = std::min(int(sizeof chunk), ring.Free());
        if (room <= 0) break;
        const qint64 r = socket->read(chunk, room);
        if (r <= 0) break;
        ring.Write(chunk, int(r));
        got = true;
        if (DebugLogEnabled) qDebug().noquote() << "  I:" << QByteArray(chunk, int(r)).toHex(' ');
    }
    if (got) owner->NoteActivity();
    if (socket->state() != QAbstractSocket::ConnectedState) DropSocket(false);
    return got;
}

void NetworkThread::run()
{
    while (!stopRequest) {
        if (!socket) {
            if (!ConnectStep()) {
                msleep(100);
                continue;
            }
        }
        const bool sent = SendStep();
        if (stopRequest) break;
        const bool received = ReceiveStep();
        if (!sent && !received && !stopRequest) {
            RxBuffer& in = owner->ReceiveRing();
            RxBuffer& out = owner->SendRing();
            // Waiting input counts as work only if the ring can take it; otherwise a full ring
            // would keep the thread from sleeping.
            const bool room = in.Free() > 0;
            owner->OutgoingWakeup().Sleep(socket, room, 2, [&] {
                return !stopRequest && out.Count() == 0 && !(room && socket && socket->bytesAvailable() > 0);
            });
        }
    }
    // DropSocket is bypassed here, so closing on a stop request is not reported as a link drop.
    if (socket) {
        socket->abort();
        delete socket;
        socket = nullptr;
    }
    connected = false;
    owner->NoteSendSpace(); // a writer waiting for room sees the link closed
}
