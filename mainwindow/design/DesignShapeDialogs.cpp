// The commands that edit shapes through dialogs of their own.

#include "mainwindow/design/DesignShapeDialogs.h"

#include "app/Preferences.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/WorkArea.h"
#include "editor/ShapeToolDialogs.h"
#include "editor/ToolMode.h"
#include "editor/UITool.h"
#include "editor/shapetools/SlotResizerTool.h"
#include "mainwindow/ShapeCommandRules.h"
#include "mainwindow/commands/ArraySelection.h"
#include "mainwindow/commands/ShapeDialogCommands.h"
#include "mainwindow/design/DesignCommands.h"
#include "project/Project.h"
#include "shapes/ArrayShape.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/text/BrailleShape.h"
#include "shapes/text/TextShape.h"
#include "undo/ShapesOutsideHistory.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChange3DTransform.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoEditArray.h"
#include "undo/UndoGroupShapes.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoUngroupShapes.h"
#include "undo/barcode/UndoChangeBarCodeSettings.h"
#include "undo/text/UndoChangeBrailleSettings.h"
#include "undo/text/UndoEditTextShape.h"

#include <QCoreApplication>
#include <QDebug>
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

// Casts from the dialog to the interface it also implements. The result is null both for a null
// dialog and for one without the interface, so callers need a single test for the two cases.
template<typename Interface> Interface* As(QDialog* dialog)
{
    return dynamic_cast<Interface*>(dialog);
}

// An array gets back the settings it had; an assignment of parameters always
// turns the copy callback on, so the edited array's own choice is put back.
void RestoreArrayParameters(ArrayShape& array, const ArrayParams& opening)
{
    array.Params = opening;
    array.Params.UseCopyCallback = opening.UseCopyCallback;
}

// The creation the placing tool recorded goes, and cannot come back.
void UndoCreation()
{
    // The undo must come first, since it is what puts the creation on the redo side; clearing redo
    // before it would leave the discarded shape within reach of a redo.
    History().Undo();
    History().ClearRedo();
    sendLaserEvent(LE_UNDO_APPLIED);
}

// The shapes' layer and first operation go to the shapes that take them over.
void TakeOverLayerAndOperation(const QList<Shape*>& shapes, Shape* from)
{
    // A source without an operation passes on only its layer.
    CutSetting* operation = from->GetFirstOperation();
    for (Shape* s : shapes) {
        s->SetLayer(from->GetLayer());
        if (operation) AttachShapeToOperation(s, operation);
    }
}

} // namespace

DesignShapeDialogs::DesignShapeDialogs(DesignCommandsHost& host, DesignCommands& design)
    : host(host)
    , design(design)
{
}

DesignShapeDialogs::~DesignShapeDialogs() = default;

// ---- Tool dialogs.

void DesignShapeDialogs::OpenShapeToolDialog(
    QDialog* dialog, int toolMode, bool besideJobPanel, Closed closed)
{
    // A null dialog leaves the current tool, the timer and the tool mode untouched.
    if (!dialog) return;
    // The tool still open has to close before any member is set. Its own close handler restores
    // savedToolMode and clears shapeToolDialog, which would wipe out the values of the new dialog.
    host.closeDesignModelessTool();
    host.stopDesignAutoSave();
    // Read after the close and before the new mode is set, so it holds the mode the user returns
    // to and not the mode of either dialog.
    savedToolMode = host.designToolMode();
    host.setDesignToolMode(toolMode);
    host.setDesignViewDialogOpen(true);
    shapeToolDialog = dialog;
    // These dialogs work on no single shape; clearing the pointer keeps one from an earlier editor
    // from being picked up.
    shapeToolShape = nullptr;
    host.openDesignModelessTool(
        dialog, besideJobPanel, [this, closed](int result) { (this->*closed)(result); });
}

// Undoes what OpenShapeToolDialog or ShowEditTextDialog set up. It clears both pointers, so a
// close handler must copy the ones it needs before calling it. Pass false when the auto-save timer
// was never stopped or when the caller restarts it later.
void DesignShapeDialogs::EndShapeToolDialog(bool restartTimer)
{
    host.setDesignToolMode(savedToolMode);
    host.setDesignViewDialogOpen(false);
    shapeToolDialog = nullptr;
    shapeToolShape = nullptr;
    if (restartTimer) host.startDesignAutoSave();
}

