#include "ui/assistants/GridArrayDialog.h"

#include "ui_GridArrayDialog.h"

#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "project/Project.h"
#include "shapes/ArrayPreview.h"
#include "shapes/ArrayShape.h"
#include "ui/assistants/AssistantHost.h"
#include "undo/ShapesOutsideHistory.h"

#include <QLocale>
#include <QShowEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// How many cells of width w with gaps (or centre distances) s fit into t.
int CountFor(float t, float w, float s, bool byCentres)
{
    if (w == 0.0f || !(t > w)) return 1;
    const float a = std::fabs(s);
    double count = 1;
    if (byCentres) {
        if (t >= w + s && a != 0.0f) count = std::fabs(std::floor((a + t - w) / a));
    } else if (s > -w) {
        count = std::fabs(std::floor((t + s) / (w + s)));
    }
    // Cells stepping backwards over one another fit any total: one is enough.
    return int(std::clamp(count, 1.0, 200.0));
}

} // namespace

GridArrayDialog::GridArrayDialog(AssistantHost& host, QWidget* parent, bool startVirtual, ArrayShape* edited)
    : QDialog(parent)
    , host(host)
    , ui(std::make_unique<Ui::GridArrayDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    virtualMode = edited || startVirtual;
    if (edited) {
        editedArray = edited;
        workingArray = edited;
        savedSettings = edited->Params;
        savedCopyOperations = edited->Params.UseCopyCallback;
        editing = true;
    } else {
        workingArray = new ArrayShape;
        const Preferences* prefs = theApp.preferences;
        workingArray->BuiltDirectionX = prefs && prefs->mirrorX ? 1 : 0;
        workingArray->BuiltDirectionY = prefs && prefs->mirrorY ? 1 : 0;
        // Until the dialog is accepted the new array is a preview.
        MarkPreviewShapes({ workingArray }, true);
        if (theApp.project) theApp.project->AddShape(workingArray, false);
    }
    ui->cbVirtualArray->setChecked(virtualMode);
}

GridArrayDialog::~GridArrayDialog()
{
    ui.reset();
    on_GridArrayDialog_cancelled();
    if (!editing && workingArray) discardWorkingArray();
}

ArrayParams GridArrayDialog::OpeningParameters() const
{
    ArrayParams opening(savedSettings);
    opening.UseCopyCallback = savedCopyOperations;
    return opening;
}

QList<Shape*> GridArrayDialog::Sources() const
{
    QList<Shape*> kept = preview.ArraySources;
    if (const Project* project = theApp.project)
        kept.removeIf([project](const Shape* s) { return !project->HasShape(s); });
    return kept;
}

void GridArrayDialog::done(int result)
{
    // Accepted, the live result is the main window's to record: shapes of
    // the user's from now on. Anything else the main window takes back.
    if (result == QDialog::Accepted) {
        if (!editing) MarkPreviewShapes({ workingArray }, false);
        MarkPreviewShapes(preview.MaterializedCopies, false);
    }
    QDialog::done(result);
}

void GridArrayDialog::ReleaseLink()
{
    workingArray = nullptr;
    editedArray = nullptr;
}

void GridArrayDialog::ReleaseArray()
{
    if (editing)
        releaseWorkingArray(false);
    else
        discardWorkingArray();
}

void GridArrayDialog::releaseWorkingArray(bool removeFromPage)
{
    if (workingArray && removeFromPage && theApp.project) theApp.project->RemoveShape(workingArray, true);
    workingArray = nullptr;
}

void GridArrayDialog::discardWorkingArray()
{
    if (editing || !workingArray) return;
    ArrayPreview::Clear(workingArray->Params);
    if (theApp.project) theApp.project->RemoveShapeWithoutStep(workingArray);
    // The selection goes back to being plain shapes.
    workingArray->ReleaseSources();
    DiscardShapesOutsideHistory({ std::exchange(workingArray, nullptr) });
}

void GridArrayDialog::cancelAndDiscard()
{
    on_GridArrayDialog_cancelled();
    discardWorkingArray();
}

float GridArrayDialog::scale() const
{
    return theApp.designUnits.distanceScale;
}

void GridArrayDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    prepare(true);
    updateResult();
}

