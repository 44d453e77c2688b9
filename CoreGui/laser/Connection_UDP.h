#pragma once

#include "CoreGui/laser/Connection.h"

#include <QHostAddress>

class QUdpSocket;

// Datagrams to one remote host and port, used from the owning thread.
class Connection_UDP : public Connection
{
public:
    Connection_UDP() = default;
    ~Connection_UDP() override;

    int GetType() override { return ConnectionType_UDP; }
    void Close() override;
    int GetMaxPacketSize() override;
    bool IsConnected() override { return socket != nullptr; }
    bool Connect(int timeoutMs) override;
    void Connect() override;
    void Disconnect() override { Close(); }
    int Send(const char* data, int length) override;
    void Flush() override;
    bool Receive(QByteArray& into) override;
    bool ReadLine(QByteArray&) override { return false; }

    void SetPorts(quint16 first, quint16 second);
    void SetHost(const QString& host, quint16 port);
    QHostAddress Address() const { return address; }

    // Drops leading zeros of each dotted part: 010.000.000.001 -> 10.0.0.1.
    static QString NormaliseHost(const QString& text);

private:
    QHostAddress address;
    quint16 localPort = 0;
    quint16 remotePort = 0;
    QUdpSocket* socket = nullptr;
};
