// The commands that edit shapes through dialogs of their own: the results of
// the bar code, Braille and text dialogs, offset, circular and grid arrays,
// copy along path, slot resizing and bitmap tracing. Most dialogs are tool
// dialogs: while one is open the auto-save check pauses and the design view
// only pans; the close callback turns the dialog's result into undo steps.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ShapeToolDialogs.h"
#include "editor/ToolMode.h"
#include "editor/UITool.h"
#include "editor/shapetools/SlotResizerTool.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/commands/ArraySelection.h"
#include "mainwindow/commands/ShapeDialogCommands.h"
#include "project/Project.h"
#include "shapes/ArrayShape.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/BrailleShape.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoEditArray.h"
#include "undo/UndoGroupShapes.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/text/UndoChangeBrailleSettings.h"
#include "undo/text/UndoEditTextShape.h"

#include <QGuiApplication>

namespace {

DialogFactory& Dialogs()
{
    return DialogFactory::instance();
}

UndoManager& History()
{
    return UndoManager::Instance();
}

// Gives null both for a null dialog and for one that does not implement the interface, so callers
// need only test the returned pointer.
template<typename Interface> Interface* As(QDialog* dialog)
{
    return dynamic_cast<Interface*>(dialog);
}

// An array gets back the settings it had; an assignment of parameters always
// turns the copy callback on, so the edited array's own choice is put back.
void RestoreArrayParameters(ArrayShape& array, const ArrayParams& opening)
{
    array.Params = opening;
    // Has to follow the assignment above, which would otherwise overwrite the flag again.
    array.Params.UseCopyCallback = opening.UseCopyCallback;
}

// The creation the placing tool recorded goes, and cannot come back.
void UndoCreation()
{
    History().Undo();
    History().ClearRedo();
    sendLaserEvent(LE_UNDO_APPLIED);
}

} // namespace

void MainWindow::SetupShapeDialogCommands()
{
    connect(fullNestAction, &QAction::triggered, this, &MainWindow::onFullNestTriggered);
}

// ---- Tool dialogs.

void MainWindow::OpenShapeToolDialog(
    QDialog* dialog, int toolMode, const QList<QWidget*>& allowed, void (MainWindow::*closed)(int))
{
    // Without a dialog nothing has been touched yet: the open tool, the timer and the tool mode
    // stay as they are.
    if (!dialog) return;
    // Must come before the lines below. The open tool's close callback can put back its tool mode,
    // restart the auto-save timer and clear shapeToolDialog; run later, it would undo the set-up
    // made here, and savedToolMode would hold the old tool's mode instead of the user's.
    CloseOpenModelessTool();
    StopAutoSaveTimer();
    // Read before SetToolMode changes it; EndShapeToolDialog goes back to this mode.
    savedToolMode = currentToolMode;
    SetToolMode(toolMode);
    ui->ewEdit->SetDialogOpen(true);
    shapeToolDialog = dialog;
    // These dialogs work on the selection, not on one shape, so no callback may find the shape of
    // an earlier editor here.
    shapeToolShape = nullptr;
    OpenModelessTool(dialog, allowed, [this, closed](int result) { (this->*closed)(result); });
}

void MainWindow::CloseOpenModelessTool()
{
    // One tool at a time: the open one restores what it changed first.
    modeless.CloseOpen();
}

// Reverses OpenShapeToolDialog. It clears shapeToolDialog and shapeToolShape, so a close callback
// has to copy both into locals before calling it. Pass false when the timer was never stopped, as
// for the text dialog, or when the caller restarts it later itself, as the grid array does.
void MainWindow::EndShapeToolDialog(bool restartTimer)
{
    SetToolMode(savedToolMode);
    ui->ewEdit->SetDialogOpen(false);
    shapeToolDialog = nullptr;
    shapeToolShape = nullptr;
    if (restartTimer) StartAutoSaveTimer();
}

