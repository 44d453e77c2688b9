#pragma once

#include <QtGlobal>

// What one REST server allows each client. Open connections cost a file
// descriptor each, and a process has about a thousand: the caps keep a
// crowd of idle or slow clients from taking them all, and the time-outs
// hand them back.
struct RestHttpLimits
{
    // Open connections of the server, and of one client address. Every
    // program on this computer shares one address: such a peer may hold more.
    // A full server, and such a peer at its cap, make room by closing the
    // connection that serves no authenticated request and has waited longest
    // (for a request, for the rest of one, or for its client to take the
    // last answer), so that a few slow clients cannot lock the others out; a
    // full server takes it from the address that holds the most connections
    // without a valid token (those that serve authenticated requests do not
    // count), so that a crowd that reconnects cannot push out a client of an
    // address that holds few, and refuses a client elsewhere whose address
    // holds more of them than every address that could make room.
    int maxConnections = 64;
    int maxConnectionsPerPeer = 16;
    int maxConnectionsPerLocalPeer = 48;
    // A request must be complete this long after its first byte arrived (on
    // a new connection: after the connection came), its head and, unless the
    // head carried a valid token, its body too: a client that trickles bytes
    // cannot make its request last.
    int headTimeoutMs = 10000;
    // A new connection of an address that serves authenticated requests
    // (a paired client's event stream or poll) is not closed to make room
    // until this long after it came (within its head time) or until its
    // first head has arrived, so that a crowd that reconnects as fast as it
    // can cannot push out the request a paired client has just begun to
    // send. A program on this computer may still give up its own.
    int headGraceMs = 10000;
    // A kept-alive connection that starts no new request closes after this,
    // and so does one whose client takes none of its answers for this long.
    int idleTimeoutMs = 30000;
    // The body of an authenticated request that stops arriving for this long
    // ends its connection.
    int bodyStallTimeoutMs = 30000;
    // The request line and the header lines together.
    int maxHeadBytes = 16384;
    // While more than this waits to be sent on a connection, its next
    // request is not read: a client that pipelines requests and never reads
    // the answers makes the server hold no more than this and one answer.
    qint64 maxUnsentBytes = 256 * 1024;
    // An event stream whose client has stopped reading is closed once this
    // much waits to be sent.
    qint64 maxStreamBacklogBytes = 1 << 20;
    // After a refusal that leaves a body unread, the body is read and
    // dropped for this long and up to this much, so that the client sees the
    // answer rather than a reset connection; the same bound holds for what a
    // client sends on an event stream.
    int lingerMs = 2000;
    qint64 maxDroppedBytes = 1 << 20;
};
