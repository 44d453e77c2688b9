/*
 * Compares each bundle item with what this installation already has and records in the item's
 * property map what the import will need. CheckBundleItem vets the entry name, then picks a check
 * by the item's action; that check returns the status and leaves a target path, a JSON object or a
 * flag in the map. The checks write no target file themselves, though asking for a library folder
 * creates it. Library targets are reserved through the shared model, so the items checked earlier
 * can affect the path a later one gets. CheckedItemHolds estimates the memory of the same checks
 * and must follow their branches.
 */
#include "net/bundles/BundleImport.h"

#include "app/DeviceProfile.h"
#include "app/NormalizePath.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "net/bundles/BundleEntryChecks.h"
#include "net/bundles/BundleExport.h"
#include "net/bundles/BundleImportFiles.h"
#include "net/bundles/VendorInfo.h"
#include "net/bundles/ZipReader.h"
#include "project/ArtLibraries.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPixmap>

namespace {

constexpr quint64 JsonLimit = BundleImport::JsonEntryLimit;
// Counted in characters of base64 text, so at most 76800 bytes of picture. A longer icon only
// leaves the row without a picture; the device's settings keep the text.
constexpr int DeviceIconLimit = 102400;

const QString kStatus = QStringLiteral("status");
const QString kPath = QStringLiteral("path");
const QString kDesc = QStringLiteral("desc");
// kFilename names the entry inside the zip. kSource is the name a library should get on disk, and
// kFilename stands in when it is empty.
const QString kFilename = QStringLiteral("filename");
const QString kSource = QStringLiteral("source");
// Set when a library's file is already in place with the same content and only its place in the
// program's list is missing.
const QString kSkipFile = QStringLiteral("skip-file");
const QString kImportJson = QStringLiteral("import-json");
// Present only when a presets file exists here and the bundle changes it.
const QString kMergeJson = QStringLiteral("merge-json");

const QString Done = QStringLiteral("done");
const QString Merge = QStringLiteral("merge");
const QString Clone = QStringLiteral("clone");
const QString Error = QStringLiteral("error");

QString Tr(const char* text)
{
    return QCoreApplication::translate("BundleImportDialog", text);
}

// The "error" status with the reason the row shows beside it.
QString Refused(QVariantMap& item, const QString& reason)
{
    item.insert(QStringLiteral("error-reason"), reason);
    return Error;
}

// The entry's uncompressed size; 0 when it is missing.
quint64 EntrySize(ZipReader& reader, const QVariantMap& item)
{
    const int index = reader.IndexOf(item.value(kFilename).toString());
    return index < 0 ? 0 : reader.FileSize(index);
}

bool TooLargeToRead(ZipReader& reader, const QVariantMap& item)
{
    // An entry of exactly 1048576 bytes still passes. A missing one counts as 0 and passes too, so
    // callers must test the document they read afterwards.
    return EntrySize(reader, item) > JsonLimit;
}

QString TooLarge(QVariantMap& item)
{
    return Refused(item,
        Tr("the entry is larger than %1 MB, the most one item may read").arg(qulonglong(JsonLimit >> 20)));
}

QJsonDocument ReadJsonEntry(ZipReader& reader, const QVariantMap& item)
{
    return QJsonDocument::fromJson(reader.ReadFile(item.value(kFilename).toString(), JsonLimit));
}

QString PresetsTarget(const QString& action)
{
    if (action == QLatin1String("import-imagepresets"))
        return GetSettingsDir() + QStringLiteral("/presets/image_presets.kximg");
    if (action == QLatin1String("import-materialtestpresets"))
        return GetSettingsDir() + QStringLiteral("/presets/material_test_presets.kxmt");
    // Empty also tells CheckedItemHolds that the action is not a presets import.
    return {};
}

// The row's image: 32 pixels high, and no wider than a row has room for, so
// that a thin strip of an image cannot scale up to gigabytes.
QPixmap RowIcon(const QImage& image)
{
    constexpr int Height = 32;
    constexpr int WidthLimit = 8 * Height;
    // Images up to eight times as wide as high are scaled by height: 200x100 becomes 64x32. A
    // 3200x100 strip would be 1024 wide that way, so it is scaled to 256x8 instead. The products
    // are 64-bit so that large dimensions cannot overflow.
    if (qint64(image.width()) * Height <= qint64(WidthLimit) * image.height())
        return QPixmap::fromImage(image.scaledToHeight(Height, Qt::SmoothTransformation));
    const QImage scaled = image.scaledToWidth(WidthLimit, Qt::SmoothTransformation);
    return scaled.isNull() ? QPixmap() : QPixmap::fromImage(scaled);
}

void SetTarget(QVariantMap& item, const QString& path)
{
    item.insert(kPath, path);
    item.insert(kDesc, path);
}

// The live values of these keys always win: a bundle must not bring this
// computer's paths, its window, authorisations or network and telemetry
// choices. "Version" names the program that wrote the preferences, not a
// setting.
bool KeptLocally(const QString& key)
{
    return BundleLeftOutPreferenceKeys().contains(key) || key == QLatin1String("RestAllowNetwork")
        || key == QLatin1String("TelemetryEnabled") || key == QLatin1String("Version");
}

QString CheckSettings(ZipReader& reader, QVariantMap& item)
{
    if (TooLargeToRead(reader, item)) return TooLarge(item);
    const QJsonDocument entry = ReadJsonEntry(reader, item);
    if (!entry.isObject() || !theApp.preferences) return Error;
    QJsonObject merged = entry.object();
    // keys() returns a copy, so removing while looping is sound. The removed keys are then missing
    // from merged and take their live values in the loop below.
    for (const QString& key : merged.keys())
        if (KeptLocally(key)) merged.remove(key);
    const QJsonObject live = theApp.preferences->ToJson();
    bool different = false;
    // Live {A:1, B:2, Version:9} and entry {A:5, C:7, Version:3} give {A:5, B:2, C:7, Version:9}
    // and "merge", because A differs. A key that only the bundle has is kept but does not count as
    // a difference.
    for (auto it = live.constBegin(); it != live.constEnd(); ++it) {
        if (!merged.contains(it.key()))
            merged.insert(it.key(), it.value());
        else if (merged.value(it.key()) != it.value())
            different = true;
    }
    item.insert(kImportJson, merged);
    return different ? Merge : Done;
}

QString CheckHotkeys(ZipReader& reader, QVariantMap& item)
{
    const QString target = GetSettingsDir() + QStringLiteral("/hotkeys.json");
    SetTarget(item, target);
    // The entry is compared as a file, without being parsed, so nothing but the target path stays
    // in the item.
    return reader.CompareFile(item.value(kFilename).toString(), target) ? Done : Merge;
}

QString CheckPresets(ZipReader& reader, QVariantMap& item, const QString& target)
{
    SetTarget(item, target);
    // With no local file there is nothing to merge with, so the item gets no merged JSON.
    if (!QFileInfo(target).isFile()) return Merge;
    QJsonObject local;
    QFile file(target);
    if (TooLargeToRead(reader, item)) return TooLarge(item);
    if (file.open(QIODevice::ReadOnly)) local = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonDocument entry = ReadJsonEntry(reader, item);
    if (!entry.isObject()) return Error;
    bool changed = false;
    const QJsonObject incoming = entry.object();
    // The bundle's value takes the key and the local one moves to a free name: local {Wood:a} with
    // incoming {Wood:b, Cork:c} becomes {Cork:c, Wood:b, "Wood (1)":a}. Checking the same bundle
    // against that result finds nothing to change and gives "done".
    for (auto it = incoming.constBegin(); it != incoming.constEnd(); ++it) {
        if (!local.contains(it.key())) {
            local.insert(it.key(), it.value());
            changed = true;
        } else if (local.value(it.key()) != it.value()) {
            const QString kept = FreeKeyName(local, it.key(), 999);
            // Reached when "key (1)" to "key (999)" are all taken. The merged object is stored
            // only after the loop, so a failed item carries none.
            if (kept.isEmpty()) return Error;
            local.insert(kept, local.value(it.key()));
            local.insert(it.key(), it.value());
            changed = true;
        }
    }
    if (!changed) return Done;
    item.insert(kMergeJson, local);
    return Merge;
}

QString CheckLibraryFile(
    BundleEntryChecks& checks, ZipActionModel& model, QVariantMap& item, const QString& folder)
{
    QString name = item.value(kSource).toString();
    if (name.isEmpty()) name = item.value(kFilename).toString();
    // The name is joined to the folder as it is, so it must be bare. An empty folder means it
    // could not be created, and the path would otherwise lose its folder.
    if (!IsBareFileName(name) || folder.isEmpty()) return Error;
    const QString existing = folder + name;
    // A link under this name is not accepted as the library, even if it leads to equal content;
    // the item gets a reserved path instead.
    if (!QFileInfo(existing).isSymLink() && checks.SameContent(item.value(kFilename).toString(), existing)) {
        SetTarget(item, existing);
        return Done;
    }
    SetTarget(item, ReserveTargetPath(model, folder, name));
    return Merge;
}

QString CheckArtLibrary(BundleEntryChecks& checks, ZipActionModel& model, QVariantMap& item)
{
    // The structure is checked before the name and folder, so an entry that is no art library
    // never reserves a path.
    if (!checks.IsArtLibrary(item.value(kFilename).toString())) return Error;
    const QString status = CheckLibraryFile(checks, model, item, DataFolder(QStringLiteral("ArtLibraries")));
    if (status != Done) return status;
    // The file is in place, so "done" depends on the library being listed as well. Otherwise the
    // item is a "merge" that skips the file.
    if (ArtLibraries::indexOf(item.value(kPath).toString()) >= 0) return Done;
    item.insert(kSkipFile, true);
    return Merge;
}

QString CheckToolLibrary(BundleEntryChecks& checks, ZipActionModel& model, QVariantMap& item)
{
    const QString status = CheckLibraryFile(checks, model, item, DataFolder(QStringLiteral("ToolLibraries")));
    if (status != Done) return status;
    if (theApp.preferences
        && theApp.preferences->ToolLibraries.contains(NormalizePath(item.value(kPath).toString())))
        return Done;
    item.insert(kSkipFile, true);
    return Merge;
}

QString CheckDevice(
    ZipReader& reader, QVariantMap& item, const QJsonObject& vendorInfo, BundleEntryChecks& checks)
{
    if (TooLargeToRead(reader, item)) return TooLarge(item);
    const QJsonDocument entry = ReadJsonEntry(reader, item);
    // Missing or malformed JSON yields an empty array here, so it ends in the same refusal as a
    // list of two devices.
    const QJsonArray list = entry.object().value(QStringLiteral("DeviceList")).toArray();
    if (list.size() != 1 || !list.first().isObject())
        return Refused(item, Tr("the entry holds no single device profile"));
    QJsonObject device = list.first().toObject();
    if (!device.value(QStringLiteral("GUID")).isString())
        return Refused(item, Tr("the device profile has no GUID"));
    // Read like any profile from elsewhere: what an export strips is not taken in.
    StripDeviceForBundle(device);
    // A connection type this installation does not know cannot be imported.
    UserDeviceDef readable;
    if (!DeviceProfile::FromJson(readable, device))
        return Refused(item, Tr("this program cannot connect this kind of device"));

    QString icon;
    if (device.value(QStringLiteral("Settings")).isObject()) {
        QJsonObject settings = device.value(QStringLiteral("Settings")).toObject();
        const QString correctionFile = settings.value(QStringLiteral("CorrectionFile")).toString();
        const bool carriesData = !settings.value(QStringLiteral("CorrectionData")).toString().isEmpty();
        // The name matters only when the profile brings correction data, since those bytes would
        // be stored under it.
        if (carriesData && !IsBareFileName(correctionFile))
            return Refused(item, Tr("the correction file's name is not a plain file name"));
        icon = settings.value(QStringLiteral("DeviceIcon")).toString();
        if (icon.size() > DeviceIconLimit) icon.clear();
        if (!vendorInfo.isEmpty()) {
            QJsonObject vendor;
            // Only these keys and the picture below are copied; other vendor fields do not reach
            // the device.
            for (const char* key : { "vendor_name", "vendor_about", "vendor_url", "vendor_menu",
                     "support_url", "support_email", "community_url" })
                if (vendorInfo.contains(QLatin1String(key)))
                    vendor.insert(QLatin1String(key), vendorInfo.value(QLatin1String(key)));
            // One picture for every device of the bundle, decoded once.
            if (const std::optional<QString>& scaled = checks.VendorDevicePng()) {
                vendor.insert(QStringLiteral("device_png"), *scaled);
                // While a vendor bundle is edited, the device keeps its own icon. Otherwise the
                // vendor's picture replaces it in the row and in the settings.
                if (!VendorEditFileExists()) {
                    icon = *scaled;
                    settings.remove(QStringLiteral("DeviceIcon"));
                }
            }
            // settings is a copy and must be put back to take effect. The picture makes vendor
            // non-empty, so the icon's removal above is always carried over.
            if (!vendor.isEmpty()) {
                settings.insert(QStringLiteral("VendorInfo"), vendor);
                device.insert(QStringLiteral("Settings"), settings);
            }
        }
    }
    if (!icon.isEmpty()) {
        const QImage image = PngFromBase64(icon);
        // An icon that cannot be decoded costs the row its picture, not the item its import.
        const QPixmap pixmap = image.isNull() ? QPixmap() : RowIcon(image);
        if (!pixmap.isNull()) item.insert(QStringLiteral("icon-pixmap"), pixmap);
    }
    item.insert(QStringLiteral("link-icon"), QStringLiteral("filetype:tool-library"));

    const QString guid = device.value(QStringLiteral("GUID")).toString();
    const UserDeviceDef* existing = nullptr;
    if (theApp.preferences)
        for (const UserDeviceDef* d : theApp.preferences->DeviceList)
            if (d && d->GUID == guid) {
                existing = d;
                break;
            }
    if (!existing) {
        item.insert(kImportJson, device);
        return Merge;
    }
    // The local device is brought into its exported form so that the two can be compared. Its own
    // paths are then copied over the bundle's, so they are neither overwritten nor counted as a
    // difference.
    const QJsonObject exported = ExportedDeviceForm(*existing, false, {});
    for (const char* key : { "LastDevLibraryPath", "LastMachineExportPath" })
        if (exported.value(QLatin1String(key)).isString())
            device.insert(QLatin1String(key), exported.value(QLatin1String(key)));
    // The bundle's operation libraries must be saved before the next statement can replace them
    // with the local list.
    item.insert(
        QStringLiteral("import-oplibs"), device.value(QStringLiteral("OperationsLibraries")).toVariant());
    if (exported.value(QStringLiteral("OperationsLibraries")).isArray())
        device.insert(
            QStringLiteral("OperationsLibraries"), exported.value(QStringLiteral("OperationsLibraries")));
    item.insert(kImportJson, device);
    // "clone" means that a device with this GUID exists and equals the profile once the local
    // values above are in it.
    return device == exported ? Clone : Merge;
}

} // namespace

