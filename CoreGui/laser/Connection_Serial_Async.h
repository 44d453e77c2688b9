#pragma once

#include "CoreGui/laser/Connection_Serial.h"
#include "CoreGui/laser/RxBuffer.h"
#include "CoreGui/laser/SocketWakeup.h"

#include <QMutex>

class SerialThread;

// Serial transport whose own thread finds, opens and services the port.
class Connection_Serial_Async : public Connection_Serial
{
    Q_OBJECT
public:
    Connection_Serial_Async() = default;
    ~Connection_Serial_Async() override;

    void Close() override;
    int GetSendBufferSize() override { return 8192; }
    int GetReceiveBufferSize() override { return 2048; }
    bool ReportsArrivals() const override { return true; }
    bool IsConnected() override;
    bool Connect(int timeoutMs) override;
    void Connect() override;
    void Disconnect() override;
    void DisconnectAfterSend() override;
    void ResetDevice() override;
    int Send(const char* data, int length) override;
    void WaitForSendSpace(int bytes) override;
    void Flush() override;
    void WaitForSent(int timeoutMs) override;
    bool Receive(QByteArray& into) override;
    bool ReadLine(QByteArray& line) override;
    bool ReadLine(QByteArray& line, int timeoutMs) override;

    RxBuffer& ReceiveRing() { return receiveRing; }
    RxBuffer& SendRing() { return sendRing; }
    // Ends the I/O thread's sleep: output to write, a request, or room in
    // the receive ring.
    SocketWakeup& IoWakeup() { return ioWakeup; }

    // The longest the I/O thread sleeps with nothing to do: the port's input,
    // output to write and every request end its sleep at once.
    std::atomic<int> ioSleepMs { 100 };

    // Bytes handed to Send while nothing waits to be written before them go
    // to the port at once, on the sender's thread, instead of waking the I/O
    // thread for each line. The I/O thread publishes the open port's
    // descriptor (-1 while it has none) and whether it holds bytes taken from
    // the send ring that the port has not taken yet; both, the send ring's
    // writes and every write to the port go under WriteLock, so the bytes
    // reach the port in the order they were sent.
    QMutex& WriteLock() { return writeMutex; }
    // Under WriteLock.
    void SetDirectWrite(int fd) { directFd = fd; }
    void SetOutputHeld(bool held) { outputHeld = held; }

private:
    void StopThread(bool whenDrained);
    void WakeIfWasFull(bool wasFull);

    RxBuffer receiveRing { 2048 };
    RxBuffer sendRing { 8192 };
    SocketWakeup ioWakeup;
    SerialThread* thread = nullptr;
    QMutex writeMutex;
    int directFd = -1;
    bool outputHeld = false;
};
