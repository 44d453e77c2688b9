#include "ui/assistants/OffsetDialog.h"

#include "ui_OffsetDialog.h"

#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "ui/assistants/AssistantHost.h"
#include "undo/ShapesOutsideHistory.h"
#include "undo/UndoShapeHost.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

void SetLayerOfTree(Shape* shape, Layer* layer)
{
    shape->SetLayer(layer);
    if (shape->GetType() != ShapeType::Group) return;
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
        SetLayerOfTree(static_cast<Shape*>(n), layer);
}

int CheckedIndex(std::initializer_list<const QRadioButton*> buttons, int unchanged)
{
    int index = 0;
    for (const QRadioButton* button : buttons) {
        if (button->isChecked()) return index;
        ++index;
    }
    return unchanged;
}

} // namespace

OffsetDialog::OffsetDialog(AssistantHost& host, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::OffsetDialog>())
    , offsetter(std::make_unique<ShapeOffsetter>())
    , host(host)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->sbDistance->setMinMax(0.0f, 1000.0f, 1.0f, 2, UnitMillimetres);
    ui->sbDistance->setMinMax(0.0f, 40.0f, 0.0625f, 4, UnitInches);

    const OffsetDialogValues stored = [] {
        OffsetDialogValues v;
        if (const Preferences* prefs = theApp.preferences) {
            v.direction = prefs->OffsetDirection;
            v.corners = prefs->OffsetCorners;
            v.distance = prefs->OffsetDistance;
            v.outerOnly = prefs->OffsetOuterOnly;
            v.selectOutput = prefs->OffsetSelectOutput;
            v.deleteOriginals = prefs->OffsetDeleteOriginals;
            v.optimizeOutput = prefs->OffsetOptimizeOutput;
        }
        return v;
    }();
    ui->rbOutward->setChecked(stored.direction == 0);
    ui->rbInward->setChecked(stored.direction == 1);
    ui->rbBoth->setChecked(stored.direction == 2);
    ui->rbRoundCorner->setChecked(stored.corners == 0);
    ui->rbSquareCorner->setChecked(stored.corners == 1);
    ui->rbMiteredCorner->setChecked(stored.corners == 2);
    ui->cbOuterOnly->setChecked(stored.outerOnly);
    ui->cbSelectResult->setChecked(stored.selectOutput);
    ui->cbDeleteOriginal->setChecked(stored.deleteOriginals);
    ui->cbOptimize->setChecked(stored.optimizeOutput);
    ui->sbDistance->setUnits(theApp.designUnits.type > 1 ? UnitInches : UnitMillimetres);
    ui->sbDistance->setValue(stored.distance, UnitMillimetres);

    initialising = false;
    // The selection as the dialog opens is what it offsets: later selection
    // changes must not change it.
    offsetter->inputs = host.SelectedShapes();
    QTimer::singleShot(10, this, &OffsetDialog::Preview);

    overlap = CheckOverlaps(offsetter->inputs);
    if (overlap) {
        ShowWarning(tr("Intersecting Shapes Detected"),
            tr("Some of the selected shapes overlap!\n\nOffsets will be applied to each shape individually, "
               "which may produce unexpected results. \n\nConsider using Boolean operations to combine "
               "overlapping shapes before offsetting."),
            false, false, this);
    }
}

OffsetDialog::~OffsetDialog()
{
    RemovePreview();
}

OffsetDialogValues OffsetDialog::Values() const
{
    // Unchecked groups keep the stored choice (a form has one checked).
    const Preferences* prefs = theApp.preferences;
    OffsetDialogValues v;
    v.direction
        = CheckedIndex({ ui->rbOutward, ui->rbInward, ui->rbBoth }, prefs ? prefs->OffsetDirection : 0);
    v.corners = CheckedIndex(
        { ui->rbRoundCorner, ui->rbSquareCorner, ui->rbMiteredCorner }, prefs ? prefs->OffsetCorners : 0);
    v.distance = DistanceMm();
    v.outerOnly = ui->cbOuterOnly->isChecked();
    v.selectOutput = ui->cbSelectResult->isChecked();
    v.deleteOriginals = ui->cbDeleteOriginal->isChecked();
    v.optimizeOutput = ui->cbOptimize->isChecked();
    return v;
}

float OffsetDialog::DistanceMm() const
{
    return ui->sbDistance->value(UnitMillimetres, false);
}

void OffsetDialog::done(int result)
{
    // The main window offsets for real when it hears of the result: the
    // temporary shapes must be out of the project by then, and the field
    // losing the focus as the window hides must not bring them back.
    finished = true;
    RemovePreview();
    QDialog::done(result);
    RemovePreview();
}

