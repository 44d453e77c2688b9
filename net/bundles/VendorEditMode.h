#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

class BundleImportHost;

// Vendor bundle edit mode: the program runs on an edit folder of its own,
// holding "vendor-edit.json", into which the bundle is imported once; saving
// writes the folder's content back over the bundle. Every step that changes
// folders restarts the program through the host.

// The per-user configuration folder + "/vendor-edit", whatever settings
// folder is in use.
QString VendorEditFolder();
// Whether a live process holds the edit folder's lock.
bool VendorEditLockedElsewhere();
// The settings folder's state file; empty when unreadable.
QJsonObject ReadVendorEditState();
QString VendorEditBundlePath();

// "Edit Vendor Bundle...": asks for the bundle, prepares the edit folder
// and restarts on it.
void EnterVendorEditMode(BundleImportHost& host);
// Start-up of an edit instance: takes the lock and, the first time, imports
// the bundle. False after the mode was left because no device of the
// bundle can be used here.
bool PrepareVendorEditInstance(BundleImportHost& host);
// Writes the edited content over the bundle and restarts on the user's own
// folder. exportTo writes a vendor bundle of the settings folder to the path.
void SaveVendorBundleAndExit(
    BundleImportHost& host, const std::function<void(const QString& path)>& exportTo);
void ExitVendorEditMode(BundleImportHost& host, bool ask);
void OfferExitAfterVendorExport(BundleImportHost& host);
// Start-up outside the mode: an edit folder no live instance holds goes;
// one whose bundle had been imported (edits not saved) is kept as the one
// backup beside it.
void RemoveStaleVendorEditFolder();
QString VendorEditBackupFolder();

// Whether the file is a vendor bundle of exactly its manifest's items plus
// the manifest and the vendor information.
bool IsCompleteVendorBundle(const QString& path);
