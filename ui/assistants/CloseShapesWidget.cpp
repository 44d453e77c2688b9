#include "ui/assistants/CloseShapesWidget.h"

#include "ui_CloseShapesWidget.h"

#include "core/AppContext.h"
#include "geometry/ShapeCloser.h"
#include "shapes/PathShape.h"
#include "ui/assistants/AssistantHost.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeCommands.h"

CloseShapesWidget::CloseShapesWidget(AssistantHost& host, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CloseShapesWidget>())
    , closer(std::make_unique<ShapeCloser>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (Shape* shape : host.SelectedShapes()) {
        if (!shape || shape->GetType() != ShapeType::Path || shape->IsClosed()) continue;
        openPaths.append(static_cast<PathShape*>(shape));
        closer->sources.append(shape);
    }
    updateResult();
}

CloseShapesWidget::~CloseShapesWidget() = default;

float CloseShapesWidget::Threshold(int slider)
{
    const float root = 0.05f * float(slider);
    return root * root;
}

void CloseShapesWidget::TakeBack()
{
    if (applied) UndoManager::Instance().Undo();
    applied = false;
}

void CloseShapesWidget::updateResult()
{
    TakeBack();
    const float threshold = Threshold(ui->hsTolerance->value());
    const int units = theApp.designUnits.type;
    if (units >= 2 && units <= 5)
        ui->lblTolerance->setText(
            QString::asprintf("%1.5f in", threshold * theApp.designUnits.distanceScale));
    else
        ui->lblTolerance->setText(QString::asprintf("%1.3f mm", threshold));

    UndoShapeCommands undo(UndoManager::Instance());
    applied = closer->Apply(threshold, ui->rbMoveEndsTogether->isChecked() ? 1 : 0, undo);
    found = int(openPaths.size());
    closed = closer->closedCount;
    ui->lblResults->setText(
        tr("Found %1 open shapes, closed %2 shapes, %3 remain").arg(found).arg(closed).arg(found - closed));
}

void CloseShapesWidget::reject()
{
    // Escape and the window's close button come here as well as Cancel: a
    // dialog that was not accepted leaves no closing behind.
    TakeBack();
    QDialog::reject();
}

void CloseShapesWidget::on_hsTolerance_valueChanged(int)
{
    updateResult();
}

void CloseShapesWidget::on_buttonBox_rejected()
{
    reject();
}

void CloseShapesWidget::on_rbMoveEndsTogether_clicked()
{
    updateResult();
}

void CloseShapesWidget::on_rbJoinWithLine_clicked()
{
    updateResult();
}
