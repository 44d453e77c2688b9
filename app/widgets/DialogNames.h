#pragma once

// The names the dialogs of the main window's commands are registered under
// in the dialog factory, with the inputs their makers take after the parent.
// A runner shows its dialog itself.
namespace DialogNames {

inline constexpr const char AlignTools[] = "AlignToolsHelper";
inline constexpr const char BooleanAssistant[] = "BooleanHelper";
inline constexpr const char CloseShapes[] = "CloseShapesWidget";
inline constexpr const char OptimizeShapes[] = "OptimizeShapesDialog";
inline constexpr const char UndoHistory[] = "UndoHistoryDialog";
inline constexpr const char ProjectNotes[] = "NotesDialog";
// Input: bool vendor (a vendor bundle rather than a settings bundle).
inline constexpr const char BundleExport[] = "BundleExportDialog";
// Runner; input: QString path of the bundle file.
inline constexpr const char BundleImport[] = "RunBundleImportDialog";
// Runners of the device list: the bundle import restricted to device items;
// inputs: QString path, QStringList item actions, bool check conflicting
// devices. The bundle export of one device; input: UserDeviceDef device.
inline constexpr const char DeviceBundleImport[] = "RunDeviceBundleImport";
inline constexpr const char DeviceBundleExport[] = "ExportDeviceBundle";
// Runner; enters the vendor bundle edit mode over the given window.
inline constexpr const char VendorBundleEdit[] = "EnterVendorEditMode";
// Runner; after an accepted vendor bundle export.
inline constexpr const char VendorExportDone[] = "OfferExitAfterVendorExport";
inline constexpr const char NumericEntry[] = "NumericEntryDialog";
inline constexpr const char HotkeyEditor[] = "HotKeyEditor";
// The help window on its usage notes.
inline constexpr const char HelpAndNotes[] = "HelpDialog";

} // namespace DialogNames
