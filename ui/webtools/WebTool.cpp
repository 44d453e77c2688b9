/*
 * Runs the browser window of one web tool, from its restored state to its teardown. The
 * constructor builds a profile, puts a BrowserPage on it and reads the saved state, but the first
 * address loads when the window is first shown. Each address change updates the last address,
 * which closing the window saves with its place. A download goes to a temporary folder, is passed
 * to the handler and then removed, and its completion closes the window. Page loads and downloads
 * share one progress bar. The page must be destroyed before the profile, which fixes the order in
 * the destructor.
 */
#include "ui/webtools/WebTool.h"

#include "ui_WebTool.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "ui/webtools/BrowserPage.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <algorithm>

namespace {

// Member names of the saved state. Renaming one makes restoreState() miss what was stored under
// the old name.
const QLatin1String DisclosureKey("DisclosureHash");
const QLatin1String LastUrlKey("LastURL");
const QLatin1String StartFromHomeKey("AlwaysStartFromHome");
const QLatin1String XKey("WinX");
const QLatin1String YKey("WinY");
const QLatin1String WidthKey("WinW");
const QLatin1String HeightKey("WinH");
constexpr int ProgressDelayMs = 1000;

} // namespace

WebTool::WebTool(const QString& name, const QUrl& homeUrl, const QStringList& allowedDomains,
    const QString& userAgentSuffix, bool allowAll, QWidget* parent)
    : WebToolWindow(parent)
    , ui(std::make_unique<Ui::WebTool>())
    , homeUrl(homeUrl)
    , allowAll(allowAll)
{
    ui->setupUi(this);
    setWindowTitle(name);
    // A tool called "My Tool" is kept under "WebTool_MyTool"; the profile's storage name keeps the
    // space.
    stateMember = QStringLiteral("WebTool_") + QString(name).remove(QLatin1Char(' '));

    // A named profile keeps its cookies, cache and storage on disk, apart
    // from every other tool's.
    webProfile = new QWebEngineProfile(profileStorageName(name), this);
    webProfile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    if (!userAgentSuffix.isEmpty())
        webProfile->setHttpUserAgent(webProfile->httpUserAgent() + QLatin1Char(' ') + userAgentSuffix);

    QStringList domains = allowedDomains;
    // The home host joins the list so that the tool's own start page is not blocked. It also means
    // that a limited tool never passes BrowserPage an empty list, which would lift the limit.
    if (!allowAll) {
        const QString home = homeUrl.host(QUrl::FullyDecoded);
        if (!domains.contains(home)) domains << home;
    }
    browserPage = new BrowserPage(webProfile, domains, allowAll, this);
    // Lets scripts ask for windows at all; BrowserPage then decides what becomes of each request
    // and ignores those the user did not start.
    browserPage->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    connect(browserPage, &QWebEnginePage::newWindowRequested, browserPage,
        &BrowserPage::handleNewWindowRequested);
    connect(browserPage, &QWebEnginePage::featurePermissionRequested, browserPage,
        &BrowserPage::handlePermissionRequested);
    browserPage->setBackgroundColor(Qt::white);
    ui->webView->setPage(browserPage);

    connect(ui->btnBack, &QPushButton::clicked, this, &WebTool::onBackClicked);
    connect(ui->btnForward, &QPushButton::clicked, this, &WebTool::onForwardClicked);
    connect(ui->btnHome, &QPushButton::clicked, this, &WebTool::onHomeClicked);
    connect(ui->btnCopyUrl, &QPushButton::clicked, this, &WebTool::onCopyUrlClicked);
    connect(ui->urlDisplay, &QLineEdit::returnPressed, this, &WebTool::onUrlEntered);
    connect(
        ui->chkAlwaysStartFromHome, &QCheckBox::toggled, this, [this](bool on) { alwaysStartFromHome = on; });
    connect(browserPage, &QWebEnginePage::urlChanged, this, &WebTool::onUrlChanged);
    // The bar is reset before it appears, so it does not show the value a previous load or
    // download left.
    connect(browserPage, &QWebEnginePage::loadStarted, this, [this] {
        ui->downloadProgress->setValue(0);
        ui->downloadProgress->show();
    });
    connect(browserPage, &QWebEnginePage::loadProgress, ui->downloadProgress, &QProgressBar::setValue);
    connect(browserPage, &QWebEnginePage::loadFinished, this, [this] { hideDownloadProgress(); });
    connect(webProfile, &QWebEngineProfile::downloadRequested, this, &WebTool::onDownloadRequested);

    auto* clear = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), this);
    connect(clear, &QShortcut::activated, this, &WebTool::clearSessionAndClose);

    // Comes last but loads nothing: the values wait in the members until showEvent() uses them.
    restoreState();
}

