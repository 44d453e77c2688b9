/*
 * Registers makers for the assistant dialogs in the global DialogFactory and removes them again by
 * name. Each maker is a lambda that gets the parent and the arguments its dialog needs, builds the
 * dialog, hands the arguments over and returns it. Several makers hold a reference to the host, so
 * the entries must be removed before the host is destroyed. The grid array editor is built
 * directly, without the factory, but shares its setup with the registered grid array dialog.
 */
#include "ui/assistants/AssistantDialogs.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "ui/assistants/AlignToolsHelper.h"
#include "ui/assistants/BarCodeWidget.h"
#include "ui/assistants/BooleanHelper.h"
#include "ui/assistants/BrailleDialog.h"
#include "ui/assistants/BrailleWidget.h"
#include "ui/assistants/CircleSelector.h"
#include "ui/assistants/CloseShapesWidget.h"
#include "ui/assistants/ConvertToBitmapDialog.h"
#include "ui/assistants/CopyAlongPathDialog.h"
#include "ui/assistants/GridArrayDialog.h"
#include "ui/assistants/OffsetDialog.h"
#include "ui/assistants/OptimizeShapesDialog.h"
#include "ui/assistants/RadialArrayDialog.h"
#include "ui/assistants/SlotResizerDialog.h"
#include "ui/assistants/TraceImageDialog.h"
#include "ui/widgets/GetTargetFilenameDialog.h"
#include "ui/widgets/UndoHistoryDialog.h"

namespace {

// The list that removal works from. It has to name each dialog registered below: one left out
// would stay in the factory, possibly with a reference to a host that is gone.
const char* const names[] = {
    DialogNames::BooleanAssistant,
    DialogNames::AlignTools,
    DialogNames::Offset,
    DialogNames::OptimizeShapes,
    DialogNames::TargetFilename,
    DialogNames::CloseShapes,
    DialogNames::CopyAlongPath,
    DialogNames::UndoHistory,
    DialogNames::BarCodeEditor,
    DialogNames::BrailleEditor,
    DialogNames::SlotResizer,
    DialogNames::CircleSelector,
    DialogNames::ConvertToBitmap,
    DialogNames::TraceImage,
    DialogNames::GridArray,
    DialogNames::CircularArray,
};

// Copies made by the grid array keep their sources' operations; it holds no
// state, so one serves every dialog.
CopyShapeOperations carryOperations;

// Common setup for a new grid array, where edited is null, and for changing an existing one. The
// dialog receives a plain pointer to the shared carryOperations object, which as a file-level
// object lasts until the program ends.
GridArrayDialog* MakeGridArrayDialog(AssistantHost& host, QWidget* parent, ArrayShape* edited)
{
    auto* dialog = new GridArrayDialog(host, parent, true, edited);
    dialog->showCopyOperations = true;
    dialog->operationRegistry = &carryOperations;
    return dialog;
}

} // namespace

// Answers null when there is no array to edit, so callers must check the result before showing it.
QDialog* MakeGridArrayEditor(AssistantHost& host, ArrayShape* edited, QWidget* parent)
{
    return edited ? MakeGridArrayDialog(host, parent, edited) : nullptr;
}

