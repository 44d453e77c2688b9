/*
 * Runs the life of a vendor edit session, which spans several processes that pass data to each
 * other through "vendor-edit.json". EnterVendorEditMode creates the edit folder, records the
 * bundle and the folder to return to, and restarts there. PrepareVendorEditInstance then takes the
 * lock and imports the bundle once. Saving exports to a temporary file, checks it and renames it
 * over the bundle before leaving; leaving restarts in the recorded folder.
 * RemoveStaleVendorEditFolder later clears or backs up the edit folder from a normal start, with
 * the lock file telling it whether a session is still running.
 */
#include "net/bundles/VendorEditMode.h"

#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/StartupTables.h"
#include "net/bundles/BundleImport.h"
#include "net/bundles/BundleImportHost.h"
#include "net/bundles/BundleManifest.h"
#include "net/bundles/ZipReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace {

constexpr quint64 JsonLimit = 1048576;

QString Tr(const char* text)
{
    return QCoreApplication::translate("VendorEditMode", text);
}

QString Title()
{
    return Tr("Vendor Bundle Edit Mode");
}

// The folder is a parameter because the state is also read and written from outside the edit
// folder, before a session starts and after it has ended.
QString StatePath(const QString& folder)
{
    return folder + QStringLiteral("/vendor-edit.json");
}

// Built on VendorEditFolder and not on the settings folder, so that normal and edit instances look
// at the same lock.
QString LockPath()
{
    return VendorEditFolder() + QStringLiteral("/vendor-edit.lock");
}

void WriteState(const QString& folder, const QJsonObject& state)
{
    // The file is closed when the function returns, before the caller goes on to restart the
    // program.
    QFile file(StatePath(folder));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(state).toJson(QJsonDocument::Indented));
}

