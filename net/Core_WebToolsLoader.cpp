#include "net/Core_WebToolsLoader.h"
#include "core/StartupTables.h"

#include "app/BuildInfo.h"
#include "app/SafeFileWriter.h"
#include "app/SettingsPaths.h"
#include "app/Version.h"
#include "net/Core_Downloader.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>

Core_WebToolsLoader::Core_WebToolsLoader()
    : Core_WebToolsLoader(GetAppVersion(), QString::fromLatin1(DefaultListHost))
{
}

Core_WebToolsLoader::Core_WebToolsLoader(const Version& version, const QString& listHost)
    : host(listHost)
    , major(version.major)
    , minor(version.minor)
    , downloader(new Core_Downloader)
{
    downloader->setHttpsOnly(true);
}

Core_WebToolsLoader::~Core_WebToolsLoader()
{
    delete downloader;
}

QString Core_WebToolsLoader::ListPath()
{
    return GetSettingsDir() + QLatin1Char('/') + QLatin1String(ListFileName);
}

QString Core_WebToolsLoader::listAddress(qint64 utcMilliseconds) const
{
    if (host.isEmpty()) return QString();
    return host
        + QStringLiteral("/WebTools_private/%1/v%2.%3.json?timestamp=%4")
              .arg(ProductName)
              .arg(major)
              .arg(minor)
              .arg(utcMilliseconds);
}

void Core_WebToolsLoader::Fetch()
{
    connect(downloader, &Core_Downloader::complete, this, &Core_WebToolsLoader::download_complete,
        Qt::UniqueConnection);
    downloader->Download(listAddress(QDateTime::currentMSecsSinceEpoch()));
}

void Core_WebToolsLoader::download_complete()
{
    listReceived(downloader->success(), downloader->data(), downloader->errorText());
}

void Core_WebToolsLoader::listReceived(bool success, const QByteArray& data, const QString& errorText)
{
    if (success) {
        // An error page is a successful download too; only a list replaces
        // the kept one.
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(data, &error);
        QString writeError;
        if (error.error != QJsonParseError::NoError || !document.isObject())
            qDebug().noquote() << QStringLiteral("WebTools download error: ")
                    + (error.error != QJsonParseError::NoError ? error.errorString()
                                                               : QStringLiteral("not a web tools list"));
        else if (!SafeFileWriter::write(ListPath(), data, &writeError))
            qDebug().noquote() << QStringLiteral("WebTools download error: ") + writeError;
    } else {
        qDebug().noquote() << QStringLiteral("WebTools download error: ") + errorText;
    }
    if (rebuildMenu) rebuildMenu();
}
