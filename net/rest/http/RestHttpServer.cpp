#include "net/rest/http/RestHttpServer.h"

#include "net/rest/http/RestHttpConnection.h"
#include "net/rest/http/RestRequest.h"
#include "net/rest/http/RestSocket.h"

#include <QTcpServer>

namespace {

const QByteArray TooManyConnections = QByteArrayLiteral(
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: 32\r\n"
    "Connection: close\r\n\r\n{\"error\":\"Too many connections\"}");

// Hands each accepted descriptor over as it is: the connections run on
// sockets of their own, which keep writing after the client's input ended.
class Listener : public QTcpServer
{
public:
    Listener(std::function<void(qintptr)> take, QObject* parent)
        : QTcpServer(parent)
        , take(std::move(take))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { take(descriptor); }

private:
    std::function<void(qintptr)> take;
};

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
    auto* tcp = new Listener([this](qintptr descriptor) { take(descriptor); }, this);
    if (!tcp->listen(address, port)) {
        if (reason) *reason = tcp->errorString();
        delete tcp;
        return false;
    }
    listener = tcp;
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

qint64 RestHttpServer::unsentBytes() const
{
    qint64 total = 0;
    for (const RestHttpConnection* connection : connections)
        total += connection->unsentBytes();
    return total;
}

int RestHttpServer::pausedConnectionCount() const
{
    return int(std::count_if(connections.cbegin(), connections.cend(),
        [](const RestHttpConnection* connection) { return connection->isReadingPaused(); }));
}

RestHttpConnection* RestHttpServer::longestWaiting(const QString& peer) const
{
    RestHttpConnection* oldest = nullptr;
    for (RestHttpConnection* connection : connections) {
        if (connection->mayMakeRoom() && connection->peerKey() == peer
            && (!oldest || connection->waitingSince() < oldest->waitingSince()))
            oldest = connection;
    }
    return oldest;
}

RestHttpConnection* RestHttpServer::roomFor(const QString& peer, bool local) const
{
    // Addresses are weighed by every connection they hold, authenticated
    // ones too, but only one that may make room is taken: an address whose
    // connections all serve authenticated requests leaves it to the next.
    // One pass: under a flood this runs for every connect.
    const int own = perPeer.value(peer);
    RestHttpConnection* ownOldest = nullptr;
    RestHttpConnection* other = nullptr; // of the others that hold the most, the oldest
    int othersMost = 0;
    for (RestHttpConnection* connection : connections) {
        if (!connection->mayMakeRoom()) continue;
        if (connection->peerKey() == peer) {
            if (!ownOldest || connection->waitingSince() < ownOldest->waitingSince()) ownOldest = connection;
            continue;
        }
        const int held = perPeer.value(connection->peerKey());
        if (!other || held > othersMost
            || (held == othersMost && connection->waitingSince() < other->waitingSince())) {
            other = connection;
            othersMost = held;
        }
    }
    // A newcomer whose address holds more than every address that could
    // make room has no claim on another's: a client elsewhere is refused,
    // as at its own cap, rather than turn its own connections over as fast
    // as it reconnects; the programs on this computer share one address,
    // and there its connection that has waited longest makes room.
    if (own > othersMost) return local ? ownOldest : nullptr;
    if (othersMost > own || !ownOldest) return other;
    // Between addresses that hold as many, the connection that has waited
    // longest goes, the newcomer's own among them: an address that holds as
    // many as the most is not spared for being the one that came.
    if (ownOldest->waitingSince() != other->waitingSince())
        return ownOldest->waitingSince() < other->waitingSince() ? ownOldest : other;
    // Within the same millisecond, the one that came first.
    return connections.indexOf(ownOldest) < connections.indexOf(other) ? ownOldest : other;
}

void RestHttpServer::take(qintptr descriptor)
{
    auto* socket = new RestSocket(descriptor);
    const QHostAddress address = RestPeerAddress(socket->peerAddress());
    const QString peer = address.toString();
    const bool local = isLocalPeer ? isLocalPeer(address) : address.isLoopback();
    const int peerCap = local ? limits.maxConnectionsPerLocalPeer : limits.maxConnectionsPerPeer;
    // Every program on this computer comes from the same address: at the cap
    // a busy one's connection that has waited longest makes room, so that
    // its idle or slow connections cannot keep the others out.
    if (local && perPeer.value(peer) >= peerCap) {
        if (RestHttpConnection* idle = longestWaiting(peer)) idle->close();
    }
    // A full server makes room at the cost of the address that holds the
    // most connections, dropping the one of them that has waited longest
    // without serving an authenticated request, whatever it waits for:
    // clients that are silent, that trickle a head or a body, or that take
    // the answers slowly cannot keep a client of another address out, and
    // none of them can make an authenticated upload give way. Crowds that
    // reconnect as fast as they can thus push out each other's connections,
    // never the one connection of a client whose request is slow to arrive.
    if (connections.size() >= limits.maxConnections && perPeer.value(peer) < peerCap) {
        if (RestHttpConnection* idle = roomFor(peer, local)) idle->close();
    }
    if (connections.size() >= limits.maxConnections || perPeer.value(peer) >= peerCap) {
        refuse(socket);
        return;
    }
    ++perPeer[peer];
    connections.append(new RestHttpConnection(socket, *this));
}

void RestHttpServer::refuse(RestSocket* socket)
{
    // Answered and closed at once, so that its descriptor is free again soon;
    // the socket goes by itself.
    socket->setParent(this);
    socket->write(TooManyConnections);
    socket->closeWhenWritten(limits.lingerMs);
}

void RestHttpServer::forget(RestHttpConnection* connection)
{
    if (!connections.removeOne(connection)) return;
    const QString& peer = connection->peerKey();
    if (--perPeer[peer] <= 0) perPeer.remove(peer);
}
