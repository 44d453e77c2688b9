/*
 * Decides where a web page may go and carries the decision out. Main-frame navigation passes
 * through acceptNavigationRequest(), while a pop-up is sorted by newWindowAction() into one of
 * four outcomes that handleNewWindowRequested() performs. Both paths use the same domain list and
 * may end in openExternally(). Permission requests take a separate path that ends in the user's
 * answer. The constructor connects nothing, so the owner has to connect the two handler slots to
 * the page's signals.
 */
#include "ui/webtools/BrowserPage.h"

#include "app/widgets/MessageBoxes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

// The parent also becomes the parent widget of the sign-in window and the permission prompt,
// provided it is a widget.
BrowserPage::BrowserPage(
    QWebEngineProfile* profile, const QStringList& allowedDomains, bool allowAll, QObject* parent)
    : QWebEnginePage(profile, parent)
    , allowedDomains(allowedDomains)
    , allowAll(allowAll)
{
}

bool BrowserPage::isHostAllowed(const QString& host) const
{
    return isHostAllowed(host, allowedDomains);
}

bool BrowserPage::isHostAllowed(const QString& host, const QStringList& domains)
{
    // The added dot keeps the match on whole labels: for the domain "foo.bar", "foo.bar" and
    // "x.foo.bar" match but "xfoo.bar" does not. An empty list matches nothing.
    for (const QString& domain : domains)
        if (host == domain || host.endsWith(QLatin1Char('.') + domain)) return true;
    return false;
}

bool BrowserPage::isOAuthUrl(const QUrl& url)
{
    // Both parts are lowercased for the substring tests, so a path of "/OAuth2/start" counts. The
    // host plays no part.
    const QString query = url.query().toLower();
    const QString path = url.path(QUrl::FullyDecoded).toLower();
    return query.contains(QLatin1String("response_type=")) || query.contains(QLatin1String("client_id="))
        || path.contains(QLatin1String("/oauth")) || path.contains(QLatin1String("/authorize"));
}

void BrowserPage::openExternally(const QUrl& url)
{
    // The address comes from the page: a file or an unknown scheme handed to
    // the desktop could open or run something local.
    const QString scheme = url.scheme();
    // QUrl keeps schemes in lower case, so these exact comparisons also cover an address written
    // with "HTTPS".
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")
        && scheme != QLatin1String("mailto")) {
        qDebug().noquote() << "BrowserPage: not opened outside:" << url.toString();
        return;
    }
    QDesktopServices::openUrl(url);
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Frames inside a page load from any host. An empty domain list means no limit here, although
    // isHostAllowed() would refuse every host for it.
    if (!isMainFrame || allowAll || allowedDomains.isEmpty()) return true;
    if (isHostAllowed(url.host(QUrl::FullyDecoded))) return true;
    qDebug() << "BrowserPage: blocked navigation to" << url;
    // Just a clicked link moves to the system browser; a blocked redirect or scripted navigation
    // ends here without opening anything.
    if (type == NavigationTypeLinkClicked) openExternally(url);
    return false;
}

BrowserPage::NewWindowAction BrowserPage::newWindowAction(const QUrl& url, bool userInitiated) const
{
    if (!userInitiated) return NewWindowAction::Ignore;
    const bool signIn = isOAuthUrl(url);
    if (!signIn) return allowAll ? NewWindowAction::Navigate : NewWindowAction::OpenExternally;
    if (!allowAll) {
        // A sign-in that returns to a site outside the tool belongs to the
        // system browser.
        const QString redirect
            = QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        // A missing redirect, or one without a host, falls through to the sign-in window.
        if (!redirect.isEmpty()) {
            const QString host = QUrl(redirect).host(QUrl::FullyDecoded);
            if (!host.isEmpty() && !isHostAllowed(host)) return NewWindowAction::OpenExternally;
        }
    }
    return NewWindowAction::Authenticate;
}

// The request is served inside this call. Returning without opening it, as Ignore does, means no
// window appears.
void BrowserPage::handleNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    const QUrl url = request.requestedUrl();
    switch (newWindowAction(url, request.isUserInitiated())) {
    case NewWindowAction::Ignore:
        return;
    case NewWindowAction::Navigate:
        setUrl(url);
        return;
    case NewWindowAction::OpenExternally:
        openExternally(url);
        return;
    case NewWindowAction::Authenticate:
        openAuthenticationWindow(request);
        return;
    }
}

void BrowserPage::openAuthenticationWindow(QWebEngineNewWindowRequest& request)
{
    // With a widget as the page's parent the dialog is its direct child, which is how WebTool's
    // destructor finds open sign-ins.
    auto* dialog = new QDialog(qobject_cast<QWidget*>(parent()));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Authentication"));
    dialog->resize(600, 700);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new QWebEngineView(dialog);
    // The tool's own profile: the sign-in's cookies are the tool's.
    auto* page = new QWebEnginePage(profile(), view);
    page->setBackgroundColor(Qt::white);
    view->setPage(page);
    layout->addWidget(view);
    connect(page, &QWebEnginePage::windowCloseRequested, dialog, &QDialog::close);
    request.openIn(page);
    dialog->show();
}

// The names are only marked for translation here, in the "QObject" context; the caller must
// translate them with that same context.
const char* BrowserPage::featureName(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case MediaAudioCapture:
        return QT_TRANSLATE_NOOP("QObject", "microphone");
    case MediaVideoCapture:
        return QT_TRANSLATE_NOOP("QObject", "camera");
    case MediaAudioVideoCapture:
        return QT_TRANSLATE_NOOP("QObject", "camera and microphone");
    case DesktopVideoCapture:
        return QT_TRANSLATE_NOOP("QObject", "screen sharing");
    case DesktopAudioVideoCapture:
        return QT_TRANSLATE_NOOP("QObject", "screen sharing with audio");
    case Notifications:
        return QT_TRANSLATE_NOOP("QObject", "notifications");
    case Geolocation:
        return QT_TRANSLATE_NOOP("QObject", "location");
    default:
        return QT_TRANSLATE_NOOP("QObject", "a feature");
    }
}

void BrowserPage::handlePermissionRequested(const QUrl& securityOrigin, QWebEnginePage::Feature feature)
{
    const QString text
        = tr("%1 wants to use your %2.\n\nAllow?")
              .arg(securityOrigin.host(), QCoreApplication::translate("QObject", featureName(feature)));
    const bool allow
        = ShowQuestion(tr("Permission Request"), text, true, false, qobject_cast<QWidget*>(parent()));
    // Both answers are reported, because the page's request stays open until this call.
    setFeaturePermission(securityOrigin, feature, allow ? PermissionGrantedByUser : PermissionDeniedByUser);
}