// QObject would delete the children in the order they were added, which puts the profile before
// the page. The body therefore takes them down by hand, while the ui member is still alive.
WebTool::~WebTool()
{
    // No page may outlive its profile: the view gets a plain page, and the
    // tool's page and its sign-in windows go before the profile.
    ui->webView->setPage(new QWebEnginePage(ui->webView));
    browserPage->setParent(nullptr);
    delete browserPage;
    // The sign-in windows hold pages on the same profile and are direct children of this window,
    // because BrowserPage gives them its own parent.
    for (QDialog* signIn : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        delete signIn;
    delete webProfile;
}

void WebTool::setDownloadHandler(std::function<void(const QString& path)> handler)
{
    downloadHandler = std::move(handler);
}

void WebTool::restoreState()
{
    // Without preferences, or with a stored value that is not an object, the members keep what
    // they had.
    if (!theApp.preferences) return;
    const QJsonValue stored = theApp.preferences->Misc.value(stateMember);
    if (!stored.isObject()) return;
    const QJsonObject state = stored.toObject();
    ReadJsonString(state, DisclosureKey, disclosure);
    ReadJsonString(state, LastUrlKey, lastUrl);
    ReadJsonBool(state, StartFromHomeKey, alwaysStartFromHome);
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ReadJsonInt(state, XKey, x);
    ReadJsonInt(state, YKey, y);
    ReadJsonInt(state, WidthKey, width);
    ReadJsonInt(state, HeightKey, height);
    // A width or height of zero or less counts as no stored place, and the window keeps its
    // default. WA_Moved marks the position as an explicit one.
    if (width > 0 && height > 0) {
        setAttribute(Qt::WA_Moved);
        setGeometry(x, y, width, height);
    }
}

void WebTool::saveState()
{
    if (!theApp.preferences) return;
    // Built from scratch, so the insert below replaces the earlier state as a whole. geometry()
    // pairs with the setGeometry() in restoreState(); both leave out the window frame.
    QJsonObject state;
    WriteJsonString(state, DisclosureKey, disclosure);
    WriteJsonString(state, LastUrlKey, lastUrl);
    WriteJsonBool(state, StartFromHomeKey, alwaysStartFromHome);
    const QRect area = geometry();
    WriteJsonInt(state, XKey, area.x());
    WriteJsonInt(state, YKey, area.y());
    WriteJsonInt(state, WidthKey, area.width());
    WriteJsonInt(state, HeightKey, area.height());
    theApp.preferences->Misc.insert(stateMember, state);
}

void WebTool::showEvent(QShowEvent* event)
{
    WebToolWindow::showEvent(event);
    // Showing the window again after it was hidden keeps the page the user left. Only the first
    // show picks between the home and the last address.
    if (loadedOnce) return;
    loadedOnce = true;
    ui->chkAlwaysStartFromHome->setChecked(alwaysStartFromHome);
    ui->webView->load(alwaysStartFromHome || lastUrl.isEmpty() ? homeUrl : QUrl(lastUrl));
}

// Runs for close(), also when a finished download calls it. The state is saved before hidden()
// goes out, so a listener finds it up to date.
void WebTool::closeEvent(QCloseEvent* event)
{
    saveState();
    emit hidden();
    WebToolWindow::closeEvent(event);
}

void WebTool::onBackClicked()
{
    ui->webView->back();
}

void WebTool::onForwardClicked()
{
    ui->webView->forward();
}

void WebTool::onHomeClicked()
{
    ui->webView->load(homeUrl);
}

void WebTool::onCopyUrlClicked()
{
    QGuiApplication::clipboard()->setText(ui->webView->url().toString());
}

void WebTool::onUrlEntered()
{
    const QString text = ui->urlDisplay->text().trimmed();
    if (text.isEmpty()) return;
    // fromUserInput() completes what was typed, for instance "foo.bar" to an http address. An
    // address that is invalid or outside the domains is not loaded, and the field returns to the
    // page's current one.
    const QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid()
        || (!allowAll && !browserPage->domains().isEmpty()
            && !browserPage->isHostAllowed(url.host(QUrl::FullyDecoded)))) {
        ui->urlDisplay->setText(ui->webView->url().toString());
        return;
    }
    ui->webView->load(url);
}

