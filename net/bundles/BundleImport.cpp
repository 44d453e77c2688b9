#include "net/bundles/BundleImport.h"

#include "app/BuildInfo.h"
#include "app/NormalizePath.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "net/bundles/BundleEntryChecks.h"
#include "net/bundles/BundleExport.h"
#include "net/bundles/BundleImportFiles.h"
#include "net/bundles/BundleImportHost.h"
#include "net/bundles/BundleManifest.h"
#include "net/bundles/ZipReader.h"
#include "project/ArtLibraries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStorageInfo>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr quint64 VendorInfoLimit = 1048576;
constexpr quint64 FileLimit = 104857600;

const QString kChecked = QStringLiteral("checked");
const QString kCheckable = QStringLiteral("checkable");
const QString kStatus = QStringLiteral("status");
const QString kAction = QStringLiteral("action");
const QString kPath = QStringLiteral("path");
const QString kFilename = QStringLiteral("filename");
const QString kSize = QStringLiteral("size");
const QString kSkipFile = QStringLiteral("skip-file");
const QString kImportJson = QStringLiteral("import-json");
const QString kMergeJson = QStringLiteral("merge-json");
const QString kLinkFilename = QStringLiteral("link-filename");
const QString kLinkChecked = QStringLiteral("link-checked");

QString Tr(const char* text)
{
    return QCoreApplication::translate("BundleImportDialog", text);
}

QString ProgramVersion()
{
    return AppVersionNumber();
}

// Checks that depend on the entry and on what the bundle was opened over
// only; the library checks each reserve a target name of their own, and
// share what they read of the entry through BundleEntryChecks.
bool SharesCheck(const QString& action)
{
    return action == QLatin1String("import-settings") || action == QLatin1String("import-hotkeys")
        || action == QLatin1String("import-imagepresets")
        || action == QLatin1String("import-materialtestpresets") || action == QLatin1String("import-device");
}

bool ListedForDevices(const QString& action)
{
    return action == QLatin1String("import-device") || action == QLatin1String("import-cutlib")
        || action == QLatin1String("import-toollib");
}

// The entries the checked items unpack when imported, one for each item:
// items that name one entry each write a file of their own.
QList<int> EntriesToWrite(ZipReader& reader, const ZipActionModel& model)
{
    QList<int> entries;
    model.Root().Visit([&](ZipAction* item) {
        if (!item->isTrue(kChecked) || item->value(kStatus).toString() == QLatin1String("done")) return;
        const int index = reader.IndexOf(item->value(kFilename).toString());
        if (index >= 0) entries.append(index);
    });
    return entries;
}

// A zip directory may let entries share their data: then they claim more
// compressed bytes than the archive has.
bool EntriesOverlap(ZipReader& reader)
{
    quint64 compressed = 0;
    for (int i = 0; i < reader.FileCount(); ++i)
        compressed += reader.CompressedSize(i);
    return reader.ArchiveSize() > 0 && compressed > quint64(reader.ArchiveSize());
}

} // namespace

BundleImport::BundleImport(
    const QString& path, bool devicesOnly, bool leaveDevicesUnchecked, BundleImportHost* host)
    : devicesOnly(devicesOnly)
    , leaveDevicesUnchecked(leaveDevicesUnchecked)
    , host(host)
{
    if (path.startsWith(QLatin1Char(':'))) {
        QFile resource(path);
        const QByteArray bytes = resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
        reader = std::make_unique<ZipReader>(path, bytes);
    } else {
        reader = std::make_unique<ZipReader>(path);
    }
    const QJsonDocument info
        = QJsonDocument::fromJson(reader->ReadFile(QLatin1String(BundleVendorInfoName), VendorInfoLimit));
    if (info.isObject()) vendorInfo = info.object();
    checks = std::make_unique<BundleEntryChecks>(*reader, vendorInfo);
}

BundleImport::~BundleImport() = default;

