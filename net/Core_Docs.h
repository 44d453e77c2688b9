#pragma once

#include "app/ServiceEndpoints.h"

#include <QMap>
#include <QObject>
#include <QString>

class Core_Downloader;
class Version;

// Turns documentation keys ("Home", "Tutorials", a tool's name ...) into web
// addresses through the index the maker publishes per program version. The
// index is downloaded in the background and kept in the settings folder as
// "docs.json", so help works offline with the last index; without one every
// key gives the documentation site's home address.
class Core_Docs : public QObject
{
    Q_OBJECT
public:
    // Settings of the build; empty ones leave help on the kept index and open nothing.
    static constexpr const char* DefaultHomeAddress = ServiceEndpoints::DocsSite;
    static constexpr const char* DefaultIndexHost = ServiceEndpoints::DocsIndexHost;
    static constexpr const char* IndexFileName = "docs.json";

    // The running program's version and the maker's hosts.
    Core_Docs();
    Core_Docs(const Version& version, const QString& indexHost, const QString& homeAddress);
    ~Core_Docs() override;

    // Downloads the index; a good one replaces "docs.json" and is loaded.
    void Fetch();
    // (Re)reads "docs.json" from the settings folder.
    void Load();
    QString Url(const QString& key) const;
    // Opens the key's address in the desktop's web browser.
    bool OpenDoc(const QString& key) const;

    bool isLoaded() const { return loaded != 0; }
    const QString& indexAddress() const { return indexUrl; }
    const QString& homeAddress() const { return home; }
    static QString IndexPath();

public slots:
    void download_complete();

private:
    QMap<QString, QString> keys;
    int loaded = 0;
    QString home;
    QString indexUrl;
    Core_Downloader* downloader;
};
