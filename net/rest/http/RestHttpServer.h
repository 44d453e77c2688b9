#pragma once

#include "net/rest/http/RestAdmission.h"
#include "net/rest/http/RestHttpLimits.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <unordered_map>

class QSocketNotifier;
class QTcpServer;
class RestHttpConnection;
class RestRequest;
class RestSocket;

// What the connections of one client address are, kept up to date as they
// change, so that a full server weighs the addresses without counting.
struct RestPeerLoad
{
    int connections = 0;
    // Those that may make room and serve no authenticated request.
    int weighing = 0;
    // Those whose last request a valid token authenticated.
    int authenticated = 0;
};

// The HTTP/1.1 layer of a REST server: takes connections within the caps of
// its limits (per server and per client address; a connection over a cap is
// answered 503 and closed at once, unless a full server, or a client on this
// computer at its own cap, can drop one that serves no authenticated request;
// a full server drops one of the peer that holds the most connections
// without a valid token, spares a paired client's new one while its first
// head may still come, and refuses a newcomer of a peer elsewhere that
// holds more than the others) and hands each request head to admit, which
// decides before the body is read whether and how the request runs.
// Connection: close and HTTP/1.0 without keep-alive are honoured; request
// bodies need a Content-Length. Lives on one thread with its connections.
class RestHttpServer : public QObject
{
    Q_OBJECT
public:
    using Admit = std::function<RestAdmission(const RestRequest& head)>;

    explicit RestHttpServer(Admit admit, QObject* parent = nullptr);
    ~RestHttpServer() override;

    // Set before listen.
    RestHttpLimits limits;
    // Which client addresses are programs on this computer (the loopback
    // addresses unless set).
    std::function<bool(const QHostAddress& peer)> isLocalPeer;

    bool listen(const QHostAddress& address, quint16 port, QString* reason);
    bool isListening() const;
    quint16 port() const;
    // Takes no more connections; the open ones go on.
    void stopListening();
    // Ends every connection at once.
    void closeAll();
    // Ends the connections whose last request that credential authenticated.
    void closeConnectionsOf(const QString& credential);

    int connectionCount() const { return int(connections.size()); }
    int connectionCount(const QHostAddress& peer) const;
    // What waits to be sent to the clients, and how many connections read
    // nothing until their clients take their answers.
    qint64 unsentBytes() const;
    int pausedConnectionCount() const;

private:
    friend class RestHttpConnection;

    void acceptSome();
    void take(qintptr descriptor);
    void refuse(RestSocket* socket);
    // Of the connections of one peer that may make room, the one waiting
    // longest.
    RestHttpConnection* longestWaiting(const QString& peer) const;
    // What makes room on a full server for a newcomer of that peer: of the
    // connections that may and are not spared, the one waiting longest of
    // the peer that holds the most connections without a valid token; none
    // when the newcomer's own peer holds more of them than any other that
    // could (on this computer: its own that waits longest).
    RestHttpConnection* roomFor(const QString& peer, bool local) const;
    void forget(RestHttpConnection* connection);
    RestAdmission admitRequest(const RestRequest& head) { return admit(head); }

    Admit admit;
    QTcpServer* listener = nullptr;
    QSocketNotifier* accepting = nullptr; // the listener's queue has connections
    QList<RestHttpConnection*> connections;
    // Its connections keep a reference to their address's load: the map's
    // elements stay where they are as others come and go.
    std::unordered_map<QString, RestPeerLoad> peers;
};
