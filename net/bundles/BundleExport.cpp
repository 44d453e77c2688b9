/*
 * Builds the tree of items a bundle can carry and writes the checked ones, with a manifest, into a
 * zip archive. PopulateBundleItems fills the model first; the string-keyed properties of its items
 * are the state that the other functions read and change. UpdateLinkStatus, UpdateLinkedItems and
 * SetAllChecked keep the link marks in step with the check marks. WriteBundle comes last: it
 * settles the entry names, rewrites links and device profiles to those names, then writes the
 * entries and finally the manifest, changing the model on the way.
 */
#include "net/bundles/BundleExport.h"

#include "app/DeviceProfile.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "net/bundles/BundleEntryNames.h"
#include "net/bundles/BundleManifest.h"
#include "net/bundles/VendorInfo.h"
#include "net/bundles/ZipActionModel.h"
#include "net/bundles/ZipWriter.h"
#include "net/bundles/ZipWriterAction.h"
#include "project/ArtLibraries.h"
#include "project/ArtLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The context is spelled out because these are free functions without a tr() of their own; a text
// without a translation comes back as it was passed in.
QString Tr(const char* text, const char* disambiguation = nullptr)
{
    return QCoreApplication::translate("BundleExportDialog", text, disambiguation);
}

// The translated title is also the key under which AddItem groups, so two calls must use the same
// literal to land in one group.
QString GroupTitle(const char* title)
{
    return Tr(title, "bundles group type");
}

// "path" is the source file on disk and "filename" the entry name inside the archive. The link
// keys hold the same facts about another item: "link-path" is matched against its "path",
// "link-filename" against its "filename".
const QString kChecked = QStringLiteral("checked");
const QString kPath = QStringLiteral("path");
const QString kFilename = QStringLiteral("filename");
const QString kLinkPath = QStringLiteral("link-path");
const QString kLinkName = QStringLiteral("link-name");
const QString kLinkFilename = QStringLiteral("link-filename");
const QString kLinkChecked = QStringLiteral("link-checked");

// Every occurrence, letter case kept.
QString WithoutSuffix(QString name, const QString& suffix)
{
    // "Oak.tools" and "Oak.tools.tools" both give "Oak", while "Oak.TOOLS" stays as it is.
    return name.remove(suffix, Qt::CaseSensitive);
}

// The group is kept as a property as well, because the import places a record by its "group"
// value. Callers that attach something to the item must test the returned index first.
QModelIndex AddItem(ZipActionModel& model, ZipAction* item, const QString& group)
{
    item->set(QStringLiteral("group"), group);
    return model.AddToGroup(item, group);
}

// The action string is what BundleImport::ImportItem dispatches on, so a new or renamed action
// needs a matching branch there.
void Describe(ZipAction* item, const QString& action, const QString& icon, bool checked)
{
    item->set(QStringLiteral("action"), action);
    item->set(QStringLiteral("icon"), icon);
    item->set(kChecked, checked);
}

// A directory or a missing path gives false, so callers can pass stored paths that may have gone
// stale.
bool IsFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Whether the file reads as a tool library: the test that the library's
// own load makes, without the load's remembering of the path for the
// current device and in the recent list, which an export must not change.
bool LoadsAsToolLibrary(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Only the syntax is tested. An empty file is a parse error too, so it is not offered.
    QJsonParseError error;
    QJsonDocument::fromJson(file.readAll(), &error);
    return error.error == QJsonParseError::NoError;
}