bool BundleImport::ParseBundleManifest(const Progress& progress)
{
    refused = false;
    if (!reader->IsValid()) return false;
    const auto warnNewer = [this] {
        if (host)
            Warn(Tr("Newer Bundle Format"),
                Tr("Warning: This bundle was created with a later version of the application."));
    };
    // Every record is looked at before any is checked: what the checks would
    // read and the import would write is known from the directory, and a
    // bundle past the bounds is refused before the reads.
    std::vector<std::unique_ptr<ZipAction>> records;
    int count = 0;
    const bool read
        = ReadBundleManifest(*reader, ProgramVersion(), warnNewer, [&](ZipAction* item, int, int all) {
              std::unique_ptr<ZipAction> taken(item);
              count = all;
              if (all <= RecordLimit) records.push_back(std::move(taken));
          });
    if (!read) return false;
    QList<ZipAction*> items;
    for (const auto& record : records)
        if (record) items.append(record.get());
    const QString refusal = CheckBounds(items, count);
    if (!refusal.isEmpty()) {
        refused = true;
        Warn(Tr("Bundle Import"), refusal);
        return false;
    }

    // Records that name one entry for one such check get one result: these
    // checks read nothing that changes while the bundle is open, and the
    // payload they keep (a device profile, merged settings) is shared rather
    // than made again for each record.
    QHash<QString, std::pair<QString, QVariantMap>> shared;
    for (int i = 0; i < int(records.size()); ++i) {
        // A device list import leaves out every other kind of item unchecked.
        if (devicesOnly && records[size_t(i)]
            && !ListedForDevices(records[size_t(i)]->value(kAction).toString()))
            records[size_t(i)].reset();
        if (ZipAction* item = records[size_t(i)].release()) {
            const QString action = item->value(kAction).toString();
            const QString key = SharesCheck(action)
                ? action + QLatin1Char('\n') + item->value(kFilename).toString()
                : QString();
            QString status;
            if (const auto found = shared.constFind(key); !key.isEmpty() && found != shared.constEnd()) {
                status = found->first;
                for (auto it = found->second.cbegin(); it != found->second.cend(); ++it)
                    item->set(it.key(), it.value());
            } else {
                const QVariantMap before = item->properties;
                status = CheckBundleItem(*reader, model, item->properties, vendorInfo, *checks);
                if (!key.isEmpty()) {
                    QVariantMap made;
                    for (auto it = item->properties.cbegin(); it != item->properties.cend(); ++it)
                        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
                            made.insert(it.key(), it.value());
                    shared.insert(key, { status, made });
                }
            }
            item->set(kStatus, status);
            item->set(kCheckable, true);
            bool checked = status != QLatin1String("clone") && status != QLatin1String("error");
            if (leaveDevicesUnchecked && action == QLatin1String("import-device")) checked = false;
            item->set(kChecked, checked);
            QString group = item->value(QStringLiteral("group")).toString();
            if (group.isEmpty()) group = QStringLiteral("Ungrouped");
            model.AddToGroup(item, group);
        }
        if (progress && count > 0) progress(int(std::clamp(double(i + 1) / count, 0.0, 1.0) * 1000));
    }
    const ZipAction& root = model.Root();
    root.Visit([&](ZipAction* item) {
        const QString link = item->value(kLinkFilename).toString();
        if (link.isEmpty()) return;
        if (const ZipAction* linked = root.Find(kFilename, link))
            item->set(kLinkChecked, linked->isTrue(kChecked));
    });
    return true;
}

