#pragma once

#include "net/bundles/ZipActionModel.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class BundleEntryChecks;
class BundleImportHost;
class ZipAction;
class ZipReader;

// The check of one item against this installation: its status ("done",
// "merge", "clone", "error"), with what the import will write stored in its
// properties. What it reads through or decodes is kept in checks for the
// bundle's other records.
QString CheckBundleItem(ZipReader& reader, ZipActionModel& model, QVariantMap& properties,
    const QJsonObject& vendorInfo, BundleEntryChecks& checks);
// The bytes the item's check takes into memory and keeps in the item: the
// JSON entry it parses and what it merges that with (the live preferences,
// of liveSettings bytes, or the presets file here). Entries compared or
// checked as they stream, and entries above the item limit, take nothing.
quint64 CheckedItemHolds(ZipReader& reader, const QVariantMap& properties, quint64 liveSettings);

// One bundle opened for import: its reader, its items with their checks
// and the import of the checked ones. The dialog shows the items; vendor
// bundle edit mode imports them without a dialog.
class BundleImport
{
public:
    using Progress = std::function<void(int permille)>;

    // Opens the bundle (a path beginning with ":" is a resource) and reads
    // its vendor information; the items come with ParseBundleManifest.
    BundleImport(const QString& path, bool devicesOnly, bool leaveDevicesUnchecked, BundleImportHost* host);
    ~BundleImport();

    // Reads and checks every item of the manifest; false (an empty tree) for
    // a bundle that cannot be opened or has no readable manifest, and, after
    // a warning naming the bound, for one that lists more items, holds more
    // JSON or would unpack to more than one import takes (Refused).
    bool ParseBundleManifest(const Progress& progress = {});
    // Whether the last ParseBundleManifest refused the bundle with a warning:
    // there is nothing to show.
    bool Refused() const { return refused; }
    // Imports every checked item in depth-first order. Nothing is written
    // when the checked entries are too large for the target (the answer
    // is then false, after a warning); failed items end in one warning.
    bool ImportSelected(const Progress& progress = {});
    void ImportItem(ZipAction* item);

    ZipActionModel& Model() { return model; }
    ZipReader& Reader() { return *reader; }
    BundleEntryChecks& Checks() { return *checks; }
    const QJsonObject& VendorInfo() const { return vendorInfo; }
    bool DevicesChanged() const { return devicesChanged; }
    // The names of the items whose writes failed in the last import.
    const QStringList& FailedItems() const { return failedItems; }

    const bool devicesOnly;
    const bool leaveDevicesUnchecked;
    // Runs before each message of the open or the import: a progress that
    // could show over the message box, modal to the same window, would take
    // the input the box waits for. The caller's progress goes first.
    std::function<void()> beforeMessage;

    // What one import may take. A few kilobytes of zip can list thousands of
    // items or claim gigabytes; the bundles an export makes list some tens
    // of items (settings, hotkeys, presets, devices, libraries) and their
    // JSON entries are kilobytes each, a device with its icon and correction
    // table some hundred.
    static constexpr int RecordLimit = 1000;
    // One settings, presets or device entry is read whole, at most this large.
    static constexpr quint64 JsonEntryLimit = 1ull << 20;
    // What all items together may read of their JSON entries, each item
    // counted on its own: it bounds what the checks keep and what an import
    // brings into the preferences.
    static constexpr quint64 JsonReadBudget = 64ull << 20;
    // The entries of all items, each item counted on its own, may unpack to
    // at most this many bytes in all.
    static constexpr quint64 ImportBudget = 2ull << 30;
    // One art library may be this large.
    static constexpr quint64 ArtLibraryLimit = 4ull << 30;

private:
    void Warn(const QString& title, const QString& text);
    // Empty when the items may be checked; else why not. Told by the
    // directory alone, before any entry is read.
    QString CheckBounds(const QList<ZipAction*>& items, int records);
    // Empty when the import may write; else why not.
    QString CheckSizes();
    void ImportSettings(ZipAction* item);
    void ImportHotkeys(ZipAction* item);
    void ImportPresets(ZipAction* item);
    void ImportDevice(ZipAction* item);
    void ImportArtLibrary(ZipAction* item);
    void ImportToolLibrary(ZipAction* item);
    void ImportOperationLibrary(ZipAction* item);
    void Failed(ZipAction* item);

    BundleImportHost* host;
    std::unique_ptr<ZipReader> reader;
    ZipActionModel model;
    QJsonObject vendorInfo;
    std::unique_ptr<BundleEntryChecks> checks;
    bool refused = false;
    bool devicesChanged = false;
    QStringList failedItems;
    // The settings entries applied in this import: records naming one entry
    // apply it once.
    QSet<QString> settingsImported;
};