void AddApplicationItems(ZipActionModel& model, const BundleExportSources& sources, bool checked)
{
    const QString group = GroupTitle("Application");
    if (sources.preferences) {
        // The preferences are serialised here and not when the archive is written: a later change
        // reaches the bundle only after the items are rebuilt.
        const QByteArray bytes
            = QJsonDocument(ExportedPreferencesJson(*sources.preferences)).toJson(QJsonDocument::Indented);
        ZipWriterAction* item = ZipWriterDataAction(QStringLiteral("settings"),
            Tr("Settings", "bundles file type"), QStringLiteral("settings.qnprefs"),
            sources.settingsDir + QStringLiteral("/prefs.ini"), bytes);
        Describe(item, QStringLiteral("import-settings"), QStringLiteral("filetype:preferences"), checked);
        AddItem(model, item, group);
    }
    // One row for each optional file below the settings folder; "file" starts with a slash because
    // it is appended to settingsDir. The names are only marked for translation in the table, which
    // is initialised once, and are translated when an item is made.
    struct FileItem
    {
        const char* file;
        const char* name;
        const char* action;
        const char* icon;
    };
    static const FileItem files[] = {
        { "/hotkeys.json", QT_TRANSLATE_NOOP("BundleExportDialog", "Hotkeys"), "import-hotkeys",
            "filetype:hotkeys" },
        { "/presets/image_presets.kximg", QT_TRANSLATE_NOOP("BundleExportDialog", "Image Presets"),
            "import-imagepresets", "filetype:image-presets" },
        { "/presets/material_test_presets.kxmt",
            QT_TRANSLATE_NOOP("BundleExportDialog", "Material Test Presets"), "import-materialtestpresets",
            "filetype:materialtest-presets" },
    };
    for (const FileItem& file : files) {
        const QString path = sources.settingsDir + QLatin1String(file.file);
        if (!IsFile(path)) continue;
        ZipWriterAction* item = ZipWriterFileAction(path, path);
        item->set(QStringLiteral("name"), Tr(file.name, "bundles file type"));
        Describe(item, QLatin1String(file.action), QLatin1String(file.icon), checked);
        AddItem(model, item, group);
    }
}

// Adds the device, a link to its tool library, and an item plus a link row for each of its
// operation libraries that exists.
void AddDevice(ZipActionModel& model, const BundleExportSources& sources, const UserDeviceDef& device)
{
    // Without a filter, devices start checked in a settings export and unchecked in a vendor
    // export. With a filter the GUID decides in both modes, and PopulateBundleItems then passes
    // the filter device itself, so it starts checked.
    bool checked = !sources.vendor;
    if (sources.deviceFilter) checked = device.GUID == sources.deviceFilter->GUID;
    const QJsonObject form = ExportedDeviceForm(device, sources.vendor, sources.vendorInfo);
    // The entry is named after the GUID, so two devices with the same display name still get
    // different entries.
    ZipWriterAction* item = ZipWriterDeviceAction(device.DisplayName, device.DisplayName,
        device.GUID + QStringLiteral(".qndev"), Tr("Quenmark Device", "bundles file description"), form);
    Describe(item, QStringLiteral("import-device"), QStringLiteral("protocol:") + device.Name, checked);
    // Read from the exported form rather than from the device, so that a vendor icon filled in by
    // ExportedDeviceForm shows here as well. Without a readable image the protocol icon set above
    // remains.
    const QImage icon = PngFromBase64(
        form.value(QStringLiteral("Settings")).toObject().value(QStringLiteral("DeviceIcon")).toString());
    if (!icon.isNull())
        item->set(QStringLiteral("icon-pixmap"), icon.scaledToHeight(32, Qt::SmoothTransformation));
    // This only points at the library; its item comes from AddToolLibraries, if the path is listed
    // there. The file name is provisional, as WriteBundle may number the entry and then updates
    // the link.
    if (IsFile(device.LastDevLibraryPath)) {
        const QString fileName = QFileInfo(device.LastDevLibraryPath).fileName();
        item->set(kLinkPath, device.LastDevLibraryPath);
        item->set(kLinkName, WithoutSuffix(fileName, QStringLiteral(".tools")));
        item->set(kLinkFilename, fileName);
        item->set(QStringLiteral("link-icon"), QStringLiteral("filetype:tool-library"));
    }
    const QModelIndex deviceIndex = AddItem(model, item, GroupTitle("Devices"));
    // The link rows below need this index as their parent.
    if (!deviceIndex.isValid()) return;

    // A vendor export leaves operation libraries unchecked even when the filter device itself is
    // checked. Otherwise they follow the filter device, or start checked when there is no filter.
    const bool libraryChecked = sources.vendor ? false : (sources.deviceFilter ? checked : true);
    for (const QString& path : device.OperationsLibraries) {
        if (!IsFile(path)) continue;
        ZipWriterAction* library = ZipWriterFileAction(path, path);
        const QString name = WithoutSuffix(QFileInfo(path).fileName(), QStringLiteral(".qnops"));
        library->set(QStringLiteral("name"), name);
        // One item per device that uses the library: the file alone would
        // make the second device's item a duplicate.
        library->set(QStringLiteral("id"), QStringLiteral("file:%1#%2").arg(path, device.GUID));
        Describe(library, QStringLiteral("import-oplib"), QStringLiteral("filetype:operation-library"),
            libraryChecked);
        // A library the model did not take gets no link row either.
        if (!AddItem(model, library, GroupTitle("Operation Libraries")).isValid()) continue;
        model.AddLink(
            deviceIndex, name, path, QStringLiteral("filetype:operation-library"), libraryChecked && checked);
    }
}

