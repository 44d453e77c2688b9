#pragma once

// Registers the bundle export dialogs with the dialog factory: the settings
// and vendor bundle export of the main window and the device list's export
// of one device.
void RegisterBundleDialogs();
