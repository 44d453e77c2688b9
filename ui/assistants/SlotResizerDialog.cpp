/*
 * Lets the user resize slots and tabs in the chosen shapes and previews what would change. The
 * form's sizes, tolerance and mode go into the finder in millimetres; each change searches again
 * and copies the records found into the preview. Applying records an undo step, after which the
 * finder continues from the resized shapes. setShapes must supply the shapes before a search can
 * find anything in them.
 */
#include "ui/assistants/SlotResizerDialog.h"

#include "ui_SlotResizerDialog.h"

#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "geometry/widgets/DialogProgress.h"
#include "shapes/Shape.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeCommands.h"

#include <QShowEvent>

#include <memory>

namespace {

// The values of the last dialog, in millimetres, for as long as the program runs.
struct LastValues
{
    float tolerance = 0.1f;
    float newSize = 3.0f;
    float oldSize = 2.0f;
};

LastValues& Last()
{
    static LastValues values;
    return values;
}

} // namespace

SlotResizerDialog::SlotResizerDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::SlotResizerDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    finder.mode = SlotFinder::SlotDepth;

    const UnitInfo& units = theApp.designUnits;
    for (QLabel* label : { ui->lblOldUnits, ui->lblNewUnits, ui->lblTolUnits })
        label->setText(units.abbreviation);
    if (units.type > 1) {
        units.SetDistanceSpinBox(ui->sbOldSize, 0.0f, 200.0f, 0.5f, 3);
        units.SetDistanceSpinBox(ui->sbNewSize, 0.0f, 200.0f, 0.5f, 3);
        units.SetDistanceSpinBox(ui->sbTolerance, 0.0f, 5.0f, 0.05f, 3);
    }

    const LastValues last = Last();
    {
        // Blocked so that filling the form does not start a search with half the values set. The
        // finder then gets the stored millimetres directly, not the rounded figures shown: 3 mm
        // appears as 0.118 in, which would read back as 2.997 mm.
        const QSignalBlocker a(ui->sbTolerance), b(ui->sbNewSize), c(ui->sbOldSize);
        ui->sbTolerance->setValue(last.tolerance * units.distanceScale);
        ui->sbNewSize->setValue(last.newSize * units.distanceScale);
        ui->sbOldSize->setValue(last.oldSize * units.distanceScale);
    }
    finder.tolerance = last.tolerance;
    finder.newSize = last.newSize;
    finder.oldSize = last.oldSize;
}

// The values are kept however the dialog ended, applied or not, and are read while the form still
// exists.
SlotResizerDialog::~SlotResizerDialog()
{
    LastValues& last = Last();
    last.tolerance = Millimetres(ui->sbTolerance->value());
    last.newSize = Millimetres(ui->sbNewSize->value());
    last.oldSize = Millimetres(ui->sbOldSize->value());
}

// The scale is shown units per millimetre, so 0.5 at a scale of 0.1 is 5 mm. A scale of zero or
// less leaves the value unconverted rather than dividing by it.
float SlotResizerDialog::Millimetres(double shown) const
{
    const float scale = theApp.designUnits.distanceScale;
    return scale > 0.0f ? float(shown) / scale : float(shown);
}

void SlotResizerDialog::setShapes(const QList<Shape*>& list)
{
    shapes.clear();
    bool grouped = false, other = false, open = false;
    for (Shape* s : list) {
        const ShapeType type = s->GetType();
        // Groups are not opened up to reach the paths inside, and a locked shape is left out
        // whatever its type.
        if ((type != ShapeType::Path && type != ShapeType::Rect) || s->IsLocked()) {
            (type == ShapeType::Group ? grouped : other) = true;
            continue;
        }
        shapes.append(s);
        if (!s->IsClosed()) open = true;
    }
    if (grouped || other || open) {
        QString text = tr("Your selection contains the following unsupported items:\n");
        if (grouped) text += tr("- Grouped shapes") + QLatin1Char('\n');
        if (other) text += tr("- Shapes that are not paths or rectangles") + QLatin1Char('\n');
        if (open) text += tr("- Shapes that are not closed") + QLatin1Char('\n');
        ui->lblStatus->setText(text);
    }
    // Declared before the progress object that uses it, so that it is destroyed after it.
    const std::unique_ptr<QProgressDialog> progressDialog(DialogProgress::CreateNestingDialog(this));
    DialogProgress progress(progressDialog.get());
    finder.BuildSelectionTree(shapes, &progress, 0, 1000);
}

// Returns the resized shapes, or an empty list when the finder applied nothing; the caller uses
// that to tell whether its working set must change.
QList<Shape*> SlotResizerDialog::applyResize()
{
    UndoShapeCommands undo(UndoManager::Instance());
    // The finder records the step and goes on from the resized shapes.
    if (!finder.ApplyAndRecord(undo)) return {};
    return finder.shapes;
}

void SlotResizerDialog::applyOnClose()
{
    applyResize();
}

void SlotResizerDialog::on_pbApply_clicked()
{
    const QList<Shape*> resized = applyResize();
    // Nothing resized: the working set stays, so a later change can still apply.
    if (!resized.isEmpty()) shapes = resized;
    // Searches again on the resized shapes, so that the preview no longer holds the ends found
    // before the change.
    UpdatePreview();
}

void SlotResizerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The search waits for the first showing and is not repeated when the dialog is merely shown
    // again.
    if (!previewPending) return;
    previewPending = false;
    UpdatePreview();
}

// The search must come first, since the preview is filled from its records. The old ends are
// cleared, so a search without matches leaves an empty preview.
void SlotResizerDialog::UpdatePreview()
{
    finder.Search();
    preview.oldThickness = finder.oldSize;
    preview.newThickness = finder.newSize;
    preview.mode = finder.mode;
    preview.ends.clear();
    for (const SlotRecord& r : finder.slotRecords)
        preview.ends.append({ r.shape, r.index, r.adjustSides != 0, r.reversed != 0, r.whole != 0 });
    sendLaserEvent(LE_REDRAW);
}

void SlotResizerDialog::on_sbOldSize_valueChanged(double value)
{
    finder.oldSize = Millimetres(value);
    UpdatePreview();
}

void SlotResizerDialog::on_sbNewSize_valueChanged(double value)
{
    finder.newSize = Millimetres(value);
    UpdatePreview();
}

void SlotResizerDialog::on_sbTolerance_valueChanged(double value)
{
    finder.tolerance = Millimetres(value);
    UpdatePreview();
}

void SlotResizerDialog::SetMode(int mode)
{
    // Clicking the mode already in force costs no new search.
    if (mode == finder.mode) return;
    finder.mode = mode;
    UpdatePreview();
}

void SlotResizerDialog::on_rbSlotDepth_clicked(bool checked)
{
    if (checked) SetMode(SlotFinder::SlotDepth);
}

void SlotResizerDialog::on_rbSlotWidth_clicked(bool checked)
{
    if (checked) SetMode(SlotFinder::SlotWidth);
}

void SlotResizerDialog::on_rbTabHeight_clicked(bool checked)
{
    if (checked) SetMode(SlotFinder::TabHeight);
}
