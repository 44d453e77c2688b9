#include "net/FerryloftConnection.h"
#include "core/StartupTables.h"

#include "net/SteadyClock.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QUrl>
#include <QtEndian>

#include <algorithm>

namespace {

FerryloftConnection::CriticalHook& criticalHook()
{
    static FerryloftConnection::CriticalHook hook;
    return hook;
}

bool sameReceiver(const FerryloftReceiver& a, const FerryloftReceiver& b)
{
    return a.name == b.name && a.address == b.address && a.linkValue == b.linkValue;
}

bool isSuccess(int statusCode)
{
    return statusCode >= 200 && statusCode <= 299;
}

} // namespace

FerryloftConnection::FerryloftConnection(QObject* parent)
    : Core_NetworkRequest(parent)
{
    connect(this, &Core_NetworkRequest::requestComplete, this, &FerryloftConnection::handleComplete);
    sendSearch = [this] { searchDatagrams(); };
}

void FerryloftConnection::setCriticalHook(CriticalHook hook)
{
    criticalHook() = std::move(hook);
}

void FerryloftConnection::selectReceiver(const FerryloftReceiver& receiver)
{
    currentName = receiver.name;
    currentHost = receiver.address;
    link = receiver.linkValue;
    receiverVersion = receiver.apiVersion;
}

QString FerryloftConnection::endpointUrl(const QString& endpoint) const
{
    // QUrl puts brackets around an IPv6 address, which "host:port" text would not.
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(currentHost);
    url.setPort(httpPort);
    if (!endpoint.isEmpty()) url.setPath(QLatin1Char('/') + endpoint);
    return url.toString();
}

QMap<QString, QString> FerryloftConnection::jsonHeaders()
{
    return { { QStringLiteral("Content-Type"), QStringLiteral("application/json") } };
}

QMap<QString, QString> FerryloftConnection::uploadHeaders(
    const QString& hash, const QString& name, const QString& extension, const QString& targetPath)
{
    QMap<QString, QString> set {
        { QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream") },
        { QStringLiteral("Hash"), hash },
        { QStringLiteral("Name"), name },
        { QStringLiteral("Extension"), extension },
        { QStringLiteral("Application"), ProductName },
    };
    if (!targetPath.isEmpty()) set.insert(QStringLiteral("Path"), targetPath);
    return set;
}

QString FerryloftConnection::authorization(int linkValue, const QDate& date)
{
    // Keyed by the link value, so the value itself never travels; the day
    // number makes a captured header go stale by the next day.
    const QByteArray day = date.toString(QStringLiteral("yyMMdd")).toLatin1();
    const QByteArray mac
        = QMessageAuthenticationCode::hash(day, QByteArray::number(linkValue), QCryptographicHash::Sha256);
    return QString::number(qFromBigEndian<quint64>(mac.constData()));
}

void FerryloftConnection::setHeaders(const QMap<QString, QString>& headerSet)
{
    headers = headerSet;
    headers.insert(QStringLiteral("Authorization"), authorization(link, QDate::currentDate()));
}

void FerryloftConnection::requestCheck()
{
    setHeaders(jsonHeaders());
    kind = Check;
    linkTarget = { currentName, currentHost, link, receiverVersion };
    Get(endpointUrl(QStringLiteral("check")));
}

void FerryloftConnection::requestList()
{
    setHeaders(jsonHeaders());
    kind = List;
    Get(endpointUrl(QStringLiteral("list")));
}

void FerryloftConnection::requestInfo()
{
    headers.clear();
    kind = Info;
    Get(endpointUrl(QStringLiteral("info")));
}

void FerryloftConnection::requestLink()
{
    // A link goes to a receiver that has not agreed a value with us yet; the
    // previous receiver's authorisation must not travel to it.
    headers.remove(QStringLiteral("Authorization"));
    kind = Link;
    PostForm(endpointUrl(QStringLiteral("link")), {});
}

void FerryloftConnection::upload(const FerryloftUploadItem& item)
{
    setHeaders(uploadHeaders(item.hash, item.name, item.extension, item.targetPath));
    kind = Upload;
    PostFile(endpointUrl(QStringLiteral("upload")), item.localPath);
}

void FerryloftConnection::fileHash(const QString& path, QString& hash)
{
    QFile file(path);
    const qint64 size = file.size();
    if (!file.open(QIODevice::ReadOnly)) return;
    QCryptographicHash md5(QCryptographicHash::Md5);
    qint64 read = 0;
    while (read < size) {
        const QByteArray piece = file.read(std::min(HashPieceBytes, size - read));
        if (piece.isEmpty()) break;
        md5.addData(piece);
        read += piece.size();
    }
    file.close();
    hash = QString::fromLatin1(md5.result().toHex());
}

bool FerryloftConnection::isLinked() const
{
    if (link < LowestLinkValue || link > HighestLinkValue) return false;
    const FerryloftReceiver current { currentName, currentHost, link, 0 };
    for (const FerryloftReceiver& r : linked)
        if (sameReceiver(r, current)) return true;
    return false;
}

void FerryloftConnection::startSearch()
{
    receivers.clear();
    lastSearchMs = WebAPI::steadyNowMs();
    if (sendSearch) sendSearch();
}

void FerryloftConnection::foundReceivers(QMap<QString, QString>& names)
{
    if (receivers.isEmpty() && (lastSearchMs == 0 || WebAPI::steadyNowMs() - lastSearchMs > SearchRepeatMs))
        startSearch();
    for (const FerryloftReceiver& r : std::as_const(receivers)) {
        if (r.name.isEmpty() || r.address.isEmpty() || names.contains(r.name)) continue;
        names.insert(r.name, r.address);
    }
}

void FerryloftConnection::receiversAnswered(const QList<FerryloftReceiver>& answered)
{
    for (const FerryloftReceiver& r : answered) {
        if (r.name.isEmpty()) continue;
        const bool listed
            = std::any_of(receivers.cbegin(), receivers.cend(), [&r](const FerryloftReceiver& known) {
                  return known.name == r.name && known.address == r.address;
              });
        if (!listed) receivers.append(r);
    }
    emit FerryloftFound();
}

void FerryloftConnection::searchDatagrams()
{
    if (!searchSocket) {
        searchSocket = new QUdpSocket(this);
        // Port 0: the receivers answer to whatever port the datagram came from.
        if (!searchSocket->bind(bindAddress, 0)) {
            searchFailed();
            return;
        }
        connect(searchSocket, &QUdpSocket::readyRead, this, &FerryloftConnection::readSearchReplies);
    } else if (!searchSocket->isValid()) {
        searchFailed();
        return;
    }
    const QByteArray message = ProductName.toUtf8();
    qDebug().noquote() << QStringLiteral("Sending UDP message ") + QString::fromUtf8(message)
            + QStringLiteral(" to ") + broadcastAddress.toString() + QLatin1Char(':')
            + QString::number(udpPort);
    searchSocket->writeDatagram(message, broadcastAddress, udpPort);
    // A receiver on this computer does not hear the broadcast on every system.
    searchSocket->writeDatagram(message, QHostAddress(QHostAddress::LocalHost), udpPort);
}

void FerryloftConnection::searchFailed()
{
    const QString title =
        //: Ferryloft is a companion app running on a networked computer.
        tr("Error finding Ferryloft");
    const QString text =
        //: Ferryloft is a software running on another computer on the network. The error message asks the
        //: user to try again.
        tr("It looks like there was an error finding Ferryloft on your network.\nPlease try again.");
    // Gone, so that the next search makes and binds a socket anew.
    searchSocket->close();
    searchSocket->deleteLater();
    searchSocket = nullptr;
    if (criticalHook())
        criticalHook()(title, text);
    else
        qWarning().noquote() << title + QStringLiteral(": ") + text;
}

void FerryloftConnection::readSearchReplies()
{
    auto* socket = qobject_cast<QUdpSocket*>(sender());
    if (!socket || socket != searchSocket) return;
    QList<FerryloftReceiver> batch;
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid()) continue;
        FerryloftReceiver r;
        r.name = QString::fromUtf8(datagram.data().trimmed());
        r.address = datagram.senderAddress().toString();
        if (!r.name.isEmpty()) batch.append(r);
    }
    receiversAnswered(batch);
}