// The types in angle brackets are the arguments a maker takes after the parent, in the same order;
// changing one side means changing the other. The host is captured by reference and must stay
// alive while the entries are registered.
void RegisterAssistantDialogs(AssistantHost& host)
{
    DialogFactory& dialogs = DialogFactory::instance();
    // Both work on the selection as the host gives it when they show.
    dialogs.addDialog<QList<Shape*>>(QLatin1String(DialogNames::GridArray),
        [&host](QWidget* parent, QList<Shape*>) { return MakeGridArrayDialog(host, parent, nullptr); });
    dialogs.addDialog<QList<Shape*>>(QLatin1String(DialogNames::CircularArray),
        [&host](QWidget* parent, QList<Shape*>) { return new RadialArrayDialog(host, parent); });
    // An empty argument list means the caller supplies only the parent. This dialog and the next
    // four are given the host instead, as their way to the selection and to the window's commands.
    dialogs.addDialog<>(QLatin1String(DialogNames::BooleanAssistant),
        [&host](QWidget* parent) { return new BooleanHelper(host, parent); });
    dialogs.addDialog<>(QLatin1String(DialogNames::AlignTools),
        [&host](QWidget* parent) { return new AlignToolsHelper(host, parent); });
    dialogs.addDialog<>(QLatin1String(DialogNames::Offset),
        [&host](QWidget* parent) { return new OffsetDialog(host, parent); });
    dialogs.addDialog<>(QLatin1String(DialogNames::OptimizeShapes),
        [&host](QWidget* parent) { return new OptimizeShapesDialog(host, parent); });
    dialogs.addDialog<>(QLatin1String(DialogNames::CloseShapes),
        [&host](QWidget* parent) { return new CloseShapesWidget(host, parent); });
    // The first selected shape along the last one's outline.
    dialogs.addDialog<Shape*, Shape*>(
        QLatin1String(DialogNames::CopyAlongPath), [](QWidget* parent, Shape* copied, Shape* along) {
            auto* dialog = new CopyAlongPathDialog(parent);
            // A missing second shape is passed on as a null path instead of being dereferenced.
            // The first shape is handed over unchecked.
            dialog->setShapes(copied, along ? along->GetPath() : nullptr);
            return dialog;
        });
    // Needs neither the host nor any argument, so the lambda captures nothing.
    dialogs.addDialog<>(QLatin1String(DialogNames::UndoHistory),
        [](QWidget* parent) { return new UndoHistoryDialog(parent); });
    dialogs.addDialog<BarCodeShape*>(
        QLatin1String(DialogNames::BarCodeEditor), [](QWidget* parent, BarCodeShape* shape) {
            auto* dialog = new BarCodeWidget(parent);
            // The shape is set before the dialog is returned, so the caller receives it already
            // filled and only has to show it.
            dialog->setShape(shape);
            return dialog;
        });
    dialogs.addDialog<BrailleShape*>(
        QLatin1String(DialogNames::BrailleEditor), [](QWidget* parent, BrailleShape* shape) {
            auto* dialog = new BrailleDialog(parent);
            // The shape goes to the editor widget inside the dialog, not to the dialog itself.
            dialog->widget()->setShape(shape);
            return dialog;
        });
    dialogs.addDialog<QList<Shape*>>(
        QLatin1String(DialogNames::SlotResizer), [](QWidget* parent, QList<Shape*> selection) {
            auto* dialog = new SlotResizerDialog(parent);
            // This dialog works on the list the caller passes, not on a selection asked from the
            // host.
            dialog->setShapes(selection);
            return dialog;
        });
    dialogs.addDialog<QList<Shape*>>(
        QLatin1String(DialogNames::CircleSelector), [&host](QWidget* parent, QList<Shape*> previous) {
            auto* dialog = new CircleSelector(host, parent);
            // The host gives access to the live selection, while this list is the one the caller
            // passed in. It is assigned after construction, so the constructor cannot make use of
            // it.
            dialog->previousSelection = previous;
            return dialog;
        });
    dialogs.addDialog<QList<Shape*>, BitmapRenderSettings*>(QLatin1String(DialogNames::ConvertToBitmap),
        [](QWidget* parent, QList<Shape*> shapes, BitmapRenderSettings* settings) {
            auto* dialog = new ConvertToBitmapDialog(parent);
            // Init takes the settings first and the shapes second, the reverse of the order in
            // which the factory passes them.
            dialog->Init(settings, shapes);
            return dialog;
        });
    dialogs.addDialog<BitmapShape*>(
        QLatin1String(DialogNames::TraceImage), [](QWidget* parent, BitmapShape* bitmap) {
            auto* dialog = new TraceImageDialog(parent);
            dialog->setSource(bitmap);
            return dialog;
        });
    // The values after the parent are title, label, proposed name, maximum length, two flags for
    // overwriting, and a pointer through which the entered name comes back. Both flags are bool
    // and stand side by side, so swapping them would still compile.
    dialogs.addDialog<QString, QString, QString, int, bool, bool, QString*>(
        QLatin1String(DialogNames::TargetFilename),
        [](QWidget* parent, QString title, QString label, QString proposed, int maximumLength,
            bool overwriteChecked, bool overwriteEnabled, QString* entered) {
            auto* dialog = new GetTargetFilenameDialog(parent);
            dialog->configure(title, label, proposed, maximumLength, overwriteChecked, overwriteEnabled);
            // The caller's variable outlives the modal run it reads it after.
            QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, entered] {
                // Runs only on acceptance, so after cancelling the caller's string still holds
                // what it held before. A null pointer is allowed and means the name is not wanted.
                // With the dialog as context object, the connection ends along with the dialog.
                if (entered) *entered = dialog->fileName;
            });
            return dialog;
        });
}

// Walks the list of names rather than the registrations, so it needs no host and can run while the
// host is being taken down.
void UnregisterAssistantDialogs()
{
    for (const char* name : names)
        DialogFactory::instance().remove(QLatin1String(name));
}