// A shape's editor dialog, modeless beside the view; `closed` reads it.
void MainWindow::OpenShapeEditorDialog(
    std::unique_ptr<QDialog> made, Shape* shape, void (MainWindow::*closed)(int))
{
    // Unlike OpenShapeToolDialog, this leaves the tool mode, the view's dialog flag and the
    // auto-save timer alone. Its callbacks therefore just clear the two members and must not call
    // EndShapeToolDialog, which would switch to a savedToolMode that was not set for them.
    if (!made) return;
    CloseOpenModelessTool();
    QDialog* dialog = made.release();
    // Set only after the previous tool has closed, because that tool's callback resets these same
    // two members.
    shapeToolDialog = dialog;
    shapeToolShape = shape;
    OpenModelessTool(dialog, { centralWidget() }, [this, closed](int result) { (this->*closed)(result); });
}

// ---- Bar code.

void MainWindow::OpenBarCodeEditor(BarCodeShape* shape)
{
    if (!shape) return;
    std::unique_ptr<QDialog> made = Dialogs().make(QLatin1String(DialogNames::BarCodeEditor), this, shape);
    // This callback is for a shape that has just been placed: cancelling takes the creation back.
    // A bar code that already existed goes through EditBarCode_closed instead.
    OpenShapeEditorDialog(std::move(made), shape, &MainWindow::CreateBarCode_CallBack);
}

void MainWindow::CreateBarCode_CallBack(int result)
{
    auto* shape = static_cast<BarCodeShape*>(shapeToolShape);
    auto* dialog = As<BarCodeToolDialog>(shapeToolDialog);
    // Cleared before any of the early returns, so that no path leaves a pointer to a closed dialog
    // or to a shape that UndoCreation removes.
    shapeToolDialog = nullptr;
    shapeToolShape = nullptr;
    if (!shape) return;
    // A dialog that lacks the expected interface counts as cancelled, since there are no values to
    // read from it.
    if (result != QDialog::Accepted || !dialog) {
        UndoCreation();
        return;
    }
    // The creation step holds the shape itself: the dialog's values become
    // part of it without a step of their own.
    const BarCodeDialogValues values = dialog->Values();
    shape->Content = values.content;
    shape->SettingsChanged();
    shape->VariableMode = values.variableMode;
    shape->SettingsChanged();
    shape->VariableOffset = values.variableOffset;
    shape->SettingsChanged();
    shape->SetSettings(values.settings);
    shape->SettingsChanged();
    sendLaserEvent(LE_REDRAW);
}

void MainWindow::on_actionEdit_BarCode_triggered()
{
    // The edit needs exactly one selected shape; the type test is what makes the static_cast below
    // valid.
    if (selection.shapes.size() != 1 || selection.shapes.first()->GetType() != ShapeType::BarCode) return;
    auto* shape = static_cast<BarCodeShape*>(selection.shapes.first());
    std::unique_ptr<QDialog> made = Dialogs().make(QLatin1String(DialogNames::BarCodeEditor), this, shape);
    auto* editor = As<BarCodeToolDialog>(made.get());
    // Returning here deletes the dialog through its unique_ptr and leaves a tool that is already
    // open undisturbed.
    if (!editor) return;
    // An open editor's close resets barCodeEdit: it closes first.
    CloseOpenModelessTool();
    // The editor has put the shape back by the time it reports: what it
    // reports differs from the shape exactly when the user changed something.
    barCodeEdit = [editor, shape] {
        // Runs when called, not when the dialog opens, so it reads the values as they stand at
        // that moment. It holds plain pointers to the dialog and the shape and may be called only
        // while both exist; EditBarCode_closed drops it for that reason.
        const BarCodeDialogValues v = editor->Values();
        BarCodeEdit edit;
        edit.shape = shape;
        // One differing field is enough: with the content and settings equal, an offset going from
        // 0 to 1 sets changed. A value altered and then set back leaves it false.
        edit.changed = v.content != shape->Content || v.variableMode != shape->VariableMode
            || v.variableOffset != shape->VariableOffset || !(v.settings == shape->GetSettings());
        edit.content = v.content;
        edit.evaluationType = v.variableMode;
        edit.variableOffset = v.variableOffset;
        edit.settings = v.settings;
        return edit;
    };
    OpenShapeEditorDialog(std::move(made), shape, &MainWindow::EditBarCode_closed);
}

