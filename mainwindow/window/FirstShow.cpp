// The first show's work: the file of the command line, the first-run help,
// then the display and start-up checks.

#include "mainwindow/window/FirstShow.h"

#include "app/DebugLog.h"
#include "app/SettingsPaths.h"
#include "app/widgets/MessageBoxes.h"

#include <QDebug>

#include <utility>

void FirstShow::Run(const QStringList& arguments)
{
    if (DebugLogEnabled) qDebug() << "Main window showing";
    host.ApplyStartupFontScale();
    host.SelectStartupDevice();

    // Paths are opened as given: there are no short names to expand here.
    const QString path = FileFromArguments(arguments);
    if (!path.isEmpty()) host.OpenStartupFile(path);

    if (host.PreferencesWereMissing() && !VendorEditFileExists()) {
        host.OpenFirstRunHelp();
        host.ForgetMissingPreferences();
    }
    if (std::exchange(shxFolderMissing, false)) {
        ShowCritical(tr("SHX Font Load"),
            tr("SHX Font directory unavailable or does not exist: ") + host.ShxFolder(), false, false,
            host.FirstShowParent());
    }
    // The display check may restart the program at once; the start-up
    // checks follow it otherwise.
    host.ScheduleChecks();
    host.RebuildProfilesMenu();
    host.SetupRest();
    if (DebugLogEnabled) qDebug() << "Show window complete";
}
