#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ActionRegistry;
class QAction;
class QMenu;

// The Profiles menu ("menuProfiles", found in the window's registry): the
// profile manager's entry of the form ("actionProfile_Manager"), then one
// entry per settings profile of the profiles file; an entry starts the
// program on its profile.
class ProfilesMenu : public QObject
{
public:
    explicit ProfilesMenu(ActionRegistry& actions)
        : actions(actions)
    {
    }

    // Rebuilds the menu; a profiles file that does not load is logged and
    // leaves only the manager. Nothing without the menu.
    void Rebuild();

    // Starts on the profile of the entry's data ("default" for none).
    void Select(const QAction* entry);

    // Starts the program on a profile (empty: the default one); unset,
    // SwitchToProfile. Tests stub it.
    std::function<bool(const QString& name, bool keepArguments)> switchToProfile;

private:
    ActionRegistry& actions;
};
