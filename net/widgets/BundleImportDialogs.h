#pragma once

class BundleImportHost;
class QWidget;

// Registers the bundle import, the device list's bundle import, vendor
// bundle edit mode and the offer after a vendor export with the dialog
// factory. The host (the main window) outlives every dialog.
void RegisterBundleImportDialogs(BundleImportHost* host);
BundleImportHost* RegisteredBundleHost();
// A host going away forgets itself, so no entry reaches a destroyed window.
void ForgetBundleHost(BundleImportHost* host);

// Start-up of an edit instance over the window: the import of the bundle
// (once), then the overlay and the lock-down.
void StartVendorEditMode(QWidget* window);
// The overlay's commands.
void EditVendorInfoOfBundle(QWidget* window);
void SaveVendorBundleFromWindow(QWidget* window);
