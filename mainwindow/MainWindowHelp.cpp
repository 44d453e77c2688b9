// The Help and Profiles menus' commands, forwarded to the help side's
// classes: SupportCommands, the vendor links, the update check, the
// Profiles menu and the help dialog.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/DebugLog.h"
#include "app/widgets/MessageBoxes.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/VendorLinks.h"
#include "net/widgets/CheckForUpdatesDialog.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSignalBlocker>

// Connects the Help and Profiles menu commands to the objects that carry them out. Most slots pass
// a fixed link key or the data stored in their own action to a helper, so the form and the menu
// set-up decide what opens. The debug log switch does more: it compares the requested state with
// the real one and puts the check mark back when they differ. The update dialog and the profile
// entries are recognised by the sender of the signal.
void MainWindow::on_actionEnd_User_License_Agreement_triggered()
{
    support.ShowLicenceAgreement();
}

void MainWindow::on_actionGenerate_Support_Data_triggered()
{
    support.GenerateSupportData();
}

void MainWindow::on_actionReport_a_Bug_triggered()
{
    support.ReportProblem();
}

void MainWindow::on_actionSubmit_Feature_Request_triggered()
{
    support.OpenHelpLink(QStringLiteral("FeatureRequest"), ui->actionSubmit_Feature_Request);
}

void MainWindow::on_actionEnable_Debug_Log_toggled(bool on)
{
    SetDebugLog(on);
    // DebugLogEnabled holds the real state after the attempt. Asking for on and reading back false
    // goes on to the correction and the warning below; when both agree, there is nothing left to
    // do.
    if (DebugLogEnabled.load() == on) return;
    // The log file could not be opened: the check mark shows that the log is off.
    {
        // Without the blocker, setChecked would emit toggled again and run this slot a second time
        // from inside itself. The inner scope ends the blocking before the warning opens, so the
        // action signals normally while the message is on screen.
        const QSignalBlocker blocker(ui->actionEnable_Debug_Log);
        ui->actionEnable_Debug_Log->setChecked(DebugLogEnabled.load());
    }
    ShowWarning(tr("Debug Log"),
        tr("The debug log could not be opened for writing:\n%1")
            .arg(QDir::toNativeSeparators(DebugLogPath())),
        false, false, this);
}

void MainWindow::on_actionView_Usage_Data_triggered()
{
    support.ViewUsageData();
}

void MainWindow::on_actionOnline_Documentation_triggered()
{
    support.OpenHelpLink(QStringLiteral("Home"), ui->actionOnline_Documentation);
}

void MainWindow::on_actionOnline_Video_Tutorials_triggered()
{
    support.OpenHelpLink(QStringLiteral("Tutorials"), ui->actionOnline_Video_Tutorials);
}

void MainWindow::on_actionPDF_Documentation_Link_triggered()
{
    support.OpenHelpLink(QStringLiteral("OfflineDocs"), ui->actionPDF_Documentation_Link);
}

void MainWindow::on_actionSupport_Forum_triggered()
{
    support.OpenHelpLink(QStringLiteral("Forum"), ui->actionSupport_Forum);
}

void MainWindow::on_actionAbout_Kestrix_triggered()
{
    support.OpenHelpDialog(2, ui->menuLanguage->actions());
}

void MainWindow::on_actionVendor_URL_triggered()
{
    // An action without data gives an empty string here, as in the three slots that follow.
    OpenVendorLink(ui->actionVendor_URL->data().toString());
}

void MainWindow::on_actionSupport_URL_triggered()
{
    OpenVendorLink(ui->actionSupport_URL->data().toString());
}

void MainWindow::on_actionCommunity_URL_triggered()
{
    OpenVendorLink(ui->actionCommunity_URL->data().toString());
}

void MainWindow::on_actionSupport_Email_triggered()
{
    OpenSupportEmail(ui->actionSupport_Email->data().toString());
}

WebToolWindow* MainWindow::createWebTool(const QString& name, const QUrl& url,
    const QStringList& allowedDomains, const QString& userAgentSuffix, const QIcon& icon, bool allowAll)
{
    return webTools.Create(name, url, allowedDomains, userAgentSuffix, icon, allowAll);
}

void MainWindow::on_actionCheck_for_Updates_triggered()
{
    UpdateWebFiles();
    ShowUpdateDialog(false);
}

void MainWindow::update_dialog_closed(int result)
{
    Q_UNUSED(result);
    // sender() is only set while a signal is running this slot. After a direct call, or with a
    // sender of another class, the cast gives null and Closed receives that.
    updateCheck.Closed(qobject_cast<CheckForUpdatesDialog*>(sender()));
}

void MainWindow::SaveBackgroundCapture()
{
    documents->Exporter().SaveBackgroundCapture(ui->ewEdit->BackgroundCapture());
}

void MainWindow::ProfileSelect_Triggered()
{
    // The chosen profile is known only through the action that sent the signal, so this slot has
    // to be reached from a QAction's signal, not by a plain call.
    profilesMenu.Select(qobject_cast<const QAction*>(sender()));
}
