#pragma once

#include "CoreGui/laser/RelayMessage.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>

class Connection_TCP_Relay;
class QTcpSocket;

// The I/O thread of the relay transport: writes queued messages as frames and
// reassembles received frames into messages.
class NetworkThread_R : public QThread
{
    Q_OBJECT
public:
    explicit NetworkThread_R(Connection_TCP_Relay* owner)
        : owner(owner)
    {
    }

    std::atomic<bool> stopRequest { false };
    std::atomic<bool> connected { false };
    std::atomic<bool> sentAll { true };
    std::atomic<bool> peerUnreachable { false };

protected:
    void run() override;

private:
    bool ConnectStep();
    bool SendStep();
    bool ReceiveStep();
    void DropSocket(bool error);

    Connection_TCP_Relay* owner;
    QTcpSocket* socket = nullptr;
    QByteArray partial;
    int expected = 0;
    char type = 0;
};