QString BundleImport::CheckBounds(const QList<ZipAction*>& items, int records)
{
    if (records > RecordLimit)
        return Tr("This bundle lists %1 items; one import takes at most %2.").arg(records).arg(RecordLimit);
    if (EntriesOverlap(*reader)) return Tr("The bundle is damaged: its entries overlap.");
    // Counted for each record, also where records share an entry: each
    // imported device keeps a profile of its own, every key of it included.
    quint64 liveSettings = 0;
    bool liveMeasured = false;
    quint64 held = 0;
    for (const ZipAction* item : items) {
        if (!liveMeasured && theApp.preferences
            && item->value(kAction).toString() == QLatin1String("import-settings")) {
            liveSettings
                = quint64(QJsonDocument(theApp.preferences->ToJson()).toJson(QJsonDocument::Compact).size());
            liveMeasured = true;
        }
        held += CheckedItemHolds(*reader, item->properties, liveSettings);
    }
    if (held > JsonReadBudget)
        return Tr("The settings and device profiles of this bundle come to %1 MB; one import reads at most "
                  "%2 MB of them.")
            .arg(qulonglong((held + (1u << 20) - 1) >> 20))
            .arg(qulonglong(JsonReadBudget >> 20));
    // Each item writes a file of its own, also where items name one entry;
    // the items a device list import leaves out write nothing.
    quint64 unpacked = 0;
    for (const ZipAction* item : items) {
        if (devicesOnly && !ListedForDevices(item->value(kAction).toString())) continue;
        const int index = reader->IndexOf(item->value(kFilename).toString());
        if (index >= 0) unpacked += std::min<quint64>(reader->FileSize(index), ImportBudget + 1);
        if (unpacked > ImportBudget) return Tr("The bundle would unpack to more than 2 GB.");
    }
    return {};
}

QString BundleImport::CheckSizes()
{
    // A zip directory may claim up to 4 GiB an entry, or let entries share
    // their data: both are checked before anything is written.
    if (EntriesOverlap(*reader)) return Tr("The bundle is damaged: its entries overlap.");
    quint64 total = 0;
    for (int index : EntriesToWrite(*reader, model))
        total += reader->FileSize(index);
    if (total > ImportBudget) return Tr("The bundle would unpack to more than 2 GB.");
    // Settings and libraries may live on different disks; the tighter one counts.
    qint64 free = -1;
    const QString folder = DataFolder(QStringLiteral("ToolLibraries"));
    for (const QString& path : { GetSettingsDir(), folder }) {
        const QStorageInfo storage(path);
        if (!path.isEmpty() && storage.isValid() && (free < 0 || storage.bytesAvailable() < free))
            free = storage.bytesAvailable();
    }
    if (free >= 0 && total > quint64(free))
        return Tr("There is not enough free disk space to import the bundle.");
    return {};
}

bool BundleImport::ImportSelected(const Progress& progress)
{
    devicesChanged = false;
    failedItems.clear();
    settingsImported.clear();
    if (!reader->IsValid()) return false;
    // From here on the import writes the files the checks compared.
    checks->ForgetFiles();
    const QString refusal = CheckSizes();
    if (!refusal.isEmpty()) {
        Warn(Tr("Bundle Import"), refusal);
        return false;
    }
    qint64 total = 0;
    QList<ZipAction*> checked;
    model.Root().Visit([&](ZipAction* item) {
        if (!item->isTrue(kChecked)) return;
        checked.append(item);
        total += item->value(kSize).toLongLong();
    });
    qint64 done = 0;
    if (progress) progress(0);
    for (ZipAction* item : checked) {
        ImportItem(item);
        done += item->value(kSize).toLongLong();
        if (progress)
            progress(total > 0 ? int(std::clamp(double(done) / double(total), 0.0, 1.0) * 1000) : 0);
    }
    if (devicesChanged && host) host->SendEvent(LE_DEVICES_CHANGED);
    if (!failedItems.isEmpty())
        Warn(Tr("Bundle Import"),
            Tr("These items could not be imported:\n%1").arg(failedItems.join(QLatin1Char('\n'))));
    return failedItems.isEmpty();
}

void BundleImport::Warn(const QString& title, const QString& text)
{
    if (!host) return;
    if (beforeMessage) beforeMessage();
    host->Warning(title, text);
}

void BundleImport::Failed(ZipAction* item)
{
    QString name = item->value(QStringLiteral("name")).toString();
    if (name.isEmpty()) name = item->value(kFilename).toString();
    failedItems.append(name);
}