void MainWindow::EditBarCode_closed(int result)
{
    // The dialog's values come through barCodeEdit, which has its own pointers, so these two
    // members can be cleared first.
    shapeToolDialog = nullptr;
    shapeToolShape = nullptr;
    EditBarCode_CallBack(result);
    // Reset only after EditBarCode_CallBack, which can still use it to read the dialog.
    barCodeEdit = nullptr;
}

// ---- Braille.

void MainWindow::InsertBraille()
{
    // Only switches the tool; no shape and no dialog exist yet. OpenBrailleEditor needs a shape to
    // work on.
    SetToolMode(ToolMode_Braille);
}

void MainWindow::on_actInsertBraille_triggered()
{
    InsertBraille();
}

void MainWindow::on_actEditBraille_triggered()
{
    EditBraille();
}

void MainWindow::OpenBrailleEditor(BrailleShape* shape)
{
    if (!shape) return;
    std::unique_ptr<QDialog> made = Dialogs().make(QLatin1String(DialogNames::BrailleEditor), this, shape);
    // The shape is new here, so this callback takes its creation back on cancel; EditBraille uses
    // a different one that leaves the shape in place.
    OpenShapeEditorDialog(std::move(made), shape, &MainWindow::InsertBraille_CallBack);
}

void MainWindow::InsertBraille_CallBack(int result)
{
    auto* shape = static_cast<BrailleShape*>(shapeToolShape);
    auto* dialog = As<BrailleToolDialog>(shapeToolDialog);
    shapeToolDialog = nullptr;
    shapeToolShape = nullptr;
    if (!shape) return;
    // The default settings only keep this line valid without a dialog; the test below then undoes
    // the creation, so they never reach the shape.
    const BrailleSettings values = dialog ? dialog->Values() : BrailleSettings {};
    // Nothing but blanks makes no Braille: as if cancelled.
    if (result != QDialog::Accepted || !dialog || values.text.trimmed().isEmpty()) {
        UndoCreation();
        return;
    }
    // The values go straight into the shape without a step of their own, as for a new bar code;
    // one undo removes the shape together with its settings.
    shape->ApplySettings(values);
    shape->SettingsChanged();
    sendLaserEvent(LE_SHAPES_EDITED);
}

void MainWindow::EditBraille()
{
    if (selection.shapes.size() != 1 || selection.shapes.first()->GetType() != ShapeType::Braille) return;
    auto* shape = static_cast<BrailleShape*>(selection.shapes.first());
    std::unique_ptr<QDialog> made = Dialogs().make(QLatin1String(DialogNames::BrailleEditor), this, shape);
    OpenShapeEditorDialog(std::move(made), shape, &MainWindow::EditBraille_CallBack);
}

void MainWindow::EditBraille_CallBack(int result)
{
    auto* shape = static_cast<BrailleShape*>(shapeToolShape);
    auto* dialog = As<BrailleToolDialog>(shapeToolDialog);
    shapeToolDialog = nullptr;
    shapeToolShape = nullptr;
    // The shape was there before the dialog, so cancelling must not call UndoCreation: that would
    // take back whatever step happens to be last.
    if (result != QDialog::Accepted || !shape || !dialog) return;
    const BrailleSettings values = dialog->Values();
    // Accepting without a change adds nothing to the undo history.
    if (values == shape->GetSettings()) return;
    // The new settings are handed to the step and not written to the shape here, so the shape
    // still has its old ones when the step is made.
    History().Push(new UndoChangeBrailleSettings(shape, values));
    sendLaserEvent(LE_SHAPES_EDITED);
}

// ---- Text.

void MainWindow::on_actionEdit_Text_triggered()
{
    ShowEditTextDialog();
}

