#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Finds the icon of a web page: downloads the page, tries the icon links of
// its head in order of preference and then the site's "/favicon.ico", until
// one decodes as an image. One fetch at a time; a new fetch or abort drops
// the running one without a signal. A page or icon larger than MaxBytes is
// refused as it arrives, and a transfer that moves no data for timeoutMs
// ends: either counts as a candidate that gave nothing.
class FaviconFetcher : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxBytes = 2 * 1024 * 1024;
    int timeoutMs = 10000;

    explicit FaviconFetcher(QObject* parent = nullptr);
    ~FaviconFetcher() override;

    void fetch(const QUrl& pageUrl, const QString& userAgentSuffix);
    void abort();

    // The icon addresses of a page's head: large and unsized icons first,
    // then those under 32 pixels, each in document order.
    static QList<QUrl> parseIconLinks(const QByteArray& page, const QUrl& pageUrl);
    // The value of an attribute of one HTML tag, quoted either way or bare;
    // empty when the tag lacks it. The name is used as a pattern.
    static QString htmlAttribute(const QString& tag, const QString& name);

signals:
    // Once per fetch that is not abandoned; a null image when nothing gave one.
    void finished(const QImage& icon);

private slots:
    void onPageFinished();
    void onIconFinished();

private:
    QNetworkReply* startRequest(const QUrl& url);
    void tryNextCandidate();
    QNetworkReply* takeReply();

    QNetworkAccessManager* network = nullptr;
    QNetworkReply* reply = nullptr;
    QList<QUrl> candidates;
    QByteArray userAgent;
};