QString CheckBundleItem(ZipReader& reader, ZipActionModel& model, QVariantMap& item,
    const QJsonObject& vendorInfo, BundleEntryChecks& checks)
{
    const QString entry = item.value(kFilename).toString();
    // Entries travel under bare names; a link entry would make the import
    // write wherever it points.
    if (!entry.isEmpty() && (!IsBareFileName(entry) || reader.IsLink(reader.IndexOf(entry))))
        return Refused(item, Tr("the entry's name is not a plain file name"));
    // PresetsTarget and CheckedItemHolds match the same action strings, so a new or renamed action
    // that reads JSON must be added there as well.
    const QString action = item.value(QStringLiteral("action")).toString();
    if (action == QLatin1String("import-settings")) return CheckSettings(reader, item);
    if (action == QLatin1String("import-hotkeys")) return CheckHotkeys(reader, item);
    if (action == QLatin1String("import-imagepresets")
        || action == QLatin1String("import-materialtestpresets"))
        return CheckPresets(reader, item, PresetsTarget(action));
    if (action == QLatin1String("import-device")) return CheckDevice(reader, item, vendorInfo, checks);
    if (action == QLatin1String("import-artlib")) return CheckArtLibrary(checks, model, item);
    if (action == QLatin1String("import-toollib")) return CheckToolLibrary(checks, model, item);
    if (action == QLatin1String("import-oplib"))
        return CheckLibraryFile(checks, model, item, DataFolder(QStringLiteral("OperationLibraries")));
    // An action not listed above ends here, with no reason stored for the row.
    return Error;
}

quint64 CheckedItemHolds(ZipReader& reader, const QVariantMap& item, quint64 liveSettings)
{
    const QString action = item.value(QStringLiteral("action")).toString();
    const quint64 entry = EntrySize(reader, item);
    // The checks refuse such an entry before reading it, so neither it nor the live preferences
    // are counted.
    if (entry > JsonLimit) return 0;
    // Each settings item keeps its own merged object, so the live size counts once per item: a
    // 300000-byte entry with 50000 bytes of live preferences holds 350000.
    if (action == QLatin1String("import-settings")) return entry + liveSettings;
    if (action == QLatin1String("import-device")) return entry;
    const QString presets = PresetsTarget(action);
    // Without a presets file here the entry is written as it is, not read.
    if (presets.isEmpty() || !QFileInfo(presets).isFile()) return 0;
    return entry + quint64(QFileInfo(presets).size());
}