void MainWindow::ShowEditTextDialog()
{
    // Only the first selected shape counts; further shapes do not prevent the edit, unlike for bar
    // codes and Braille.
    if (selection.shapes.isEmpty() || selection.shapes.first()->GetType() != ShapeType::Text) return;
    auto* text = static_cast<TextShape*>(selection.shapes.first());
    std::unique_ptr<QDialog> made = Dialogs().make(QLatin1String(DialogNames::TextEditor), this, text);
    if (!made) return;
    // The text dialog leaves the auto-save check running.
    QDialog* dialog = made.release();
    // Comes before the mode is saved, for the same reason as in OpenShapeToolDialog: the closing
    // tool may change currentToolMode.
    CloseOpenModelessTool();
    savedToolMode = currentToolMode;
    SetToolMode(ToolMode_ViewDrag);
    ui->ewEdit->SetDialogOpen(true);
    shapeToolDialog = dialog;
    shapeToolShape = text;
    OpenModelessTool(dialog, { centralWidget() }, [this](int result) { Edit_Text_closed_callback(result); });
}

void MainWindow::Edit_Text_closed_callback(int result)
{
    // Both members are read before EndShapeToolDialog clears them.
    auto* text = static_cast<TextShape*>(shapeToolShape);
    auto* dialog = As<TextEditToolDialog>(shapeToolDialog);
    EndShapeToolDialog(false);
    if (text && dialog) {
        // While the dialog is open the edits are made in the shape itself, so on closing the shape
        // holds the new state and this reference the old one. Each branch below puts the old state
        // back before it goes on.
        const TextShape& previous = dialog->PreviousState();
        // Text of nothing but blanks counts as empty too.
        if (result == QDialog::Accepted && text->Text.trimmed().isEmpty()) {
            // An emptied text goes, in one step that brings it back as it was.
            *text = previous;
            text->InvalidateAll();
            History().Push(new UndoDeleteShapes(text));
        } else if (result == QDialog::Accepted) {
            // The edited state has to be copied out before the shape is reset, or the edit would
            // be lost. With "A" changed to "AB", edited holds "AB" and the shape is back at "A"
            // when the step is made, so the step has both states. The copy is handed over to the
            // step and is not deleted here.
            auto* edited = new TextShape;
            *edited = *text;
            *text = previous;
            text->InvalidateAll();
            History().Push(new UndoEditTextShape(text, edited));
        } else {
            *text = previous;
            text->InvalidateAll();
            // No step is recorded on cancel, so the events are sent by hand to make the rest of
            // the program follow the restored text.
            sendLaserEvent(LE_SELECTION_CHANGED);
            sendLaserEvent(LE_PROJECT_MODIFIED);
            sendLaserEvent(LE_REDRAW);
        }
    }
    // Runs after every outcome, even when there was no shape or dialog to read; the hook may be
    // unset.
    if (refreshTextOptions) refreshTextOptions();
}

// ---- Offset.

void MainWindow::on_actionOffset_triggered()
{
    // The hook, when set, supplies the modifiers; otherwise the keyboard is asked for its state
    // right now, which does not depend on the last event received.
    const Qt::KeyboardModifiers modifiers
        = arrangeModifiers ? arrangeModifiers() : QGuiApplication::queryKeyboardModifiers();
    if (modifiers & Qt::ControlModifier) {
        // With Ctrl held the dialog is skipped and the offset uses the settings stored in the
        // preferences.
        FinalizeOffset();
        return;
    }
    std::unique_ptr<QDialog> made = Dialogs().make(QLatin1String(DialogNames::Offset), this);
    if (!made) return;
    OpenShapeToolDialog(made.release(), 18, { centralWidget() }, &MainWindow::actionOffset_closed);
}

void MainWindow::actionOffset_closed(int result)
{
    auto* dialog = As<OffsetToolDialog>(shapeToolDialog);
    if (result == QDialog::Accepted && dialog) {
        OffsetSettings settings;
        // Assigns only the base part, the values the dialog knows; the other members of
        // OffsetSettings keep their defaults.
        static_cast<OffsetDialogValues&>(settings) = dialog->Values();
        // Must precede FinalizeOffset, which takes no settings from here but reads them back from
        // the preferences.
        settings.StoreTo(*m_preferences);
        sendLaserEvent(LE_SAVE_PREFS);
        FinalizeOffset();
    }
    // Last, so that auto-save resumes only once the offset has been made.
    EndShapeToolDialog(true);
}

