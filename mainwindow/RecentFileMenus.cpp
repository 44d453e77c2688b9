/*
 * Builds two submenus once, each with a fixed set of hidden actions, and afterwards only rewrites
 * those actions. An update prunes the preferences' lists and then puts text, path and visibility
 * into the actions. A triggered action reads its path from its own data at that moment, so
 * refilling needs no new connections.
 */
#include "mainwindow/RecentFileMenus.h"

#include "app/Preferences.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QIcon>
#include <QMenu>

namespace {

// Actions beyond the entries are hidden, and entries beyond the actions are not shown. An empty
// list greys out the whole submenu.
void Fill(QMenu* menu, const QList<QAction*>& actions, const QStringList& entries)
{
    menu->setEnabled(!entries.isEmpty());
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions.at(i);
        if (i >= entries.size()) {
            action->setVisible(false);
            continue;
        }
        const QString text = QStringLiteral("%1 | %2").arg(i + 1).arg(entries.at(i));
        // Index 8 becomes "&9 | path"; index 9 becomes "10 | path" without a mnemonic, as a single
        // key cannot stand for two digits.
        action->setText(i < 9 ? QStringLiteral("&") + text : text);
        action->setData(entries.at(i));
        action->setVisible(true);
    }
}

} // namespace

// The titles keep the window's translation context.
RecentFileMenus::RecentFileMenus(
    QMenu* fileMenu, QAction* before, std::function<void(const QString& path)> open)
    : QObject(fileMenu)
    , open(std::move(open))
{
    projects = Build(fileMenu, before,
        QCoreApplication::translate("MainWindow", "&Recent Projects", "recent project files menu item name"),
        projectActions);
    projects->setObjectName(QStringLiteral("menuRecentProjects"));
    qDebug() << "Recent projects initialized";
    // Both menus go in before the same action, so the one built second lands below the first.
    templates = Build(fileMenu, before,
        QCoreApplication::translate(
            "MainWindow", "Recent &Templates", "recent template files menu item name"),
        templateActions);
    templates->setObjectName(QStringLiteral("menuRecentTemplates"));
    qDebug() << "Recent templates initialized";
}

QMenu* RecentFileMenus::Build(
    QMenu* fileMenu, QAction* before, const QString& title, QList<QAction*>& actions)
{
    auto* menu = new QMenu(title, fileMenu);
    menu->setIcon(QIcon(QStringLiteral(":/res/icons/blank.png")));
    fileMenu->insertMenu(before, menu);
    for (int i = 0; i < Preferences::MaxRecentFiles; ++i) {
        QAction* action = menu->addAction(QString());
        action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, action] {
            const QString path = action->data().toString();
            // Calling an empty std::function would throw, so the callback is tested along with the
            // path.
            if (!path.isEmpty() && open) open(path);
        });
        actions.append(action);
    }
    return menu;
}

void RecentFileMenus::Update(Preferences* preferences)
{
    if (!preferences) {
        projects->setEnabled(false);
        templates->setEnabled(false);
        return;
    }
    qDebug() << "Checking that recent files exist...";
    // Pruning comes before Fill so that the numbers run without gaps and a list left empty
    // disables its menu.
    DropMissingRecentEntries(preferences->RecentFiles);
    qDebug() << "Recent files check complete";
    Fill(projects, projectActions, preferences->RecentFiles);
    qDebug() << "Checking that recent templates exist...";
    DropMissingRecentEntries(preferences->RecentTemplates);
    qDebug() << "Recent template check complete";
    Fill(templates, templateActions, preferences->RecentTemplates);
}

void RecentFileMenus::Retranslate()
{
    // Context, source text and disambiguation together form the lookup key, so they must stay
    // identical to those in the constructor.
    projects->setTitle(
        QCoreApplication::translate("MainWindow", "&Recent Projects", "recent project files menu item name"));
    templates->setTitle(QCoreApplication::translate(
        "MainWindow", "&Recent Templates", "recent template files menu item name"));
}