void BundleImport::ImportItem(ZipAction* item)
{
    // Checked by hand or not, an entry that could point a write elsewhere is never unpacked.
    const QString entry = item->value(kFilename).toString();
    if (!entry.isEmpty() && (!IsBareFileName(entry) || reader->IsLink(reader->IndexOf(entry)))) {
        Failed(item);
        return;
    }
    const QString action = item->value(kAction).toString();
    if (action == QLatin1String("import-settings"))
        ImportSettings(item);
    else if (action == QLatin1String("import-hotkeys"))
        ImportHotkeys(item);
    else if (action == QLatin1String("import-imagepresets")
        || action == QLatin1String("import-materialtestpresets"))
        ImportPresets(item);
    else if (action == QLatin1String("import-device"))
        ImportDevice(item);
    else if (action == QLatin1String("import-artlib"))
        ImportArtLibrary(item);
    else if (action == QLatin1String("import-toollib"))
        ImportToolLibrary(item);
    else if (action == QLatin1String("import-oplib"))
        ImportOperationLibrary(item);
}

void BundleImport::ImportSettings(ZipAction* item)
{
    // Applied once, the entry is in the preferences: another record naming
    // it would only check it again.
    const QString entry = item->value(kFilename).toString();
    if (settingsImported.contains(entry)) return;
    settingsImported.insert(entry);
    // The preferences may have changed since the bundle was opened. The
    // check made now is used once and not kept: records that share one
    // entry would each hold merged preferences of their own.
    QVariantMap now = item->properties;
    if (CheckBundleItem(*reader, model, now, vendorInfo, *checks) != QLatin1String("merge")
        || !theApp.preferences)
        return;
    if (host) host->CommitPreferences();
    Preferences imported;
    imported.FromJson(now.value(kImportJson).toJsonObject());
    *theApp.preferences = imported;
    if (host) {
        host->ForgetCurrentDevice();
        host->SendEvent(LE_PREFS_RELOAD);
    }
}

void BundleImport::ImportHotkeys(ZipAction* item)
{
    if (item->value(kStatus).toString() == QLatin1String("done")) return;
    const QString target = GetSettingsDir() + QStringLiteral("/hotkeys.json");
    if (!ExtractEntryInPlace(*reader, item->value(kFilename).toString(), target, FileLimit)) {
        Failed(item);
        return;
    }
    if (host) host->ApplyHotkeys(target);
}

void BundleImport::ImportPresets(ZipAction* item)
{
    if (item->value(kStatus).toString() != QLatin1String("merge")) return;
    const QString target = item->value(kPath).toString();
    bool ok = false;
    if (item->has(kMergeJson)) {
        ok = WriteFileInPlace(
            target, QJsonDocument(item->value(kMergeJson).toJsonObject()).toJson(QJsonDocument::Indented));
    } else {
        QDir().mkpath(GetSettingsDir() + QStringLiteral("/presets"));
        ok = ExtractEntryInPlace(*reader, item->value(kFilename).toString(), target, FileLimit);
    }
    if (!ok) Failed(item);
}