void MainWindow::FinalizeOffset()
{
    // A false result means there is nothing to show, and the selection display is left as it is.
    if (OffsetShapes(
            selection.shapes, OffsetSettings::FromPreferences(*m_preferences), theApp.GetCurrentCutSetting()))
        RefreshSelectionUi();
}

// ---- Arrays.

void MainWindow::OpenArrayToolDialog(const char* name, void (MainWindow::*closed)(int))
{
    // A selection that is one array edits that array instead.
    if (ClassifyArraySelection(selection.shapes).oneArray) {
        on_actionEdit_Array_triggered();
        return;
    }
    // The dialog gets its own copy of the list, so a later change of the selection does not alter
    // the shapes it works on.
    std::unique_ptr<QDialog> made
        = Dialogs().make(QLatin1String(name), this, QList<Shape*>(selection.shapes));
    if (!made) return;
    // The bottom dock stays usable beside an array dialog, while the offset and slot dialogs allow
    // the central widget only.
    OpenShapeToolDialog(made.release(), 18, { centralWidget(), ui->dwBottom }, closed);
}

void MainWindow::on_actionCircularArray_triggered()
{
    OpenArrayToolDialog(DialogNames::CircularArray, &MainWindow::actionCircularArray_closed);
}

void MainWindow::actionCircularArray_closed(int result)
{
    auto* dialog = As<RadialArrayToolDialog>(shapeToolDialog);
    // Called before the early return so that a cancelled dialog also restores the mode and the
    // timer. The local pointer is still used afterwards; only the member is cleared.
    EndShapeToolDialog(true);
    // A cancelled dialog has taken its preview copies out already.
    if (!dialog || result != QDialog::Accepted) return;
    const Preferences& prefs = *m_preferences;
    // The centre, select and group choices are read from the preferences, not from the dialog.
    RecordCircularArray(dialog->Copies(), dialog->OriginalSelection(), prefs.RadialArray_UseLastAsCenter,
        prefs.RadialArray_SelectResults, prefs.RadialArray_GroupResults);
    RefreshSelectionUi();
}

void MainWindow::on_actionGrid_Array_triggered()
{
    OpenArrayToolDialog(DialogNames::GridArray, &MainWindow::actionGrid_Array_closed);
}

