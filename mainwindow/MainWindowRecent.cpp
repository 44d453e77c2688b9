// The recent-projects and recent-templates submenus of the File menu and the
// help links.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "core/AppContext.h"
#include "net/Core_Docs.h"

#include <QAction>

void MainWindow::CreateRecentMenus()
{
    documents->CreateRecentMenus(ui->menu_File, ui->action_Open);
}

void MainWindow::OpenRecentProject()
{
    if (const auto* action = qobject_cast<const QAction*>(sender()))
        documents->OpenRecent(action->data().toString());
}

void MainWindow::on_actionOnline_Documentation_triggered()
{
    OpenHelpLink(QStringLiteral("Home"), ui->actionOnline_Documentation);
}

void MainWindow::on_actionOnline_Video_Tutorials_triggered()
{
    OpenHelpLink(QStringLiteral("Tutorials"), ui->actionOnline_Video_Tutorials);
}

void MainWindow::on_actionPDF_Documentation_Link_triggered()
{
    OpenHelpLink(QStringLiteral("OfflineDocs"), ui->actionPDF_Documentation_Link);
}

void MainWindow::on_actionSupport_Forum_triggered()
{
    OpenHelpLink(QStringLiteral("Forum"), ui->actionSupport_Forum);
}
