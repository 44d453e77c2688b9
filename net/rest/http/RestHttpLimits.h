#pragma once

#include <QtGlobal>

// What one REST server allows each client. Open connections cost a file
// descriptor each, and a process has about a thousand: the caps keep a
// crowd of idle or slow clients from taking them all, and the time-outs
// hand them back.
struct RestHttpLimits
{
    // Open connections of the server, and of one client address.
    int maxConnections = 64;
    int maxConnectionsPerPeer = 16;
    // A request head must be complete this long after its first byte
    // arrived, and a new connection must send its first byte this soon.
    int headTimeoutMs = 10000;
    // A kept-alive connection that starts no new request closes after this.
    int idleTimeoutMs = 30000;
    // A body that stops arriving for this long ends its connection.
    int bodyStallTimeoutMs = 30000;
    // The request line and the header lines together.
    int maxHeadBytes = 16384;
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
