#include "machine/UdpSender.h"

#include <QFile>
#include <QScopeGuard>
#include <QtEndian>

#include <cstring>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The kernel writes each 32-bit word of an address in its own byte order;
// read back through big endian, the words give the address bytes in order.
quint32 AddressWord(const QByteArray& hex, bool& ok)
{
    return qFromBigEndian(hex.toUInt(&ok, 16));
}

// "0100007F:4D45" or its 32-digit IPv6 form.
bool ParseLocalAddress(const QByteArray& field, bool v6, QHostAddress& address, quint16& port)
{
    const qsizetype colon = field.indexOf(':');
    const qsizetype digits = v6 ? 32 : 8;
    if (colon != digits) return false;
    bool ok = false;
    const uint p = field.mid(colon + 1).toUInt(&ok, 16);
    if (!ok || p > 0xffff) return false;
    port = quint16(p);
    if (!v6) {
        const quint32 ip = AddressWord(field.first(8), ok);
        if (!ok) return false;
        address = QHostAddress(ip);
        return true;
    }
    Q_IPV6ADDR bytes;
    for (int w = 0; w < 4; ++w) {
        const quint32 word = AddressWord(field.mid(w * 8, 8), ok);
        if (!ok) return false;
        for (int b = 0; b < 4; ++b)
            bytes[w * 4 + b] = quint8(word >> (24 - 8 * b));
    }
    address = QHostAddress(bytes);
    return true;
}

bool SendsFrom(const QHostAddress& bound, const QHostAddress& sender)
{
    if (bound == QHostAddress(QHostAddress::AnyIPv4) || bound == QHostAddress(QHostAddress::AnyIPv6))
        return true;
    return bound.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4);
}

std::optional<QList<UdpSocketEntry>> SystemSockets(const QHostAddress& address, quint16 port)
{
    if (std::optional<QList<UdpSocketEntry>> diagnosed = DiagnosedUdpSockets(address, port)) return diagnosed;
    QList<UdpSocketEntry> sockets;
    for (const auto& [path, v6] :
        { std::pair { "/proc/net/udp", false }, std::pair { "/proc/net/udp6", true } }) {
        QFile file { QString::fromLatin1(path) };
        // Without IPv6 the second table does not exist; the first must.
        if (!file.open(QIODevice::ReadOnly)) {
            if (!v6) return std::nullopt;
            continue;
        }
        sockets << UdpSocketsSendingFrom(file.readAll(), v6, address, port);
    }
    return sockets;
}

} // namespace

// The kernel's socket diagnostics, asked for the sockets on one port: all of
// them sit in one slot of the kernel's table and are listed under its lock,
// where /proc/net/udp, read page by page, may skip a socket while others
// come and go. None when the kernel does not answer (no UDP diagnostics).
std::optional<QList<UdpSocketEntry>> DiagnosedUdpSockets(const QHostAddress& address, quint16 port)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return std::nullopt;
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    QList<UdpSocketEntry> sockets;
    for (const int family : { AF_INET, AF_INET6 }) {
        struct
        {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } ask {};
        ask.header.nlmsg_len = sizeof ask;
        ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        ask.header.nlmsg_seq = quint32(family);
        ask.request.sdiag_family = quint8(family);
        ask.request.sdiag_protocol = IPPROTO_UDP;
        ask.request.idiag_states = ~0U;
        ask.request.id.idiag_sport = qToBigEndian(port);
        ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
        ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
        sockaddr_nl kernel {};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel)
            != ssize_t(sizeof ask))
            return std::nullopt;
        alignas(nlmsghdr) char buffer[16384];
        for (bool done = false; !done;) {
            const ssize_t size = ::recv(fd, buffer, sizeof buffer, 0);
            if (size <= 0) return std::nullopt;
            int left = int(size);
            for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, left);
                 message = NLMSG_NEXT(message, left)) {
                if (message->nlmsg_seq != quint32(family)) continue;
                if (message->nlmsg_type == NLMSG_DONE) {
                    done = true;
                    break;
                }
                if (message->nlmsg_type == NLMSG_ERROR) return std::nullopt;
                if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY
                    || message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                    continue;
                const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
                if (qFromBigEndian(found->id.idiag_sport) != port) continue;
                QHostAddress bound;
                if (found->idiag_family == AF_INET) {
                    bound = QHostAddress(qFromBigEndian(found->id.idiag_src[0]));
                } else {
                    Q_IPV6ADDR bytes;
                    std::memcpy(bytes.c, found->id.idiag_src, sizeof bytes.c);
                    bound = QHostAddress(bytes);
                }
                if (SendsFrom(bound, address))
                    sockets << UdpSocketEntry { found->idiag_uid, found->idiag_inode };
            }
        }
    }
    return sockets;
}

QList<UdpSocketEntry> UdpSocketsSendingFrom(
    const QByteArray& table, bool v6, const QHostAddress& address, quint16 port)
{
    // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ..."
    QList<UdpSocketEntry> sockets;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10 || !fields.at(0).endsWith(':')) continue;
        QHostAddress bound;
        quint16 boundPort = 0;
        if (!ParseLocalAddress(fields.at(1), v6, bound, boundPort) || boundPort != port) continue;
        if (!SendsFrom(bound, address)) continue;
        bool uidOk = false;
        bool inodeOk = false;
        const UdpSocketEntry entry { fields.at(7).toUInt(&uidOk), fields.at(9).toULongLong(&inodeOk) };
        if (uidOk && inodeOk) sockets << entry;
    }
    return sockets;
}

UdpSenderProbe SystemUdpSenderProbe()
{
    return { SystemSockets };
}

UdpSender CheckUdpSender(const QHostAddress& address, quint16 port, uint uid, const UdpSenderProbe& probe)
{
    const std::optional<QList<UdpSocketEntry>> sockets = probe.sockets(address, port);
    if (!sockets) return UdpSender::Unknown;
    if (sockets->isEmpty()) return UdpSender::Gone;
    for (const UdpSocketEntry& socket : std::as_const(*sockets))
        if (socket.uid != uid) return UdpSender::OtherUser;
    return UdpSender::Own;
}

QString UdpSenderText(UdpSender sender)
{
    switch (sender) {
    case UdpSender::Own:
        return QStringLiteral("this user's socket");
    case UdpSender::OtherUser:
        return QStringLiteral("another user's socket sent it");
    case UdpSender::Gone:
        return QStringLiteral("its socket was closed before it could be checked, so whose it was cannot be "
                              "told (a sender must keep its socket open until the answer comes)");
    case UdpSender::Unknown:
        break;
    }
    return QStringLiteral("its socket could not be checked, so whose it was cannot be told");
}
