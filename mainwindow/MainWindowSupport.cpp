// The Help menu's support commands; SupportCommands carries them out.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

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
    // The key selects the link, and the menu action that asked for it goes along as the command.
    support.OpenHelpLink(QStringLiteral("FeatureRequest"), ui->actionSubmit_Feature_Request);
}

// The window's own entry to the same path, for callers that bring their own key and action.
void MainWindow::OpenHelpLink(const QString& key, const QAction* command)
{
    support.OpenHelpLink(key, command);
}

void MainWindow::on_actionView_Usage_Data_triggered()
{
    support.ViewUsageData();
}