// Dereferences sources.preferences without a test, so the caller must have checked it. With a
// device filter the libraries are still offered, but unchecked.
void AddToolLibraries(ZipActionModel& model, const BundleExportSources& sources)
{
    const bool checked = !sources.vendor && !sources.deviceFilter;
    for (const QString& path : sources.preferences->ToolLibraries) {
        // The cheap test goes first, since the second one reads and parses the whole file.
        if (!IsFile(path) || !LoadsAsToolLibrary(path)) continue;
        ZipWriterAction* item = ZipWriterFileAction(path, path);
        item->set(
            QStringLiteral("name"), WithoutSuffix(QFileInfo(path).fileName(), QStringLiteral(".tools")));
        Describe(item, QStringLiteral("import-toollib"), QStringLiteral("filetype:tool-library"), checked);
        AddItem(model, item, GroupTitle("Tool Libraries"));
    }
}

void AddArtLibraries(ZipActionModel& model, bool checked)
{
    for (int i = 0; i < ArtLibraries::count(); ++i) {
        const ArtLibrary* library = ArtLibraries::at(i);
        // A library whose file is not on disk has nothing to pack and is passed over.
        if (!library || !IsFile(library->Path())) continue;
        ZipWriterAction* item = ZipWriterFileAction(library->Path(), library->Path());
        item->set(QStringLiteral("name"), library->Name());
        Describe(item, QStringLiteral("import-artlib"), QStringLiteral("filetype:art-library"), checked);
        AddItem(model, item, GroupTitle("Art Libraries"));
    }
}

// Callers may pass null when they do not want the text.
void Fail(QString* error, const QString& text)
{
    if (error) *error = text;
}

} // namespace

void PopulateBundleItems(ZipActionModel& model, const BundleExportSources& sources)
{
    // Makes a repeated call replace the items, so check marks set by hand are lost.
    model.Clear();
    const bool applicationChecked = !sources.deviceFilter;
    if (!sources.vendor) AddApplicationItems(model, sources, applicationChecked);
    // The filter device is offered even when preferences is null, and the device list is then not
    // looked at.
    if (sources.deviceFilter) {
        AddDevice(model, sources, *sources.deviceFilter);
    } else if (sources.preferences) {
        for (const UserDeviceDef* device : sources.preferences->DeviceList)
            if (device) AddDevice(model, sources, *device);
    }
    if (sources.preferences) AddToolLibraries(model, sources);
    if (!sources.vendor) AddArtLibraries(model, applicationChecked);
    // Has to come last: devices are added before the libraries they link to, so the targets' check
    // marks are known only now.
    UpdateLinkStatus(model);
}