void MainWindow::actionGrid_Array_closed(int result)
{
    auto* dialog = As<GridArrayToolDialog>(shapeToolDialog);
    // The timer stays stopped while the steps below take preview shapes out of the project and put
    // the results in; the last line of this method starts it again.
    EndShapeToolDialog(false);
    if (dialog) {
        const bool editing = dialog->Editing();
        const bool isVirtual = dialog->Virtual();
        ArrayShape* array = dialog->Array();
        ArrayShape* edited = dialog->EditedArray();
        // A virtual array of 1 column and 1 row repeats nothing, so it is not kept as an array; 2
        // by 1 is. Accepting a single cell while editing dissolves the array, and accepting it for
        // a new array ends in the last branch, like a cancel. Flattened results never count as
        // single.
        const bool single = isVirtual && array && array->Params.Columns == 1 && array->Params.Rows == 1;
        const bool accepted = result == QDialog::Accepted;
        if (accepted && !single) {
            const QString name = editing ? tr("Edit Grid Array") : tr("Create Grid Array");
            // All steps pushed up to EndGroup form one entry, so a single undo takes back the
            // whole array operation.
            History().BeginGroup();
            if (isVirtual && editing && edited) {
                // Copied first, because the next line overwrites the parameters. The step then
                // receives an array in its opening state together with the new values, and can go
                // either way.
                const ArrayParams chosen = edited->Params;
                RestoreArrayParameters(*edited, dialog->OpeningParameters());
                dialog->ReleaseLink();
                History().SetGroupName(name);
                History().Push(new UndoEditArray(edited, chosen));
            } else if (isVirtual && array) {
                // The preview array already sits in the project; it is taken out so that the step
                // starts from a project without it.
                if (m_project) m_project->RemoveShape(array, true);
                dialog->ReleaseLink();
                // Its layout was made under the current mirror settings; a
                // later change of them keeps the copies where they are.
                array->BuiltDirectionX = m_preferences->mirrorX ? 1 : 0;
                array->BuiltDirectionY = m_preferences->mirrorY ? 1 : 0;
                History().SetGroupName(name);
                History().Push(new UndoEditArray(array));
            } else if (!isVirtual) {
                if (editing && edited) {
                    // The array is put back and rebuilt before the delete step is recorded, so
                    // undoing the flattening brings back the array as it was before the dialog.
                    RestoreArrayParameters(*edited, dialog->OpeningParameters());
                    edited->Rebuild(true);
                    dialog->ReleaseLink();
                    History().SetGroupName(tr("Edit and Flatten Grid Array"));
                    History().Push(new UndoDeleteShapes(edited));
                } else {
                    History().SetGroupName(name);
                    if (array) dialog->ReleaseArray();
                }
                // A reference to the dialog's own list, not a copy: clearing it below leaves
                // ClearPreview no entry for shapes that now belong to the result.
                QList<Shape*>& copies = dialog->Copies();
                // Without copies nothing is imported, but the deletion recorded above for a
                // flattened array still stands.
                if (!copies.isEmpty()) {
                    // The copies were shown as a preview inside the project; each leaves it before
                    // the import step takes them over.
                    if (m_project)
                        for (Shape* copy : std::as_const(copies))
                            m_project->RemoveShape(copy, true);
                    const QList<Shape*> sources = dialog->Sources();
                    History().Push(new UndoImportShape(
                        copies, tr("Create Grid Array", "undo name for 'Create grid array'"), false));
                    const Preferences& prefs = *m_preferences;
                    // Grouping alone also selects, so the group step always follows a selection of
                    // the same shapes.
                    if (prefs.GridArray_SelectResults || prefs.GridArray_GroupResults) {
                        // The sources come first: one source and five copies give a list of six
                        // that is selected and, if asked for, grouped.
                        const QList<Shape*> kept = sources + copies;
                        History().Push(new UndoChangeSelection(kept));
                        if (prefs.GridArray_GroupResults) History().Push(new UndoGroupShapes(kept));
                    }
                }
                copies.clear();
            }
            dialog->ClearPreview();
            History().EndGroup();
        } else if (accepted && editing && edited) {
            // Down to one cell: the sources leave the array, which goes.
            RestoreArrayParameters(*edited, dialog->OpeningParameters());
            edited->Rebuild(true);
            // Copied before the step is made, so the list does not change when the array gives its
            // sources up.
            const QList<Shape*> sources = edited->Sources;
            dialog->ReleaseLink();
            History().Push(new UndoEditArray(edited, sources, true));
        } else {
            // Reached on cancel and for a new array of one cell; no undo step is recorded, so
            // everything the preview did has to be reversed here directly.
            dialog->ClearPreview();
            if (editing && edited) {
                // An edited array was changed live: its parameters go back first, then the rebuild
                // lays the copies out from them again.
                RestoreArrayParameters(*edited, dialog->OpeningParameters());
                edited->Rebuild(true);
            }
            dialog->ReleaseArray();
        }
        RefreshSelectionUi();
    }
    // Outside the test for the dialog, so the timer restarts even if there was nothing to read.
    StartAutoSaveTimer();
}

// ---- Copy along path.