void GridArrayDialog::prepare(bool initControls)
{
    const Preferences* prefs = theApp.preferences;
    if (initControls && !editing && prefs) ui->cbVirtualArray->setChecked(prefs->GridArray_CreateVirtual);
    virtualMode = ui->cbVirtualArray->isChecked();
    ui->wdg_CopyOpsHolder->setVisible(showCopyOperations && !virtualMode);
    ui->cbCopyOperations->setVisible(showCopyOperations && !virtualMode);
    ui->cbGroupResults->setEnabled(!virtualMode);
    ui->cbSelectResults->setEnabled(!virtualMode);

    if (virtualMode) {
        if (!workingArray) return;
        settings = &workingArray->Params;
        if (!editing && workingArray->Sources.isEmpty()) {
            for (Shape* s : host.SelectedShapes())
                workingArray->AddSourceShape(s, true, false);
        }
        if (workingArray->Sources.isEmpty()) return;
        workingArray->Rebuild(true);
    } else {
        settings = &preview;
        preview.DirectionX = prefs && prefs->mirrorX ? 1 : 0;
        preview.DirectionY = prefs && prefs->mirrorY ? 1 : 0;
        preview.ArraySources.clear();
        if (editing && editedArray) {
            for (Shape* s : std::as_const(editedArray->Sources))
                if (!(s->Flags2 & Shape::ArrayDependency)) preview.ArraySources.append(s);
        } else {
            preview.ArraySources = host.SelectedShapes();
        }
        if (preview.ArraySources.isEmpty()) return;
    }

    const QList<Shape*> sources = settings->ArraySources;
    sourceBounds = sources.isEmpty() ? Rect2 {} : sources.first()->GetBounds();
    for (int i = 1; i < sources.size(); ++i)
        sourceBounds.Unite(sources[i]->GetBounds());

    if (!initControls) return;
    for (QDoubleSpinBox* spin : { ui->sbColSpacing, ui->sbColShift, ui->sbRowSpacing, ui->sbRowShift })
        theApp.designUnits.SetDistanceSpinBox(spin, -3000.0f, 3000.0f, 1.0f, 3);

    const float k = scale();
    updating = true;
    if (editing) {
        const ArrayParams& p = *settings;
        ui->sbCols->setValue(p.Columns);
        ui->sbColSpacing->setValue(p.ColumnSpacing * k);
        ui->sbColShift->setValue(p.ColumnShift * k);
        ui->rbColSpaceEdges->setChecked(!p.ColumnSpaceFromCenter);
        ui->rbColSpaceCenters->setChecked(p.ColumnSpaceFromCenter);
        columnModeShown = p.ColumnSpaceFromCenter ? 1 : 0;
        ui->cbColReverse->setChecked(p.ColumnReverseDir);
        ui->cbColMirrorAltsX->setChecked(p.ColumnXMirror);
        ui->cbColMirrorAltsY->setChecked(p.ColumnYMirror);
        ui->cbColShiftHalf->setChecked(p.ColumnShiftByHalf);
        ui->sbRows->setValue(p.Rows);
        ui->sbRowSpacing->setValue(p.RowSpacing * k);
        ui->sbRowShift->setValue(p.RowShift * k);
        ui->rbRowSpaceEdges->setChecked(!p.RowSpaceFromCenter);
        ui->rbRowSpaceCenters->setChecked(p.RowSpaceFromCenter);
        rowModeShown = p.RowSpaceFromCenter ? 1 : 0;
        ui->cbRowReverse->setChecked(p.RowReverseDir);
        ui->cbRowMirrorAltsX->setChecked(p.RowXMirror);
        ui->cbRowMirrorAltsY->setChecked(p.RowYMirror);
        ui->cbRowShiftHalf->setChecked(p.RowShiftByHalf);
        ui->cbIncVariableText->setChecked(p.IncVariableText);
        ui->sbVariableInc->setValue(p.IncAmount);
        ui->cbRandomOrientation->setChecked(p.RandomRotation);
        ui->sbRandomSeed->setValue(p.RandomSeed);
        ui->cbSelectResults->hide();
        ui->cbGroupResults->hide();
        if (prefs) {
            ui->cbSelectResults->setChecked(prefs->GridArray_SelectResults);
            ui->cbGroupResults->setChecked(prefs->GridArray_GroupResults);
        }
    } else if (prefs) {
        ui->rbColSpaceEdges->setChecked(!prefs->GridArray_BetweenCentersX);
        ui->rbColSpaceCenters->setChecked(prefs->GridArray_BetweenCentersX);
        columnModeShown = prefs->GridArray_BetweenCentersX ? 1 : 0;
        ui->rbRowSpaceEdges->setChecked(!prefs->GridArray_BetweenCentersY);
        ui->rbRowSpaceCenters->setChecked(prefs->GridArray_BetweenCentersY);
        rowModeShown = prefs->GridArray_BetweenCentersY ? 1 : 0;
        ui->sbColSpacing->setValue(prefs->GridArray_XSpace * k);
        ui->sbRowSpacing->setValue(prefs->GridArray_YSpace * k);
        ui->cbColReverse->setChecked(prefs->GridArray_XReverse);
        ui->cbRowReverse->setChecked(prefs->GridArray_YReverse);
        ui->cbColShiftHalf->setChecked(prefs->GridArray_XShiftByHalf);
        ui->cbRowShiftHalf->setChecked(prefs->GridArray_YShiftByHalf);
        ui->cbRandomOrientation->setChecked(prefs->GridArray_RandomOrientation);
        ui->sbRandomSeed->setValue(prefs->GridArray_RandomSeed);
        ui->cbSelectResults->setChecked(prefs->GridArray_SelectResults);
        ui->cbGroupResults->setChecked(prefs->GridArray_GroupResults);
        ui->sbColShift->setValue(0);
        ui->sbRowShift->setValue(0);
    }
    // The check boxes were set with their slots on hold: their fields follow.
    ui->sbColShift->setEnabled(!ui->cbColShiftHalf->isChecked());
    ui->sbRowShift->setEnabled(!ui->cbRowShiftHalf->isChecked());
    ui->sbRandomSeed->setEnabled(ui->cbRandomOrientation->isChecked());
    ui->sbVariableInc->setEnabled(ui->cbIncVariableText->isChecked());
    updating = false;
}

