#pragma once

#include "app/ServiceEndpoints.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class Core_Downloader;
class Version;

// Downloads the list of web tools the maker publishes and keeps it in the
// settings folder as "webtools.json"; the main window reads the kept list
// into its Web Tools menu.
class Core_WebToolsLoader : public QObject
{
    Q_OBJECT
public:
    // A setting of the build; empty fetches nothing.
    static constexpr const char* DefaultListHost = ServiceEndpoints::WebToolsHost;
    static constexpr const char* ListFileName = "webtools.json";

    Core_WebToolsLoader();
    Core_WebToolsLoader(const Version& version, const QString& listHost);
    ~Core_WebToolsLoader() override;

    // Starts the download of the list. The list decides which pages the
    // program opens and whether they may go anywhere, so it is fetched over
    // HTTPS only: another address is refused and logged.
    void Fetch();
    // What a finished download does: a list (a JSON object) replaces the kept
    // one, anything else is logged; then the menu is rebuilt.
    void listReceived(bool success, const QByteArray& data, const QString& errorText);
    // The address of the list at a time (milliseconds since the epoch, UTC),
    // which keeps caches on the way from answering with an old list.
    QString listAddress(qint64 utcMilliseconds) const;
    static QString ListPath();

    // Every official tool read from the list, hidden ones included; filled
    // and read by the main window.
    QJsonObject officialTools;
    // Rebuilds the Web Tools menu from the kept list; set while the main
    // window exists. Called after every download, failed or not.
    std::function<void()> rebuildMenu;

public slots:
    void download_complete();

private:
    QString host;
    int major = 0;
    int minor = 0;
    Core_Downloader* downloader;
};
