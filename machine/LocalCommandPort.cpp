#include "machine/LocalCommandPort.h"

#include "CoreGui/laser/Protocol.h"
#include "app/DebugLog.h"
#include "core/AppContext.h"

#include <QDebug>
#include <QFile>
#include <QScopedValueRollback>
#include <QUdpSocket>
#include <QtEndian>

#include <unistd.h>

namespace {

const QByteArray Ok = QByteArrayLiteral("OK");
const QByteArray Refused = QByteArrayLiteral("!");
const QByteArray Unknown = QByteArrayLiteral("?");

bool MachineIsFree()
{
    Protocol* protocol = theApp.protocol;
    return protocol && !protocol->IsBusy();
}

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

} // namespace

LocalCommandPort::LocalCommandPort(std::unique_ptr<CommandPortHost> host, QObject* parent)
    : QObject(parent)
    , host(std::move(host))
{
}

LocalCommandPort::~LocalCommandPort() = default;

bool LocalCommandPort::Bind(const QHostAddress& address, quint16 port)
{
    socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(address, port, QAbstractSocket::DontShareAddress)) {
        if (DebugLogEnabled) qDebug() << "Command port not bound:" << socket->errorString();
        socket.reset();
        return false;
    }
    return true;
}

quint16 LocalCommandPort::LocalPort() const
{
    return socket ? socket->localPort() : 0;
}

void LocalCommandPort::ReadPending()
{
    if (!socket) return;
    while (socket->hasPendingDatagrams()) {
        QByteArray datagram(qMax<qint64>(socket->pendingDatagramSize(), 0), Qt::Uninitialized);
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size = socket->readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        if (size < 0) return;
        datagram.truncate(size);
        if (datagram.isEmpty()) continue;
        if (!FromThisUser(sender, senderPort)) {
            if (DebugLogEnabled)
                qDebug() << "Command port: dropped a datagram of another user from port" << senderPort;
            continue;
        }
        qInfo().noquote() << "DGRec:" << EscapedDatagram(datagram, LoggedBytes);
        if (datagram != "PING" && (handling || host->CommandsBlocked())) {
            Reply(Refused, sender);
            continue;
        }
        const QScopedValueRollback<bool> busy(handling, true);
        if (Handle(datagram, sender) == Next::Stop) return;
    }
}

LocalCommandPort::Next LocalCommandPort::Handle(const QByteArray& datagram, const QHostAddress& sender)
{
    static const QByteArray loadFile = QByteArrayLiteral("LOADFILE:");
    static const QByteArray forceLoad = QByteArrayLiteral("FORCELOAD:");
    if (datagram.startsWith(loadFile)) {
        const QString path = QString::fromUtf8(datagram.mid(loadFile.size()));
        host->OpenFile(path, path.toLower().endsWith(QLatin1String("qnpj")));
        Reply(Ok, sender);
        return Next::Continue;
    }
    if (datagram.startsWith(forceLoad)) {
        host->ForceOpenFile(QString::fromUtf8(datagram.mid(forceLoad.size())));
        Reply(Ok, sender);
        return Next::Continue;
    }
    if (datagram == "CLOSE") {
        Reply(Ok, sender);
        host->CloseAllWindows();
        return Next::Stop;
    }
    if (datagram == "FORCECLOSE") {
        Reply(Ok, sender);
        host->QuitAtOnce();
        return Next::Stop;
    }
    if (datagram == "START") {
        // "OK" says the start was attempted; a failed job tells the user itself.
        if (!MachineIsFree() || !host->StartCurrentJob()) {
            Reply(Refused, sender);
            return Next::Stop;
        }
        Reply(Ok, sender);
        return Next::Continue;
    }
    if (datagram == "STATUS") {
        if (!MachineIsFree()) {
            Reply(Refused, sender);
            return Next::Stop;
        }
        Reply(Ok, sender);
        return Next::Continue;
    }
    if (datagram == "PING") {
        Reply(Ok, sender);
        return Next::Continue;
    }
    Reply(Unknown, sender);
    return Next::Stop;
}

void LocalCommandPort::Reply(const QByteArray& answer, const QHostAddress& to)
{
    // Nobody may be listening; a lost answer changes nothing here.
    if (socket) socket->writeDatagram(answer, to, replyPort);
}

bool LocalCommandPort::FromThisUser(const QHostAddress& sender, quint16 senderPort) const
{
    if (senderIsOwn) return senderIsOwn(sender, senderPort);
    return UdpSenderBelongsToUser(sender, senderPort, uint(::getuid()));
}

QString EscapedDatagram(const QByteArray& datagram, int maxBytes)
{
    QString text;
    const qsizetype shown = qMin<qsizetype>(datagram.size(), qMax(maxBytes, 0));
    text.reserve(shown + 3);
    for (qsizetype i = 0; i < shown; ++i) {
        const uchar c = uchar(datagram.at(i));
        if (c >= 0x20 && c < 0x7f && c != '\\')
            text += QLatin1Char(char(c));
        else
            text += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    }
    if (shown < datagram.size()) text += QStringLiteral("...");
    return text;
}

QList<uint> UdpSocketOwners(const QByteArray& table, bool v6, const QHostAddress& address, quint16 port)
{
    // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid ..."
    QList<uint> owners;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 8 || !fields.at(0).endsWith(':')) continue;
        QHostAddress bound;
        quint16 boundPort = 0;
        if (!ParseLocalAddress(fields.at(1), v6, bound, boundPort) || boundPort != port) continue;
        if (!SendsFrom(bound, address)) continue;
        bool ok = false;
        const uint uid = fields.at(7).toUInt(&ok);
        if (ok) owners << uid;
    }
    return owners;
}

bool UdpSenderBelongsToUser(const QHostAddress& address, quint16 port, uint uid)
{
    QList<uint> owners;
    for (const auto& [path, v6] :
        { std::pair { "/proc/net/udp", false }, std::pair { "/proc/net/udp6", true } }) {
        QFile file { QString::fromLatin1(path) };
        // Without IPv6 the second table does not exist; the first must.
        if (!file.open(QIODevice::ReadOnly)) {
            if (!v6) return false;
            continue;
        }
        owners << UdpSocketOwners(file.readAll(), v6, address, port);
    }
    if (owners.isEmpty()) return false;
    for (uint owner : std::as_const(owners))
        if (owner != uid) return false;
    return true;
}