void GridArrayDialog::removeFromPage(Shape* shape)
{
    if (theApp.project) theApp.project->RemoveShapeWithoutStep(shape);
}

void GridArrayDialog::on_GridArrayDialog_cancelled()
{
    if (virtualMode) {
        if (workingArray) ArrayPreview::Clear(workingArray->Params);
        return;
    }
    for (Shape* copy : std::as_const(preview.MaterializedCopies)) {
        removeFromPage(copy);
        if (theApp.project) theApp.project->UnlinkShapeTree(copy);
    }
    ForgetShapesOutsideHistory(preview.MaterializedCopies);
    ArrayPreview::Clear(preview);
}

void GridArrayDialog::updateResult()
{
    if (updating || !ui) return;
    on_GridArrayDialog_cancelled();
    if (!settings) return;
    // A source that has left the page since (deleted, or its creation
    // undone) is copied no more.
    if (!virtualMode) preview.ArraySources = Sources();
    const QList<Shape*> sources
        = virtualMode ? (workingArray ? workingArray->Sources : QList<Shape*> {}) : preview.ArraySources;
    if (sources.isEmpty()) return;

    const float k = scale();
    ArrayParams& p = *settings;
    p.Columns = ui->sbCols->value();
    p.ColumnSpacing = float(ui->sbColSpacing->value()) / k;
    p.ColumnShift = float(ui->sbColShift->value()) / k;
    p.ColumnSpaceFromCenter = ui->rbColSpaceCenters->isChecked();
    p.ColumnReverseDir = ui->cbColReverse->isChecked();
    p.ColumnXMirror = ui->cbColMirrorAltsX->isChecked();
    p.ColumnYMirror = ui->cbColMirrorAltsY->isChecked();
    p.Rows = ui->sbRows->value();
    p.RowSpacing = float(ui->sbRowSpacing->value()) / k;
    p.RowShift = float(ui->sbRowShift->value()) / k;
    p.RowSpaceFromCenter = ui->rbRowSpaceCenters->isChecked();
    p.RowReverseDir = ui->cbRowReverse->isChecked();
    p.RowXMirror = ui->cbRowMirrorAltsX->isChecked();
    p.RowYMirror = ui->cbRowMirrorAltsY->isChecked();
    p.ColumnShiftByHalf = ui->cbColShiftHalf->isChecked();
    p.RowShiftByHalf = ui->cbRowShiftHalf->isChecked();
    p.IncVariableText = ui->cbIncVariableText->isChecked();
    p.IncAmount = ui->sbVariableInc->value();
    // Hidden in virtual mode: an edited array keeps the choice it had.
    if (!virtualMode) p.UseCopyCallback = ui->cbCopyOperations->isChecked();
    p.RandomRotation = ui->cbRandomOrientation->isChecked();
    p.RandomSeed = ui->sbRandomSeed->value();

    Rect2 result = sourceBounds;
    if (virtualMode) {
        workingArray->InvalidateAll();
        workingArray->Rebuild(true);
        result = workingArray->GetBounds();
    } else {
        preview.CopyCallback = operationRegistry;
        preview.Materialize();
        MarkPreviewShapes(preview.MaterializedCopies, true);
        for (Shape* copy : std::as_const(preview.MaterializedCopies)) {
            if (theApp.project) theApp.project->AddShape(copy, true);
            result.Unite(copy->GetBounds());
        }
    }

    if (totalsFollow) {
        const QSignalBlocker width(ui->sbTotalWidth);
        const QSignalBlocker height(ui->sbTotalHeight);
        ui->sbTotalWidth->setValue(result.width * k);
        ui->sbTotalHeight->setValue(result.height * k);
    }
    const QLocale locale;
    const QString units = theApp.designUnits.abbreviation;
    ui->lblTotalSize->setText(tr("Total Size: %1 %3 x %2 %3  (Count: %4)")
                                  .arg(locale.toString(double(result.width * k), 'g', 6),
                                      locale.toString(double(result.height * k), 'g', 6), units,
                                      QString::number(qint64(p.Columns) * p.Rows)));
    sendLaserEvent(LE_REDRAW);
}

