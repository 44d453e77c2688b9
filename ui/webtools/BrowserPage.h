#pragma once

#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineNewWindowRequest;
class QWebEngineProfile;

// The page of a web tool: holds main-frame navigation to the tool's domains,
// sends pop-ups to the system browser or, for a sign-in, to a window on the
// tool's own profile, and asks the user before a site gets a device or
// feature.
class BrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    // What a pop-up request turns into.
    enum class NewWindowAction
    {
        Ignore,
        Navigate,
        OpenExternally,
        Authenticate
    };

    BrowserPage(QWebEngineProfile* profile, const QStringList& allowedDomains, bool allowAll,
        QObject* parent = nullptr);

    bool isHostAllowed(const QString& host) const;
    // The host is one of the domains or a subdomain of one; exact letters.
    static bool isHostAllowed(const QString& host, const QStringList& domains);
    // A sign-in address, told by its query or path alone.
    static bool isOAuthUrl(const QUrl& url);
    NewWindowAction newWindowAction(const QUrl& url, bool userInitiated) const;
    // The untranslated name the permission prompt gives a feature.
    static const char* featureName(QWebEnginePage::Feature feature);
    // Hands an address the tool may not show to the system browser; only
    // web and mail addresses go there, never a file or another scheme.
    static void openExternally(const QUrl& url);

    const QStringList& domains() const { return allowedDomains; }
    bool allowsAll() const { return allowAll; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

public slots:
    void handleNewWindowRequested(QWebEngineNewWindowRequest& request);
    void handlePermissionRequested(const QUrl& securityOrigin, QWebEnginePage::Feature feature);

private:
    void openAuthenticationWindow(QWebEngineNewWindowRequest& request);

    QStringList allowedDomains;
    bool allowAll = false;
};
