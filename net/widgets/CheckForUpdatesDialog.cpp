/*
 * Runs the update check as a chain of callbacks: the version index is downloaded, parsed and
 * judged against the running build, and a build worth offering has its change log fetched before
 * the question is put. The chain ends in a status text with Ok or in the offer with Yes, No and
 * Skip. The address and the question are kept in members because the change log arrives in a later
 * signal. A skipped version is stored in the preferences, where the next check reads it.
 */
#include "net/widgets/CheckForUpdatesDialog.h"
#include "core/StartupTables.h"

#include "ui_CheckForUpdatesDialog.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "net/Core_Downloader.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

namespace {

// Only a secure web page is handed to the desktop: the address comes from the
// network, a local file or another scheme could start a program, and an
// installer fetched over plain http could be swapped on the way.
bool isSecureWebAddress(const QString& address)
{
    // The host is tested apart from the scheme, since a text such as "https:setup.exe" parses as a
    // valid URL without one.
    const QUrl url(address);
    return url.isValid() && !url.host().isEmpty() && url.scheme().toLower() == u"https";
}

} // namespace

CheckForUpdatesDialog::CheckForUpdatesDialog(QWidget* parent)
    : QDialog(parent)
    , endpoints(UpdateEndpoints::FromBuild())
    , ui(std::make_unique<Ui::CheckForUpdatesDialog>())
    , versionDownloader(std::make_unique<Core_Downloader>())
    , offered(GetAppVersion())
{
    ui->setupUi(this);
    ui->txtChangeLog->hide();
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &CheckForUpdatesDialog::choiceButtonClicked);
    // A click has already closed the dialog when it needed to; the roles of
    // the buttons close it otherwise ("Skip this Version" rejects).
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, [this] {
        // QDialogButtonBox emits clicked before the role's signal. After Yes, choiceButtonClicked
        // has already accepted and hidden the dialog, so this test keeps it from finishing twice.
        if (isVisible()) accept();
    });
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, [this] {
        if (isVisible()) reject();
    });
}

CheckForUpdatesDialog::~CheckForUpdatesDialog() = default;

void CheckForUpdatesDialog::Begin()
{
    if (automatic) {
        StartDownload();
        return;
    }
    show();
    // The delay lets the dialog appear before the download starts. With the dialog as context, the
    // timer does not fire once it is destroyed.
    QTimer::singleShot(250, this, &CheckForUpdatesDialog::StartDownload);
}

void CheckForUpdatesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    resize(sizeHint());
}

void CheckForUpdatesDialog::StartDownload()
{
    // The unique connection keeps a repeated start from running download_complete twice for one
    // download.
    connect(versionDownloader.get(), &Core_Downloader::complete, this,
        &CheckForUpdatesDialog::download_complete, Qt::UniqueConnection);
    versionDownloader->Download(endpoints.indexAddress);
}

void CheckForUpdatesDialog::ShowResult(const QString& text)
{
    ui->lblStatus->setText(text);
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    // Finishes a dialog that was never shown, so an automatic check ends without a click.
    if (automatic) accept();
}

void CheckForUpdatesDialog::download_complete()
{
    if (theApp.mainWindowClosing) return;
    message.clear();
    if (!versionDownloader->success()) {
        ShowResult(tr("A network error occurred: ") + versionDownloader->errorText());
        return;
    }
    const VersionData data = ParseVersionData(versionDownloader->data());
    if (!data.valid) {
        download.clear();
        ShowResult(data.error);
        return;
    }
    // Set before the verdict, so offeredVersion() gives the published version even when nothing is
    // offered; downloadAddress() is what tells whether there is an offer.
    offered = Version::Parse(data.versionText);
    const Version own = GetAppVersion();
    const QString skip = theApp.preferences ? theApp.preferences->UpdateSkipVersion : QString();
    const UpdateVerdict verdict = JudgeUpdate(data, own, ReleaseTimestamp(), skip);
    if (verdict == UpdateVerdict::UpToDate) {
        // Drops an address left by an earlier check, so that downloadAddress() reports no offer.
        download.clear();
        ShowResult(tr("Your version is up to date.") + QStringLiteral(" (%1)").arg(own.text));
        return;
    }
    download = data.downloadAddress;
    message = verdict == UpdateVerdict::NewerVersion
        ? tr("A newer version (%1) is available - would you like to download it?").arg(data.versionText)
        : tr("A critical patch update for your version (%1) is available\nWould you like to download it?")
              .arg(data.versionText);
    FetchChangelog();
}

void CheckForUpdatesDialog::FetchChangelog()
{
    const QString address = ChangelogAddress(download, endpoints.siteHost, endpoints.fileHost);
    if (address.isEmpty()) {
        OfferDownload();
        return;
    }
    // Uses a downloader of its own, because this runs inside the complete signal of
    // versionDownloader.
    changelogDownloader = std::make_unique<Core_Downloader>();
    connect(changelogDownloader.get(), &Core_Downloader::complete, this,
        &CheckForUpdatesDialog::changelog_complete, Qt::UniqueConnection);
    changelogDownloader->Download(address);
}

// The change log is optional: a failed fetch leaves its box hidden, and the offer is made all the
// same.
void CheckForUpdatesDialog::changelog_complete()
{
    if (theApp.mainWindowClosing) return;
    if (changelogDownloader && changelogDownloader->success()) {
        ui->txtChangeLog->setMarkdown(QString::fromUtf8(changelogDownloader->data()));
        ui->txtChangeLog->show();
    }
    OfferDownload();
}

void CheckForUpdatesDialog::OfferDownload()
{
    ui->lblStatus->setText(message);
    // Replaces the whole button set, so the Abort button has to be relabelled afterwards, each
    // time.
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Abort);
    ui->buttonBox->button(QDialogButtonBox::Abort)->setText(tr("Skip this Version"));
    ShowAndFit();
}

void CheckForUpdatesDialog::ShowAndFit()
{
    // A manual check is on the screen already and only needs the new size for its changed text and
    // buttons.
    if (automatic) show();
    resize(sizeHint());
}

// Yes accepts, while No and the Ok of an ended check both reach the default case and reject. For
// Ok the accepted signal follows, but finds the dialog hidden, so the result stays rejected.
void CheckForUpdatesDialog::choiceButtonClicked(QAbstractButton* button)
{
    switch (ui->buttonBox->standardButton(button)) {
    case QDialogButtonBox::Yes:
        if (!download.isEmpty()) {
            if (isSecureWebAddress(download)) {
                QDesktopServices::openUrl(QUrl(download));
                ShowInfo(tr("Check version"),
                    tr("The download will be handled by your browser. Please quit %1 and run the installer "
                       "when the download completes.")
                        .arg(ProductName),
                    false, false, this);
            } else {
                ShowWarning(tr("Check version"),
                    tr("The download address is not a secure web address (https) and was not opened:\n%1")
                        .arg(download),
                    false, false, this);
            }
        }
        accept();
        break;
    case QDialogButtonBox::Abort:
        // Only stores the version; the button's reject role then closes the dialog through the
        // rejected handler.
        if (theApp.preferences) theApp.preferences->UpdateSkipVersion = offered.text;
        break;
    default:
        reject();
        break;
    }
}