void GridArrayDialog::fitCountsToTotals()
{
    if (!settings) return;
    const ArrayParams& p = *settings;
    const float k = scale();
    float width = float(ui->sbTotalWidth->value()) / k;
    if (p.RowShift > 0.0f) width -= p.RowShift;
    float height = float(ui->sbTotalHeight->value()) / k;
    if (p.ColumnShift > 0.0f) height -= p.ColumnShift;
    const int columns = CountFor(width, sourceBounds.width, p.ColumnSpacing, p.ColumnSpaceFromCenter);
    const int rows = CountFor(height, sourceBounds.height, p.RowSpacing, p.RowSpaceFromCenter);
    {
        const QSignalBlocker c(ui->sbCols);
        const QSignalBlocker r(ui->sbRows);
        totalsFollow = false;
        ui->sbCols->setValue(columns);
        ui->sbRows->setValue(rows);
    }
    updateResult();
    totalsFollow = true;
}

void GridArrayDialog::setColumnSpacingMode(bool centres)
{
    if (int(centres) == columnModeShown) return;
    columnModeShown = centres ? 1 : 0;
    updating = true;
    const double width = double(sourceBounds.width * scale());
    ui->sbColSpacing->setValue(ui->sbColSpacing->value() + (centres ? width : -width));
    updating = false;
    updateResult();
}

void GridArrayDialog::setRowSpacingMode(bool centres)
{
    if (int(centres) == rowModeShown) return;
    rowModeShown = centres ? 1 : 0;
    updating = true;
    const double height = double(sourceBounds.height * scale());
    ui->sbRowSpacing->setValue(ui->sbRowSpacing->value() + (centres ? height : -height));
    updating = false;
    updateResult();
}

void GridArrayDialog::on_cbVirtualArray_clicked(bool)
{
    const bool v = ui->cbVirtualArray->isChecked();
    ui->cbGroupResults->setEnabled(!v);
    ui->cbSelectResults->setEnabled(!v);
    ui->wdg_CopyOpsHolder->setVisible(showCopyOperations && !v);
    ui->cbCopyOperations->setVisible(showCopyOperations && !v);
    if (workingArray) {
        workingArray->Params.Columns = 1;
        workingArray->Params.Rows = 1;
        workingArray->Rebuild(true);
        // A new array holds the selection only while it is the result: in
        // real mode the sources are plain shapes again, copied like any.
        if (!editing && !v) {
            workingArray->ReleaseSources();
            workingArray->Sources.clear();
            workingArray->Rebuild(true);
        }
    }
    on_GridArrayDialog_cancelled();
    prepare(false);
    updateResult();
}

