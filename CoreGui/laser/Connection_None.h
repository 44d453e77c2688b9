#pragma once

#include "CoreGui/laser/Connection.h"

// The transport of devices that are not attached: it never connects.
class Connection_None : public Connection
{
    Q_OBJECT
public:
    int GetType() override { return ConnectionType_None; }
    bool IsConnected() override { return false; }
    bool Connect(int) override { return false; }
    void Connect() override { }
    void Disconnect() override { }
    int Send(const char*, int) override { return 0; }
    bool Receive(QByteArray&) override { return false; }
    bool ReadLine(QByteArray&) override { return false; }
};