void BundleImport::ImportDevice(ZipAction* item)
{
    if (!theApp.preferences) return;
    QJsonObject device;
    if (item->has(kImportJson)) {
        device = item->value(kImportJson).toJsonObject();
        QString library;
        const QString link = item->value(kLinkFilename).toString();
        if (item->isTrue(kLinkChecked) && !link.isEmpty())
            if (const ZipAction* linked = model.Root().Find(kFilename, link))
                library = linked->value(kPath).toString();
        device.insert(QStringLiteral("LastDevLibraryPath"), library);

        const QJsonValue ops = item->has(QStringLiteral("import-oplibs"))
            ? QJsonValue::fromVariant(item->value(QStringLiteral("import-oplibs")))
            : device.value(QStringLiteral("OperationsLibraries"));
        if (ops.isArray()) {
            QJsonArray paths;
            for (const QJsonValue& element : ops.toArray()) {
                if (!element.isString()) continue;
                const ZipAction* named = model.Root().Find(kFilename, element.toString());
                paths.append(named ? named->value(kPath).toString() : element.toString());
            }
            device.insert(QStringLiteral("OperationsLibraries"), paths);
        }

        QJsonObject settings = device.value(QStringLiteral("Settings")).toObject();
        const QString data = settings.value(QStringLiteral("CorrectionData")).toString();
        if (!data.isEmpty()) {
            const QString stored = StoreCorrectionFile(QStringLiteral("CorFiles"),
                settings.value(QStringLiteral("CorrectionFile")).toString(),
                QByteArray::fromBase64(data.toLatin1()));
            // Without a stored file the device keeps its data, so nothing is lost.
            if (stored.isEmpty()) {
                Failed(item);
            } else {
                settings.insert(QStringLiteral("CorrectionFile"), stored);
                settings.remove(QStringLiteral("CorrectionData"));
                device.insert(QStringLiteral("Settings"), settings);
            }
        }
        // A profile this installation cannot read (an unknown connection
        // type) is not imported: say so rather than count it in.
        if (!theApp.preferences->ImportDevices({ { QStringLiteral("DeviceList"), QJsonArray { device } } })) {
            Failed(item);
            return;
        }
    } else {
        // Checked by the user although its check failed: only the profile
        // reader's rules apply, and what an export strips stays out.
        const QJsonObject document
            = QJsonDocument::fromJson(reader->ReadFile(item->value(kFilename).toString(), VendorInfoLimit))
                  .object();
        QJsonArray devices;
        for (const QJsonValue& value : document.value(QStringLiteral("DeviceList")).toArray()) {
            QJsonObject one = value.toObject();
            StripDeviceForBundle(one);
            QJsonObject settings = one.value(QStringLiteral("Settings")).toObject();
            // Data it carries is not stored: its file name was not checked.
            settings.remove(QStringLiteral("CorrectionData"));
            if (one.contains(QStringLiteral("Settings"))) one.insert(QStringLiteral("Settings"), settings);
            devices.append(one);
        }
        if (!theApp.preferences->ImportDevices({ { QStringLiteral("DeviceList"), devices } })) {
            Failed(item);
            return;
        }
    }
    devicesChanged = true;
}

void BundleImport::ImportArtLibrary(ZipAction* item)
{
    const QString path = item->value(kPath).toString();
    // No target: its check found no art library there.
    if (path.isEmpty()) return Failed(item);
    const QString entry = item->value(kFilename).toString();
    if (item->value(kStatus).toString() != QLatin1String("done") && !item->isTrue(kSkipFile)) {
        // Looked at before a byte is written: a small zip can unpack to
        // gigabytes of something that is no library.
        if (!checks->IsArtLibrary(entry) || !ExtractEntryInPlace(*reader, entry, path, ArtLibraryLimit))
            return Failed(item);
        // The target was a new name: what does not open is not left there.
        if (!ArtLibraries::open(path)) {
            QFile::remove(path);
            return Failed(item);
        }
    } else if (ArtLibraries::indexOf(path) >= 0) {
        return;
    } else if (!ArtLibraries::open(path)) {
        return Failed(item);
    }
    if (host) host->ShowArtLibrary(ArtLibraries::find(path));
}

void BundleImport::ImportToolLibrary(ZipAction* item)
{
    const QString path = item->value(kPath).toString();
    if (path.isEmpty()) return;
    if (item->value(kStatus).toString() != QLatin1String("done") && !item->isTrue(kSkipFile)
        && !ExtractEntryInPlace(*reader, item->value(kFilename).toString(), path, FileLimit)) {
        Failed(item);
        return;
    }
    if (!theApp.preferences) return;
    const QString cleaned = NormalizePath(path);
    if (!theApp.preferences->ToolLibraries.contains(cleaned))
        theApp.preferences->ToolLibraries.append(cleaned);
}

void BundleImport::ImportOperationLibrary(ZipAction* item)
{
    const QString path = item->value(kPath).toString();
    if (path.isEmpty() || item->value(kStatus).toString() == QLatin1String("done") || item->isTrue(kSkipFile))
        return;
    if (!ExtractEntryInPlace(*reader, item->value(kFilename).toString(), path, FileLimit)) Failed(item);
}