void MainWindow::on_actionCopy_Along_Path_triggered()
{
    if (selection.shapes.isEmpty()) return;
    // The order of selection decides the roles: the first shape is copied, the last one is the
    // path and must have one.
    Shape* copied = selection.shapes.first();
    Shape* path = selection.shapes.last();
    if (!path || !path->GetPath()) return;
    std::unique_ptr<QDialog> dialog
        = Dialogs().make(QLatin1String(DialogNames::CopyAlongPath), this, copied, path);
    if (!dialog) return;
    // Stopped only after the last early return, so every stop is matched by the start at the end.
    StopAutoSaveTimer();
    // This dialog is modal and owned by this method; it still exists after runModal returns, which
    // is why its result can be read here.
    if (Dialogs().runModal(*dialog) == QDialog::Accepted) {
        if (auto* result = As<CopyAlongPathToolDialog>(dialog.get())) {
            RecordCopyAlongPath(result->TakeCopies(), copied, result->SelectResults());
            RefreshSelectionUi();
        }
    }
    StartAutoSaveTimer();
}

// ---- Slots.

void MainWindow::on_actionResize_Slots_triggered()
{
    std::unique_ptr<QDialog> made
        = Dialogs().make(QLatin1String(DialogNames::SlotResizer), this, QList<Shape*>(selection.shapes));
    if (!made) return;
    QDialog* dialog = made.release();
    OpenShapeToolDialog(dialog, 31, { centralWidget() }, &MainWindow::actionResize_Slots_closed);
    // The tool previews what the dialog will change.
    auto* resizer = As<SlotResizerToolDialog>(dialog);
    // Works only after OpenShapeToolDialog has switched the mode, because Tool() has to return the
    // slot tool by then; with any other tool the cast gives null and no preview is set.
    if (auto* tool = dynamic_cast<SlotResizerTool*>(ui->ewEdit->Tool()); tool && resizer)
        tool->SetModel(resizer->Preview());
}

void MainWindow::actionResize_Slots_closed(int result)
{
    auto* dialog = As<SlotResizerToolDialog>(shapeToolDialog);
    // The model belongs to the dialog, so the tool must let go of it now. After EndShapeToolDialog
    // has switched the mode, Tool() may return another tool and the cast would miss this one.
    if (auto* tool = dynamic_cast<SlotResizerTool*>(ui->ewEdit->Tool())) tool->SetModel(nullptr);
    EndShapeToolDialog(true);
    if (result == QDialog::Accepted && dialog) {
        // The change is applied after the previous tool mode is back and the preview is detached.
        dialog->Apply();
        RefreshSelectionUi();
    }
}

// ---- Tracing.

void MainWindow::on_actionTrace_Image_triggered()
{
    if (selection.shapes.isEmpty() || selection.shapes.first()->GetType() != ShapeType::Bitmap) return;
    TraceBitmap(static_cast<BitmapShape*>(selection.shapes.first()));
}

void MainWindow::TraceBitmap(BitmapShape* bitmap)
{
    if (!bitmap) return;
    // The processed picture wins when there is one; its size, not that of the source, is then
    // passed on with the traced shapes.
    const QImage& image = bitmap->ProcessedImage.isNull() ? bitmap->SourceImage : bitmap->ProcessedImage;
    // A bitmap without pixels opens no dialog.
    if (image.format() == QImage::Format_Invalid || image.width() <= 0 || image.height() <= 0) return;
    std::unique_ptr<QDialog> dialog = Dialogs().make(QLatin1String(DialogNames::TraceImage), this, bitmap);
    if (!dialog) return;
    // As with copy along path, no return lies between this stop and the start at the end.
    StopAutoSaveTimer();
    dialog->setWindowFlag(Qt::Window);
    if (Dialogs().runModal(*dialog) == QDialog::Accepted) {
        if (auto* result = As<TraceImageToolDialog>(dialog.get())) {
            // The camera's picture belongs to the view and is never deleted.
            const bool deleteBitmap
                = result->DeleteImageAfterTrace() && bitmap != ui->ewEdit->BackgroundCapture();
            // The selection display is refreshed only if RecordTrace reports that it recorded
            // something.
            if (RecordTrace(bitmap, result->TakeTracedShapes(), image.width(), image.height(), deleteBitmap,
                    theApp.GetCurrentCutSetting()))
                RefreshSelectionUi();
        }
    }
    StartAutoSaveTimer();
}