void WebTool::onUrlChanged(const QUrl& url)
{
    ui->urlDisplay->setText(url.toString());
    // Kept on every change, so saveState() has the latest address without asking the page.
    lastUrl = url.toString();
    ui->btnBack->setEnabled(ui->webView->history()->canGoBack());
    ui->btnForward->setEnabled(ui->webView->history()->canGoForward());
}

QString WebTool::profileStorageName(const QString& name)
{
    // The name becomes a folder under the web engine's data folder, which
    // clearing the session removes: an official tool's name comes from the
    // downloaded index, so it may not reach another folder.
    QString storage = BuildTypeName() + QLatin1Char('_') + name;
    // Every separator becomes "_", so a name of "../x" ends up as ".._x" behind the build type:
    // one folder name rather than a path.
    storage.replace(QLatin1Char('/'), QLatin1Char('_'));
    storage.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return storage;
}

QString WebTool::safeDownloadName(const QString& suggested)
{
    QString name = suggested;
    // The cut falls after the last separator of either kind: in "a/b\c.txt" they stand at 1 and 3,
    // which leaves "c.txt". A name of ".." has no separator, loses both dots and becomes
    // "download".
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) name = name.mid(cut + 1);
    name.remove(QLatin1String(".."));
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("download") : name;
}

void WebTool::hideDownloadProgress()
{
    ui->downloadProgress->hide();
    ui->downloadProgress->setValue(0);
}

void WebTool::onDownloadRequested(QWebEngineDownloadRequest* download)
{
    // The folder is made at the first download and reused by later ones. One that turned out
    // invalid is tried again, and if that fails too the download is cancelled.
    if (!downloadFolder || !downloadFolder->isValid()) downloadFolder = std::make_unique<QTemporaryDir>();
    if (!downloadFolder->isValid()) {
        qWarning().noquote() << "Web tool: no folder for the download:" << downloadFolder->errorString();
        download->cancel();
        return;
    }
    const QString folder = downloadFolder->path();
    const QString name = safeDownloadName(download->suggestedFileName());
    // The folder and the name have to be set before accept(), which starts the transfer.
    download->setDownloadDirectory(folder);
    download->setDownloadFileName(name);
    const QString path = folder + QLatin1Char('/') + name;
    download->accept();

    // The request may be gone when the timer fires, hence the guarded pointer. A download that
    // ends within the delay does not make the timer show the bar.
    QPointer<QWebEngineDownloadRequest> watched(download);
    QTimer::singleShot(ProgressDelayMs, this, [this, watched] {
        if (watched && watched->state() == QWebEngineDownloadRequest::DownloadInProgress)
            ui->downloadProgress->show();
    });
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this, download] {
        const qint64 total = download->totalBytes();
        // 250 of 1000 bytes give 25. A total that is unknown or zero leaves the bar alone, which
        // also avoids dividing by zero.
        if (total > 0) ui->downloadProgress->setValue(int(download->receivedBytes() * 100 / total));
    });
    connect(download, &QWebEngineDownloadRequest::stateChanged, this,
        [this, path](QWebEngineDownloadRequest::DownloadState state) {
            switch (state) {
            case QWebEngineDownloadRequest::DownloadCompleted:
                hideDownloadProgress();
                // The handler must be done with the file, or have its own copy, when it returns:
                // the next line deletes it. Then close() saves the state and emits hidden().
                if (downloadHandler) downloadHandler(path);
                QFile::remove(path);
                close();
                break;
            case QWebEngineDownloadRequest::DownloadCancelled:
            // A failed or cancelled download removes its partial file but leaves the window open
            // for another try.
            case QWebEngineDownloadRequest::DownloadInterrupted:
                hideDownloadProgress();
                QFile::remove(path);
                break;
            default:
                break;
            }
        });
}

// Forgets the session: cookies, cache, visited links, the saved state and finally the profile's
// folder. The window destroys itself afterwards, so owners must not keep using the pointer.
void WebTool::clearSessionAndClose()
{
    webProfile->cookieStore()->deleteAllCookies();
    webProfile->clearHttpCache();
    webProfile->clearAllVisitedLinks();
    const QString storage = webProfile->persistentStoragePath();
    if (theApp.preferences) theApp.preferences->Misc.remove(stateMember);
    // closeEvent() would emit this too, but its saveState() would put the member just removed
    // back. The window is therefore left through reject(), with the signal sent by hand.
    emit hidden();
    reject();
    deleteLater();
    // The path was copied while the profile existed, and the call hangs on qApp rather than on
    // this window, so it still runs once the window is deleted.
    if (!storage.isEmpty()) QTimer::singleShot(0, qApp, [storage] { QDir(storage).removeRecursively(); });
}
