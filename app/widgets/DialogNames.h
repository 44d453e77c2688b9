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
// Runner; enters the vendor bundle edit mode over the given window.
inline constexpr const char VendorBundleEdit[] = "EnterVendorEditMode";
// Runner; after an accepted vendor bundle export.
inline constexpr const char VendorExportDone[] = "OfferExitAfterVendorExport";
inline constexpr const char NumericEntry[] = "NumericEntryDialog";
inline constexpr const char HotkeyEditor[] = "HotKeyEditor";
// The help window on its usage notes.
inline constexpr const char HelpAndNotes[] = "HelpDialog";
// Inputs: QList<Shape*> shapes, BitmapRenderSettings* settings. Edits the
// render mode and resolution in place, previewing the rendering; accepted
// when the shapes are to be converted.
inline constexpr const char ConvertToBitmap[] = "ConvertToBitmapDialog";
// Inputs: QString title, QString label, QString proposed name, int maximum
// length, bool option checked, bool option enabled, QString* entered. The
// name prompt; on acceptance it writes the text entered to *entered.
inline constexpr const char TargetFilename[] = "GetTargetFilenameDialog";

} // namespace DialogNames