// A missing file or invalid JSON gives an empty object, in which "imported" reads as false and the
// paths as empty strings.
QJsonObject ReadState(const QString& folder)
{
    QFile file(StatePath(folder));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Held by an edit instance until the process ends.
std::unique_ptr<QLockFile>& InstanceLock()
{
    // Destroying a QLockFile releases its lock, so it has to outlive PrepareVendorEditInstance,
    // which fills it.
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

void SavePreferencesIfAny()
{
    if (theApp.preferences) SavePreferences();
}

// Counts the devices whose name the host knows as a protocol; null entries are skipped, and
// without preferences the result is 0.
int UsableDevices(BundleImportHost& host)
{
    int usable = 0;
    if (theApp.preferences)
        for (const UserDeviceDef* device : theApp.preferences->DeviceList)
            if (device && host.IsKnownProtocol(device->Name)) ++usable;
    return usable;
}

} // namespace

QString VendorEditFolder()
{
    // Cleaned because RemoveStaleVendorEditFolder compares this path as text with the settings
    // folder.
    return QDir::cleanPath(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/vendor-edit"));
}

QString VendorEditBackupFolder()
{
    // A sibling of the edit folder, not a child, so deleting the edit folder leaves the backup
    // alone.
    return VendorEditFolder() + QStringLiteral(".backup");
}

// Finds out by trying to take the lock and giving it back at once. If tryLock fails for whatever
// reason, the folder counts as in use. Without a lock file it answers false and creates nothing.
bool VendorEditLockedElsewhere()
{
    if (!QFileInfo::exists(LockPath())) return false;
    QLockFile lock(LockPath());
    // Zero turns off expiry by age, so a session of many hours keeps its lock; a lock whose
    // process has died can still be taken over.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return true;
}

QJsonObject ReadVendorEditState()
{
    return ReadState(GetSettingsDir());
}

QString VendorEditBundlePath()
{
    return ReadVendorEditState().value(QStringLiteral("bundle")).toString();
}

// Up to the closing of the project the user can back out with nothing changed. Only then are the
// own settings saved, the edit folder rebuilt and the program restarted.
void EnterVendorEditMode(BundleImportHost& host)
{
    if (VendorEditFileExists()) return;
    if (VendorEditLockedElsewhere()) {
        host.Warning(Title(),
            Tr("Vendor Bundle Edit Mode is already open in another %1 window.\nFinish or exit that "
               "session first.")
                .arg(ProductName));
        return;
    }
    QString start = theApp.preferences ? theApp.preferences->LastExportPath : QString();
    if (start.isEmpty()) start = GetDocumentsDir();
    const QString chosen = host.ChooseOpenFile(Tr("Edit Vendor Bundle"), start,
        Tr("%1 Vendor Bundle (*.%2)").arg(ProductName, QStringLiteral("qnvendor")));
    if (chosen.isEmpty()) return;
    // Made absolute because the path is used by the restarted process, whose working directory may
    // differ.
    const QString bundle = QFileInfo(chosen).absoluteFilePath();
    if (!host.Question(Title(),
            Tr("%1 will restart with only the settings, devices and libraries in this bundle, so you can "
               "edit them with the normal tools.\n\nWhen you are done, use the buttons on the edit "
               "panel:\n- Save Changes and Exit writes your changes over this bundle.\n- Discard Changes "
               "and Exit leaves the bundle as it was.\n\nTo save your changes to a new file instead, use "
               "File > Bundles > Export Vendor Bundle.\n\nYour own settings are kept, and come back when "
               "you exit.\n\nContinue?")
                .arg(ProductName),
            true))
        return;
    if (!host.CloseProject()) return;
    // Taken from the running program, as the user's settings folder need not be the default one.
    // ExitVendorEditMode has no other way to find it again.
    const QString returnFolder = GetSettingsDir();
    SavePreferencesIfAny();
    const QString folder = VendorEditFolder();
    // Settings left from an earlier session would otherwise mix with those of the bundle.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) {
        host.Critical(Title(), Tr("The folder %1 could not be created.").arg(folder));
        return;
    }
    // Must be in place before the restart: the new process learns from it which bundle to open,
    // and "imported" false makes it run the import.
    WriteState(folder,
        { { QStringLiteral("bundle"), bundle }, { QStringLiteral("imported"), false },
            { QStringLiteral("returnFolder"), returnFolder } });
    host.RestartInSettingsFolder(folder);
}

// Works on the settings folder, which is the edit folder by now. After false the caller should not
// continue starting up, since ExitVendorEditMode has already been called.
bool PrepareVendorEditInstance(BundleImportHost& host)
{
    // Taken before the import, so that other instances find the folder in use while it runs.
    InstanceLock() = std::make_unique<QLockFile>(LockPath());
    InstanceLock()->setStaleLockTime(0);
    InstanceLock()->tryLock(0);

    QJsonObject state = ReadVendorEditState();
    const QString bundle = state.value(QStringLiteral("bundle")).toString();
    if (!state.value(QStringLiteral("imported")).toBool()) {
        // Marked first: a crash during the import must not import twice.
        state.insert(QStringLiteral("imported"), true);
        WriteState(GetSettingsDir(), state);
        {
            // The inner block closes this reader before BundleImport gets the same file.
            ZipReader reader(bundle);
            if (reader.IsValid()) {
                const QByteArray info = reader.ReadFile(QLatin1String(BundleVendorInfoName), JsonLimit);
                // Without vendor information no "vendor.json" is written here, and
                // SaveVendorBundleAndExit asks for the fields later.
                if (!info.isEmpty()) {
                    QFile file(GetSettingsDir() + QStringLiteral("/vendor.json"));
                    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(info);
                }
            }
        }
        BundleImport import(bundle, false, false, &host);
        import.ParseBundleManifest();
        import.ImportSelected();
        const int devices = theApp.preferences ? int(theApp.preferences->DeviceList.size()) : 0;
        qDebug() << "Vendor Bundle Edit Mode: imported" << bundle << "into" << GetSettingsDir() << "-"
                 << devices << "devices," << UsableDevices(host) << "usable";
    }
    // Checked on every start of an edit instance, not just after the import. A bundle that could
    // not be read ends here too, as it brought no devices.
    if (UsableDevices(host) == 0) {
        host.Critical(Title(),
            Tr("%1 could not be opened, or has no devices this version of %2 can use, so it "
               "cannot be edited.\n\nYour own settings will now be restored.")
                .arg(QFileInfo(bundle).fileName(), ProductName));
        ExitVendorEditMode(host, false);
        return false;
    }
    return true;
}

bool IsCompleteVendorBundle(const QString& path)
{
    ZipReader reader(path);
    if (!reader.IsValid()) return false;
    const QJsonDocument document
        = QJsonDocument::fromJson(reader.ReadFile(QLatin1String(BundleManifestName), JsonLimit));
    const QJsonValue manifest = document.object()
                                    .value(QStringLiteral("KestrixSoftware"))
                                    .toObject()
                                    .value(QStringLiteral("manifest"));
    // With 3 records the zip must hold 5 files: the items, the manifest and the vendor
    // information. An item that failed to be written leaves the count short. Only the number is
    // compared, not the names.
    return manifest.isArray() && reader.FileCount() == manifest.toArray().size() + 2;
}

// The bundle is not touched until a complete replacement lies beside it; each earlier return
// leaves it as it was and the session open.
void SaveVendorBundleAndExit(BundleImportHost& host, const std::function<void(const QString& path)>& exportTo)
{
    if (!VendorEditFileExists()) return;
    if (!theApp.preferences || theApp.preferences->DeviceList.isEmpty()) {
        host.Warning(Title(),
            Tr("There are no devices to save. A vendor bundle cannot be saved without devices.\nAdd "
               "a device, or use Discard changes to Vendor Bundle and Exit."));
        return;
    }
    const QString bundle = VendorEditBundlePath();
    if (!host.Question(Title(),
            Tr("Save your changes over %1 and restore your own settings?").arg(QFileInfo(bundle).fileName()),
            true))
        return;
    QJsonObject info;
    QFile infoFile(GetSettingsDir() + QStringLiteral("/vendor.json"));
    if (infoFile.open(QIODevice::ReadOnly)) info = QJsonDocument::fromJson(infoFile.readAll()).object();
    // The same keys as in VendorInfoComplete, so change both lists together. An unreadable
    // "vendor.json" leaves info empty and fails at the first key.
    for (const char* key :
        { "vendor_name", "vendor_about", "vendor_url", "support_url", "support_email", "banner_png" }) {
        const QJsonValue value = info.value(QLatin1String(key));
        if (!value.isString() || value.toString().isEmpty()) {
            host.Warning(Tr("Vendor Info"),
                Tr("Some vendor information fields are still empty.\nFill them in with "
                   "Edit Vendor Info, then save again."));
            return;
        }
    }
    // In the same folder as the bundle, so that the later rename stays within one file system.
    const QString temporary = bundle + QStringLiteral(".tmp");
    // A file left by an earlier attempt could pass the check below even if this export wrote
    // nothing.
    QFile::remove(temporary);
    // exportTo returns no result, so IsCompleteVendorBundle decides whether it worked. An empty
    // function leaves no file and ends in the error message.
    if (exportTo) exportTo(temporary);
    if (!IsCompleteVendorBundle(temporary)) {
        QFile::remove(temporary);
        host.Critical(
            Title(), Tr("Your changes could not be saved to %1. The bundle was not changed.").arg(bundle));
        return;
    }
    // One rename replaces the bundle: at no moment is there no bundle.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(bundle).constData()) != 0) {
        // The temporary file is kept here on purpose: it holds the edits, and the message names
        // it.
        host.Critical(
            Title(), Tr("%1 could not be replaced. Your changes are saved in %2.").arg(bundle, temporary));
        return;
    }
    ExitVendorEditMode(host, false);
}

