// The Profiles menu: the profile manager and one entry per settings profile.

#include "mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

#include "app/Profiles.h"
#include "app/widgets/ProfileManager.h"

#include <QtDebug>

// Takes the menu apart and fills it again from the stored profiles. If loading fails or there are
// none, the menu keeps just the manager's entry, with no separator under it.
void MainWindow::RebuildProfilesMenu()
{
    QMenu* menu = ui->menuProfiles;
    // The manager's entry belongs to the form; only the profile entries go.
    for (QAction* action : menu->actions())
        if (action != ui->actionProfile_Manager) {
            // Deletion is limited to actions parented to the menu, which are the ones created
            // below. The loop runs over a copy of the action list, so removing entries does not
            // disturb it.
            menu->removeAction(action);
            if (action->parent() == menu) delete action;
        }
    menu->clear();
    menu->addAction(ui->actionProfile_Manager);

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
        // An unusable key is still listed when it is the default profile's key.
        if (it.key() == ShowAtStartKey || (!IsUsableProfileKey(it.key()) && it.key() != DefaultProfileKey))
            continue;
        const QVariantMap profile = it.value().toMap();
        const QString icon = profile.value(QStringLiteral("icon")).toString();
        auto* action = new QAction(QIcon(QStringLiteral(":/res/icons/%1.svg").arg(icon)),
            profile.value(QStringLiteral("name")).toString(), menu);
        action->setProperty("iconPath", QStringLiteral(":/res/icons/%1.svg").arg(icon));
        // The key travels with the action, since the text shows the profile's name.
        action->setData(it.key());
        connect(action, &QAction::triggered, this, &MainWindow::ProfileSelect_Triggered);
        menu->addAction(action);
    }
}

void MainWindow::ProfileSelect_Triggered()
{
    const auto* action = qobject_cast<QAction*>(sender());
    if (!action) return;
    QString name = action->data().toString();
    if (name.isEmpty()) return;
    // The default profile is passed on as an empty name, so the test for missing data has to come
    // first.
    if (name == DefaultProfileKey) name.clear();
    if (switchToProfile)
        switchToProfile(name, false);
    else
        SwitchToProfile(name, false);
}
