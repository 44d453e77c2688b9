#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Whose socket a UDP datagram came from, as far as the kernel's socket
// tables tell when the datagram is read.
//
// UDP carries no credentials of its sender, and the tables say who holds an
// address and port when they are read, not who held it when the datagram
// was sent: another user may bind a port in the gaps of a program of this
// user that binds and closes it again (a status script that takes port
// 19841 for each answer), or beside a socket that allows it (SO_REUSEADDR),
// send and close at once; the tables then show only this user's socket. No
// later look, and no bind beside the port, can tell that apart. So the
// tables only weed out what is known to be another user's; whatever opens a
// file, drops unsaved work, ends the program or starts the machine still
// needs the user's own word (see LocalCommandPort).
enum class UdpSender
{
    // Every socket on the sending address and port is the user's.
    Own,
    // A socket of another user sends from there.
    OtherUser,
    // Nothing sends from there any more: a sender that closed its socket at
    // once, whoever's it was.
    Gone,
    // The tables could not be read.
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

// The kernel's side of the check; tests put their own tables here.
struct UdpSenderProbe
{
    // The IPv4 and IPv6 sockets on the address and port; none when they
    // cannot be listed.
    std::function<std::optional<QList<UdpSocketEntry>>(const QHostAddress& address, quint16 port)> sockets;
};

// The kernel's socket diagnostics (the tables in /proc where the kernel has
// none for UDP).
UdpSenderProbe SystemUdpSenderProbe();

// The kernel's socket diagnostics alone: the sockets on the port, all listed
// in one look at the kernel's table; none when the kernel gives no UDP
// diagnostics.
std::optional<QList<UdpSocketEntry>> DiagnosedUdpSockets(const QHostAddress& address, quint16 port);

// Whether the datagram from the address and port came from the user's own
// socket, as the tables show it now.
UdpSender CheckUdpSender(const QHostAddress& address, quint16 port, uint uid,
    const UdpSenderProbe& probe = SystemUdpSenderProbe());

// Why a datagram was not taken, for the log.
QString UdpSenderText(UdpSender sender);
