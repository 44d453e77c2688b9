// The recent-projects and recent-templates submenus of the File menu and the
// help links.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "net/Core_Docs.h"

#include <QAction>
#include <QDebug>
#include <QMenu>

namespace {

// Entry i shows "i+1 | path"; the first nine get the digit as mnemonic.
void fillRecentMenu(QMenu* menu, const QList<QAction*>& actions, const QStringList& entries)
{
    menu->setEnabled(!entries.isEmpty());
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions.at(i);
        if (i >= entries.size()) {
            action->setVisible(false);
            continue;
        }
        const QString text = QStringLiteral("%1 | %2").arg(i + 1).arg(entries.at(i));
        action->setText(i < 9 ? QStringLiteral("&") + text : text);
        action->setData(entries.at(i));
        action->setVisible(true);
    }
}

} // namespace

void MainWindow::CreateRecentMenus()
{
    const auto build = [this](const QString& title, QList<QAction*>& actions) {
        auto* menu = new QMenu(title, ui->menu_File);
        menu->setIcon(QIcon(QStringLiteral(":/res/icons/blank.png")));
        ui->menu_File->insertMenu(ui->action_Open, menu);
        for (int i = 0; i < Preferences::MaxRecentFiles; ++i) {
            QAction* action = menu->addAction(QString());
            action->setVisible(false);
            connect(action, &QAction::triggered, this, &MainWindow::OpenRecentProject);
            actions.append(action);
        }
        return menu;
    };
    recentProjectsMenu = build(tr("&Recent Projects", "recent project files menu item name"), recentProjectActions);
    recentProjectsMenu->setObjectName(QStringLiteral("menuRecentProjects"));
    qDebug() << "Recent projects initialized";
    recentTemplatesMenu = build(tr("Recent &Templates", "recent template files menu item name"), recentTemplateActions);
    recentTemplatesMenu->setObjectName(QStringLiteral("menuRecentTemplates"));
    qDebug() << "Recent templates initialized";
}

void MainWindow::UpdateRecentMenus()
{
    if (!recentProjectsMenu || !recentTemplatesMenu) return;
    if (!m_preferences) {
        recentProjectsMenu->setEnabled(false);
        recentTemplatesMenu->setEnabled(false);
        return;
    }
    qDebug() << "Checking that recent files exist...";
    DropMissingRecentEntries(m_preferences->RecentFiles);
    qDebug() << "Recent files check complete";
    fillRecentMenu(recentProjectsMenu, recentProjectActions, m_preferences->RecentFiles);
    qDebug() << "Checking that recent templates exist...";
    DropMissingRecentEntries(m_preferences->RecentTemplates);
    qDebug() << "Recent template check complete";
    fillRecentMenu(recentTemplatesMenu, recentTemplateActions, m_preferences->RecentTemplates);
}

void MainWindow::OpenRecentProject()
{
    const auto* action = qobject_cast<const QAction*>(sender());
    if (!action) return;
    const QString path = action->data().toString();
    if (!path.isEmpty()) LoadProject(path, true, true);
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
