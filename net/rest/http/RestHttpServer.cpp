#include "net/rest/http/RestHttpServer.h"

#include "net/rest/http/RestHttpConnection.h"
#include "net/rest/http/RestRequest.h"
#include "net/rest/http/RestSocket.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>

namespace {

const QByteArray TooManyConnections = QByteArrayLiteral(
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: 32\r\n"
    "Connection: close\r\n\r\n{\"error\":\"Too many connections\"}");

// The kernel holds no more than its own limit of these.
constexpr int ListenBacklog = 1024;
// What one turn of the event loop accepts at most: a crowd that reconnects
// as fast as it is let go would otherwise keep the listener busy while the
// open connections wait to be read.
constexpr int AcceptsPerTurn = 16;
// How long accepting rests while the process has no descriptor to spare.
constexpr int OutOfDescriptorsRestMs = 100;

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
    // A crowd that reconnects the moment it is let go keeps the kernel's
    // queue of handshakes full; past the queue's length the kernel drops the
    // next client's handshake or its first bytes, which come again only a
    // second or more later.
    tcp->setListenBacklogSize(ListenBacklog);
    if (!tcp->listen(address, port)) {
        if (reason) *reason = tcp->errorString();
        delete tcp;
        return false;
    }
    // Accepted here, a few a turn: the server's own loop accepts until the
    // kernel's queue is empty, which such a crowd refills as fast.
    tcp->pauseAccepting();
    accepting = new QSocketNotifier(tcp->socketDescriptor(), QSocketNotifier::Read, tcp);
    connect(accepting, &QSocketNotifier::activated, this, &RestHttpServer::acceptSome);
    listener = tcp;
    return true;
}

void RestHttpServer::acceptSome()
{
    const int descriptor = int(listener->socketDescriptor());
    for (int taken = 0; taken < AcceptsPerTurn;) {
        // The connections run on sockets of their own, which keep writing
        // after the client's input ended.
        const int accepted = ::accept4(descriptor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted >= 0) {
            ++taken;
            take(accepted);
            continue;
        }
        // A client that gave up while it waited in the queue.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Its queue stays readable: rest rather than spin until some
            // connection hands its descriptor back.
            accepting->setEnabled(false);
            QTimer::singleShot(
                OutOfDescriptorsRestMs, accepting, [notifier = accepting] { notifier->setEnabled(true); });
        }
        return;
    }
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
    // Before its descriptor closes.
    delete accepting;
    accepting = nullptr;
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
    const auto found = peers.find(RestPeerAddress(peer).toString());
    return found == peers.end() ? 0 : found->second.connections;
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
    // Addresses are weighed by their connections without a valid token,
    // those that could make room, as their loads count them: a paired client
    // whose event stream and polls hold connections is no crowd for that.
    // One pass: under a flood this runs for every connect.
    const auto found = peers.find(peer);
    const RestPeerLoad* ownLoad = found == peers.end() ? nullptr : &found->second;
    const int own = ownLoad ? ownLoad->weighing : 0;
    const qint64 now = QDeadlineTimer::current().deadline();
    const int grace = std::min(limits.headGraceMs, limits.headTimeoutMs);
    RestHttpConnection* ownOldest = nullptr;
    RestHttpConnection* other = nullptr; // of the others that hold the most, the oldest
    int othersMost = 0;
    for (RestHttpConnection* connection : connections) {
        if (!connection->mayMakeRoom()) continue;
        const RestPeerLoad& load = connection->peerLoad();
        const bool mine = &load == ownLoad;
        // A paired client's new connection is spared while its head may
        // still come: a crowd that reconnects as fast as it can pushes out
        // its own connections, not the Stop the client has just begun. A
        // program on this computer still gives up its own.
        if (load.authenticated > 0 && connection->awaitsFirstHead(now, grace) && !(mine && local)) continue;
        if (mine) {
            if (!ownOldest || connection->waitingSince() < ownOldest->waitingSince()) ownOldest = connection;
            continue;
        }
        // One whose last request was authenticated counts for nobody: it
        // goes after every other, whatever its address holds besides.
        const int held = connection->servesAuthenticated() ? 0 : load.weighing;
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
    if (!other) return ownOldest;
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
    const auto held = [this, &peer] {
        const auto found = peers.find(peer);
        return found == peers.end() ? 0 : found->second.connections;
    };
    // Every program on this computer comes from the same address: at the cap
    // a busy one's connection that has waited longest makes room, so that
    // its idle or slow connections cannot keep the others out.
    if (local && held() >= peerCap) {
        if (RestHttpConnection* idle = longestWaiting(peer)) idle->close();
    }
    // A full server makes room at the cost of the address that holds the
    // most connections, dropping the one of them that has waited longest
    // without serving an authenticated request, whatever it waits for:
    // clients that are silent, that trickle a head or a body, or that take
    // the answers slowly cannot keep a client of another address out, and
    // none of them can make an authenticated upload give way. Crowds that
    // reconnect as fast as they can thus push out each other's connections,
    // never the one connection of a client whose request is slow to arrive,
    // nor a new one of a paired client.
    if (connections.size() >= limits.maxConnections && held() < peerCap) {
        if (RestHttpConnection* idle = roomFor(peer, local)) idle->close();
    }
    if (connections.size() >= limits.maxConnections || held() >= peerCap) {
        refuse(socket);
        return;
    }
    connections.append(new RestHttpConnection(socket, *this, peers[peer]));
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
    // Its load holds nothing of it but the connection itself by now.
    const auto found = peers.find(connection->peerKey());
    if (found != peers.end() && --found->second.connections <= 0) peers.erase(found);
}
