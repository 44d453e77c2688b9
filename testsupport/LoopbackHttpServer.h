#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>

class LoopbackHttpWorker;

// A canned HTTP server on 127.0.0.1 for transport tests. It runs on a thread
// of its own so that tests may block their own thread while it answers.
class LoopbackHttpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };
    struct Reply
    {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0;
        bool hold = false; // never answer
        bool drop = false; // close the connection without answering
        QByteArray raw; // written as it is in place of a composed answer; the link closes after it
        qint64 announcedLength = -1; // Content-Length to claim; the link closes after the body
        // Written again and again after the answer (raw, or the composed
        // head and body) for as long as the peer reads: an answer without
        // end. The link stays open until the peer closes it.
        QByteArray endless;
        // Run on the server's thread as the answer goes (after delayMs),
        // whether or not the peer is still there to take it: what a device
        // does only once it gets round to a request.
        std::function<void()> atAnswer;
    };
    using Handler = std::function<Reply(const Request&)>;

    // keepBodies off records requests without their bodies, for transfers
    // too large to hold twice.
    explicit LoopbackHttpServer(Handler handler, bool keepBodies = true);
    ~LoopbackHttpServer();

    quint16 port() const { return serverPort; }
    QByteArray baseUrl() const;
    QList<Request> requests() const;
    // Waits (without an event loop of the caller's) until n requests arrived.
    bool waitForRequests(int n, int timeoutMs) const;
    // Off: the port refuses connections and those open are closed, as a
    // machine that was switched off; on again: the same port listens.
    void setAccepting(bool accepting);
    // The next n connections are reset as soon as they are accepted, before
    // a byte of them is read: a peer that takes the connection and drops it.
    void resetNextConnections(int n);
    int connectionsReset() const { return resetsDone.load(); }
    // On: connections are made (the system completes them) but not taken
    // until it is off again.
    void holdConnections(bool hold);
    // Every byte written to the peers so far: how far a reader let an
    // answer without end get.
    qint64 bytesWritten() const;

private:
    friend class LoopbackHttpWorker;
    void record(const Request& r);

    QThread thread;
    LoopbackHttpWorker* worker = nullptr;
    Handler handler;
    bool keepBodies = true;
    quint16 serverPort = 0;
    mutable QMutex mutex;
    QList<Request> received;
    std::atomic<qint64> written { 0 };
    std::atomic<int> resets { 0 };
    std::atomic<int> resetsDone { 0 };
};
