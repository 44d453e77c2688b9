#include "net/FerryloftConnection.h"
#include "core/StartupTables.h"

#include "net/SteadyClock.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QtEndian>

namespace {


bool sameReceiver(const FerryloftReceiver& a, const FerryloftReceiver& b)
{
    return a.name == b.name && a.address == b.address && a.linkValue == b.linkValue;
}

bool isSuccess(int statusCode)
{
    return statusCode >= 200 && statusCode <= 299;
}

} // namespace

FerryloftConnection::FerryloftConnection(QObject* parent) : Core_NetworkRequest(parent)
{
    connect(this, &Core_NetworkRequest::requestComplete, this, &FerryloftConnection::handleComplete);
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
    if (!endpoint.isEmpty())
        url.setPath(QLatin1Char('/') + endpoint);
    return url.toString();
}

QMap<QString, QString> FerryloftConnection::jsonHeaders()
{
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

QMap<QString, QString> FerryloftConnection::uploadHeaders(const QString& hash, const QString& name,
                                                          const QString& extension, const QString& targetPath)
{
    QMap<QString, QString> set{
        {QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")},
        {QStringLiteral("Hash"), hash},
        {QStringLiteral("Name"), name},
        {QStringLiteral("Extension"), extension},
        {QStringLiteral("Application"), ProductName},
    };
    if (!targetPath.isEmpty())
        set.insert(QStringLiteral("Path"), targetPath);
    return set;
}

QString FerryloftConnection::authorization(int linkValue, const QDate& date)
{
    // Keyed by the link value, so the value itself never travels; the day
    // number makes a captured header go stale by the next day.
    const QByteArray day = date.toString(QStringLiteral("yyMMdd")).toLatin1();
    const QByteArray mac = QMessageAuthenticationCode::hash(day, QByteArray::number(linkValue),
                                                            QCryptographicHash::Sha256);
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
    kind = Link;
    linkTarget = {currentName, currentHost, link, receiverVersion};
    PostForm(endpointUrl(QStringLiteral("link")), {});
}

void FerryloftConnection::upload(const QString& localFile, const QString& hash, const QString& name,
                                 const QString& extension, const QString& targetPath)
{
    setHeaders(uploadHeaders(hash, name, extension, targetPath));
    kind = Upload;
    PostFile(endpointUrl(QStringLiteral("upload")), localFile);
}

bool FerryloftConnection::isLinked() const
{
    if (link < LowestLinkValue || link > HighestLinkValue)
        return false;
    const FerryloftReceiver current{currentName, currentHost, link, 0};
    for (const FerryloftReceiver& r : linked)
        if (sameReceiver(r, current))
            return true;
    return false;
}

void FerryloftConnection::startSearch()
{
    receivers.clear();
    lastSearchMs = WebAPI::steadyNowMs();
    if (sendSearch)
        sendSearch();
}

void FerryloftConnection::foundReceivers(QMap<QString, QString>& names)
{
    if (receivers.isEmpty() && (lastSearchMs == 0 || WebAPI::steadyNowMs() - lastSearchMs > SearchRepeatMs))
        startSearch();
    for (const FerryloftReceiver& r : std::as_const(receivers)) {
        if (r.name.isEmpty() || r.address.isEmpty() || names.contains(r.name))
            continue;
        names.insert(r.name, r.address);
    }
}

void FerryloftConnection::receiversAnswered(const QList<FerryloftReceiver>& answered)
{
    receivers += answered;
    emit FerryloftFound();
}

void FerryloftConnection::handleComplete(int statusCode)
{
    if (apiVersion() > 0)
        receiverVersion = apiVersion();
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
        if (kind == Link) {
            linked.removeIf([this](const FerryloftReceiver& r) { return sameReceiver(r, linkTarget); });
            if (isSuccess(statusCode))
                linked.append(linkTarget);
        }
        return isSuccess(statusCode);
    case List:
        if (statusCode == 200)
            readFileList();
        return isSuccess(statusCode);
    case Info:
        if (!isSuccess(statusCode))
            return false;
        {
            const QJsonDocument doc = QJsonDocument::fromJson(responseText().toUtf8());
            const QJsonValue version = doc.object().value(QStringLiteral("api_version"));
            if (version.isDouble())
                receiverVersion = version.toInt();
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
    const QJsonArray list = QJsonDocument::fromJson(responseText().toUtf8()).object().value(QStringLiteral("files")).toArray();
    for (const QJsonValue& entry : list) {
        const QJsonObject file = entry.toObject();
        const qint64 size = file.value(QStringLiteral("Size")).toInteger();
        files.append(file.value(QStringLiteral("Path")).toString() + file.value(QStringLiteral("Name")).toString()
                     + QStringLiteral("\tSize: ") + QString::number(size / 1024 + 1) + QStringLiteral("kB"));
    }
}
