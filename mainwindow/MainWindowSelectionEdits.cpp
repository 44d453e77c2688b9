// The numeric toolbar's edits of the selection, the bar-code and 3D model
// edits through their dialogs, and finishing an edit in progress.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "controls/QNumEdit.h"
#include "controls/QXYControl.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/NodeTransforms.h"
#include "editor/widgets/EditWindow.h"
#include "project/Project.h"
#include "shapes/SelectionFacts.h"
#include "shapes/model/ModelShape.h"
#include "ui/widgets/OriginWidget.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChange3DTransform.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoManager.h"
#include "undo/UndoMoveShapes.h"
#include "undo/UndoRotateShapes.h"
#include "undo/UndoScaleShapes.h"
#include "undo/UndoUngroupShapes.h"
#include "undo/barcode/UndoChangeBarCodeSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>

#include <cfloat>

namespace {

constexpr int NodeEditMode = 19;

// The shapes' layer and first operation go to the shapes that take them over.
void TakeOverLayerAndOperation(const QList<Shape*>& shapes, Shape* from)
{
    CutSetting* operation = from->GetFirstOperation();
    for (Shape* s : shapes) {
        s->SetLayer(from->GetLayer());
        if (operation) AttachShapeToOperation(s, operation);
    }
}

} // namespace

void MainWindow::FinishViewEdit()
{
    if (!ui || !ui->ewEdit) return;
    ui->ewEdit->CancelTool();
    // A number field being edited commits its value when it loses the focus.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != ui->ewEdit) {
        ui->ewEdit->setFocus(Qt::OtherFocusReason);
        focus->setFocus(Qt::OtherFocusReason);
    }
}

Point2 MainWindow::FieldAnchor(const Rect2& bounds) const
{
    ALIGN_H h = ALIGN_HCENTER;
    ALIGN_V v = ALIGN_VCENTER;
    if (originWidget) originWidget->alignment(h, v);
    return SelectionAnchor(bounds, h, v, m_preferences.get());
}

bool MainWindow::ApplyFieldToNodes(QWidget* field, bool isX, float value)
{
    if (ui->ewEdit->ToolMode() != NodeEditMode) return false;
    const NodeSelection nodes = ValidNodeReferences(selection);
    if (nodes.isEmpty()) return false;
    const Rect2 bounds = SelectedNodesBounds(nodes);
    const Point2 anchor = FieldAnchor(bounds);
    const bool lock = ui->actionLock_Aspect->isChecked();
    bool done = false;
    if (field == rotateField) {
        const float radians = TypedRotationRadians(value, m_preferences->mirrorX, m_preferences->mirrorY);
        if (radians == 0.0f) return true;
        done = TransformSelectedNodes(selection, RotateAbout(anchor, radians), tr("Rotate nodes"));
    } else if (field == sizeFields || field == scaleFields) {
        // Nodes of no extent on an axis cannot be sized along it.
        const TypedScale scale = field == sizeFields ? TypedSizeFactors(bounds, isX, value, lock)
                                                     : TypedScaleFactors(isX, value, lock);
        if (!scale.apply) return true;
        if (scale.factors.x == FLT_MAX || scale.factors.x == FLT_MIN || scale.factors.y == FLT_MAX
            || scale.factors.y == FLT_MIN)
            return true;
        done = TransformSelectedNodes(selection, ScaleAbout(anchor, scale.factors), tr("Scale nodes"));
    } else if (field == positionFields) {
        const Point2 offset = TypedPositionOffset(anchor, ProjectOriginOffset(), isX, value);
        if (offset.x == 0.0f && offset.y == 0.0f) return true;
        done = TransformSelectedNodes(selection, Matrix2(offset), tr("Move nodes"));
    }
    if (done) RefreshSelectionUi();
    return true;
}

void MainWindow::valueChanged(QNumEdit* edit, float value)
{
    if (!m_project || edit != rotateField) return;
    if (ApplyFieldToNodes(edit, true, value)) return;
    const float radians = TypedRotationRadians(value, m_preferences->mirrorX, m_preferences->mirrorY);
    if (radians == 0.0f || selection.shapes.isEmpty()) return;
    const Point2 anchor = FieldAnchor(selection.GetBounds());
    UndoManager::Instance().Push(new UndoRotateShapes(selection.shapes, radians, anchor));
    sendLaserEvent(LE_SHAPES_EDITED);
}

