#include "ui/assistants/OptimizeShapesDialog.h"

#include "ui_OptimizeShapesDialog.h"

#include "core/AppContext.h"
#include "geometry/ShapeSmoother.h"
#include "shapes/PathShape.h"
#include "ui/assistants/AssistantHost.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeCommands.h"

#include <QLocale>

namespace {

void AddCounts(Shape* shape, RefitCounts& counts)
{
    PathShape* path = shape ? shape->GetPath() : nullptr;
    if (!path) return;
    counts.points += int(path->verts().size());
    for (const Prim& p : path->prims()) {
        if (p.type == Prim::Line)
            ++counts.lines;
        else if (p.type == Prim::Bezier)
            ++counts.curves;
    }
}

} // namespace

OptimizeShapesDialog::OptimizeShapesDialog(AssistantHost& host, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::OptimizeShapesDialog>())
    , state(std::make_unique<ShapeSmoother>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (Shape* shape : host.SelectedShapes()) {
        if (!shape || shape->GetType() != ShapeType::Path) continue;
        state->sources.append(shape);
        AddCounts(shape, start);
    }
    UpdatePreview();
}

OptimizeShapesDialog::~OptimizeShapesDialog()
{
    if (result() == QDialog::Rejected && applied) UndoManager::Instance().Undo();
}

QString OptimizeShapesDialog::LengthText(float millimetres) const
{
    const QLocale locale;
    if (theApp.designUnits.type > 1) return tr("%1 in").arg(locale.toString(millimetres / 25.4, 'f', 5));
    return tr("%1 mm").arg(locale.toString(millimetres, 'f', 3));
}

void OptimizeShapesDialog::UpdatePreview()
{
    UndoManager& history = UndoManager::Instance();
    if (applied) history.Undo();
    applied = false;
    const float smoothing = ui->cbSmoothShapes->isChecked() ? ui->hsSmoothDist->value() * SmoothStep : 0.0f;
    const float lineTolerance = ui->cbLineFit->isChecked() ? ui->hsLineFit->value() * FitStep : 0.0f;
    const float arcTolerance = ui->cbArcFit->isChecked() ? ui->hsArcFit->value() * FitStep : 0.0f;
    ui->lblSmoothDistance->setText(LengthText(smoothing));
    ui->lblLineTolerance->setText(LengthText(lineTolerance));
    ui->lblArcTolerance->setText(LengthText(arcTolerance));

    UndoShapeCommands undo(history);
    applied = state->Apply(smoothing, arcTolerance, lineTolerance, undo);

    current = RefitCounts {};
    for (Shape* shape : state->results.isEmpty() ? state->sources : state->results)
        AddCounts(shape, current);
    ui->lblResults->setText(tr("%1 points  -=>  %2 points").arg(start.points).arg(current.points));
    ui->lblResults_stats->setText(tr("%1 lines / %2 curves -=>  %3 lines / %4 curves")
                                      .arg(start.lines)
                                      .arg(start.curves)
                                      .arg(current.lines)
                                      .arg(current.curves));
}

void OptimizeShapesDialog::on_cbSmoothShapes_clicked()
{
    UpdatePreview();
}

void OptimizeShapesDialog::on_hsSmoothDist_valueChanged(int)
{
    UpdatePreview();
}

void OptimizeShapesDialog::on_cbLineFit_clicked()
{
    UpdatePreview();
}

void OptimizeShapesDialog::on_hsLineFit_valueChanged(int)
{
    UpdatePreview();
}

void OptimizeShapesDialog::on_cbArcFit_clicked()
{
    UpdatePreview();
}

void OptimizeShapesDialog::on_hsArcFit_valueChanged(int)
{
    UpdatePreview();
}
