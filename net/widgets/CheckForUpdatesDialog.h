#pragma once

#include "app/Version.h"
#include "net/UpdateCheck.h"

#include <QDialog>
#include <QString>

#include <memory>

class Core_Downloader;
class QAbstractButton;
class QShowEvent;
namespace Ui {
class CheckForUpdatesDialog;
}

// Asks the maker's release file host whether a newer build is published and,
// when one is, shows its change log and offers to download it. The download
// is left to the user's web browser. A manual check is shown at once and
// reports every outcome; an automatic one stays hidden and closes itself
// unless a build is offered.
class CheckForUpdatesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CheckForUpdatesDialog(QWidget* parent = nullptr);
    ~CheckForUpdatesDialog() override;

    // Starts the check; set automatic and the endpoints before.
    void Begin();

    bool automatic = false;
    UpdateEndpoints endpoints;

    // The offered build; empty when nothing is offered.
    const QString& downloadAddress() const { return download; }
    const Version& offeredVersion() const { return offered; }

protected slots:
    void showEvent(QShowEvent* event) override;

public slots:
    void choiceButtonClicked(QAbstractButton* button);
    void StartDownload();
    void download_complete();
    void changelog_complete();

private:
    void FetchChangelog();
    void OfferDownload();
    void ShowAndFit();
    // The buttons of an ended check: Ok alone.
    void ShowResult(const QString& text);

    std::unique_ptr<Ui::CheckForUpdatesDialog> ui;
    std::unique_ptr<Core_Downloader> versionDownloader;
    std::unique_ptr<Core_Downloader> changelogDownloader;
    QString download;
    QString message;
    Version offered;
};