QList<Shape*> OffsetDialog::PreviewShapes() const
{
    QList<Shape*> shapes;
    for (Shape* s : { firstResult, secondResult })
        if (s) shapes.append(s);
    return shapes;
}

void OffsetDialog::RemovePreview()
{
    const QList<Shape*> shapes = PreviewShapes();
    firstResult = nullptr;
    secondResult = nullptr;
    DiscardShapesOutsideHistory(shapes);
}

bool OffsetDialog::CheckOverlaps(const QList<Shape*>& shapes)
{
    const float tolerance = ShapeContext::OutputTolerance();
    QList<Shape*> copies;
    QList<PathShape*> paths;
    for (Shape* shape : shapes) {
        if (!shape) continue;
        Shape* copy = shape->MakeWorldPathCopy(tolerance, Matrix2 {});
        if (!copy) continue;
        copies.append(copy);
        if (PathShape* path = copy->GetPath()) {
            path->RefreshBounds();
            paths.append(path);
        }
    }
    bool found = false;
    if (paths.size() >= 2) {
        std::sort(paths.begin(), paths.end(),
            [](const PathShape* a, const PathShape* b) { return a->Bounds.x < b->Bounds.x; });
        for (qsizetype i = 0; i < paths.size() && !found; ++i) {
            const float right = paths[i]->Bounds.Right();
            for (qsizetype j = i + 1; j < paths.size(); ++j) {
                if (paths[j]->Bounds.x > right) break;
                if (paths[i]->CrossesPathRaw(*paths[j])) {
                    found = true;
                    break;
                }
            }
        }
    }
    qDeleteAll(copies);
    return found;
}

Shape* OffsetDialog::AddResult()
{
    if (overlap)
        offsetter->OffsetEach(true, false);
    else
        offsetter->Offset(true, false);
    Shape* result = offsetter->result;
    offsetter->result = nullptr;
    if (!result) return nullptr;
    SetLayerOfTree(result, theApp.GetCurrentCutSetting());
    MarkPreviewShapes({ result }, true);
    // Without a project the result is only ours, and still deleted as a preview.
    if (UndoShapeHost* project = UndoShapeHost::Current()) project->AddShape(result, true);
    return result;
}

void OffsetDialog::Preview()
{
    if (previewing || finished) return;
    previewing = true;
    RemovePreview();
    const float distance = DistanceMm();
    offsetter->delta = ui->rbInward->isChecked() ? -distance : distance;
    both = ui->rbBoth->isChecked();
    offsetter->joinMode
        = CheckedIndex({ ui->rbRoundCorner, ui->rbSquareCorner, ui->rbMiteredCorner }, offsetter->joinMode);
    // A source that has left the page since (deleted, or its creation
    // undone) is offset no more.
    if (UndoShapeHost* project = UndoShapeHost::Current()) {
        if (offsetter->inputs.removeIf([project](const Shape* s) { return !project->HasShape(s); }) > 0)
            offsetter->Clear();
    }
    offsetter->outerOnly = ui->cbOuterOnly->isChecked();
    firstResult = AddResult();
    if (both) {
        offsetter->delta = -offsetter->delta;
        secondResult = AddResult();
    }
    previewing = false;
    sendLaserEvent(LE_REDRAW);
}

void OffsetDialog::PreviewUnlessInitialising()
{
    if (!initialising) Preview();
}

void OffsetDialog::on_sbDistance_textChanged(const QString&)
{
    PreviewUnlessInitialising();
}

void OffsetDialog::on_sbDistance_editingFinished()
{
    if (initialising) return;
    if (std::fabs(std::fabs(offsetter->delta) - DistanceMm()) >= 1e-4f) Preview();
}

void OffsetDialog::on_rbOutward_clicked()
{
    PreviewUnlessInitialising();
}

void OffsetDialog::on_rbInward_clicked()
{
    PreviewUnlessInitialising();
}

void OffsetDialog::on_rbBoth_clicked()
{
    PreviewUnlessInitialising();
}

void OffsetDialog::on_rbRoundCorner_clicked()
{
    PreviewUnlessInitialising();
}

void OffsetDialog::on_rbSquareCorner_clicked()
{
    PreviewUnlessInitialising();
}

void OffsetDialog::on_rbMiteredCorner_clicked()
{
    PreviewUnlessInitialising();
}

void OffsetDialog::on_cbOuterOnly_clicked()
{
    PreviewUnlessInitialising();
}
