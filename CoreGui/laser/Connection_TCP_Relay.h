#pragma once

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/RelayMessage.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>

class NetworkThread_R;

// Bytes to a controller behind the relay bridge, in small framed messages.
class Connection_TCP_Relay : public Connection
{
    Q_OBJECT
public:
    // Most payload bytes one frame carries.
    static constexpr int MaxPayload = 2048;

    Connection_TCP_Relay() = default;
    ~Connection_TCP_Relay() override;

    int GetType() override { return ConnectionType_TCP_Relay; }
    bool ReportsArrivals() const override { return true; }
    void Close() override;
    bool IsConnected() override;
    bool Connect(int timeoutMs) override;
    void Connect() override;
    void Disconnect() override { Close(); }
    void DisconnectAfterSend() override;
    int Send(const char* data, int length) override;
    void WaitForSent(int timeoutMs) override;
    bool Receive(QByteArray& into) override;
    bool ReadLine(QByteArray& line) override;

    void SetPorts(quint16 first, quint16 second);
    void SetHost(const QString& host, quint16 port);

    // Used by the I/O thread.
    QString HostName() const;
    quint16 RemotePort() const { return remotePort; }
    bool TakeOutgoing(RelayMessage& m);
    void PushIncoming(const RelayMessage& m);
    bool OutgoingEmpty() const;
    void ReportLinkDrop() { NoteLinkDrop(); }

private:
    mutable QMutex hostMutex, sendMutex, receiveMutex;
    QString hostName;
    quint16 firstPort = 0, remotePort = 0;
    QList<RelayMessage> sendQueue, receiveQueue;
    NetworkThread_R* thread = nullptr;
};

// Frames the payload for the link: type, length high byte, length low byte, payload.
QByteArray BuildRelayFrame(const RelayMessage& m);
