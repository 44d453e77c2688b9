/*
 * Moves the global preferences record between memory, "prefs.ini" and a folder of timestamped
 * backups. Loading goes through a temporary record, so a file that fails to load leaves the global
 * one untouched; saving first copies the file on disk to the backups. When loading fails, the
 * newest backup is put in place of the file and loading runs once more. The overloads without
 * folders only fill in the standard ones. Replacing the file does not change the record in memory:
 * that takes another load.
 */
#include "app/PreferencesStorage.h"

#include "app/CurrentDeviceOwner.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>
#include <QtDebug>

namespace {

const QString PrefsFile = QStringLiteral("prefs.ini");
const QString DefaultPrefsFile = QStringLiteral("defaultprefs.ini");
constexpr int KeptBackups = 249;

} // namespace

namespace {
// A function-local static is built on first use, so the hook can be set at any time, even while
// other globals are being constructed.
std::function<void()>& CurrentDeviceClearedHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

// An empty function switches the notification off, as the hook is tested before it is called.
void SetCurrentDeviceClearedHook(std::function<void()> hook)
{
    CurrentDeviceClearedHook() = std::move(hook);
}

bool LoadPreferences(const QString& settingsFolder, const QString& defaultsFolder)
{
    Preferences* global = theApp.preferences;
    if (!global) return false;
    const QString path = settingsFolder + QLatin1Char('/') + PrefsFile;
    // The file is replaced by rename, so it is never missing after a save;
    // older versions of the program could leave only the previous copy behind.
    QString source = path;
    if (!QFileInfo::exists(path) && QFileInfo::exists(path + QStringLiteral(".old")))
        source = path + QStringLiteral(".old");

    bool loaded = false;
    Preferences temporary;
    // Up to three tries, each on a fresh record so that nothing of a failed try remains. A missing
    // file ends the loop at once, since trying again would not help.
    for (int attempt = 0; attempt < 3 && !loaded; ++attempt) {
        temporary = Preferences();
        const int result = temporary.Load(source);
        if (result == Preferences::Loaded)
            loaded = true;
        else if (result == Preferences::NoFile)
            break;
    }
    if (!loaded) return false;
    *global = temporary;

    // The temporary record still holds the loaded preferences, so each defaults file is read on
    // top of them. The program folder comes last and wins where both files set the same value.
    for (const QString& folder : { settingsFolder, defaultsFolder }) {
        if (folder.isEmpty()) continue;
        const QString defaults = folder + QLatin1Char('/') + DefaultPrefsFile;
        if (QFileInfo::exists(defaults) && temporary.Load(defaults) == Preferences::Loaded)
            *global = temporary;
    }
    // Comes after the record has been replaced and before the hook, which expects the current
    // device to be cleared already.
    ForgetCurrentDevice();
    if (CurrentDeviceClearedHook()) CurrentDeviceClearedHook()();
    return true;
}

bool SavePreferences(const QString& settingsFolder, const QString& backupFolder)
{
    Preferences* global = theApp.preferences;
    if (!global) return false;
    const QString path = settingsFolder + QLatin1Char('/') + PrefsFile;
    // Runs before the save, so the backup holds the previous state of the file. Trouble with the
    // backup gives a warning at most and does not stop the save.
    if (QFileInfo::exists(path) && !backupFolder.isEmpty()) {
        QDir backups(backupFolder);
        if (!backups.exists()) QDir().mkpath(backupFolder);
        // The names are their timestamps: the first by name are the oldest.
        QFileInfoList old = backups.entryInfoList({ QStringLiteral("*.qnprefs") }, QDir::Files, QDir::Name);
        // Trimmed before the new copy is added, so up to 250 files remain: from 251, two are
        // removed and one is added.
        while (old.size() > KeptBackups) {
            QFile::remove(old.takeFirst().absoluteFilePath());
        }
        const QString copy = backupFolder + QLatin1Char('/')
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"))
            + QStringLiteral(".qnprefs");
        // QFile::copy does not overwrite. A second save within the same second finds the name
        // taken and keeps the first copy.
        if (!QFileInfo::exists(copy) && !QFile::copy(path, copy))
            qWarning().noquote() << "Unable to back up the preferences to" << copy;
    }
    return global->Save(path);
}

bool LoadPreferences()
{
    return LoadPreferences(GetSettingsDir(), GetAppDir());
}

bool SavePreferences()
{
    return SavePreferences(GetSettingsDir(), GetPrefsBackupDir());
}

// Also covers a settings folder without "prefs.ini": the newest backup is then loaded, if there is
// one. Older backups are not tried.
bool LoadPreferencesOrBackup(
    const QString& settingsFolder, const QString& defaultsFolder, const QString& backupFolder)
{
    if (LoadPreferences(settingsFolder, defaultsFolder)) return true;
    // Backup names are their timestamps, so the last by name is the newest.
    const QFileInfoList backups
        = QDir(backupFolder).entryInfoList({ QStringLiteral("*.qnprefs") }, QDir::Files, QDir::Name);
    // An empty folder name makes QDir list the working directory, so whatever was found there must
    // not be used.
    if (backupFolder.isEmpty() || backups.isEmpty()) return false;
    const QString newest = backups.constLast().absoluteFilePath();
    // The file that failed may still hold settings worth recovering by hand:
    // it is kept beside the backups under a name they are not listed by.
    const QString failed = settingsFolder + QLatin1Char('/') + PrefsFile;
    // Has to happen before RestorePrefsFromFile, which removes this file.
    if (QFileInfo::exists(failed)) {
        const QString kept = backupFolder + QLatin1Char('/')
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"))
            + QStringLiteral(".failed.ini");
        if (!QFileInfo::exists(kept) && !QFile::copy(failed, kept))
            qWarning().noquote() << "Unable to keep the preferences that failed to load as" << kept;
    }
    qWarning().noquote() << "Failed to load prefs.ini";
    qWarning().noquote() << "Attempting to load most recent backup: " + newest;
    RestorePrefsFromFile(newest, settingsFolder);
    return LoadPreferences(settingsFolder, defaultsFolder);
}

bool LoadPreferencesOrBackup()
{
    return LoadPreferencesOrBackup(GetSettingsDir(), GetAppDir(), GetPrefsBackupDir());
}

void RestorePrefsFromFile(const QString& path, const QString& settingsFolder)
{
    // A missing source would only delete the current preferences.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    const QString target = settingsFolder + QLatin1Char('/') + PrefsFile;
    // Copying a file onto itself would delete it first.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(target).absoluteFilePath()) return;
    // QFile::copy refuses an existing target, so the old file has to go first.
    if (QFileInfo::exists(target)) QFile::remove(target);
    QFile::copy(path, target);
}

void RestorePrefsFromFile(const QString& path)
{
    RestorePrefsFromFile(path, GetSettingsDir());
}

// Copies the file as it is on disk; changes not yet saved from the global record are not in it.
bool ExportPreferencesTo(const QString& target, const QString& settingsFolder)
{
    const QString source = settingsFolder + QLatin1Char('/') + PrefsFile;
    if (target.isEmpty() || !QFileInfo(source).isFile()) return false;
    // Exporting onto the file itself would delete it before the copy.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) return true;
    if (QFileInfo::exists(target)) QFile::remove(target);
    return QFile::copy(source, target);
}

bool ExportPreferencesTo(const QString& target)
{
    return ExportPreferencesTo(target, GetSettingsDir());
}

bool LoadTranslator(QTranslator& translator, const QString& path)
{
    // Taken out first, so that a failed load does not leave the translator installed. Removing one
    // that was not installed does no harm.
    QCoreApplication::removeTranslator(&translator);
    if (!translator.load(path)) return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}
