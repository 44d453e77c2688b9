#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class Preferences;
class QAction;
class QMenu;

// The File menu's "Recent Projects" and "Recent Templates" submenus, put in
// before a given action: filled from the preferences' lists, whose entries
// for files that are gone are dropped first, with entry i shown as
// "i+1 | path" (the first nine with the digit as mnemonic). Choosing an
// entry hands its path to the open callback.
class RecentFileMenus : public QObject
{
    Q_OBJECT

public:
    RecentFileMenus(QMenu* fileMenu, QAction* before, std::function<void(const QString& path)> open);

    // Without preferences both menus are disabled.
    void Update(Preferences* preferences);
    // The titles again in the current language.
    void Retranslate();

    QMenu* Projects() const { return projects; }
    QMenu* Templates() const { return templates; }

private:
    QMenu* Build(QMenu* fileMenu, QAction* before, const QString& title, QList<QAction*>& actions);

    std::function<void(const QString& path)> open;
    QMenu* projects = nullptr;
    QMenu* templates = nullptr;
    QList<QAction*> projectActions;
    QList<QAction*> templateActions;
};