void FerryloftConnection::handleComplete(int statusCode)
{
    if (apiVersion() > 0) receiverVersion = apiVersion();
    if (readReply(statusCode))
        emit requestSuccess();
    else
        emit requestFail();
}

bool FerryloftConnection::readReply(int statusCode)
{
    switch (kind) {
    case Link:
    case Check:
        qDebug().noquote() << QStringLiteral("Check request completed. Code: ") + QString::number(statusCode);
        if (kind == Check) {
            // Only a check proves the receiver holds the value: a link request
            // merely asks it to show a new code.
            linked.removeIf([this](const FerryloftReceiver& r) { return sameReceiver(r, linkTarget); });
            if (isSuccess(statusCode)) linked.append(linkTarget);
        }
        return isSuccess(statusCode);
    case List:
        if (statusCode == 200) readFileList();
        return isSuccess(statusCode);
    case Info:
        if (!isSuccess(statusCode)) return false;
        {
            const QJsonDocument doc = QJsonDocument::fromJson(responseText().toUtf8());
            const QJsonValue version = doc.object().value(QStringLiteral("api_version"));
            if (version.isDouble()) receiverVersion = version.toInt();
        }
        return true;
    case Upload:
        return isSuccess(statusCode);
    }
    return false;
}

void FerryloftConnection::readFileList()
{
    files.clear();
    const QJsonArray list
        = QJsonDocument::fromJson(responseText().toUtf8()).object().value(QStringLiteral("files")).toArray();
    for (const QJsonValue& entry : list) {
        const QJsonObject file = entry.toObject();
        const qint64 size = file.value(QStringLiteral("Size")).toInteger();
        files.append(file.value(QStringLiteral("Path")).toString()
            + file.value(QStringLiteral("Name")).toString() + QStringLiteral("\tSize: ")
            + QString::number(size / 1024 + 1) + QStringLiteral("kB"));
    }
}
