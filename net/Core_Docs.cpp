/*
 * Keeps a map from documentation keys to addresses, filled from a JSON file on disk. Fetch starts
 * a download, download_complete checks the result and writes it to that file, and Load rebuilds
 * the map from there, so downloaded and kept indexes take the same path. A failed download leaves
 * both the file and the loaded map as they were.
 */
#include "net/Core_Docs.h"
#include "core/StartupTables.h"

#include "app/BuildInfo.h"
#include "app/SafeFileWriter.h"
#include "app/SettingsPaths.h"
#include "app/Version.h"
#include "net/Core_Downloader.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// An empty result still becomes an entry, so Url returns it empty instead of the home address, and
// OpenDoc then refuses it.
QString memberText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString(); // arrays, objects and null
    }
}

} // namespace

Core_Docs::Core_Docs()
    : Core_Docs(
        GetAppVersion(), QString::fromLatin1(DefaultIndexHost), QString::fromLatin1(DefaultHomeAddress))
{
}

// Only major and minor count: version 3.1 asks for a file named "v3.1.json". An empty host gives
// an empty address, not a bare path.
Core_Docs::Core_Docs(const Version& version, const QString& indexHost, const QString& homeAddress)
    : home(homeAddress)
    , indexUrl(indexHost.isEmpty() ? QString()
                                   : indexHost
                  + QStringLiteral("/KestrixSoftware/DocsResources/main/AppDocs/%1/v%2.%3.json")
                        .arg(ProductName)
                        .arg(version.major)
                        .arg(version.minor))
    , downloader(new Core_Downloader)
{
}

Core_Docs::~Core_Docs()
{
    delete downloader;
}

QString Core_Docs::IndexPath()
{
    return GetSettingsDir() + QLatin1Char('/') + QLatin1String(IndexFileName);
}

void Core_Docs::Fetch()
{
    // A repeated Fetch would otherwise connect again and handle one download several times.
    connect(
        downloader, &Core_Downloader::complete, this, &Core_Docs::download_complete, Qt::UniqueConnection);
    downloader->Download(indexUrl);
}

void Core_Docs::download_complete()
{
    if (!downloader->success()) {
        qDebug().noquote() << QStringLiteral("Docs download error: ") + downloader->errorText();
        return;
    }
    // A server's error page arrives as a successful download; it must not
    // take the place of a good index.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(downloader->data(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qDebug().noquote() << QStringLiteral("Docs download error: ")
                + (error.error != QJsonParseError::NoError ? error.errorString()
                                                           : QStringLiteral("not a documentation index"));
        return;
    }
    QString writeError;
    if (!SafeFileWriter::write(IndexPath(), downloader->data(), &writeError)) {
        qDebug().noquote() << QStringLiteral("Docs download error: ") + writeError;
        return;
    }
    Load();
}

void Core_Docs::Load()
{
    // Cleared first, so a missing, empty or unparsable file leaves no index, and Url answers with
    // the home address.
    loaded = 0;
    keys.clear();
    QFile file(IndexPath());
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (bytes.isEmpty()) return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "Docs file parse error:" << error.errorString() << error.offset;
        return;
    }
    // JSON that is valid but not an object gives an empty index that still counts as loaded.
    const QJsonObject index = document.object();
    for (auto it = index.constBegin(); it != index.constEnd(); ++it)
        keys.insert(it.key(), memberText(it.value()));
    loaded = 1;
}

QString Core_Docs::Url(const QString& key) const
{
    if (!loaded) return home;
    const auto it = keys.constFind(key);
    if (it != keys.constEnd()) return *it;
    qDebug().noquote() << QStringLiteral("Docs key not found: ") + key;
    return home;
}

// False for an empty address, without troubling the desktop; otherwise whether the desktop
// accepted the request.
bool Core_Docs::OpenDoc(const QString& key) const
{
    if (Url(key).isEmpty()) return false;
    return QDesktopServices::openUrl(QUrl(Url(key)));
}
