#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

// Takes the addresses the program hands to the system browser, so that none
// leaves the test.
class ExternalUrlCatcher : public QObject
{
    Q_OBJECT
public:
    ExternalUrlCatcher()
    {
        for (const char* scheme : { "http", "https", "mailto", "file" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~ExternalUrlCatcher() override
    {
        for (const char* scheme : { "http", "https", "mailto", "file" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};
