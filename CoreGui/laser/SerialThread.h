#pragma once

#include "CoreGui/laser/Connection_Serial.h"

#include <QThread>

#include <atomic>

class Connection_Serial_Async;
class QSerialPort;

// The I/O thread of the asynchronous serial transport. The port is created,
// used and deleted only here; the owner talks to it through the rings and flags.
class SerialThread : public QThread
{
    Q_OBJECT
public:
    explicit SerialThread(Connection_Serial_Async* owner);

    std::atomic<bool> stop { false };
    std::atomic<bool> stopWhenDrained { false };
    std::atomic<bool> drainRequest { false };
    std::atomic<bool> resetRequest { false };
    std::atomic<bool> flushRequest { false };
    std::atomic<bool> connected { false };
    std::atomic<bool> searchFailed { false };

    // Read passes in a row that may report an error before the port is given up.
    static constexpr int ErrorPassLimit = 3;

protected:
    void run() override;

private:
    bool OpenStep();
    void ClosePort(bool lost);
    // Moves what the port has into the receive ring, without waiting; true
    // when bytes moved.
    bool ReadPass();
    // Until the port has input (or takes pending output), the owner wakes
    // the thread, or the owner's ioSleepMs pass.
    void Sleep();
    void Trace(const char* prefix, const QByteArray& bytes) const;

    Connection_Serial_Async* owner;
    QSerialPort* port = nullptr;
    SerialPortCandidate portInfo;
    int chunkSize = 3968;
    int errorPasses = 0;
    // The last sleep ended with the port readable (or it did not wait on
    // it): the next read pass takes in what the descriptor holds.
    bool inputSeen = true;
};
