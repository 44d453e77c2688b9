#pragma once

#include "CoreGui/laser/Connection.h"

#include <QByteArrayList>
#include <QString>

class QTcpSocket;

// A TCP socket used directly from the owning thread, read packet-wise: each
// read-ready notification yields one packet. Answers to casts as Connection
// only, so it carries no meta-object of its own.
class Connection_TCP_Packet : public Connection
{
public:
    Connection_TCP_Packet();
    ~Connection_TCP_Packet() override;

    int GetType() override { return ConnectionType_TCP_Packet; }
    void Close() override;
    int GetMaxPacketSize() override;
    bool IsConnected() override;
    bool Connect(int timeoutMs) override;
    void Connect() override { Connect(2000); }
    void Disconnect() override;
    int Send(const char* data, int length) override;
    void Flush() override { packets.clear(); }
    void WaitForSent(int timeoutMs) override;
    bool Receive(QByteArray& into) override;
    bool ReadLine(QByteArray&) override { return false; }

    void SetHost(const QString& host, quint16 port);

private:
    void onReadyRead();

    QString hostName;
    quint16 port = 0;
    QTcpSocket* socket = nullptr;
    QByteArrayList packets;
};
