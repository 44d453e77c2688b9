#pragma once

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/RxBuffer.h"
#include "CoreGui/laser/SocketWakeup.h"
#include "CoreGui/laser/WakeSignal.h"

#include <QHostAddress>
#include <QMutex>

class NetworkThread;

// A byte stream to a TCP server. NetworkThread owns the socket and moves bytes
// between it and the two rings; callers only touch the rings.
class Connection_TCP : public Connection
{
    Q_OBJECT
public:
    Connection_TCP();
    ~Connection_TCP() override;

    int GetType() override { return ConnectionType_TCP; }
    void Close() override;
    int GetSendBufferSize() override { return 32768; }
    int GetReceiveBufferSize() override { return 16384; }
    bool ReportsArrivals() const override { return true; }
    bool IsConnected() override;
    bool Connect(int timeoutMs) override;
    void Connect() override;
    void Disconnect() override;
    int Send(const char* data, int length) override;
    void WaitForSendSpace(int bytes) override;
    bool Receive(QByteArray& into) override;
    bool ReadLine(QByteArray& line) override;
    int GetReplyTimeout() override { return 2000; }
    int GetLongTimeout() override { return 5000; }
    int GetPollInterval() override { return 500; }

    void SetPorts(quint16 first, quint16 second);
    void SetHost(const QString& host, quint16 port);

    // Read by the I/O thread.
    QString HostName() const;
    quint16 RemotePort() const { return remotePort; }
    QHostAddress ResolvedAddress() const;
    void SetResolvedAddress(const QHostAddress& address);
    RxBuffer& ReceiveRing() { return receiveRing; }
    RxBuffer& SendRing() { return sendRing; }
    void ReportLinkDrop()
    {
        NoteLinkDrop();
        sendSpace.Notify();
    }
    // The I/O thread sleeps on this between passes; Send and Close wake it.
    SocketWakeup& OutgoingWakeup() { return outgoing; }
    // The I/O thread took bytes out of the send ring.
    void NoteSendSpace() { sendSpace.Notify(); }

private:
    void RoomMade(int countBefore);

    mutable QMutex hostMutex;
    QString hostName;
    QHostAddress resolved;
    quint16 firstPort = 0;
    quint16 remotePort = 0;
    RxBuffer receiveRing { 16384 };
    RxBuffer sendRing { 32768 };
    mutable QMutex threadMutex;
    NetworkThread* thread = nullptr; // guarded by threadMutex
    SocketWakeup outgoing;
    WakeSignal sendSpace;
};

// Looks a host name up with the system resolver; the first IPv4 address wins.
bool ResolveHostAddress(const QString& name, QHostAddress& address);
