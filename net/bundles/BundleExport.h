#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class Preferences;
class UserDeviceDef;
class ZipAction;
class ZipActionModel;

// What a settings or vendor bundle export offers and how it is written; the
// export dialog shows the items and asks for the path.
struct BundleExportSources
{
    // The preferences whose devices and libraries are offered; null offers
    // neither the preferences nor any device.
    const Preferences* preferences = nullptr;
    QString settingsDir;
    bool vendor = false;
    // The one device to offer (the device list's export), or all of them.
    const UserDeviceDef* deviceFilter = nullptr;
    // Gives devices without an icon of their own the vendor's, in vendor mode.
    QJsonObject vendorInfo;
};

// Rebuilds the model's tree: groups "Application", "Devices", "Operation
// Libraries", "Tool Libraries", "Art Libraries" (the first and last not in
// vendor mode), checked as the mode asks.
void PopulateBundleItems(ZipActionModel& model, const BundleExportSources& sources);

// The preferences without the keys that belong to this computer or to the
// device list.
QJsonObject ExportedPreferencesJson(const Preferences& preferences);
// Those keys.
const QStringList& BundleLeftOutPreferenceKeys();
// Takes out of a device profile what a bundle never carries: secrets,
// pairings and this computer's export folder.
void StripDeviceForBundle(QJsonObject& form);
// A device as a bundle carries it: its correction file inside, paths reduced
// to file names, no secrets, no companion-service keys; in vendor mode, when
// it has no icon, the vendor's device icon fitted into 64 x 64.
QJsonObject ExportedDeviceForm(const UserDeviceDef& device, bool vendor, const QJsonObject& vendorInfo);

// Copies each link's target check state into "link-checked".
void UpdateLinkStatus(ZipActionModel& model);
// After the item's check changed: the rows linking to its path follow.
void UpdateLinkedItems(ZipActionModel& model, ZipAction* item);
// "All" and "None": every checkable item.
void SetAllChecked(ZipActionModel& model, bool checked);
bool HasCheckedDevice(const ZipActionModel& model);

// Writes the checked items, the vendor information file (when given and
// present) and the manifest to path. On failure no partial archive is left
// at a path that had no file before, and error says what failed. progress
// gets 0..1000.
bool WriteBundle(ZipActionModel& model, const QString& path, const QString& vendorInfoPath,
    const std::function<void(int)>& progress, QString* error);
