#pragma once

#include "net/rest/http/RestAdmission.h"
#include "net/rest/http/RestRequest.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class RestHttpServer;
class RestResponse;
struct RestPeerLoad;
class RestSocket;

// One client connection of a RestHttpServer: reads request heads, lets the
// server admit each before its body is read, collects the body (in memory
// or into the admission's file), runs the request and writes its answer,
// then keeps the connection for the next request or closes it.
//
// Reads are bounded: at most a little more than one head waits here, a
// request is read only once the previous one is answered and while what
// waits unsent stays under the limit, and a refused body is dropped as it
// arrives. The end of the client's input ends the connection only once
// every request read before it is answered. Every state but a running
// request and an open stream has a time limit.
class RestHttpConnection : public QObject
{
    Q_OBJECT
public:
    // Takes the socket over; counts itself in the load of its address.
    RestHttpConnection(RestSocket* socket, RestHttpServer& server, RestPeerLoad& load);
    ~RestHttpConnection() override;

    const QHostAddress& peer() const { return peerAddress; }
    // The peer as the server counts its connections (its text, made once:
    // a full server weighs every connection's peer on each newcomer).
    const QString& peerKey() const { return peerText; }
    const RestPeerLoad& peerLoad() const { return load; }
    // The client has not gone (it may have ended its input).
    bool isConnected() const;
    // What waits to be sent to the client.
    qint64 unsentBytes() const;
    // Reading waits until the client takes its answers.
    bool isReadingPaused() const { return state == State::ReadingHead && readingPaused; }
    // What authenticated the last request that ran here; empty when none did.
    const QString& credential() const { return requestCredential; }
    bool isStreaming() const { return state == State::Streaming; }
    bool isAnswering() const { return state == State::Handling || state == State::Streaming; }
    // No request is under way: a new connection, one kept alive, or a head
    // still arriving.
    bool isWaitingForHead() const { return state == State::ReadingHead; }
    // Closing it loses no authenticated work: no request is under way and
    // the client has the last authenticated answer, or a request without a
    // valid token is still arriving, or the last answer of one waits for its
    // client to take it before the connection closes. Since when it waits
    // (milliseconds of a monotonic clock): since it came or its last
    // kept-alive answer was written.
    bool mayMakeRoom() const;
    // A valid token authenticated its last request, and it is still open.
    bool servesAuthenticated() const { return authenticated; }
    qint64 waitingSince() const { return waitingSinceMs; }
    // Nothing of it has been answered and its first head has not arrived,
    // though it came less than graceMs before now (on the clock of
    // waitingSince).
    bool awaitsFirstHead(qint64 now, int graceMs) const
    {
        return state == State::ReadingHead && firstRequest && now - waitingSinceMs < graceMs;
    }

    // Ends the connection now (a stream with its last chunk).
    void close();

    // The responder's side.
    void respond(const RestResponse& response);
    void beginStream(int status, const QList<QPair<QByteArray, QByteArray>>& headers);
    bool writeChunk(const QByteArray& bytes);
    void endStream();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    enum class State
    {
        ReadingHead,
        ReadingBody,
        Handling, // the request runs; its answer is not out yet
        Streaming,
        Lingering, // answered and closing; input is dropped
        Closed,
    };

    // Every change of state goes through here: the address's load follows.
    void enter(State next);
    void updateLoad();

    void readMore();
    // More waits unsent than the limit allows: no further request is read.
    bool backlogged() const;
    // Reads from the socket while a request may come or its body arrives,
    // not while the client is behind on its answers.
    void updateReading();
    void written();
    bool readHead();
    bool readBody();
    void admit();
    void finishBody();
    // Answers a request that is not run, and closes when a body is unread.
    void refuse(const RestResponse& response, bool bodyUnread);
    void answered();
    void writeResponse(const RestResponse& response, bool keep);
    // Stops writing once the answer is out, drops what still arrives, and
    // closes when the client does or the linger time is up.
    void linger();
    void abandon();
    // Reads and forgets what has arrived.
    void drop();
    void shutdown();
    void restartClock(int ms);
    // The client has taken some of its answers since the clock last started
    // and has more of them to take.
    bool takingAnswers() const;

    RestHttpServer& server;
    RestPeerLoad& load;
    // What this connection adds to the load now.
    bool weighing = false;
    bool authenticated = false;
    RestSocket* tcp;
    QHostAddress peerAddress;
    QString peerText;
    State state = State::ReadingHead;
    QBasicTimer clock;
    qint64 takenAtClock = 0; // what the client had taken when the clock started
    // A connection with more to read yields to the others and goes on once
    // the loop has looked at every socket.
    QBasicTimer nextTurn;
    QByteArray buffer;
    QByteArray chunk; // the reads of a body
    qint64 dropped = 0; // read and forgotten while lingering or streaming
    bool headStarted = false;
    bool finSent = false; // lingering: the answer is out and the sending side shut
    bool readingPaused = false; // until the client takes its answers
    bool reading = false; // within readMore
    qint64 waitingSinceMs = 0;
    // The first request's time counts from the connection's coming.
    bool firstRequest = true;

    RestRequest request;
    RestAdmission admission;
    qint64 bodyLeft = 0;
    bool bodyFailed = false;
    bool keepAlive = false;
    QString requestCredential;
    // What authenticated the request under way, or the last one while its
    // answer is not all taken; empty for a request without a valid token.
    QString activeCredential;
};
