#pragma once

#include "CoreGui/laser/Connection_Serial.h"

#include <QThread>

#include <atomic>
#include <vector>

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
    // The longest sleep while a reader claimed the input: every request,
    // output to write and the claim's end wake the thread at once.
    static constexpr int ClaimedSleepMs = 1000;

protected:
    void run() override;

private:
    bool OpenStep();
    void ClosePort(bool lost);
    // Moves what the port has into the receive ring, without waiting; true
    // when bytes moved.
    bool ReadPass();
    // Writes what the send ring holds (a chunk at a time) as far as the port
    // takes it without waiting; true when bytes went out. Closes a port that
    // fails.
    bool WritePass();
    bool OutputHeld() const { return outStart < outEnd; }
    // The bytes the port gives or takes now without waiting (0: none now),
    // or -1 when it fails or hung up.
    qint64 PortRead(char* data, qint64 size);
    qint64 PortWrite(const char* data, qint64 size);
    // Until the port has input (or takes pending output), the owner wakes
    // the thread, or the owner's ioSleepMs pass.
    void Sleep();

    Connection_Serial_Async* owner;
    QSerialPort* port = nullptr;
    // The open port's descriptor: it is read and written directly, without
    // the port object's buffers and waits (-1 where that is not possible).
    int fd = -1;
    // Bytes taken from the send ring that the port has not taken yet.
    std::vector<char> out;
    int outStart = 0;
    int outEnd = 0;
    SerialPortCandidate portInfo;
    int chunkSize = 3968;
    int errorPasses = 0;
    // The last sleep ended with the port readable (or it did not wait on
    // it): the next read pass takes in what the descriptor holds.
    bool inputSeen = true;
    // The last sleep's poll reported the port hung up or failing.
    bool hangUpSeen = false;
};
