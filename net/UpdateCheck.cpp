#include "net/UpdateCheck.h"

#include "app/BuildInfo.h"
#include "app/Version.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// The integer part of a number, its low 32 bits; numbers beyond 64 bits give 0.
quint32 low32(double value)
{
    const double whole = std::trunc(value);
    if (!std::isfinite(whole) || std::fabs(whole) >= 9.2e18) return 0;
    return static_cast<quint32>(static_cast<quint64>(static_cast<qint64>(whole)));
}

} // namespace

VersionData ParseVersionData(const QByteArray& data)
{
    VersionData result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qDebug().noquote() << parseError.errorString();
        result.error = translated("Error parsing version data:\n\n") + parseError.errorString();
        return result;
    }
    const QJsonValue platform = document.object().value(QLatin1String(UpdatePlatformKey));
    if (!platform.isObject()) {
        result.error = translated("No download is listed for this platform.");
        return result;
    }
    const QJsonObject entry = platform.toObject();
    const QJsonValue version = entry.value(QLatin1String("ver"));
    const QJsonValue file = entry.value(QLatin1String("file"));
    if (!version.isString() || !file.isString()) {
        result.error = translated("Version data is incomplete.");
        return result;
    }
    result.versionText = version.toString();
    result.downloadAddress = file.toString();
    const QJsonValue date = entry.value(QLatin1String("date"));
    if (date.isDouble()) result.releaseTime = low32(date.toDouble());
    result.valid = !result.versionText.isEmpty() && !result.downloadAddress.isEmpty();
    if (!result.valid) result.error = translated("Version data is incomplete.");
    return result;
}

UpdateVerdict JudgeUpdate(
    const VersionData& data, const Version& own, quint32 ownReleaseTime, const QString& skipVersion)
{
    if (data.versionText == skipVersion) return UpdateVerdict::UpToDate;
    const Version offered = Version::Parse(data.versionText);
    if (own > offered) return UpdateVerdict::UpToDate;
    if (own == offered)
        return data.releaseTime <= ownReleaseTime ? UpdateVerdict::UpToDate : UpdateVerdict::CriticalPatch;
    return UpdateVerdict::NewerVersion;
}

QString ChangelogAddress(const QString& downloadAddress, const QString& siteHost, const QString& fileHost)
{
    if (!downloadAddress.startsWith(QLatin1String("http"))) return QString();
    const qsizetype slash = downloadAddress.lastIndexOf(u'/');
    if (slash < 0) return QString();
    QString address = downloadAddress.left(slash + 1) + QStringLiteral("CHANGELOG");
    if (!siteHost.isEmpty() && !fileHost.isEmpty()) {
        QUrl url(address);
        if (url.host().compare(siteHost, Qt::CaseInsensitive) == 0) {
            url.setHost(fileHost);
            address = url.toString();
        }
    }
    return address;
}

UpdateEndpoints UpdateEndpoints::FromBuild()
{
    return { CurrentUpdateIndexUrl(), ReleaseSiteHost(), ReleaseFileHost() };
}
