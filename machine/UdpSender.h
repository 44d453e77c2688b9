#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Whose socket a UDP datagram came from, as far as the kernel can tell when
// the datagram is read.
//
// UDP carries no credentials of its sender, and the kernel's socket tables
// say who holds an address and port when they are read, not who held it
// when the datagram was sent. Another user may bind beside a socket that
// allows it (SO_REUSEADDR: Linux shares such a port between users; only
// SO_REUSEPORT stays within one user), send and close at once: the tables
// then show only the first socket. So a datagram that asks for what only the
// user may ask (open a file, drop unsaved work, end the program, start the
// machine) also needs the port to have been closed to others: a bind with
// SO_REUSEADDR beside the sockets there fails with EADDRINUSE exactly when
// one of them does not allow sharing, and beside such a socket nobody else
// can have bound. The bind is made on the loopback device, through which
// every datagram to the loopback address comes, since sockets bound to
// different devices do not keep each other out.
enum class UdpSender
{
    // Every socket on the sending address and port is the user's (and, where
    // proof was asked for, none of them lets another bind beside it).
    Own,
    // A socket of another user sends from there.
    OtherUser,
    // Nothing sends from there any more: a sender that closed its socket at
    // once, whoever's it was.
    Gone,
    // The user's sockets there let others bind beside them: whose the
    // datagram was cannot be told.
    Shared,
    // The tables could not be read, the probe failed otherwise, or the
    // sockets changed while they were looked at.
    Unknown,
};

// One socket of the kernel's UDP table.
struct UdpSocketEntry
{
    uint uid = 0;
    quint64 inode = 0;
    bool operator==(const UdpSocketEntry&) const = default;
};

// The UDP sockets that send from the address and port, read from the text of
// /proc/net/udp (v6 false) or /proc/net/udp6 (v6 true). A socket bound to
// the wildcard address sends from every address; an IPv6 socket sends IPv4
// datagrams from a mapped address.
QList<UdpSocketEntry> UdpSocketsSendingFrom(
    const QByteArray& table, bool v6, const QHostAddress& address, quint16 port);

// The kernel's side of the check; tests put their own tables and probe here.
struct UdpSenderProbe
{
    // The IPv4 and IPv6 sockets on the address and port; none when they
    // cannot be listed.
    std::function<std::optional<QList<UdpSocketEntry>>(const QHostAddress& address, quint16 port)> sockets;
    // The errno of a bind with SO_REUSEADDR on the loopback device to the
    // address and port; 0 when it was bound (and closed again at once).
    std::function<int(const QHostAddress& address, quint16 port)> bindBeside;
};

// The kernel's socket diagnostics (the tables in /proc where the kernel has
// none for UDP) and a real bind.
UdpSenderProbe SystemUdpSenderProbe();

// Whether the datagram from the address and port came from the user's own
// socket. Without needsProof the tables alone decide; with it, the port must
// also have been closed to others.
UdpSender CheckUdpSender(const QHostAddress& address, quint16 port, uint uid, bool needsProof,
    const UdpSenderProbe& probe = SystemUdpSenderProbe());

// Why a datagram was not taken, for the log.
QString UdpSenderText(UdpSender sender);
