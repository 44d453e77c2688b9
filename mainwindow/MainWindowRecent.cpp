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
    if (TheDocs) TheDocs->OpenDoc(QStringLiteral("Home"));
}

void MainWindow::on_actionOnline_Video_Tutorials_triggered()
{
    if (TheDocs) TheDocs->OpenDoc(QStringLiteral("Tutorials"));
}

void MainWindow::on_actionPDF_Documentation_Link_triggered()
{
    if (TheDocs) TheDocs->OpenDoc(QStringLiteral("OfflineDocs"));
}

void MainWindow::on_actionSupport_Forum_triggered()
{
    if (TheDocs) TheDocs->OpenDoc(QStringLiteral("Forum"));
}