// A shape's editor dialog, modeless beside the view; `closed` reads it.
void DesignShapeDialogs::OpenShapeEditorDialog(std::unique_ptr<QDialog> made, Shape* shape, Closed closed)
{
    if (!made) return;
    // Closed first for the same reason as in OpenShapeToolDialog: the handler of the old editor
    // clears the two members set below. Tool mode and auto-save are left alone here, so the
    // matching close handlers need no EndShapeToolDialog.
    host.closeDesignModelessTool();
    QDialog* dialog = made.release();
    shapeToolDialog = dialog;
    shapeToolShape = shape;
    host.openDesignModelessTool(dialog, false, [this, closed](int result) { (this->*closed)(result); });
}

// ---- Bar code.

void DesignShapeDialogs::OpenBarCodeEditor(BarCodeShape* shape)
{
    if (!shape) return;
    std::unique_ptr<QDialog> made
        = Dialogs().make(QLatin1String(DialogNames::BarCodeEditor), host.designDialogParent(), shape);
    OpenShapeEditorDialog(std::move(made), shape, &DesignShapeDialogs::CreateBarCode_CallBack);
}

// Finishes a bar code that the placing tool has already put on the page. Accepting fills in the
// shape, while cancelling, or a dialog without the expected interface, takes the creation back.
void DesignShapeDialogs::CreateBarCode_CallBack(int result)
{
    // The static_cast holds because OpenBarCodeEditor, which installs this handler, stores a
    // BarCodeShape. Both members are cleared before the first return, so no exit leaves a pointer
    // to a closed dialog.
    auto* shape = static_cast<BarCodeShape*>(shapeToolShape);
    auto* dialog = As<BarCodeToolDialog>(shapeToolDialog);
    shapeToolDialog = nullptr;
    shapeToolShape = nullptr;
    if (!shape) return;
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

void DesignShapeDialogs::on_actionEdit_BarCode_triggered()
{
    // The size is tested first, so first() is never called on an empty selection.
    if (host.designSelection().shapes.size() != 1
        || host.designSelection().shapes.first()->GetType() != ShapeType::BarCode)
        return;
    auto* shape = static_cast<BarCodeShape*>(host.designSelection().shapes.first());
    std::unique_ptr<QDialog> made
        = Dialogs().make(QLatin1String(DialogNames::BarCodeEditor), host.designDialogParent(), shape);
    // The cast happens before the open tool is closed: if no usable editor can be made, the
    // present one stays open. The pointer remains good after the unique_ptr is released, as it
    // refers to the same dialog.
    auto* editor = As<BarCodeToolDialog>(made.get());
    if (!editor) return;
    // An open editor's close resets barCodeEdit: it closes first.
    host.closeDesignModelessTool();
    // The editor has put the shape back by the time it reports: what it
    // reports differs from the shape exactly when the user changed something.
    barCodeEdit = [editor, shape] {
        // The values are read when the function is called at closing time, not when it is set up
        // here. The dialog and the shape must therefore both still exist at that moment.
        const BarCodeDialogValues v = editor->Values();
        BarCodeEdit edit;
        edit.shape = shape;
        edit.changed = v.content != shape->Content || v.variableMode != shape->VariableMode
            || v.variableOffset != shape->VariableOffset || !(v.settings == shape->GetSettings());
        edit.content = v.content;
        edit.evaluationType = v.variableMode;
        edit.variableOffset = v.variableOffset;
        edit.settings = v.settings;
        return edit;
    };
    OpenShapeEditorDialog(std::move(made), shape, &DesignShapeDialogs::EditBarCode_closed);
}

// EditBarCode_CallBack calls barCodeEdit, so the function may be dropped only after it returns.
// Dropping it then matters too, because it holds raw pointers to the dialog and the shape.
void DesignShapeDialogs::EditBarCode_closed(int result)
{
    shapeToolDialog = nullptr;
    shapeToolShape = nullptr;
    EditBarCode_CallBack(result);
    barCodeEdit = nullptr;
}

// ---- Braille.

void DesignShapeDialogs::InsertBraille()
{
    // Only the tool mode changes here; the shape and its editor come later.
    host.setDesignToolMode(ToolMode_Braille);
}

void DesignShapeDialogs::OpenBrailleEditor(BrailleShape* shape)
{
    if (!shape) return;
    std::unique_ptr<QDialog> made
        = Dialogs().make(QLatin1String(DialogNames::BrailleEditor), host.designDialogParent(), shape);
    OpenShapeEditorDialog(std::move(made), shape, &DesignShapeDialogs::InsertBraille_CallBack);
}

// The counterpart of CreateBarCode_CallBack for a newly placed Braille shape, with blank text as
// one more reason to take the creation back.
void DesignShapeDialogs::InsertBraille_CallBack(int result)
{
    auto* shape = static_cast<BrailleShape*>(shapeToolShape);
    auto* dialog = As<BrailleToolDialog>(shapeToolDialog);
    shapeToolDialog = nullptr;
    shapeToolShape = nullptr;
    if (!shape) return;
    // The text takes part in the test below, so the values are read before the result is known. A
    // missing dialog gives default settings, which keeps values.text readable.
    const BrailleSettings values = dialog ? dialog->Values() : BrailleSettings {};
    // Nothing but blanks makes no Braille: as if cancelled.
    if (result != QDialog::Accepted || !dialog || values.text.trimmed().isEmpty()) {
        UndoCreation();
        return;
    }
    // As with a new bar code, the values go straight into the shape and no edit step is pushed.
    shape->ApplySettings(values);
    shape->SettingsChanged();
    sendLaserEvent(LE_SHAPES_EDITED);
}

void DesignShapeDialogs::EditBraille()
{
    if (host.designSelection().shapes.size() != 1
        || host.designSelection().shapes.first()->GetType() != ShapeType::Braille)
        return;
    auto* shape = static_cast<BrailleShape*>(host.designSelection().shapes.first());
    std::unique_ptr<QDialog> made
        = Dialogs().make(QLatin1String(DialogNames::BrailleEditor), host.designDialogParent(), shape);
    OpenShapeEditorDialog(std::move(made), shape, &DesignShapeDialogs::EditBraille_CallBack);
}

// The shape existed before this dialog, so a cancel simply returns and does not call UndoCreation,
// unlike the handler for a new shape.
void DesignShapeDialogs::EditBraille_CallBack(int result)
{
    auto* shape = static_cast<BrailleShape*>(shapeToolShape);
    auto* dialog = As<BrailleToolDialog>(shapeToolDialog);
    shapeToolDialog = nullptr;
    shapeToolShape = nullptr;
    if (result != QDialog::Accepted || !shape || !dialog) return;
    const BrailleSettings values = dialog->Values();
    // Accepting without a change must not add an undo step that does nothing.
    if (values == shape->GetSettings()) return;
    History().Push(new UndoChangeBrailleSettings(shape, values));
    sendLaserEvent(LE_SHAPES_EDITED);
}

// ---- Text.

void DesignShapeDialogs::ShowEditTextDialog()
{
    // Only the first shape has to be a text; others may be selected along with it and are ignored.
    if (host.designSelection().shapes.isEmpty()
        || host.designSelection().shapes.first()->GetType() != ShapeType::Text)
        return;
    auto* text = static_cast<TextShape*>(host.designSelection().shapes.first());
    std::unique_ptr<QDialog> made
        = Dialogs().make(QLatin1String(DialogNames::TextEditor), host.designDialogParent(), text);
    if (!made) return;
    // The text dialog leaves the auto-save check running.
    QDialog* dialog = made.release();
    // Closing comes before savedToolMode is read and before the members are set, because the close
    // handler of an open tool changes all of them.
    host.closeDesignModelessTool();
    savedToolMode = host.designToolMode();
    host.setDesignToolMode(ToolMode_ViewDrag);
    host.setDesignViewDialogOpen(true);
    shapeToolDialog = dialog;
    shapeToolShape = text;
    host.openDesignModelessTool(dialog, false, [this](int result) { Edit_Text_closed_callback(result); });
}

// While the dialog is open the text shape itself carries the edits, and PreviousState holds it as
// it was. Every outcome first puts the shape back, so a step starts from the old state. If "ABC"
// was changed to "ABCD", the new shape receives "ABCD", the original returns to "ABC", and the
// edit step gets both.
void DesignShapeDialogs::Edit_Text_closed_callback(int result)
{
    auto* text = static_cast<TextShape*>(shapeToolShape);
    auto* dialog = As<TextEditToolDialog>(shapeToolDialog);
    // Both pointers are copied above because this call clears them. The timer argument is false
    // since ShowEditTextDialog never stopped auto-save.
    EndShapeToolDialog(false);
    if (text && dialog) {
        const TextShape& previous = dialog->PreviousState();
        // Blanks count as empty: a text of three spaces is deleted, not kept as an invisible
        // shape.
        if (result == QDialog::Accepted && text->Text.trimmed().isEmpty()) {
            // An emptied text goes, in one step that brings it back as it was.
            *text = previous;
            text->InvalidateAll();
            History().Push(new UndoDeleteShapes(text));
        } else if (result == QDialog::Accepted) {
            // The edited state must be copied before the shape is put back; the other way round
            // the edit would be lost.
            auto* edited = new TextShape;
            *edited = *text;
            *text = previous;
            text->InvalidateAll();
            History().Push(new UndoEditTextShape(text, edited));
        } else {
            *text = previous;
            text->InvalidateAll();
            // A cancel pushes no step, so the events that tell the rest of the program about the
            // restored shape are sent from here.
            sendLaserEvent(LE_SELECTION_CHANGED);
            sendLaserEvent(LE_PROJECT_MODIFIED);
            sendLaserEvent(LE_REDRAW);
        }
    }
    // Runs after every outcome, including a missing dialog, so the text options follow whatever
    // the shape now holds.
    if (design.refreshTextOptions) design.refreshTextOptions();
}

// ---- Offset.

void DesignShapeDialogs::on_actionOffset_triggered()
{
    // The design hook, when set, supplies the modifiers in place of the real keyboard state. With
    // Ctrl held the dialog is skipped and the offset runs at once with the stored settings.
    const Qt::KeyboardModifiers modifiers
        = design.arrangeModifiers ? design.arrangeModifiers() : QGuiApplication::queryKeyboardModifiers();
    if (modifiers & Qt::ControlModifier) {
        FinalizeOffset();
        return;
    }
    std::unique_ptr<QDialog> made
        = Dialogs().make(QLatin1String(DialogNames::Offset), host.designDialogParent());
    if (!made) return;
    OpenShapeToolDialog(made.release(), 18, false, &DesignShapeDialogs::actionOffset_closed);
}

void DesignShapeDialogs::actionOffset_closed(int result)
{
    auto* dialog = As<OffsetToolDialog>(shapeToolDialog);
    if (result == QDialog::Accepted && dialog) {
        OffsetSettings settings;
        // Only the base part that the dialog edits is overwritten; the other members of
        // OffsetSettings keep their initial values.
        static_cast<OffsetDialogValues&>(settings) = dialog->Values();
        // Storing has to come before FinalizeOffset, which takes its settings from the preferences
        // and not from the dialog.
        settings.StoreTo(host.designPreferences());
        sendLaserEvent(LE_SAVE_PREFS);
        FinalizeOffset();
    }
    // Reached on cancel too, so the tool mode and the auto-save timer come back either way.
    EndShapeToolDialog(true);
}

// Shared by the dialog and the Ctrl shortcut. The fields are refreshed only when OffsetShapes
// reports a result.
void DesignShapeDialogs::FinalizeOffset()
{
    if (OffsetShapes(host.designSelection().shapes, OffsetSettings::FromPreferences(host.designPreferences()),
            theApp.GetCurrentCutSetting()))
        host.refreshSelectionUi();
}

// ---- Arrays.

void DesignShapeDialogs::OpenArrayToolDialog(const char* name, Closed closed)
{
    // A selection that is one array edits that array instead.
    if (ClassifyArraySelection(host.designSelection().shapes).oneArray) {
        on_actionEdit_Array_triggered();
        return;
    }
    std::unique_ptr<QDialog> made = Dialogs().make(
        QLatin1String(name), host.designDialogParent(), QList<Shape*>(host.designSelection().shapes));
    if (!made) return;
    OpenShapeToolDialog(made.release(), 18, true, closed);
}

void DesignShapeDialogs::on_actionCircularArray_triggered()
{
    OpenArrayToolDialog(DialogNames::CircularArray, &DesignShapeDialogs::actionCircularArray_closed);
}

// The dialog pointer is taken before EndShapeToolDialog clears the member. The preferences read
// afterwards decide on the centre, the selection and the grouping of the copies.
void DesignShapeDialogs::actionCircularArray_closed(int result)
{
    auto* dialog = As<RadialArrayToolDialog>(shapeToolDialog);
    EndShapeToolDialog(true);
    // A cancelled dialog has taken its preview copies out already.
    if (!dialog || result != QDialog::Accepted) return;
    const Preferences& prefs = host.designPreferences();
    RecordCircularArray(dialog->Copies(), dialog->OriginalSelection(), prefs.RadialArray_UseLastAsCenter,
        prefs.RadialArray_SelectResults, prefs.RadialArray_GroupResults);
    host.refreshSelectionUi();
}

void DesignShapeDialogs::on_actionGrid_Array_triggered()
{
    OpenArrayToolDialog(DialogNames::GridArray, &DesignShapeDialogs::actionGrid_Array_closed);
}

// Serves both a new grid array and the editing of an existing one. An accepted result is recorded
// as one history group, an edited virtual array reduced to one cell is dissolved, and everything
// else is rolled back.
void DesignShapeDialogs::actionGrid_Array_closed(int result)
{
    auto* dialog = As<GridArrayToolDialog>(shapeToolDialog);
    // The timer is not restarted here but at the very end, so auto-save does not start again while
    // the array is half restored.
    EndShapeToolDialog(false);
    if (dialog) {
        const bool editing = dialog->Editing();
        const bool isVirtual = dialog->Virtual();
        ArrayShape* array = dialog->Array();
        ArrayShape* edited = dialog->EditedArray();
        // Only a virtual array can count as single. One column by one row when editing goes to the
        // branch that dissolves the array; for a new array it goes to the last branch and is
        // dropped like a cancel. Real copies are not affected by this test.
        const bool single = isVirtual && array && array->Params.Columns == 1 && array->Params.Rows == 1;
        const bool accepted = result == QDialog::Accepted;
        if (accepted && !single) {
            const QString name = editing ? tr("Edit Grid Array") : tr("Create Grid Array");
            // Opened before the kind of result is known. Each branch below names the group and
            // adds its steps, and the single EndGroup closes it for all of them.
            History().BeginGroup();
            if (isVirtual && editing && edited) {
                // The chosen parameters live in the array itself and would be overwritten by the
                // restore on the next line. The copy lets the step receive the new values while
                // the array is back in its opening state.
                const ArrayParams chosen = edited->Params;
                RestoreArrayParameters(*edited, dialog->OpeningParameters());
                dialog->ReleaseLink();
                History().SetGroupName(name);
                History().Push(new UndoEditArray(edited, chosen));
            } else if (isVirtual && array) {
                // On the page without a step until the step below makes it.
                TakeShapesOutsideHistory({ array });
                dialog->ReleaseLink();
                // Its layout was made under the current mirror settings; a
                // later change of them keeps the copies where they are.
                array->BuiltDirectionX = host.designPreferences().mirrorX ? 1 : 0;
                array->BuiltDirectionY = host.designPreferences().mirrorY ? 1 : 0;
                History().SetGroupName(name);
                History().Push(new UndoEditArray(array));
            } else if (!isVirtual) {
                if (editing && edited) {
                    // The array is returned to its opening layout and rebuilt before the delete
                    // step takes it, so the step holds the array from before the dialog and not
                    // the previewed one.
                    RestoreArrayParameters(*edited, dialog->OpeningParameters());
                    edited->Rebuild(true);
                    dialog->ReleaseLink();
                    History().SetGroupName(tr("Edit and Flatten Grid Array"));
                    History().Push(new UndoDeleteShapes(edited));
                } else {
                    History().SetGroupName(name);
                    // The result consists of plain copies, so the array that produced them is
                    // released and gets no step.
                    if (array) dialog->ReleaseArray();
                }
                // A reference into the dialog's own list: the clear further down empties it there.
                // That has to happen after the import step has received the copies and before
                // ClearPreview runs.
                QList<Shape*>& copies = dialog->Copies();
                if (!copies.isEmpty()) {
                    TakeShapesOutsideHistory(copies);
                    const QList<Shape*> sources = dialog->Sources();
                    History().Push(new UndoImportShape(
                        copies, tr("Create Grid Array", "undo name for 'Create grid array'"), false));
                    const Preferences& prefs = host.designPreferences();
                    // Grouping implies selecting: with only GroupResults on, the selection step is
                    // still pushed, followed by the group step on the same list. Two sources and
                    // six copies make a list of eight shapes.
                    if (prefs.GridArray_SelectResults || prefs.GridArray_GroupResults) {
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
            // Rebuilt from the restored parameters, so that the step below starts from the layout
            // the array had when the dialog opened.
            edited->Rebuild(true);
            // A list of its own, taken before the link is released and before the step changes the
            // array.
            const QList<Shape*> sources = edited->Sources;
            dialog->ReleaseLink();
            History().Push(new UndoEditArray(edited, sources, true));
        } else {
            // A cancel, or a new virtual array of one cell: the preview goes, an edited array gets
            // its opening layout back, and no step is pushed.
            dialog->ClearPreview();
            if (editing && edited) {
                RestoreArrayParameters(*edited, dialog->OpeningParameters());
                edited->Rebuild(true);
            }
            dialog->ReleaseArray();
        }
        host.refreshSelectionUi();
    }
    // Outside the dialog test on purpose: EndShapeToolDialog left the timer stopped, so it must
    // start again even when the dialog lacks the expected interface.
    host.startDesignAutoSave();
}

// ---- Copy along path.

void DesignShapeDialogs::on_actionCopy_Along_Path_triggered()
{
    if (host.designSelection().shapes.isEmpty()) return;
    // The order of selection decides the roles: the first shape is copied and the last one is the
    // path to follow.
    Shape* copied = host.designSelection().shapes.first();
    Shape* path = host.designSelection().shapes.last();
    if (!path || !path->GetPath()) return;
    std::unique_ptr<QDialog> dialog
        = Dialogs().make(QLatin1String(DialogNames::CopyAlongPath), host.designDialogParent(), copied, path);
    if (!dialog) return;
    // Nothing returns between this stop and the start at the end, so auto-save resumes after a
    // cancel as well. A new early return in between would leave it off.
    host.stopDesignAutoSave();
    if (Dialogs().runModal(*dialog) == QDialog::Accepted) {
        if (auto* result = As<CopyAlongPathToolDialog>(dialog.get())) {
            RecordCopyAlongPath(result->TakeCopies(), copied, result->SelectResults());
            host.refreshSelectionUi();
        }
    }
    host.startDesignAutoSave();
}

// ---- Slots.

void DesignShapeDialogs::on_actionResize_Slots_triggered()
{
    std::unique_ptr<QDialog> made = Dialogs().make(QLatin1String(DialogNames::SlotResizer),
        host.designDialogParent(), QList<Shape*>(host.designSelection().shapes));
    if (!made) return;
    QDialog* dialog = made.release();
    // The dialog must be opened first, because this call sets the tool mode and the lookup below
    // asks for the view's tool. If the view has another tool, the dialog still works but shows no
    // preview.
    OpenShapeToolDialog(dialog, 31, false, &DesignShapeDialogs::actionResize_Slots_closed);
    // The tool previews what the dialog will change.
    auto* resizer = As<SlotResizerToolDialog>(dialog);
    if (auto* tool = dynamic_cast<SlotResizerTool*>(host.designViewTool()); tool && resizer)
        tool->SetModel(resizer->Preview());
}

void DesignShapeDialogs::actionResize_Slots_closed(int result)
{
    auto* dialog = As<SlotResizerToolDialog>(shapeToolDialog);
    // The tool lets go of the dialog's preview before the old tool mode is restored; afterwards
    // designViewTool may answer with a different tool.
    if (auto* tool = dynamic_cast<SlotResizerTool*>(host.designViewTool())) tool->SetModel(nullptr);
    EndShapeToolDialog(true);
    if (result == QDialog::Accepted && dialog) {
        // The change is made only now, with the resizer mode already left and the fields ready to
        // be refreshed.
        dialog->Apply();
        host.refreshSelectionUi();
    }
}

// ---- Tracing.

void DesignShapeDialogs::on_actionTrace_Image_triggered()
{
    if (host.designSelection().shapes.isEmpty()
        || host.designSelection().shapes.first()->GetType() != ShapeType::Bitmap)
        return;
    TraceBitmap(static_cast<BitmapShape*>(host.designSelection().shapes.first()));
}

// Can be called directly with a bitmap that is not selected, which is why the null test and the
// image tests sit here and not in the action.
void DesignShapeDialogs::TraceBitmap(BitmapShape* bitmap)
{
    if (!bitmap) return;
    // The processed image wins over the source when there is one, and the same image supplies the
    // size for RecordTrace. An 800 by 600 source with a 400 by 300 processed image is recorded
    // with 400 and 300.
    const QImage& image = bitmap->ProcessedImage.isNull() ? bitmap->SourceImage : bitmap->ProcessedImage;
    if (image.format() == QImage::Format_Invalid || image.width() <= 0 || image.height() <= 0) return;
    std::unique_ptr<QDialog> dialog
        = Dialogs().make(QLatin1String(DialogNames::TraceImage), host.designDialogParent(), bitmap);
    if (!dialog) return;
    host.stopDesignAutoSave();
    // Makes the dialog a window of its own. Qt hides a visible widget when its window flags
    // change, so this is done before it is shown.
    dialog->setWindowFlag(Qt::Window);
    if (Dialogs().runModal(*dialog) == QDialog::Accepted) {
        if (auto* result = As<TraceImageToolDialog>(dialog.get())) {
            // The camera's picture belongs to the view and is never deleted.
            const bool deleteBitmap
                = result->DeleteImageAfterTrace() && bitmap != host.designBackgroundCapture();
            if (RecordTrace(bitmap, result->TakeTracedShapes(), image.width(), image.height(), deleteBitmap,
                    theApp.GetCurrentCutSetting()))
                host.refreshSelectionUi();
        }
    }
    host.startDesignAutoSave();
}

// ---- The array editor and the tab wizard, as modeless tools.

void DesignShapeDialogs::on_actionEdit_Array_triggered()
{
    ArrayShape* array = SelectedSourcesArray(host.designSelection().shapes);
    // The editor factory is optional; without it the action does nothing, even for a selected
    // array.
    if (!array || !makeArrayEditor) return;
    QWidget* dialog = makeArrayEditor(array, host.designDialogParent());
    if (!dialog) return;
    // The grid array dialog records its edit when it closes.
    if (auto* gridDialog = qobject_cast<QDialog*>(dialog)) {
        // A QDialog takes the full path and ends in the same handler as a new grid array. Any
        // other widget takes the shorter path below, whose handler ignores the result.
        OpenShapeToolDialog(gridDialog, 18, true, &DesignShapeDialogs::actionGrid_Array_closed);
        return;
    }
    host.stopDesignAutoSave();
    savedToolMode = host.designToolMode();
    host.setDesignToolMode(ToolMode_ViewDrag);
    host.openDesignModelessTool(dialog, true, [this](int) { ActionGridArrayClosed(); });
}

// Counterpart of the short path above, which never set shapeToolDialog or the view's dialog flag;
// EndShapeToolDialog is therefore not used. The timer starts only with a positive auto-save
// interval.
void DesignShapeDialogs::ActionGridArrayClosed()
{
    host.setDesignToolMode(savedToolMode);
    if (host.designPreferences().AutoSaveSeconds > 0) host.startDesignAutoSave();
}

void DesignShapeDialogs::ShowTabWizard()
{
    QWidget* dialog = design.makeTabWizard
        ? design.makeTabWizard(host.designSelection().shapes, host.designDialogParent())
        : nullptr;
    if (!dialog) return;
    // The flag is raised before the wizard opens and lowered when it closes, whatever the result.
    // Nothing else is recorded from here.
    host.setDesignViewTabWizardOpen(true);
    host.openDesignModelessTool(dialog, false, [this](int) { host.setDesignViewTabWizardOpen(false); });
}

// ---- The bar-code edit and the 3D model wizard.

void DesignShapeDialogs::EditBarCode_CallBack(int result)
{
    // 1 is the value of QDialog::Accepted. The function is missing when no bar-code edit is under
    // way.
    if (result != 1 || !barCodeEdit) return;
    // Reads the values from the dialog, which must still exist; EditBarCode_closed relies on this
    // by resetting the function only afterwards.
    const BarCodeEdit edit = barCodeEdit();
    if (!edit.shape || !edit.changed) return;
    UndoManager::Instance().Push(new UndoChangeBarCodeSettings(
        edit.shape, edit.content, edit.evaluationType, edit.variableOffset, edit.settings));
    sendLaserEvent(LE_SHAPES_EDITED);
}

void DesignShapeDialogs::on_actionEdit_Model_3D_triggered()
{
    if (host.designSelection().shapes.size() != 1) return;
    Shape* shape = host.designSelection().shapes.first();
    if (shape->GetType() != ShapeType::Model) return;
    Edit3dModel(static_cast<ModelShape*>(shape));
}

// The wizard works on a clone, so the model on the page stays as it was until a step is pushed.
// The outcome either replaces the model with new shapes or changes its transform and depth data in
// place, and extra shapes may come with both.
void DesignShapeDialogs::Edit3dModel(ModelShape* model)
{
    if (!model || !host.designProject() || !design.runModelEditWizard) return;
    const WorkArea& area = theApp.workArea;
    qInfo().noquote() << QStringLiteral("Edit3dModel: workpieceSize=%1x%2 currentSize=%3x%4 StockW/H=%5x%6")
                             .arg(area.deviceSize.width)
                             .arg(area.deviceSize.height)
                             .arg(area.viewSize.width)
                             .arg(area.viewSize.height)
                             .arg(area.stockSize.width)
                             .arg(area.stockSize.height);

    std::unique_ptr<ModelShape> copy(static_cast<ModelShape*>(model->Clone(nullptr)));
    ModelEditOutcome outcome;
    if (!design.runModelEditWizard(copy.get(), outcome) || !outcome.changed) {
        // Shapes in an outcome that is not used belong to no project or step, so they are freed
        // here. Deleting a null replacement is harmless.
        delete outcome.replacement;
        qDeleteAll(outcome.extraShapes);
        return;
    }
    UndoManager& history = UndoManager::Instance();
    // Replacing needs all three: a replacement shape, a model that is a model group, and output
    // kind 2 or 3. Anything else falls through to the change in place.
    if (outcome.replacement && model->IsModelGroup()
        && (outcome.outputKind == 2 || outcome.outputKind == 3)) {
        Shape* replacement = outcome.replacement;
        // Layer and operation are read from the model before the steps below take it off the page.
        TakeOverLayerAndOperation(outcome.extraShapes, model);
        history.BeginGroup();
        history.SetGroupName(QCoreApplication::translate("MainWindow", "Edit 3D Model"));
        history.Push(new UndoAddNewShapes(replacement, nullptr, true));
        history.Push(new UndoDeleteShapes(model));
        // Kind 2 breaks a resulting group up into its parts at once. Kind 3, or a replacement that
        // is not a group, stays whole and becomes the selection.
        if (outcome.outputKind == 2 && replacement->GetType() == ShapeType::Group)
            history.Push(new UndoUngroupShapes({ replacement }, true));
        else
            history.Push(new UndoChangeSelection(replacement));
        if (!outcome.extraShapes.isEmpty())
            history.Push(new UndoAddNewShapes(outcome.extraShapes, nullptr, true));
        history.EndGroup();
        // Done after the last step of the group, so the replacement and the extra shapes are all
        // in place when the ids are handed out.
        host.designProject()->AssignShapeIds();
        sendLaserEvent(LE_SELECTION_CHANGED);
        sendLaserEvent(LE_REDRAW);
        return;
    }
    // From here on the original model is kept, so a replacement that did not meet the condition
    // above is not needed any more.
    delete outcome.replacement;

    // A history group is opened only when extra shapes join the change; a change of the model
    // alone is a single step. The same flag guards the closing below, which keeps BeginGroup and
    // EndGroup paired.
    const bool grouped = !outcome.extraShapes.isEmpty();
    if (grouped) {
        TakeOverLayerAndOperation(outcome.extraShapes, model);
        history.BeginGroup();
        history.SetGroupName(QCoreApplication::translate("MainWindow", "Edit 3D Model"));
    }
    // Both the model and the clone must be model groups. The check on the clone is what makes the
    // static_cast valid, and only then are there a current mesh and a show-all setting to carry
    // over.
    if (model->IsModelGroup() && copy->IsModelGroup()) {
        const auto* group = static_cast<const GroupModelShape*>(copy.get());
        history.Push(new UndoChange3DTransform(model, copy->Transform3D, group->CurrentMesh, group->ShowAll,
            copy->DepthSettings, copy->DepthMap, copy->DepthCache));
    } else {
        history.Push(new UndoChange3DTransform(
            model, copy->Transform3D, copy->DepthSettings, copy->DepthMap, copy->DepthCache));
    }
    if (grouped) {
        history.Push(new UndoAddNewShapes(outcome.extraShapes, nullptr, true));
        history.EndGroup();
    }
}

// ---- The circle selector.

void DesignShapeDialogs::on_actionSelect_Circles_triggered()
{
    if (!host.designProject()) return;
    std::unique_ptr<QDialog> made = DialogFactory::instance().make(QLatin1String(DialogNames::CircleSelector),
        host.designDialogParent(), QList<Shape*>(host.designSelection().shapes));
    if (!made) return;
    // An older circle selector may be the tool that is open, and its handler sets circleSelector
    // to null; closing it first keeps the new pointer.
    host.closeDesignModelessTool();
    circleSelector = made.release();
    host.openDesignModelessTool(circleSelector, false, [this](int result) { SelectCirclesClosed(result); });
}

// Turns the dialog's live selection into one undoable step, or drops it. On a cancel, or with no
// matches, the selection from before the dialog remains.
void DesignShapeDialogs::SelectCirclesClosed(int result)
{
    auto* selector = dynamic_cast<CircleSelectorToolDialog*>(circleSelector.data());
    circleSelector = nullptr;
    if (!selector) return;
    // Taken before the selection is put back, so the matches do not depend on what that does to
    // the dialog.
    const QList<Shape*> matches = selector->Matches();
    // The step starts from the selection before the dialog, which the live
    // updates replaced without a step of their own.
    host.setDesignSelection(selector->PreviousSelection());
    if (result == QDialog::Accepted && !matches.isEmpty()) {
        design.SelectTakingOutOfGroups(matches, tr("Select Circles"));
        host.refreshSelectionUi();
    }
}

// ---- Full Nest.

void DesignShapeDialogs::onFullNestTriggered()
{
    // Two is the least that makes sense: one shape to nest and the container, which is expected
    // last.
    if (host.designSelection().shapes.size() < 2) {
        ShowCritical(tr("FullNest"), tr("Select the shapes to nest, then select the container last."));
        return;
    }
    // The wizard spins the event loop while it nests: the tick and the
    // timers must not see the window as busy meanwhile.
    const Project* project = host.designProject();
    // The former state is restored afterwards, not simply set to true: a tick that was already
    // running before the wizard must go on running.
    const bool busy = host.designTickSuspended();
    host.setDesignTickSuspended(false);
    // The call returns when the wizard is finished, so the restore below waits for it. Without a
    // project both mirror settings are passed as false.
    DialogFactory::instance().exec(QLatin1String(DialogNames::NestWizard), host.designDialogParent(),
        QList<Shape*>(host.designSelection().shapes), project ? project->mirrorX : false,
        project ? project->mirrorY : false);
    host.setDesignTickSuspended(busy);
}
