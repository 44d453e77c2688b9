/*
 * Describes preferences backups for a backup browser as rich text. Each file is loaded into a
 * record of its own, so looking at a backup leaves the global preferences alone.
 */
#include "app/PrefsBackupHandler.h"

#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"

#include <QObject>

PrefsBackupHandler::PrefsBackupHandler()
    : PrefsBackupHandler(GetPrefsBackupDir())
{
}

PrefsBackupHandler::PrefsBackupHandler(const QString& folder)
    : BackupHandler(folder, QLatin1String(Extension))
{
}

QString PrefsBackupHandler::Describe(const QFileInfo& file) const
{
    Preferences backup;
    backup.Load(file.absoluteFilePath());
    QString text = QObject::tr("<b>Backup Created:</b> %1\n\n",
        "format string for showing time & date a backup was created, with %1 "
        "being the substituted date/time")
                       .arg(DateText(file));
    // The creation line is shown in either case; only the device part depends on what the file
    // held.
    if (backup.DeviceList.isEmpty())
        return text
            + QObject::tr("No configured devices found.\n\n", "error message in preferences backup browser");
    text += QObject::tr("<h2>Devices:</h2>\n\n<ul>\n", "backup browser header for list of devices (lasers)");
    for (const UserDeviceDef* device : backup.DeviceList)
        text += QStringLiteral("<li>%1 (%2)</li>\n").arg(device->DisplayName, device->Name);
    return text + QStringLiteral("</ul>\n");
}

QString PrefsBackupHandler::Title() const
{
    return QObject::tr("Load Preferences Backup", "load a preferences backup file");
}
