#pragma once

#include <QThread>

#include <atomic>

class Connection_TCP;
class QTcpSocket;

// The I/O thread of a TCP transport: connects, reconnects, writes the send
// ring and fills the receive ring. The socket lives only on this thread.
class NetworkThread : public QThread
{
    Q_OBJECT
public:
    explicit NetworkThread(Connection_TCP* owner);

    std::atomic<bool> stopRequest { false };
    std::atomic<bool> connected { false };

protected:
    void run() override;

private:
    bool ConnectStep();
    bool SendStep();
    bool ReceiveStep();
    void DropSocket(bool wasError);

    Connection_TCP* owner;
    QTcpSocket* socket = nullptr;
};
