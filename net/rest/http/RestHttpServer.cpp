#include "net/rest/http/RestHttpServer.h"

#include "net/rest/http/RestHttpConnection.h"
#include "net/rest/http/RestRequest.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

const QByteArray TooManyConnections = QByteArrayLiteral(
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: 32\r\n"
    "Connection: close\r\n\r\n{\"error\":\"Too many connections\"}");

} // namespace

RestHttpServer::RestHttpServer(Admit admit, QObject* parent)
    : QObject(parent)
    , admit(std::move(admit))
{
}

RestHttpServer::~RestHttpServer()
{
    // Each connection leaves the lists as it goes: while they still exist.
    const QList<RestHttpConnection*> open = connections;
    for (RestHttpConnection* connection : open)
        delete connection;
}

bool RestHttpServer::listen(const QHostAddress& address, quint16 port, QString* reason)
{
    auto* tcp = new QTcpServer(this);
    if (!tcp->listen(address, port)) {
        if (reason) *reason = tcp->errorString();
        delete tcp;
        return false;
    }
    listener = tcp;
    connect(tcp, &QTcpServer::newConnection, this, &RestHttpServer::takeConnections);
    return true;
}

bool RestHttpServer::isListening() const
{
    return listener && listener->isListening();
}

quint16 RestHttpServer::port() const
{
    return listener ? listener->serverPort() : 0;
}

void RestHttpServer::stopListening()
{
    if (listener) listener->close();
}

void RestHttpServer::closeAll()
{
    const QList<RestHttpConnection*> open = connections;
    for (RestHttpConnection* connection : open)
        connection->close();
}

void RestHttpServer::closeConnectionsOf(const QString& credential)
{
    if (credential.isEmpty()) return;
    const QList<RestHttpConnection*> open = connections;
    for (RestHttpConnection* connection : open) {
        if (connection->credential() == credential) connection->close();
    }
}

int RestHttpServer::connectionCount(const QHostAddress& peer) const
{
    return perPeer.value(RestPeerAddress(peer).toString());
}

RestHttpConnection* RestHttpServer::longestWaiting() const
{
    RestHttpConnection* oldest = nullptr;
    for (RestHttpConnection* connection : connections) {
        if (connection->isWaitingForHead()
            && (!oldest || connection->waitingSince() < oldest->waitingSince()))
            oldest = connection;
    }
    return oldest;
}

void RestHttpServer::takeConnections()
{
    while (listener && listener->hasPendingConnections()) {
        QTcpSocket* socket = listener->nextPendingConnection();
        const QString peer = RestPeerAddress(socket->peerAddress()).toString();
        // A full server makes room by dropping the connection that has
        // waited longest without sending a request: silent or slow clients
        // cannot keep an active one out.
        if (connections.size() >= limits.maxConnections
            && perPeer.value(peer) < limits.maxConnectionsPerPeer) {
            if (RestHttpConnection* idle = longestWaiting()) idle->close();
        }
        if (connections.size() >= limits.maxConnections
            || perPeer.value(peer) >= limits.maxConnectionsPerPeer) {
            // Answered and closed at once, so that its descriptor is free
            // again before the next connection is taken.
            socket->write(TooManyConnections);
            socket->disconnectFromHost();
            if (socket->state() == QAbstractSocket::UnconnectedState) {
                delete socket;
            } else {
                connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
                QTimer::singleShot(limits.lingerMs, socket, [socket] {
                    socket->abort();
                    socket->deleteLater();
                });
            }
            continue;
        }
        ++perPeer[peer];
        connections.append(new RestHttpConnection(socket, *this));
    }
}

void RestHttpServer::forget(RestHttpConnection* connection)
{
    if (!connections.removeOne(connection)) return;
    const QString peer = connection->peer().toString();
    if (--perPeer[peer] <= 0) perPeer.remove(peer);
}
