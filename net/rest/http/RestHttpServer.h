#pragma once

#include "net/rest/http/RestAdmission.h"
#include "net/rest/http/RestHttpLimits.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
class RestHttpConnection;
class RestRequest;
class RestSocket;

// The HTTP/1.1 layer of a REST server: takes connections within the caps of
// its limits (per server and per client address; a connection over a cap is
// answered 503 and closed at once, unless a full server, or a client on this
// computer at its own cap, can drop one that serves no authenticated request;
// a full server drops one of the peer that holds the most connections, and
// refuses a newcomer of a peer elsewhere that holds more than the others) and
// hands each request head to admit, which decides before the body is read
// whether and how the request runs. Connection: close and HTTP/1.0 without
// keep-alive are honoured; request bodies need a Content-Length. Lives on
// one thread with its connections.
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

    void take(qintptr descriptor);
    void refuse(RestSocket* socket);
    // Of the connections of one peer that may make room, the one waiting
    // longest.
    RestHttpConnection* longestWaiting(const QString& peer) const;
    // What makes room on a full server for a newcomer of that peer: of the
    // connections that may, the one waiting longest of the peer that holds
    // the most connections; none when the newcomer's own peer holds more
    // than any other that could (on this computer: its own that waits
    // longest).
    RestHttpConnection* roomFor(const QString& peer, bool local) const;
    void forget(RestHttpConnection* connection);
    RestAdmission admitRequest(const RestRequest& head) { return admit(head); }

    Admit admit;
    QTcpServer* listener = nullptr;
    QList<RestHttpConnection*> connections;
    QHash<QString, int> perPeer;
};
