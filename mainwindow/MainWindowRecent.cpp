// The recent-projects and recent-templates submenus of the File menu.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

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
