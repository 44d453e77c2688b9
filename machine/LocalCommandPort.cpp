#include "machine/LocalCommandPort.h"

#include "CoreGui/laser/Protocol.h"
#include "app/DebugLog.h"
#include "core/AppContext.h"

#include <QDebug>
#include <QScopedValueRollback>
#include <QUdpSocket>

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
        const UdpSender from = CheckUdpSender(sender, senderPort, uint(::geteuid()), senderProbe);
        if (from != UdpSender::Own) {
            if (DebugLogEnabled)
                qDebug().noquote() << "Command port: dropped" << EscapedDatagram(datagram, 40) << "from port"
                                   << senderPort << "unanswered:" << UdpSenderText(from);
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
    // A refusal by the user leaves the rest to be read.
    const auto refused = [&] {
        Reply(Refused, sender);
        return Next::Continue;
    };
    if (datagram.startsWith(loadFile)) {
        const QString path = QString::fromUtf8(datagram.mid(loadFile.size()));
        if (!host->UserAllows(PortCommand::Open, path)) return refused();
        host->OpenFile(path, OpensAsProject(path));
        Reply(Ok, sender);
        return Next::Continue;
    }
    if (datagram.startsWith(forceLoad)) {
        const QString path = QString::fromUtf8(datagram.mid(forceLoad.size()));
        if (!host->UserAllows(PortCommand::ForceOpen, path)) return refused();
        host->ForceOpenFile(path);
        Reply(Ok, sender);
        return Next::Continue;
    }
    if (datagram == "CLOSE") {
        if (!host->UserAllows(PortCommand::Close, {})) return refused();
        Reply(Ok, sender);
        host->CloseAllWindows();
        return Next::Stop;
    }
    if (datagram == "FORCECLOSE") {
        if (!host->UserAllows(PortCommand::ForceClose, {})) return refused();
        Reply(Ok, sender);
        host->QuitAtOnce();
        return Next::Stop;
    }
    if (datagram == "START") {
        // "OK" says the start was attempted; a failed job tells the user
        // itself. One start at a time: another while the first still waits
        // for its questions asks nothing.
        if (!MachineIsFree() || host->StartRefused()) {
            Reply(Refused, sender);
            return Next::Stop;
        }
        if (!host->UserAllows(PortCommand::Start, {})) return refused();
        // The machine may have become busy, or the start been refused at
        // once, while the user was asked.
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

bool OpensAsProject(const QString& path)
{
    return path.toLower().endsWith(QLatin1String("qnpj"));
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