void MainWindow::xyChanged(QXYControl* control, bool isX, float value)
{
    if (!m_project) return;
    if (ApplyFieldToNodes(control, isX, value)) return;
    if (selection.shapes.isEmpty()) return;
    const Rect2 bounds = selection.GetBounds();
    const Point2 anchor = FieldAnchor(bounds);
    const bool lock = ui->actionLock_Aspect->isChecked();
    UndoManager& history = UndoManager::Instance();
    if (control == sizeFields || control == scaleFields) {
        const TypedScale scale = control == sizeFields ? TypedSizeFactors(bounds, isX, value, lock)
                                                       : TypedScaleFactors(isX, value, lock);
        if (!scale.apply) return;
        auto* step = new UndoScaleShapes(selection.shapes, scale.factors, anchor);
        // Shapes of zero extent that cannot be sized leave the step.
        if (step->shapes.isEmpty() || step->processed.isEmpty()) {
            delete step;
            return;
        }
        history.Push(step);
    } else if (control == positionFields) {
        const Point2 offset = TypedPositionOffset(anchor, ProjectOriginOffset(), isX, value);
        if (offset.x == 0.0f && offset.y == 0.0f) return;
        history.Push(new UndoMoveShapes(selection.shapes, offset));
    } else {
        return;
    }
    RefreshSelectionUi();
}

void MainWindow::EditBarCode_CallBack(int result)
{
    if (result != 1 || !barCodeEdit) return;
    const BarCodeEdit edit = barCodeEdit();
    if (!edit.shape || !edit.changed) return;
    UndoManager::Instance().Push(new UndoChangeBarCodeSettings(
        edit.shape, edit.content, edit.evaluationType, edit.variableOffset, edit.settings));
    sendLaserEvent(LE_SHAPES_EDITED);
}

void MainWindow::on_actionEdit_Model_3D_triggered()
{
    if (selection.shapes.size() != 1) return;
    Shape* shape = selection.shapes.first();
    if (shape->GetType() != ShapeType::Model) return;
    Edit3dModel(static_cast<ModelShape*>(shape));
}

void MainWindow::Edit3dModel(ModelShape* model)
{
    if (!model || !m_project || !runModelEditWizard) return;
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
    if (!runModelEditWizard(copy.get(), outcome) || !outcome.changed) {
        delete outcome.replacement;
        qDeleteAll(outcome.extraShapes);
        return;
    }
    UndoManager& history = UndoManager::Instance();
    if (outcome.replacement && model->IsModelGroup()
        && (outcome.outputKind == 2 || outcome.outputKind == 3)) {
        Shape* replacement = outcome.replacement;
        TakeOverLayerAndOperation(outcome.extraShapes, model);
        history.BeginGroup();
        history.SetGroupName(QCoreApplication::translate("MainWindow", "Edit 3D Model"));
        history.Push(new UndoAddNewShapes(replacement, nullptr, true));
        history.Push(new UndoDeleteShapes(model));
        if (outcome.outputKind == 2 && replacement->GetType() == ShapeType::Group)
            history.Push(new UndoUngroupShapes({ replacement }, true));
        else
            history.Push(new UndoChangeSelection(replacement));
        if (!outcome.extraShapes.isEmpty())
            history.Push(new UndoAddNewShapes(outcome.extraShapes, nullptr, true));
        history.EndGroup();
        m_project->AssignShapeIds();
        sendLaserEvent(LE_SELECTION_CHANGED);
        sendLaserEvent(LE_REDRAW);
        return;
    }
    delete outcome.replacement;

    const bool grouped = !outcome.extraShapes.isEmpty();
    if (grouped) {
        TakeOverLayerAndOperation(outcome.extraShapes, model);
        history.BeginGroup();
        history.SetGroupName(QCoreApplication::translate("MainWindow", "Edit 3D Model"));
    }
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
