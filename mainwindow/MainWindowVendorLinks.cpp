// The help and about commands and the vendor menu's links.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "mainwindow/VendorLinks.h"

#include <QAction>
#include <QMenu>

void MainWindow::OpenHelpDialog(int page)
{
    DialogFactory& factory = DialogFactory::instance();
    std::unique_ptr<QDialog> dialog = factory.make(QLatin1String(DialogNames::HelpAndNotes), this);
    // No dialog of that name could be made, so the command does nothing.
    if (!dialog) return;
    // The page number reaches the dialog only through this hook, which has to run before the modal
    // loop starts. Without the hook the dialog opens unprepared.
    if (prepareHelpDialog) prepareHelpDialog(*dialog, page, ui->menuLanguage->actions());
    factory.runModal(*dialog);
}

void MainWindow::on_actionAbout_Kestrix_triggered()
{
    OpenHelpDialog(2);
}

void MainWindow::on_actionVendor_URL_triggered()
{
    // The address is read from the action's data at each trigger, so changing the data is enough
    // to change the link. An action without data passes an empty string.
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
