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
    void WaitForActivity(quint64 mark, int timeoutMs) override;
    void NoteActivity() override;
    // While the port is read and written directly (see SetDirectWrite).
    bool ClaimInput() override;
    void ReleaseInput() override;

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

    // The I/O thread reads the port under InputLock, and only while no
    // reader claimed the input; InputReturned is true once after a reader
    // gave it back (the port may hold bytes that no poll of the I/O thread
    // reported).
    QMutex& InputLock() { return inputMutex; }
    // Under InputLock.
    bool InputClaimed() const { return inputClaimed.load(); }
    bool InputReturned() const { return inputReturned.load(); }
    bool TakeInputReturned() { return inputReturned.exchange(false); }

private:
    void StopThread(bool whenDrained);
    void WakeIfWasFull(bool wasFull);
    // The claiming reader's side: what the port holds goes into the receive
    // ring (only when the last wait saw it readable), and a port that fails
    // gives the input back.
    void ReadClaimedInput();
    void HandInputBack();

    RxBuffer receiveRing { 2048 };
    RxBuffer sendRing { 8192 };
    SocketWakeup ioWakeup;
    SerialThread* thread = nullptr;
    QMutex writeMutex;
    int directFd = -1;
    bool outputHeld = false;

    QMutex inputMutex;
    std::atomic<bool> inputClaimed { false };
    std::atomic<bool> inputReturned { false };
    // The claiming reader's own descriptor of the port (-1 without a claim):
    // the I/O thread may close the port's while the reader waits on it.
    int readerFd = -1;
    // The reader's last wait saw the port readable (or its last read filled
    // the buffer): the next read takes what is there.
    bool readerInputReady = false;
    SocketWakeup readerWakeup;
};
