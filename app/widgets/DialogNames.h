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
// Inputs: QList<Shape*> shapes, BitmapRenderSettings* settings. Edits the
// render mode and resolution in place, previewing the rendering; accepted
// when the shapes are to be converted.
inline constexpr const char ConvertToBitmap[] = "ConvertToBitmapDialog";
// Inputs: QString title, QString label, QString proposed name, int maximum
// length, bool option checked, bool option enabled, QString* entered. The
// name prompt; on acceptance it writes the text entered to *entered.
inline constexpr const char TargetFilename[] = "GetTargetFilenameDialog";

// The shape dialogs the main window opens as tool dialogs; each also
// implements its interface of editor/ShapeToolDialogs.h.
// Input: BarCodeShape* the new bar code.
inline constexpr const char BarCodeEditor[] = "BarCodeWidget";
// Input: BrailleShape* the new or edited Braille shape.
inline constexpr const char BrailleEditor[] = "BrailleDialog";
// Input: TextShape* the text to edit in place.
inline constexpr const char TextEditor[] = "EditTextDialog";
inline constexpr const char Offset[] = "OffsetDialog";
// Input: QList<Shape*> the selection.
inline constexpr const char CircularArray[] = "RadialArrayDialog";
// Input: QList<Shape*> the selection (creating an array).
inline constexpr const char GridArray[] = "GridArrayDialog";
// Inputs: Shape* the shape to copy, Shape* the path.
inline constexpr const char CopyAlongPath[] = "CopyAlongPathDialog";
// Input: QList<Shape*> the selection.
inline constexpr const char SlotResizer[] = "SlotResizerDialog";
// Input: QList<Shape*> the selection before it opened.
inline constexpr const char CircleSelector[] = "CircleSelector";
// Input: BitmapShape* the bitmap to trace.
inline constexpr const char TraceImage[] = "TraceImageDialog";
// Inputs: QList<Shape*> the selection (the container last), bool mirror x,
// bool mirror y.
inline constexpr const char NestWizard[] = "FullNestWizardDialog";
// Runner; input: QList<Shape*> the selection (parts and target rectangle).
// Checks the selection, asks for the mode and options and runs the nesting.
inline constexpr const char Nesting[] = "NestingDialog";
// Inputs: QJsonObject the user's tools ("UserWebTools"), QJsonObject the
// official tools, QJsonObject* result. On acceptance it writes the user's
// tools by name, and "HiddenOfficialTools" when any are hidden, to *result.
inline constexpr const char WebToolsManage[] = "WebToolsManageDialog";
// The licence agreement; the start-up runs it only when the made dialog's
// bool property "alreadyAccepted" is false, and ends the program when it is
// rejected.
inline constexpr const char LicenceAgreement[] = "EULAViewer";
// Runner; input: QString support report for its "Report..." answer. The
// prompt about unsent crash reports.
inline constexpr const char UnsentCrashReports[] = "ShowUnsentCrashReportsPrompt";

// Runner; inputs: QString support report, bool open on the report page
// (from the crash prompt: no way back to the chooser). "Report a Problem".
inline constexpr const char ReportProblem[] = "ShowReportProblemDialog";
// The usage data collected on this device.
inline constexpr const char UsageDataViewer[] = "UsageDataViewer";

} // namespace DialogNames