// Does nothing outside the mode, when the user declines or when the project stays open. The edit
// folder is not deleted here, as this process still uses it; a later normal start takes care of
// that.
void ExitVendorEditMode(BundleImportHost& host, bool ask)
{
    if (!VendorEditFileExists()) return;
    if (ask
        && !host.Question(Title(),
            Tr("Exit Vendor Bundle Edit Mode and restore your own settings?\n\nChanges not saved with "
               "Save Changes and Exit or Export Vendor Bundle will be lost."),
            false))
        return;
    if (!host.CloseProject()) return;
    // The settings folder is still the edit folder, so this saves the edited settings and not the
    // user's own.
    SavePreferencesIfAny();
    host.RestartInSettingsFolder(ReadVendorEditState().value(QStringLiteral("returnFolder")).toString());
}

void OfferExitAfterVendorExport(BundleImportHost& host)
{
    if (!VendorEditFileExists()) return;
    if (host.Question(Title(),
            Tr("The vendor bundle is saved.\n\nExit Vendor Bundle Edit Mode and restore your own "
               "settings?"),
            true))
        ExitVendorEditMode(host, false);
}

void RemoveStaleVendorEditFolder()
{
    const QString folder = VendorEditFolder();
    // An edit instance must not remove the folder it runs on.
    if (QDir::cleanPath(GetSettingsDir()) == folder) return;
    if (!QFileInfo(folder).isDir() || VendorEditLockedElsewhere()) return;
    // Edits never saved over the bundle: kept once, the older backup goes.
    if (ReadState(folder).value(QStringLiteral("imported")).toBool()) {
        // QDir::rename does not replace an existing folder, so the older backup has to go first.
        QDir(VendorEditBackupFolder()).removeRecursively();
        if (QDir().rename(folder, VendorEditBackupFolder())) {
            // The lock file moved along with the folder and means nothing in a backup.
            QFile::remove(VendorEditBackupFolder() + QStringLiteral("/vendor-edit.lock"));
            return;
        }
    }
    // Reached when the import never started, so there are no edits to keep, and also when the
    // rename failed.
    QDir(folder).removeRecursively();
}
