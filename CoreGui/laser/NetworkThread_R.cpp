/*
 * Carries whole relay messages over TCP on a thread of its own. SendStep turns one queued message
 * into a frame and writes it; ReceiveStep collects bytes in partial until a frame is complete and
 * hands it to the owner. run connects when needed, alternates the two steps and keeps sentAll up
 * to date.
 */
#include "CoreGui/laser/NetworkThread_R.h"

#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/Connection_TCP_Relay.h"
#include "app/DebugLog.h"

#include <QDebug>
#include <QTcpSocket>

#include <algorithm>

void NetworkThread_R::DropSocket(bool error)
{
    if (!socket) return;
    if (error) qDebug() << "Socket write error:" << socket->errorString();
    if (connected.exchange(false) || error) owner->ReportLinkDrop();
    socket->abort();
    delete socket;
    socket = nullptr;
    // A half-received frame is discarded with its link, so the next connection starts reading at a
    // header.
    partial.clear();
    expected = 0;
}

bool NetworkThread_R::ConnectStep()
{
    if (stopRequest) return false;
    connected = false;
    QHostAddress address;
    // The name is resolved on each attempt, and a failure marks the peer unreachable while run
    // goes on retrying.
    if (!ResolveHostAddress(owner->HostName(), address)) {
        peerUnreachable = true;
        return false;
    }
    socket = new QTcpSocket;
    socket->connectToHost(address, owner->RemotePort(), QIODevice::ReadWrite);
    // Skipping the wait on a stop request avoids holding up the shutdown by as much as 1.5
    // seconds.
    if (!stopRequest) socket->waitForConnected(1500);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        const auto e = socket->error();
        qDebug() << "Relay connect error" << e;
        if (e == QAbstractSocket::ConnectionRefusedError || e == QAbstractSocket::HostNotFoundError
            || e == QAbstractSocket::SocketTimeoutError || e == QAbstractSocket::NetworkError)
            peerUnreachable = true;
        delete socket;
        socket = nullptr;
        return false;
    }
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    // Turns off the delay TCP applies to gather small writes, so short frames leave at once.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connected = true;
    return true;
}

bool NetworkThread_R::SendStep()
{
    RelayMessage m;
    // The message leaves the queue here, so one whose write fails is not sent again.
    if (!owner->TakeOutgoing(m)) return false;
    if (!socket) return true;
    const QByteArray frame = BuildRelayFrame(m);
    qsizetype done = 0;
    while (done < frame.size()) {
        const qint64 w = socket->write(frame.constData() + done, frame.size() - done);
        if (w < 0) {
            owner->ReportLinkDrop();
            break;
        }
        done += w;
        socket->waitForBytesWritten(1);
        if (socket->state() != QAbstractSocket::ConnectedState) {
            DropSocket(true);
            break;
        }
    }
    if (DebugLogEnabled) qDebug().noquote() << "O:" << frame.toHex(' ');
    return true;
}

bool NetworkThread_R::ReceiveStep()
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        DropSocket(false);
        connected = false;
        return false;
    }
    socket->waitForReadyRead(0);
    bool got = false;
    for (;;) {
        // Asks for no more than the current header or body still lacks, so bytes of the following
        // frame stay in the socket. partial and expected outlive the call, which lets a split
        // frame resume on the next one.
        const int need = expected == 0 ? 3 - int(partial.size()) : expected - int(partial.size());
        const QByteArray chunk = socket->read(std::min(need, 1024));
        if (chunk.isEmpty()) break;
        got = true;
        partial.append(chunk);
        if (DebugLogEnabled) qDebug().noquote() << "  I:" << chunk.toHex(' ');
        if (expected == 0 && partial.size() == 3) {
            type = partial[0];
            // The length is 16 bits, high byte first: 01 2C means 300 bytes. The uchar casts keep
            // bytes from 0x80 up from turning negative.
            expected = (uchar(partial[1]) << 8) | uchar(partial[2]);
            partial.clear();
            if (expected == 0) continue; // an empty frame carries nothing
        }
        if (expected > 0 && partial.size() == expected) {
            owner->PushIncoming(RelayMessage { type, partial });
            partial.clear();
            expected = 0;
        }
    }
    return got;
}

void NetworkThread_R::run()
{
    QElapsedTimer idle;
    idle.start();
    while (!stopRequest) {
        if (!socket && !ConnectStep()) {
            msleep(100);
            continue;
        }
        const bool sent = SendStep();
        if (sent) idle.restart();
        // Only raises the flag, once the socket has handed over its last buffered byte.
        if (socket && !sentAll && socket->bytesToWrite() == 0) sentAll = true;
        const bool received = ReceiveStep();
        if (received) idle.restart();
        // The loop polls without sleeping until half a millisecond has passed with no traffic,
        // which keeps replies quick during an exchange.
        if (!sent && !received && idle.nsecsElapsed() > 500000) {
            msleep(1);
            idle.restart();
        }
    }
    if (socket) {
        socket->abort();
        delete socket;
        socket = nullptr;
    }
    connected = false;
}