// Keys must match those of Preferences::ToJson exactly. Devices and art libraries are among them
// because they travel as items of their own. The list is built on the first call and lives until
// the program ends, so the reference may be kept.
const QStringList& BundleLeftOutPreferenceKeys()
{
    static const QStringList keys {
        QStringLiteral("ArtLibraries"),
        QStringLiteral("DeviceList"),
        QStringLiteral("LastArtLibraryPath"),
        QStringLiteral("LastCSVPath"),
        QStringLiteral("LastExportPath"),
        QStringLiteral("LastImportPath"),
        QStringLiteral("LastLibraryPath"),
        QStringLiteral("LastMachineSettingsPath"),
        QStringLiteral("LastProjectPath"),
        QStringLiteral("LastUpdateCheck"),
        QStringLiteral("RecentFiles"),
        QStringLiteral("RecentTemplates"),
        QStringLiteral("RestAppAuths"),
        QStringLiteral("WindowPosX"),
        QStringLiteral("WindowPosY"),
        QStringLiteral("WindowSizeX"),
        QStringLiteral("WindowSizeY"),
        QStringLiteral("WindowState"),
    };
    return keys;
}

QJsonObject ExportedPreferencesJson(const Preferences& preferences)
{
    QJsonObject json = preferences.ToJson();
    // Removing a key that the object lacks does nothing, so the list may name keys that are not
    // written at the moment.
    for (const QString& key : BundleLeftOutPreferenceKeys())
        json.remove(key);
    return json;
}

// Used in both directions: ExportedDeviceForm calls it, and so does the import for a profile whose
// check failed. A key added here is therefore also dropped on that import path.
void StripDeviceForBundle(QJsonObject& form)
{
    // Secrets and this computer's paths never leave it.
    for (const char* key :
        { "LastMachineExportPath", "RestPendantSecret", "RestPendantAuths", "RestAppApiAuths" })
        form.remove(QLatin1String(key));
    // toObject gives a copy, so the removals below take effect only through the insert at the end.
    QJsonObject settings = form.value(QStringLiteral("Settings")).toObject();
    DeviceProfile::DropFerryloftPairing(settings);
    for (const char* key : { "XToolClientToken", "XToolLicenseName" })
        settings.remove(QLatin1String(key));
    // A profile that came without settings is not given an empty object.
    if (form.contains(QStringLiteral("Settings"))) form.insert(QStringLiteral("Settings"), settings);
}

// Gives an empty object when the device does not serialise to exactly one JSON object.
QJsonObject ExportedDeviceForm(const UserDeviceDef& device, bool vendor, const QJsonObject& vendorInfo)
{
    // Serialising a copy keeps the caller's device out of reach of DevicesToJson.
    UserDeviceDef copy = device;
    const QJsonArray profiles = Preferences::DevicesToJson({ &copy });
    if (profiles.size() != 1 || !profiles.first().isObject()) return {};
    QJsonObject form = profiles.first().toObject();
    QJsonObject settings = form.value(QStringLiteral("Settings")).toObject();

    // The file is read while the setting still holds the full path; only then is the path cut to
    // its name. The import needs both values, as it stores the decoded data under that name.
    const QString correction = settings.value(QStringLiteral("CorrectionFile")).toString();
    if (!correction.isEmpty() && QFileInfo(correction).isFile()) {
        QFile file(correction);
        if (file.open(QIODevice::ReadOnly)) {
            settings.insert(QStringLiteral("CorrectionData"), QString::fromLatin1(file.readAll().toBase64()));
            settings.insert(QStringLiteral("CorrectionFile"), QFileInfo(correction).fileName());
        }
    }
    // For example, "C:/lib/wood.tools" becomes "wood.tools".
    const QJsonValue library = form.value(QStringLiteral("LastDevLibraryPath"));
    if (library.isString() && !QFileInfo(library.toString()).fileName().isEmpty())
        form.insert(QStringLiteral("LastDevLibraryPath"), QFileInfo(library.toString()).fileName());

    // StripDeviceForBundle works on the settings inside the form, so the changes go in first. They
    // are read back afterwards because the local copy still has the removed keys, and the last
    // insert would bring them back.
    form.insert(QStringLiteral("Settings"), settings);
    StripDeviceForBundle(form);
    settings = form.value(QStringLiteral("Settings")).toObject();

    // A device's own icon wins; the vendor's fills in only when the setting is empty or absent.
    if (vendor && settings.value(QStringLiteral("DeviceIcon")).toString().isEmpty())
        settings.insert(QStringLiteral("DeviceIcon"),
            ScalePngBase64(vendorInfo.value(QStringLiteral("device_png")).toString(), 64));
    form.insert(QStringLiteral("Settings"), settings);
    return form;
}

