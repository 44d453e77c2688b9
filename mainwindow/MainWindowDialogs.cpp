// Commands whose whole work is to open one dialog, or to switch a mode (the
// design ones are the design commands'). The dialogs belong to other parts of
// the program and come through the dialog factory; an entry whose dialog is
// not registered stays disabled.

#include "core/StartupTables.h"
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/SettingsPaths.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/FileDialogs.h"
#include "mainwindow/ActionEnablingRules.h"

#include <QAction>

namespace {

// Ties an action, by its object name, to the dialog it needs, by its factory name. Both point at
// constant strings, so the table owns nothing.
struct DialogAction
{
    const char* action;
    const char* dialog;
};

// One dialog may serve several actions, as BundleExport does for the plain and the vendor export;
// each action still needs its own row. A row only governs availability, while the slots below
// decide how the dialog is opened.
const DialogAction dialogActions[] = {
    { "actionAlignment_Tools", DialogNames::AlignTools },
    { "actionBoolean_Tools", DialogNames::BooleanAssistant },
    { "actionClose_selected_shapes_with_tolerance", DialogNames::CloseShapes },
    { "actionOptimize_selected_shapes", DialogNames::OptimizeShapes },
    { "actionUndo_History", DialogNames::UndoHistory },
    { "action_ShowNotes", DialogNames::ProjectNotes },
    { "actionExport_Bundle", DialogNames::BundleExport },
    { "actionExport_Vendor_Bundle", DialogNames::BundleExport },
    { "actionImport_Bundle", DialogNames::BundleImport },
    { "actEditVendorBundle", DialogNames::VendorBundleEdit },
    { "actionTest_QNumEntry", DialogNames::NumericEntry },
    { "actionEdit_Hotkeys", DialogNames::HotkeyEditor },
    { "actionHelp_and_Notes", DialogNames::HelpAndNotes },
    { "actionAbout_Kestrix", DialogNames::HelpAndNotes },
    { "actionEnd_User_License_Agreement", DialogNames::LicenceAgreement },
    { "actionReport_a_Bug", DialogNames::ReportProblem },
    { "actionView_Usage_Data", DialogNames::UsageDataViewer },
    // The shape dialogs. Offset stays available for its Ctrl form, and the
    // arrays for Edit Array, which they run on an array selection.
    { "actionCreate_BarCode", DialogNames::BarCodeEditor },
    { "actionEdit_BarCode", DialogNames::BarCodeEditor },
    { "actInsertBraille", DialogNames::BrailleEditor },
    { "actEditBraille", DialogNames::BrailleEditor },
    { "actionEdit_Text", DialogNames::TextEditor },
    { "actionCopy_Along_Path", DialogNames::CopyAlongPath },
    { "actionResize_Slots", DialogNames::SlotResizer },
    { "actionSelect_Circles", DialogNames::CircleSelector },
    { "actionTrace_Image", DialogNames::TraceImage },
    { "actManageWebTools", DialogNames::WebToolsManage },
};

DialogFactory& Dialogs()
{
    return DialogFactory::instance();
}

} // namespace

// Matches the actions to the dialogs registered at this moment. It can run again whenever
// registrations change, because each action remembers in a property whether its dialog was missing
// last time.
void MainWindow::UpdateDialogActions()
{
    bool becameAvailable = false;
    const auto mark = [&](const char* name, bool missing) {
        auto* action = findChild<QAction*>(QLatin1String(name));
        // A name that the window has no action for is passed over without a message.
        if (!action) return;
        // The old mark must be read before it is overwritten. On the first run the property is
        // unset and reads as false.
        const bool wasMissing = action->property(DialogMissingProperty).toBool();
        action->setProperty(DialogMissingProperty, missing);
        if (missing) {
            action->setEnabled(false);
        } else if (wasMissing) {
            // Only the change from missing to present enables an action. Say the dialog is absent
            // on the first run: the action is marked and greyed. On the second it is registered,
            // so the action is enabled. On the third nothing changed, so an action greyed by the
            // rules in the meantime stays grey.
            action->setEnabled(true);
            becameAvailable = true;
        }
    };
    for (const DialogAction& entry : dialogActions)
        mark(entry.action, !Dialogs().has(QLatin1String(entry.dialog)));
    // The external nest round trip is a service of its own, installed later.
    mark("actionSVGNest", !webTools.runSvgNest);
    // The rules decide again over the entries that came back.
    if (becameAvailable && !initialising && !ControlMode()) {
        // The enabling above ignores document and selection, so the rules are run over it. While
        // the window initialises or is in control mode this is left out. The selection rules come
        // second and so decide for an action that both sets cover.
        EnableDocumentActions(m_project != nullptr);
        UpdateSelectionActions();
    }
}

