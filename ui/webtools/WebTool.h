#pragma once

#include "ui/widgets/WebToolWindow.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class BrowserPage;
class QTemporaryDir;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace Ui {
class WebTool;
}

// The browser window of one web tool: its own persistent profile, navigation
// held to the tool's domains, downloads handed to the owner, and its place,
// last address and start choice kept in the preferences.
class WebTool : public WebToolWindow
{
    Q_OBJECT
public:
    WebTool(const QString& name, const QUrl& homeUrl, const QStringList& allowedDomains,
        const QString& userAgentSuffix, bool allowAll, QWidget* parent = nullptr);
    ~WebTool() override;

    void setDownloadHandler(std::function<void(const QString& path)> handler) override;
    QString disclosureHash() const override { return disclosure; }
    void setDisclosureHash(const QString& hash) override { disclosure = hash; }
    void SaveState() override { saveState(); }

    void saveState();
    void restoreState();

    // The member of the preferences' "Misc" object that holds the state.
    const QString& stateKey() const { return stateMember; }
    QWebEngineProfile* profile() const { return webProfile; }
    BrowserPage* page() const { return browserPage; }
    // The storage name of the tool's profile: the build type, "_" and the
    // name, spaces kept, with path separators made "_".
    static QString profileStorageName(const QString& name);
    // A file name a site suggested, made safe to join to a folder: its base
    // name without separators or "..", "download" when nothing is left.
    static QString safeDownloadName(const QString& suggested);

signals:
    void hidden();

public slots:
    void onBackClicked();
    void onForwardClicked();
    void onHomeClicked();
    void onCopyUrlClicked();
    void onUrlEntered();
    void onUrlChanged(const QUrl& url);
    void onDownloadRequested(QWebEngineDownloadRequest* download);
    void clearSessionAndClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void hideDownloadProgress();

    std::unique_ptr<Ui::WebTool> ui;
    QUrl homeUrl;
    QString lastUrl;
    bool alwaysStartFromHome = false;
    QString disclosure;
    QString stateMember;
    QWebEngineProfile* webProfile = nullptr;
    BrowserPage* browserPage = nullptr;
    std::function<void(const QString& path)> downloadHandler;
    bool loadedOnce = false;
    bool allowAll = false;
    // Downloads land here, a folder of this window only (mode 0700), so a
    // site can neither pick the place nor meet a file planted beforehand.
    std::unique_ptr<QTemporaryDir> downloadFolder;
};