void UpdateLinkStatus(ZipActionModel& model)
{
    const ZipAction& root = model.Root();
    root.Visit([&](ZipAction* item) {
        // An item without the property gives an invalid variant and is skipped. A link whose
        // target is not found keeps the mark it had.
        const QVariant target = item->value(kLinkFilename);
        if (target.typeId() != QMetaType::QString || target.toString().isEmpty()) return;
        if (const ZipAction* linked = root.Find(kFilename, target))
            item->set(kLinkChecked, linked->value(kChecked).toBool());
    });
}

// Call it after the new check mark is stored, since the mark is read from the item. Matching is by
// source path, so an item without one has no links to update.
void UpdateLinkedItems(ZipActionModel& model, ZipAction* item)
{
    if (!item) return;
    const QVariant path = item->value(kPath);
    if (!path.isValid()) return;
    QList<ZipAction*> links;
    model.Root().FindAll(kLinkPath, path, links);
    const bool checked = item->value(kChecked).toBool();
    for (ZipAction* link : links) {
        link->set(kLinkChecked, checked);
        // The properties are set directly on the item, so the model has to be told that the row
        // changed.
        model.NotifyChanged(link);
    }
}

void SetAllChecked(ZipActionModel& model, bool checked)
{
    model.Root().Visit([&](ZipAction* item) {
        // Items not marked "checkable" are left alone here; link marks change through
        // UpdateLinkedItems instead.
        if (!item->isTrue(QStringLiteral("checkable"))) return;
        item->set(kChecked, checked);
        model.NotifyChanged(item);
        UpdateLinkedItems(model, item);
    });
}

bool HasCheckedDevice(const ZipActionModel& model)
{
    bool found = false;
    model.Root().Visit([&](ZipAction* item) {
        // An item without an action holds an invalid variant, which does not equal the string.
        if (item->value(QStringLiteral("action")) == QVariant(QStringLiteral("import-device"))
            && item->value(kChecked).toBool())
            found = true;
    });
    return found;
}

