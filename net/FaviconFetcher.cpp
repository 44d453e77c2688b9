#include "net/FaviconFetcher.h"

#include "net/AbortLater.h"
#include "net/BoundedNetworkAccessManager.h"
#include "net/ReplyLimit.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

QStringList lowerWords(const QString& text)
{
    return text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The largest of "16x16 32x32 ..."; a part that does not start with a
// number (such as "any") counts 0.
int largestSize(const QString& sizes)
{
    int largest = 0;
    for (const QString& part : lowerWords(sizes)) {
        qsizetype digits = 0;
        while (digits < part.size() && part.at(digits).isDigit() && part.at(digits).unicode() < 128)
            ++digits;
        bool ok = false;
        const int size = part.left(digits).toInt(&ok);
        if (ok) largest = std::max(largest, size);
    }
    return largest;
}

} // namespace

FaviconFetcher::FaviconFetcher(QObject* parent)
    : QObject(parent)
    , network(new WebAPI::BoundedNetworkAccessManager(this))
{
}

FaviconFetcher::~FaviconFetcher()
{
    abort();
}

void FaviconFetcher::fetch(const QUrl& pageUrl, const QString& userAgentSuffix)
{
    abort();
    QString agent = QStringLiteral("Mozilla/5.0 (compatible; %1)").arg(QCoreApplication::applicationName());
    if (!userAgentSuffix.isEmpty()) agent += QLatin1Char(' ') + userAgentSuffix;
    userAgent = agent.toUtf8();
    reply = startRequest(pageUrl);
    connect(reply, &QNetworkReply::finished, this, &FaviconFetcher::onPageFinished);
}

void FaviconFetcher::abort()
{
    candidates.clear();
    WebAPI::AbortLater(reply, this);
}

QNetworkReply* FaviconFetcher::startRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* started = network->get(request);
    // Read whole once it finished.
    ReplyLimit::Watch(started, MaxBytes);
    return started;
}

QNetworkReply* FaviconFetcher::takeReply()
{
    QNetworkReply* done = reply;
    reply = nullptr;
    if (!done) return nullptr;
    done->deleteLater();
    if (done->error() != QNetworkReply::NoError)
        qDebug().noquote() << "Favicon:" << done->url().toDisplayString() << "gave nothing:"
                           << (ReplyLimit::Exceeded(done) ? ReplyLimit::ExceededText(MaxBytes)
                                                          : done->errorString());
    return done;
}

void FaviconFetcher::onPageFinished()
{
    QNetworkReply* page = takeReply();
    if (!page) return;
    // After redirects: the icons belong to the site finally reached.
    const QUrl pageUrl = page->url();
    if (page->error() == QNetworkReply::NoError) candidates = parseIconLinks(page->readAll(), pageUrl);
    if (!pageUrl.isLocalFile()) {
        const QUrl fallback = pageUrl.resolved(QUrl(QStringLiteral("/favicon.ico")));
        if (!candidates.contains(fallback)) candidates.append(fallback);
    }
    tryNextCandidate();
}

void FaviconFetcher::onIconFinished()
{
    QNetworkReply* icon = takeReply();
    if (!icon) return;
    QImage image;
    if (icon->error() == QNetworkReply::NoError) image = QImage::fromData(icon->readAll());
    if (image.isNull()) {
        tryNextCandidate();
        return;
    }
    emit finished(image);
}

void FaviconFetcher::tryNextCandidate()
{
    if (candidates.isEmpty()) {
        emit finished(QImage());
        return;
    }
    reply = startRequest(candidates.takeFirst());
    connect(reply, &QNetworkReply::finished, this, &FaviconFetcher::onIconFinished);
}

QList<QUrl> FaviconFetcher::parseIconLinks(const QByteArray& page, const QUrl& pageUrl)
{
    QString text = QString::fromUtf8(page);
    const qsizetype headEnd = text.indexOf(QLatin1String("</head"), 0, Qt::CaseInsensitive);
    if (headEnd > 0) text.truncate(headEnd);

    static const QRegularExpression linkTag(
        QStringLiteral("<link\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    QList<QUrl> main;
    QList<QUrl> small;
    for (auto it = linkTag.globalMatch(text); it.hasNext();) {
        const QString tag = it.next().captured(0);
        const QStringList rel = lowerWords(htmlAttribute(tag, QStringLiteral("rel")));
        if (!rel.contains(QLatin1String("icon")) && !rel.contains(QLatin1String("apple-touch-icon")))
            continue;
        const QString href = htmlAttribute(tag, QStringLiteral("href"))
                                 .replace(QLatin1String("&amp;"), QLatin1String("&"))
                                 .trimmed();
        if (href.isEmpty()) continue;
        const int size = largestSize(htmlAttribute(tag, QStringLiteral("sizes")));
        const QUrl candidate = pageUrl.resolved(QUrl(href));
        // Small icons look poor scaled up, so anything sized 32 or more (or
        // of unknown size) is tried before them.
        (size >= 1 && size <= 31 ? small : main).append(candidate);
    }
    return main + small;
}

QString FaviconFetcher::htmlAttribute(const QString& tag, const QString& name)
{
    const QRegularExpression attribute(
        QStringLiteral("\\s%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = attribute.match(tag);
    if (!match.hasMatch()) return {};
    for (int group = 1; group <= 3; ++group)
        if (match.capturedStart(group) >= 0) return match.captured(group);
    return {};
}
