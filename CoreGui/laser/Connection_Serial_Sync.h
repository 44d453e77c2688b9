/*
 * Declares a serial transport with no ring or I/O thread of its own: Connect creates the port
 * object, transfers use it directly and Close deletes it.
 */
#pragma once

#include "CoreGui/laser/Connection_Serial.h"

class QSerialPort;

// Serial transport driven in the caller's own thread.
class Connection_Serial_Sync : public Connection_Serial
{
    Q_OBJECT
public:
    Connection_Serial_Sync() = default;
    ~Connection_Serial_Sync() override;

    void Close() override;
    bool IsConnected() override { return connected; }
    bool Connect(int timeoutMs) override;
    void Connect() override;
    void Disconnect() override { Close(); }
    void DisconnectAfterSend() override;
    void ResetDevice() override;
    int Send(const char* data, int length) override;
    void Flush() override;
    void WaitForSent(int timeoutMs) override;
    bool Receive(QByteArray& into) override;
    bool ReadLine(QByteArray& line) override;
    bool ReadLine(QByteArray& line, int timeoutMs) override;

private:
    // Set as the last step of Connect, so a non-null port alone does not mean the link is ready.
    bool connected = false;
    QSerialPort* port = nullptr;
    SerialPortCandidate info;
};