// The steps depend on each other: names must be final before links and profiles refer to them, and
// the manifest must see the result. The model keeps the new names after the call.
bool WriteBundle(ZipActionModel& model, const QString& path, const QString& vendorInfoPath,
    const std::function<void(int)>& progress, QString* error)
{
    const ZipAction& root = model.Root();
    const auto checkedItem = [](const ZipAction* item) { return item->value(kChecked).toBool(); };

    BundleEntryNames names;
    // Entries made from memory keep their names; a file of the same name
    // gets a number rather than a second entry of that name.
    root.Visit([&](ZipAction* item) {
        if (checkedItem(item) && item->value(kPath).toString().isEmpty()
            && item->value(QStringLiteral("class")) == QVariant(QStringLiteral("writer")))
            names.Claim(item->value(kFilename).toString());
    });
    QHash<QString, ZipAction*> byPath;
    // A second "wood.tools" from another folder gets a numbered name from Claim. The map holds
    // checked items only, which is how the next pass tells whether a link's target is in the
    // bundle.
    root.Visit([&](ZipAction* item) {
        const QString source = item->value(kPath).toString();
        if (!checkedItem(item) || source.isEmpty()) return;
        item->set(kFilename, names.Claim(QFileInfo(source).fileName()));
        byPath.insert(source, item);
    });
    root.Visit([&](ZipAction* item) {
        if (checkedItem(item) && item->has(kLinkPath)) {
            // When the target is not packed, its name and file name are taken off the link so that
            // it does not refer to an absent entry. "link-path" stays, so a later call can restore
            // them once the target is checked.
            if (const ZipAction* target = byPath.value(item->value(kLinkPath).toString())) {
                item->set(kLinkName, target->value(QStringLiteral("name")));
                item->set(kLinkFilename, target->value(kFilename));
            } else {
                item->properties.remove(kLinkName);
                item->properties.remove(kLinkFilename);
            }
        }
        if (item->value(QStringLiteral("action")) != QVariant(QStringLiteral("import-device"))) return;
        QJsonObject form = item->value(QStringLiteral("json")).toJsonObject();
        const QJsonValue libraries = form.value(QStringLiteral("OperationsLibraries"));
        if (!libraries.isArray()) return;
        QJsonArray bundled;
        // Full paths are exchanged for entry names, which the import looks up by "filename". Paths
        // without an item in the model are dropped.
        for (const QJsonValue& element : libraries.toArray()) {
            if (!element.isString() || element.toString().isEmpty()) continue;
            if (const ZipAction* library = root.Find(kPath, element.toString()))
                bundled.append(library->value(kFilename).toString());
        }
        form.insert(QStringLiteral("OperationsLibraries"), bundled);
        item->set(QStringLiteral("json"), form);
    });

    // Summed under the same condition as the write loop below, so that done ends up equal to
    // total.
    qint64 total = 0;
    root.Visit([&](ZipAction* item) {
        if (checkedItem(item)) total += item->value(QStringLiteral("size")).toLongLong();
    });

    // Asked before the writer is made, because afterwards a file at the path may be the writer's
    // own. It decides whether a failure removes the file.
    const bool existedBefore = QFileInfo::exists(path);
    ZipWriter writer(path);
    const auto failed = [&](const QString& text) {
        Fail(error, text);
        writer.discard();
        if (!existedBefore) QFile::remove(path);
        return false;
    };
    if (!writer.IsOpen()) return failed(Tr("The file cannot be created."));
    qint64 done = 0;
    QString failedItem;
    root.Visit([&](ZipAction* item) {
        if (!failedItem.isEmpty() || !checkedItem(item)) return;
        if (item->value(QStringLiteral("class")) == QVariant(QStringLiteral("writer"))) {
            // "class" is just a property, so the cast confirms that the object really can write an
            // entry; a mismatch counts as a failure of that item.
            const auto* entry = dynamic_cast<const ZipWriterAction*>(item);
            if (!entry || !entry->WriteEntry(writer)) {
                failedItem = item->value(QStringLiteral("name")).toString();
                return;
            }
        }
        done += item->value(QStringLiteral("size")).toLongLong();
        // With a total of 2000 bytes and 500 done this reports 250. When the total is 0, progress
        // is not called.
        if (total > 0 && progress) progress(int(1000 * qBound(0.0, double(done) / double(total), 1.0)));
    });
    if (!failedItem.isEmpty()) return failed(Tr("\"%1\" could not be added.").arg(failedItem));
    // A missing vendor file is simply left out, but one that exists and cannot be added fails the
    // export. The import reads it back under this fixed name.
    if (IsFile(vendorInfoPath) && !writer.AddFile(QLatin1String(BundleVendorInfoName), vendorInfoPath))
        return failed(Tr("The vendor information could not be added."));
    if (!ZipWriterManifest(&writer, &model, QLatin1String(BundleManifestName)))
        return failed(Tr("The manifest could not be added."));
    // Success is reported only after closing worked; a failure here is cleaned up like the earlier
    // ones.
    if (!writer.close()) return failed(Tr("The archive could not be written."));
    return true;
}