void GridArrayDialog::accept()
{
    const bool single = settings && settings->Columns == 1 && settings->Rows == 1;
    if (virtualMode && (!settings || single)) {
        const QString text = editing
            ? tr("A virtual array cannot be of 1x1 size.\nIf you continue, the virtual array will be "
                 "removed.\n"
                 "Are you sure you want to continue?\nClick Yes to continue and remove.\n"
                 "Click No to return and alter the size.")
            : tr(
                "A virtual array cannot be of 1x1 size.\nIf you continue, no virtual array will be created.\n"
                "Are you sure you want to continue?\nClick Yes to cancel array creation.\n"
                "Click No to return and alter the size.");
        if (!ShowWarning(tr("Invalid virtual array size"), text, true, false, this)) return;
    }
    if (Preferences* prefs = theApp.preferences) {
        const float k = scale();
        prefs->GridArray_BetweenCentersX = ui->rbColSpaceCenters->isChecked();
        prefs->GridArray_BetweenCentersY = ui->rbRowSpaceCenters->isChecked();
        prefs->GridArray_XSpace = float(ui->sbColSpacing->value()) / k;
        prefs->GridArray_YSpace = float(ui->sbRowSpacing->value()) / k;
        prefs->GridArray_XReverse = ui->cbColReverse->isChecked();
        prefs->GridArray_YReverse = ui->cbRowReverse->isChecked();
        prefs->GridArray_CreateVirtual = ui->cbVirtualArray->isChecked();
        prefs->GridArray_XShiftByHalf = ui->cbColShiftHalf->isChecked();
        prefs->GridArray_YShiftByHalf = ui->cbRowShiftHalf->isChecked();
        prefs->GridArray_RandomOrientation = ui->cbRandomOrientation->isChecked();
        prefs->GridArray_RandomSeed = ui->sbRandomSeed->value();
        if (!editing) {
            prefs->GridArray_SelectResults = ui->cbSelectResults->isChecked();
            prefs->GridArray_GroupResults = ui->cbGroupResults->isChecked();
        }
    }
    postLaserEvent(LE_SAVE_PREFS);
    QDialog::accept();
}

void GridArrayDialog::on_sbCols_valueChanged(int)
{
    updateResult();
}
void GridArrayDialog::on_sbTotalWidth_valueChanged(double)
{
    fitCountsToTotals();
}
void GridArrayDialog::on_sbColSpacing_valueChanged(double)
{
    updateResult();
}
void GridArrayDialog::on_rbColSpaceCenters_clicked(bool isEnabled)
{
    setColumnSpacingMode(isEnabled);
}
void GridArrayDialog::on_rbColSpaceEdges_clicked(bool isEnabled)
{
    setColumnSpacingMode(!isEnabled);
}
void GridArrayDialog::on_cbColReverse_clicked(bool)
{
    updateResult();
}
void GridArrayDialog::on_cbColMirrorAltsX_clicked(bool)
{
    updateResult();
}
void GridArrayDialog::on_cbColMirrorAltsY_clicked(bool)
{
    updateResult();
}
void GridArrayDialog::on_sbRows_valueChanged(int)
{
    updateResult();
}
void GridArrayDialog::on_sbTotalHeight_valueChanged(double)
{
    fitCountsToTotals();
}
void GridArrayDialog::on_sbRowSpacing_valueChanged(double)
{
    updateResult();
}
void GridArrayDialog::on_rbRowSpaceCenters_clicked(bool isEnabled)
{
    setRowSpacingMode(isEnabled);
}
void GridArrayDialog::on_rbRowSpaceEdges_clicked(bool isEnabled)
{
    setRowSpacingMode(!isEnabled);
}
void GridArrayDialog::on_cbRowReverse_clicked(bool)
{
    updateResult();
}
void GridArrayDialog::on_cbRowMirrorAltsX_clicked(bool)
{
    updateResult();
}
void GridArrayDialog::on_cbRowMirrorAltsY_clicked(bool)
{
    updateResult();
}
void GridArrayDialog::on_sbColShift_valueChanged(double)
{
    updateResult();
}
void GridArrayDialog::on_sbRowShift_valueChanged(double)
{
    updateResult();
}

void GridArrayDialog::on_cbIncVariableText_clicked(bool checked)
{
    ui->sbVariableInc->setEnabled(checked);
    updateResult();
}

void GridArrayDialog::on_sbVariableInc_valueChanged(int)
{
    updateResult();
}
void GridArrayDialog::on_cbCopyOperations_clicked(bool)
{
    updateResult();
}

void GridArrayDialog::on_cbColShiftHalf_stateChanged(int state)
{
    ui->sbColShift->setEnabled(state == Qt::Unchecked);
    updateResult();
}

void GridArrayDialog::on_cbRowShiftHalf_stateChanged(int state)
{
    ui->sbRowShift->setEnabled(state == Qt::Unchecked);
    updateResult();
}

void GridArrayDialog::on_cbRandomOrientation_stateChanged(int state)
{
    ui->sbRandomSeed->setEnabled(state != Qt::Unchecked);
    updateResult();
}

void GridArrayDialog::on_sbRandomSeed_valueChanged(int)
{
    updateResult();
}
