#include "mainwindow/VendorLinks.h"

#include <QDebug>
#include <QDesktopServices>

namespace {

bool AllowedScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto");
}

bool OpenChecked(const QUrl& url, const QString& text)
{
    if (!url.isValid()) {
        if (!text.trimmed().isEmpty()) qWarning() << "Vendor link not opened:" << text;
        return false;
    }
    QDesktopServices::openUrl(url);
    return true;
}

} // namespace

QUrl VendorLinkUrl(const QString& text)
{
    const QString link = text.trimmed();
    if (link.isEmpty()) return {};
    QUrl url(link);
    if (url.scheme().isEmpty()) url = QUrl(QStringLiteral("https://") + link);
    if (!url.isValid() || !AllowedScheme(url)) return {};
    return url;
}

QUrl SupportEmailUrl(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) return {};
    const QUrl url(QStringLiteral("mailto:") + trimmed);
    return url.isValid() ? url : QUrl();
}

bool OpenVendorLink(const QString& text)
{
    return OpenChecked(VendorLinkUrl(text), text);
}

bool OpenSupportEmail(const QString& address)
{
    return OpenChecked(SupportEmailUrl(address), address);
}
