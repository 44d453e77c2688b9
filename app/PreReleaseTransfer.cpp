#include "app/PreReleaseTransfer.h"
#include "core/StartupTables.h"

#include "app/BuildInfo.h"
#include "app/PrefsBackupHandler.h"
#include "app/SettingsPaths.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QObject>

bool PreReleaseTransferWanted(QString& releaseFolder, QString& currentFolder)
{
    if (IsReleaseBuild()) return false;
    const PrefsBackupHandler backups;
    if (!backups.List().isEmpty()) return false;
    if (!GetPrefsDir().isEmpty()) return false;
    currentFolder = GetSettingsDir();
    releaseFolder = GetSettingsDir(true);
    if (currentFolder == releaseFolder) return false;
    if (QFileInfo::exists(currentFolder + QStringLiteral("/prefs.ini"))
        || !QFileInfo::exists(releaseFolder + QStringLiteral("/prefs.ini")))
        return false;
    return true;
}

void TransferReleasePreferences(const PreReleaseTransferUi& ui)
{
    QString releaseFolder;
    QString currentFolder;
    if (!PreReleaseTransferWanted(releaseFolder, currentFolder)) return;
    const QString title = QObject::tr("Preferences Transfer");
    const QString question
        = QObject::tr("You appear to be running a pre-release version of %1 without existing preferences.\n\n"
                      "However we have detected preferences from a release version.\n\n"
                      "Would you like those release preferences transfered to this pre-release version?")
              .arg(ProductName);
    if (!ui.ask || !ui.ask(title, question)) return;
    const QDir source = QFileInfo(releaseFolder + QStringLiteral("/prefs.ini")).absoluteDir();
    const QDir destination = QFileInfo(currentFolder + QStringLiteral("/prefs.ini")).absoluteDir();
    CopyFolderContents(source, destination);
    if (ui.tell)
        ui.tell(title,
            QObject::tr("Preferences have been transfered from: \n\n%1 \nto \n%2 \n\n%3 will now "
                        "continue to launch with these preferences.")
                .arg(source.absolutePath(), destination.absolutePath(), ProductName));
}

void CopyFolderContents(const QDir& source, const QDir& destination)
{
    if (!source.exists() || !destination.exists()) return;
    qDebug() << "Copying " + source.absolutePath() + " to " + destination.absolutePath();
    const QFileInfoList entries
        = source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink()) continue;
        if (entry.isFile()) {
            const QString target = destination.absolutePath() + QDir::separator() + entry.fileName();
            qDebug() << "Copying " + entry.absoluteFilePath() + " to " + target;
            QFile::copy(entry.absoluteFilePath(), target);
        } else if (entry.isDir()) {
            if (!destination.exists(entry.fileName())) destination.mkdir(entry.fileName());
            CopyFolderContents(
                QDir(entry.absoluteFilePath()), QDir(destination.absoluteFilePath(entry.fileName())));
        }
    }
}
