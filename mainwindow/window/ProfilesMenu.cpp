#include "mainwindow/window/ProfilesMenu.h"
#include "mainwindow/ActionRegistry.h"

#include "app/Profiles.h"
#include "app/widgets/ProfileManager.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QtDebug>

void ProfilesMenu::Rebuild()
{
    QMenu* menu = actions.Menu(QStringLiteral("menuProfiles"));
    if (!menu) return;
    QAction* manager = actions.Action(QStringLiteral("actionProfile_Manager"));
    // The manager's entry belongs to the form; only the profile entries go.
    for (QAction* action : menu->actions())
        if (action != manager) {
            menu->removeAction(action);
            if (action->parent() == menu) delete action;
        }
    menu->clear();
    if (manager) menu->addAction(manager);

    QVariantMap profiles;
    QString error;
    if (!LoadProfiles(profiles, error)) {
        qWarning().noquote() << "Profile load error:" << error;
        return;
    }
    if (profiles.isEmpty()) return;
    menu->addSeparator();
    // The map is in ascending key order.
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it) {
        if (it.key() == ShowAtStartKey || (!IsUsableProfileKey(it.key()) && it.key() != DefaultProfileKey))
            continue;
        const QVariantMap profile = it.value().toMap();
        const QString icon = profile.value(QStringLiteral("icon")).toString();
        auto* action = new QAction(QIcon(QStringLiteral(":/res/icons/%1.svg").arg(icon)),
            profile.value(QStringLiteral("name")).toString(), menu);
        action->setProperty("iconPath", QStringLiteral(":/res/icons/%1.svg").arg(icon));
        action->setData(it.key());
        connect(action, &QAction::triggered, this, [this, action] { Select(action); });
        menu->addAction(action);
    }
}

void ProfilesMenu::Select(const QAction* entry)
{
    if (!entry) return;
    QString name = entry->data().toString();
    if (name.isEmpty()) return;
    if (name == DefaultProfileKey) name.clear();
    if (switchToProfile)
        switchToProfile(name, false);
    else
        SwitchToProfile(name, false);
}
