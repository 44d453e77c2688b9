#pragma once

#include <QBasicTimer>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <deque>

class QSocketNotifier;

// One accepted TCP connection of a REST server, on its native descriptor.
//
// Qt's sockets close as soon as the peer's input ends. A client that shuts
// its sending side down after its request (as "nc -N" and some HTTP/1.0
// clients do) still waits for the answer: here the end of input is only
// noted, and the connection stays open for writing until its owner closes
// it. Input is read only while the owner asks for it, so a connection that
// is not read pushes back on its client through TCP's own flow control.
// What the kernel does not take at once waits here until the peer reads.
class RestSocket : public QObject
{
    Q_OBJECT
public:
    // Takes the descriptor over; it is closed with this object.
    explicit RestSocket(qintptr descriptor, QObject* parent = nullptr);
    ~RestSocket() override;

    const QHostAddress& peerAddress() const { return peer; }
    // Neither closed nor failed.
    bool isOpen() const { return fd >= 0; }
    // The peer has shut its sending side down: nothing more arrives.
    bool inputEnded() const { return ended; }

    // While enabled, readyRead tells that bytes or the end of input wait;
    // the owner reads them or disables reading.
    void setReadEnabled(bool enabled);
    // Up to most bytes; 0 when none wait, at the end of input or after a failure.
    qint64 read(char* data, qint64 most);
    QByteArray read(qint64 most);

    // Queued and sent as the peer takes them.
    void write(const QByteArray& bytes);
    qint64 bytesToWrite() const { return unsent; }
    // Of what was written, what the peer has taken: its side of the
    // connection acknowledged it. Linux tells of a slow reader's progress
    // only here: it reports the socket writable again only once much of its
    // send buffer is free.
    qint64 bytesTaken() const;
    // What was written and the peer has not taken yet, here or in the kernel.
    qint64 bytesUntaken() const;
    // The peer learns that nothing more comes, once the queued bytes are out.
    void shutdownWrite();
    // Closes now; what is queued is dropped.
    void abort();

    // For an answer that ends a connection at once, so that its descriptor
    // is free again soon: closed as soon as the queued bytes are out (at most
    // lingerMs from now); the object then deletes itself.
    void closeWhenWritten(int lingerMs);

signals:
    void readyRead();
    // Some queued bytes went out.
    void bytesWritten();
    // The connection failed (reset by the peer, for one) and is closed now.
    void failed();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void send();
    void fail();
    void updateWriteNotifier();

    qintptr fd = -1;
    QHostAddress peer;
    QSocketNotifier* readNotifier = nullptr;
    QSocketNotifier* writeNotifier = nullptr;
    std::deque<QByteArray> queue;
    qsizetype frontSent = 0; // of queue.front()
    qint64 unsent = 0;
    qint64 handed = 0; // to the kernel, in all
    bool ended = false;
    bool writeShutPending = false;
    bool writeShut = false;
    bool closing = false; // closeWhenWritten was called
    QBasicTimer lingerClock;
};