// The name follows Qt's pattern of object name plus signal name, by which slots are connected at
// run time. Renaming the action or the slot alone still compiles but breaks the connection.
void MainWindow::on_actionAlignment_Tools_triggered()
{
    design->on_actionAlignment_Tools_triggered();
}

void MainWindow::on_actionBoolean_Tools_triggered()
{
    design->on_actionBoolean_Tools_triggered();
}

void MainWindow::on_actionClose_selected_shapes_with_tolerance_triggered()
{
    design->on_actionClose_selected_shapes_with_tolerance_triggered();
}

void MainWindow::on_actionOptimize_selected_shapes_triggered()
{
    design->on_actionOptimize_selected_shapes_triggered();
}

void MainWindow::on_actionReduce_Curves_and_Lines_triggered()
{
    design->on_actionReduce_Curves_and_Lines_triggered();
}

void MainWindow::on_actionPrint_and_Cut_triggered()
{
    on_actionPnCWizard_triggered();
    // Runs after the wizard call, so the indicators are brought up to date with the mode as that
    // call left it.
    UpdateModeIndicators();
}

void MainWindow::on_actionTest_QNumEntry_triggered()
{
    // Opened without a parent, unlike the dialogs around it. The cast gives the argument the type
    // QWidget*, where a bare nullptr would have a type of its own.
    Dialogs().exec(QLatin1String(DialogNames::NumericEntry), static_cast<QWidget*>(nullptr));
}

void MainWindow::on_actionUndo_History_triggered()
{
    Dialogs().exec(QLatin1String(DialogNames::UndoHistory), this);
}

void MainWindow::on_action_ShowNotes_triggered()
{
    Dialogs().exec(QLatin1String(DialogNames::ProjectNotes), this);
}

void MainWindow::on_actionExport_Bundle_triggered()
{
    // The last argument is what tells the plain export from the vendor export; both open the same
    // dialog.
    Dialogs().exec(QLatin1String(DialogNames::BundleExport), this, false);
}

void MainWindow::on_actionExport_Vendor_Bundle_triggered()
{
    // The closing step runs only when the export dialog was accepted; cancelling ends the command
    // here.
    if (Dialogs().exec(QLatin1String(DialogNames::BundleExport), this, true) == QDialog::Accepted)
        Dialogs().run(QLatin1String(DialogNames::VendorExportDone), this);
}

void MainWindow::on_actionImport_Bundle_triggered()
{
    // Checked before the file dialog, so that the user is not asked to choose a file that nothing
    // could then import.
    if (!Dialogs().has(QLatin1String(DialogNames::BundleImport))) return;
    // The placeholders are filled in order, which gives the product's name followed by "Bundle
    // (*.qnzip *.qnvendor)".
    const QString filter
        = tr("%1 Bundle (*.%2 *.%3)").arg(ProductName, QStringLiteral("qnzip"), QStringLiteral("qnvendor"));
    const QStringList paths
        = RunExternalFileDialogSimple(this, tr("Import Bundle"), filter, GetDocumentsDir(), OpenFile);
    // A cancelled choice may arrive as an empty list or as a list holding an empty path, and both
    // end the command. Only the first path is imported.
    if (paths.isEmpty() || paths.first().isEmpty()) return;
    Dialogs().run(QLatin1String(DialogNames::BundleImport), this, paths.first());
}

void MainWindow::EditVendorBundle()
{
    Dialogs().run(QLatin1String(DialogNames::VendorBundleEdit), this);
}
