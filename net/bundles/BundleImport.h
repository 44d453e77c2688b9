#pragma once

#include "net/bundles/ZipActionModel.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class BundleImportHost;
class ZipAction;
class ZipReader;

// The check of one item against this installation: its status ("done",
// "merge", "clone", "error"), with what the import will write stored in its
// properties.
QString CheckBundleItem(
    ZipReader& reader, ZipActionModel& model, QVariantMap& properties, const QJsonObject& vendorInfo);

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
    // a bundle that cannot be opened or has no readable manifest.
    bool ParseBundleManifest(const Progress& progress = {});
    // Imports every checked item in depth-first order. Nothing is written
    // when the checked entries are too large for the target (the answer
    // is then false, after a warning); failed items end in one warning.
    bool ImportSelected(const Progress& progress = {});
    void ImportItem(ZipAction* item);

    ZipActionModel& Model() { return model; }
    ZipReader& Reader() { return *reader; }
    const QJsonObject& VendorInfo() const { return vendorInfo; }
    bool DevicesChanged() const { return devicesChanged; }
    // The names of the items whose writes failed in the last import.
    const QStringList& FailedItems() const { return failedItems; }

    const bool devicesOnly;
    const bool leaveDevicesUnchecked;

    // Checked entries may unpack to at most this many bytes in all: a few
    // kilobytes of zip can claim gigabytes.
    static constexpr quint64 ImportBudget = 2ull << 30;
    // One art library may be this large.
    static constexpr quint64 ArtLibraryLimit = 4ull << 30;

private:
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
    bool devicesChanged = false;
    QStringList failedItems;
};
