/*
 * Asks for a backup and imports it only once the project has proved empty; a refusal or a
 * cancelled choice ends the run before import is reached.
 */
#include "mainwindow/document/PreferencesBackupLoad.h"

#include <QCoreApplication>

void PreferencesBackupLoad::Run() const
{
    if (!projectEmpty()) {
        warn(QCoreApplication::translate("MainWindow", "Load Preferences Backup"),
            QCoreApplication::translate("MainWindow",
                "You may not import preferences with an active project. Please select File > New from the "
                "menu and try again."));
        return;
    }
    const QString path = choose();
    if (path.isEmpty()) return;
    if (import) import(path);
}
